#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_types.h"
#include "chatmodel/chat_catalog.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The organisation's assistants as the administration manages them,
// through the backend's "manageAssistant": the list, the editor's data,
// copies, saves and deletes. Blocking; run them on a job thread.

inline constexpr std::array<std::string_view, 5> managedAssistantActions{"management-list", "management-copy", "editor",
                                                                         "save", "delete"};
inline constexpr std::array<std::string_view, 3> assistantStatuses{"publish", "review", "draft"};
inline constexpr std::size_t kMaxAssistantRecordBytes = 1048576;

// The request "manageAssistant" gets: the payload with the action, the
// tenant, "production" and the selected school set over it.
core::JSONValue assistantRequest(std::string_view action, const core::JSONValue& payload, const std::string& tenant,
                                 const std::string& schoolID);
// Why a save or delete may not be sent (an empty text when it may): the
// id, the status and the record's size (at most 1 MiB as JSON).
std::string assistantSaveProblem(const std::string& id, const std::string& status, const core::JSONValue& record);

// One action: refused (unavailable) for an action the administration does
// not send; the answer must be a map and the selected school unchanged.
core::JSONValue manageAssistant(NativeAdminModel& model, std::string_view action, const core::JSONValue& payload,
                                std::stop_token stop = {});
// "save", or "delete" with `remove`, after the checks above; sets the
// notice "ADMIN.CHANGES_SAVED" or "ADMIN.ASSISTENTEN.ASSISTANT_DELETED".
void saveAssistant(NativeAdminModel& model, const std::string& id, const std::string& status,
                   const core::JSONValue& record, const std::optional<std::string>& expectedRevision, bool remove,
                   std::stop_token stop = {});

// "management-copy" with a fresh upper-case UUID as "copyId" and the
// visibility of the copy ("openbaar" or "persoonlijk"); sets the notice
// "ASSISTANTS.MESSAGES.ASSISTANT_COPIED".
void copyAssistant(NativeAdminModel& model, const std::string& id, const std::string& expectedRevision,
                   const std::string& visibility, std::stop_token stop = {});
// An AI proposal for a change is only taken for the revision the editor
// holds: the answer whole when its "revision" is that text, else none.
std::optional<core::JSONValue> acceptedProposal(const core::JSONValue& answer, const std::string& expectedRevision);

// The request "editAssistantWithAi" gets: the AI edit's map with the id,
// "production", the tenant, the action "propose" and the revision set over it.
core::JSONValue assistantEditRequest(const core::JSONValue& request, const std::string& id, const std::string& tenant,
                                     const std::string& expectedRevision);
// An AI proposal for the revision the editor holds; unavailable for an
// answer without that revision.
core::JSONValue proposeAssistantEdit(NativeAdminModel& model, const core::JSONValue& request, const std::string& id,
                                     const std::string& expectedRevision, std::stop_token stop = {});
// The chat models an assistant may be given: the application's catalogue
// filtered by the tenant's model configuration for the administrator's roles.
std::vector<chatmodel::ChatModelOption> assistantModelOptions(NativeAdminModel& model, std::stop_token stop = {});

// "getAssistantAttachmentDownloadUrl" for one stored file or image of an
// assistant (the tenant goes as "locale"); the answer must be a map.
core::JSONValue assistantDownloadRequest(const std::string& assistantID, const std::string& fileName, bool isImage,
                                         const std::string& tenant);
core::JSONValue assistantAttachmentDownload(NativeAdminModel& model, const std::string& assistantID,
                                            const std::string& fileName, bool isImage, std::stop_token stop = {});

// One page of the management list: the records with a valid id (their
// whole map as data) and the next page's cursor (none when the reply has
// no text there).
struct AssistantPage {
  std::vector<AdminManagedRecord> records;
  std::optional<std::string> cursor;
};
AssistantPage readAssistantPage(const core::JSONValue& reply);
// The page's records whose id is not loaded yet, appended in page order.
void appendAssistantPage(std::vector<AdminManagedRecord>& records, const AssistantPage& page);
// The records whose name ("naam", else the id) holds the trimmed search
// text, ignoring case; all when it is empty.
std::vector<const AdminManagedRecord*> visibleAssistantRecords(const std::vector<AdminManagedRecord>& records,
                                                               const std::string& search);

}  // namespace corvane::app::admin
