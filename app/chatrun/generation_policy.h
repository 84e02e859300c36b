#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "chatmodel/settings_catalog.h"
#include "chatrun/chat_run_job.h"
#include "corvane/core/json_value.h"

namespace corvane::chatrun {

// The run language sent to the backend and the agent: the interface
// language when it is one of "nl", "en", "de", "fr", else "nl".
std::string runLanguage(std::string_view interfaceLanguage);

enum class ProviderFamily { openAI, anthropic, google, other };
// Sorted by substring of the lower-cased provider text, in that order.
ProviderFamily providerFamily(std::string_view provider);

// The tool modes a request sends: the request's own string settings (or,
// without any, the library item's) laid over the provider family's modes,
// the family's hidden tools staying hidden.
chatmodel::ToolModes requestToolModes(const chatmodel::ToolModes& familyModes, const core::JSONValue& submissionSettings,
                                      const std::optional<core::JSONValue>& libraryToolSettings);

// What the policy request needs besides the job.
struct PolicyRequestContext {
  std::string tenant;
  std::string language;  // the interface language
  std::string schoolId;  // "" without a school
  chatmodel::ToolModes toolModes;
  std::string newInteractionId;  // used only when the action is not "send"
};

// The data of "prepareLocalGenerationPolicy" for one job.
core::JSONValue policyRequest(const ChatRunJob& job, const PolicyRequestContext& context);

// The verdict on a policy answer (or on the stored offline policy).
struct PolicyDecision {
  bool allowed = false;
  std::string refusal;  // the user-visible text when not allowed
  core::JSONValue policy = core::JSONValue::object();
  // Set when an allowed answer says whether offline mode is allowed: then
  // the offline policy is stored and the workspace told.
  std::optional<bool> offlineModeAllowed;
  friend bool operator==(const PolicyDecision&, const PolicyDecision&) = default;
};

// An answer of the callable; `accessDenied` is the text of "CHAT.ACCESS_DENIED".
PolicyDecision judgePolicyResponse(const core::JSONValue& response, std::string_view accessDenied);
// The callable threw: its description, or `accessDenied` when that is empty.
PolicyDecision judgePolicyFailure(std::string_view description, std::string_view accessDenied);
// An offline job: the stored offline session record decides; `notAllowed`
// is the text of "OFFLINE_MODE.NOT_ALLOWED".
PolicyDecision judgeOfflinePolicy(const std::optional<core::JSONValue>& session, std::string_view notAllowed);

// The offline session record with the policy of an allowed answer stored:
// "policy" = the data with "offlineModeAllowed" = the flag, "tenant" = the
// tenant key; other keys kept.
core::JSONValue offlineSessionWithPolicy(const std::optional<core::JSONValue>& session, bool allowed,
                                         const core::JSONValue& policy, const std::string& tenant);

}  // namespace corvane::chatrun
