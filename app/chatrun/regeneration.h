#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chatmodel/chat_message.h"
#include "chatmodel/desktop_model.h"
#include "chatrun/chat_run_job.h"
#include "chatrun/composer_submission.h"
#include "corvane/agent/model/recursion_approval.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::chatrun {

// A rebuilt submission fetches at most this many images.
inline constexpr std::size_t kRebuildImageLimit = 10;

// "regenerate" with the model that made the answer, else "regenerate_with_model".
std::string regenerationAction(const chatmodel::ChatMessage& message, const chatmodel::DesktopModel& model);

// The fields that turn a message back into an empty answer in progress for
// `model`.
backend::DocumentData regenerationResetFields(const chatmodel::DesktopModel& model);

// What the policy preview said about a regeneration.
struct RegenerationPreview {
  bool allowed = true;
  std::optional<std::string> refusal;  // the backend's own text, when it gave one
  bool immutableMessages = false;      // closed mode: the answer goes into a new record
};
// Reads the preview answer: only a boolean false "success" refuses.
RegenerationPreview judgeRegenerationPreview(const core::JSONValue& answer);

// The data of the preview call of "prepareLocalGenerationPolicy".
core::JSONValue previewRequest(const std::string& chatId, const std::string& messageId, const std::string& tenant,
                               const std::string& language, const std::string& schoolId,
                               const core::JSONValue& toolSettings);

// The record of a closed-mode regeneration: the old record's fields without
// its identity, versions and run metadata, reset for the new answer, and
// pointing back at the message it regenerates.
backend::DocumentData closedModeCopy(const backend::DocumentData& old, const std::string& newId,
                                     const std::string& regeneratedFrom, const std::string& action,
                                     const chatmodel::DesktopModel& model);

// The storage path of an image attachment; none for other attachments.
std::optional<std::string> attachmentImagePath(const core::JSONValue& attachment);
// The storage paths of the images a rebuilt submission fetches: attachment
// images first, then the message's image paths, each once, at most ten.
std::vector<std::string> rebuildImagePaths(const chatmodel::ChatMessage& message);

// The name a fetched image goes by: the display name of the path's last
// non-empty component (the whole path when it has none).
std::string rebuildImageName(const std::string& storagePath);

// The submission of a stored message, without its images (those are fetched
// separately, online only).
ComposerSubmission rebuiltSubmission(const chatmodel::ChatMessage& message, core::JSONValue toolSettings);

// The job that continues an interrupted run of `message` from its receipts.
ChatRunJob recoveryJob(const std::string& chatId, const chatmodel::ChatMessage& message, bool offline,
                       const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                       std::vector<std::string> acceptedCallIds, ComposerSubmission submission);

// The job that regenerates `message` into the record `targetId`.
ChatRunJob regenerationJob(const std::string& chatId, const chatmodel::ChatMessage& message, const std::string& targetId,
                           bool offline, const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                           ComposerSubmission submission);

}  // namespace corvane::chatrun

namespace corvane::chatrun {

// The parked job of a run paused at its step limit, continued from the
// offer's checkpoint with its additional steps, into the same record.
ChatRunJob continuedJob(ChatRunJob parked, const agent::RecursionApproval& offer);

// The record of a paused run the user ended: stopped, with `stoppedText`
// as its answer and its checkpoint marked stopped.
backend::DocumentData declinedFields(const std::string& messageId, agent::CheckpointMetadata pausedAt,
                                     const std::string& stoppedText);

}  // namespace corvane::chatrun
