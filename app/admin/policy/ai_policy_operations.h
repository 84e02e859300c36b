#pragma once

#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/native_admin_model.h"
#include "admin/values/ai_policy.h"

namespace corvane::app::admin {

// The AI policy and system prompt operations of the administration: the
// levels an administrator works on (the tenant, the selected school, its
// groups and students), the right to change a level's record, and the
// saves of a level's policy and prompts. Every save is the model's guarded
// write: a record changed by someone else since the screen loaded it is
// refused with unavailable() and nothing is written. Blocking; run them on
// a job thread.

// The tenant, then the selected school (when it is one of the model's
// schools), its groups and its students, each batch by title in the order
// file browsers use. The tenant's data carries its limits record under
// "_nativeLimits". Throws unavailable() when the tenant has more than one
// published limits record or the selected school changed while loading.
std::vector<NativeAiPolicyTarget> loadAiPolicyTargets(NativeAdminModel& model, std::stop_token stop = {});

// May the administrator change this level's record? The tenant through the
// tenant record's permissions (board and platform administrators only); a
// school or group of a managed school for "super", or through the "update"
// flags of the roles' permission records; a student never.
bool canWriteTargetRecord(NativeAdminModel& model, const NativeAiPolicyTarget& target, std::stop_token stop = {});

// Stores `policy` as the level's "aiPolicy" (with "hasAiPolicyOverride",
// for a student its access fields). The stored policy must still be the
// one `target` was loaded with, or already the new one. For the tenant the
// role switches also go into its limits record. Throws on any refusal.
void writeAiPolicy(NativeAdminModel& model, const NativeAiPolicyTarget& target, const AiPolicy& policy,
                   std::stop_token stop = {});

// writeAiPolicy for an operation in the administration's frame: throws
// unavailable() for an invalid policy first.
void storeAiPolicy(NativeAdminModel& model, const NativeAiPolicyTarget& target, const AiPolicy& policy,
                   std::stop_token stop = {});

// The save in the administration's frame on the calling thread
// (runClaimedFrame): false at once for an invalid policy, an unknown scope
// or a busy model; otherwise holds the model's busy flag, sets its notice
// ("ADMIN.AI_POLICY.SAVED") or its error, and answers whether the policy
// was stored.
bool saveAiPolicy(NativeAdminModel& model, const NativeAiPolicyTarget& target, const AiPolicy& policy,
                  std::stop_token stop = {});

// Whether `action` is an access action (isAiAccessAction) for a level of
// a known scope with a valid record id.
bool isAiAccessRequest(const NativeAiPolicyTarget& target, const std::string& action);

// Asks the backend ("manageAiAccess") to start, extend or stop the level's
// temporary access or to plan or remove an access window; the backend
// writes the level's record itself. The payload goes with "tenantId" (the
// tenant key), "targetType", "targetId" and "action" set over it. Throws
// unavailable() for a request that is not isAiAccessRequest; the backend's
// refusal passes on.
void sendAiAccessAction(NativeAdminModel& model, const NativeAiPolicyTarget& target, const std::string& action,
                        const core::JSONValue& payload, std::stop_token stop = {});

// The action in the administration's frame on the calling thread: false at
// once for a request that is not isAiAccessRequest or a busy model;
// otherwise holds the busy flag, sets the notice ("ADMIN.AI_POLICY.SAVED")
// or the error, and answers whether the backend accepted the action.
bool manageAiAccess(NativeAdminModel& model, const NativeAiPolicyTarget& target, const std::string& action,
                    const core::JSONValue& payload, std::stop_token stop = {});

// The caption key of a level's scope ("ADMIN.POLICY_COMMON.SCHOOL", ...).
std::string_view aiPolicyScopeCaptionKey(std::string_view scope);
// Whether `candidate` is a level above `target` (the tenant above all, the
// school above its groups and students, a student's home group above it).
bool isAiPolicyAncestor(const NativeAiPolicyTarget& candidate, const NativeAiPolicyTarget& target,
                        const std::string& homeGroupID);
// The policies of the levels above `target` among `targets`, two per
// level: its normalised policy, then its "docentAiPolicy".
std::vector<AiPolicy> aiPolicyAncestors(const std::vector<NativeAiPolicyTarget>& targets,
                                        const NativeAiPolicyTarget& target);
// The document id a record's reference field names ("" when none).
std::string referencedID(const core::JSONValue& data, std::string_view field);

// --- system prompts
inline constexpr std::string_view kStudentPromptField = "leerlingSysteemprompt";
inline constexpr std::string_view kEmployeePromptField = "medewerkerSysteemprompt";
inline constexpr std::size_t kMaxPromptBytes = 100000;

// The tenant, school and group levels with "_nativeCanWritePrompts".
std::vector<NativeAiPolicyTarget> loadPromptTargets(NativeAdminModel& model, std::stop_token stop = {});
// The prompt fields a level holds: groups only the students' one.
std::vector<std::string> promptFieldsOf(std::string_view scope);
// Saves new prompt texts of the level as `target` was loaded; the right is
// computed again first. Sets the notice "ADMIN.PROMPTS.SAVED"; throws
// unavailable() for no values, a field the level lacks, a text over
// 100000 UTF-8 bytes, no right, or texts someone changed meanwhile.
void savePrompts(NativeAdminModel& model, const NativeAiPolicyTarget& target,
                 const std::map<std::string, std::string>& values, std::stop_token stop = {});

// --- the tenant's AI model configuration
// The tenant record as loaded, without the entries the loaders add
// ("_nativeLimits", "_nativeCanWritePrompts", "_nativeCanWriteModels").
backend::DocumentData tenantRecordFields(const NativeAiPolicyTarget& target);
// Stores `config` as the tenant's "aiModelConfig", for an operation in the
// administration's frame: throws unavailable() for another scope, an
// invalid configuration, no write right on the tenant record or a
// configuration someone changed since `target` was loaded; sets the notice
// "ADMIN.MODELLEN.AI_PROVIDER.SAVED".
void storeAiModelConfig(NativeAdminModel& model, const NativeAiPolicyTarget& target, const core::JSONValue& config,
                        std::stop_token stop = {});
// The store in the frame on the calling thread: false at once for
// another scope, an invalid configuration or a busy model; otherwise holds
// the model's busy flag, proves the write right again, refuses a
// configuration someone changed since `target` was loaded, and sets the
// notice "ADMIN.MODELLEN.AI_PROVIDER.SAVED" or the error.
bool saveAiModelConfig(NativeAdminModel& model, const NativeAiPolicyTarget& target, const core::JSONValue& config,
                       std::stop_token stop = {});

// --- tools and MCP servers of the tenant
// Stores the provider tool switches, the connector settings (stamped with
// "updatedAt" and "updatedBy") and the MCP server list in one guarded
// write of the tenant record. A remote entry is stored in its cleaned
// form; a local ("stdio") entry only when it is the stored one with at most
// its "enabled" changed; ids must be present and distinct; the three
// fields must still hold what `target` was loaded with. Sets the notice
// "TOOLS.SAVE_SUCCESS"; throws on any refusal.
void saveToolsSettings(NativeAdminModel& model, const NativeAiPolicyTarget& target,
                       const core::JSONValue& providerToolSettings, core::JSONValue connectors,
                       const std::vector<core::JSONValue>& servers, std::stop_token stop = {});

// Whether a remote MCP server may be registered at `url`: https with a
// host and no user, password or fragment; plain http only for this
// computer (localhost, 127.0.0.1, ::1).
bool isAcceptableMcpAddress(std::string_view url);

// Registers a remote MCP server for the whole environment at the backend
// and, for "bearer" and "api-key", sends its secret once to the backend's
// secret store (never to the tenant record, never kept). Returns the new
// entry for the server list (stored with the next tools save), or none for
// a connector id that cannot name a record. Throws unavailable() without
// the right on the tenant record, for an address that is not acceptable or
// an answer of the registry other than the connector "active".
std::optional<core::JSONValue> registerRemoteMcpServer(NativeAdminModel& model, const std::string& connectorId,
                                                       const std::string& name, const std::string& baseUrl,
                                                       const std::string& authType,
                                                       const std::vector<std::string>& requiredScopes,
                                                       const std::string& header, const std::string& secret,
                                                       std::stop_token stop = {});

}  // namespace corvane::app::admin
