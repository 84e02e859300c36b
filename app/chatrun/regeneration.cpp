/*
 * Prepares the jobs and record fields for answering a message again, recovering an interrupted
 * run, or continuing or declining one that paused at its step limit. For a regeneration, a preview
 * request and its judgement tell whether it is allowed and whether messages are immutable; the
 * record is then reset, or copied under a new id. For a recovery or regeneration, the submission
 * is rebuilt from the stored message and moved into a ChatRunJob. The functions share no state and
 * start nothing themselves.
 */
#include "chatrun/regeneration.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "chatrun/generation_policy.h"
#include "chatrun/run_request_rules.h"

namespace corvane::chatrun {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

std::string regenerationAction(const chatmodel::ChatMessage& message, const chatmodel::DesktopModel& model) {
  // Only the identifier counts; a model whose label alone has changed is still a plain
  // "regenerate".
  return model.identifier == message.modelIdentifier ? "regenerate" : "regenerate_with_model";
}

// Used for a reset in place and inside closedModeCopy. The old answer has to be archived before
// this is applied: with an empty response and status "streaming", versionEntry returns none.
DocumentData regenerationResetFields(const chatmodel::DesktopModel& model) {
  return DocumentData{{"status", "streaming"},
                      {"response", ""},
                      {"documentExports", DocumentValue(DocumentData{})},
                      {"reasoningBlocks", DocumentValue(DocumentValue::Array{})},
                      {"agentTodos", DocumentValue(DocumentValue::Array{})},
                      {"agentSteps", DocumentValue(DocumentValue::Array{})},
                      {"currentTools", DocumentValue(DocumentValue::Array{})},
                      {"statusMessage", ""},
                      {"beelden", DocumentValue(DocumentValue::Array{})},
                      {"modelIdentifier", model.identifier},
                      {"label", model.label}};
}

// An answer that is not an object leaves the preview at its defaults. A refusal returns at once,
// so the data of a refused answer is not looked at.
RegenerationPreview judgeRegenerationPreview(const JSONValue& answer) {
  RegenerationPreview preview;
  if (!answer.isObject()) return preview;
  if (const JSONValue* success = answer.member("success"); success != nullptr && success->boolValue() == false) {
    preview.allowed = false;
    preview.refusal = answer.string("message");
    return preview;
  }
  if (const JSONValue* data = answer.member("data"); data != nullptr && data->isObject()) {
    const JSONValue* immutable = data->member("immutableChatberichten");
    // Needs an explicit true; a missing member or another kind of value counts as not immutable.
    preview.immutableMessages = immutable != nullptr && immutable->boolValue() == true;
  }
  return preview;
}

JSONValue previewRequest(const std::string& chatId, const std::string& messageId, const std::string& tenant,
                         const std::string& language, const std::string& schoolId, const JSONValue& toolSettings) {
  return JSONValue::object({{"chatId", chatId},
                            {"chatberichtId", messageId},
                            {"locale", tenant},
                            {"env", "production"},
                            {"language", runLanguage(language)},
                            {"schoolId", schoolId},
                            {"toolSettings", toolSettings.isObject() ? toolSettings : JSONValue::object()},
                            {"policyPreviewOnly", true}});
}

// Works in three passes whose order matters: copy what may be kept, lay the reset fields over it,
// then set the keys that tie the copy to its source. The old map is left unchanged.
DocumentData closedModeCopy(const DocumentData& old, const std::string& newId, const std::string& regeneratedFrom,
                            const std::string& action, const chatmodel::DesktopModel& model) {
  // Six of these keys are set anew below, such as "id" and "versies". The other seven, among them
  // "deepAgent" and "stopReason", stay absent, so the copy does not inherit the checkpoint or
  // ending of the old answer.
  static constexpr std::array<std::string_view, 13> kDropped{
      "_fl_meta_", "id", "versies", "internetUrls", "immutableInClosedMode", "regeneratedFromChatberichtId",
      "regenerationAction", "bronGebruik", "bronWaarschuwing", "deepAgent", "agentPlan", "stopReason", "vervaltOp"};
  DocumentData copy;
  for (const auto& [key, value] : old) {
    if (std::find(kDropped.begin(), kDropped.end(), key) == kDropped.end()) copy.insert_or_assign(key, value);
  }
  // Overwrites what the first pass carried over: the old "response" becomes empty here, while a
  // key such as "prompt" passes through untouched.
  for (auto& [key, value] : regenerationResetFields(model)) copy.insert_or_assign(key, std::move(value));
  copy.insert_or_assign("id", newId);
  copy.insert_or_assign("versies", DocumentValue(DocumentValue::Array{}));
  copy.insert_or_assign("internetUrls", DocumentValue(DocumentValue::Array{}));
  copy.insert_or_assign("immutableInClosedMode", true);
  copy.insert_or_assign("regeneratedFromChatberichtId", regeneratedFrom);
  copy.insert_or_assign("regenerationAction", action);
  return copy;
}

namespace {

bool isImageFileName(const std::string& name) {
  // Only the part after the last dot counts, in any letter case: "Foto.JPG" is an image,
  // "scan.png.pdf" is not.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 9> kImages{"jpg", "jpeg", "png", "gif", "bmp",
                                                           "webp", "heic", "heif", "svg"};
  return std::find(kImages.begin(), kImages.end(), extension) != kImages.end();
}

}  // namespace

std::optional<std::string> attachmentImagePath(const JSONValue& attachment) {
  if (!attachment.isObject()) return std::nullopt;
  const std::string fileName = attachment.string("fileName").value_or("");
  // Either sign is enough: the declared type or the file extension. An image without a storage
  // path still gives none, as there is nothing to load.
  const bool image = attachment.string("type") == std::optional<std::string>("image") || isImageFileName(fileName);
  const auto storage = attachment.string("storagePath");
  if (!image || !storage) return std::nullopt;
  std::string path = *storage;
  // The storage path may be a folder or the full file path. "uploads/7" with "a.png" becomes
  // "uploads/7/a.png", while "uploads/7/a.png" already ends with the name and stays as it is.
  if (!fileName.empty() && !path.ends_with(fileName)) {
    if (!path.ends_with('/')) path += '/';
    path += fileName;
  }
  return path;
}

std::vector<std::string> rebuildImagePaths(const chatmodel::ChatMessage& message) {
  std::vector<std::string> paths;
  for (const auto& attachment : message.attachments) {
    if (auto path = attachmentImagePath(attachment)) paths.push_back(std::move(*path));
  }
  paths.insert(paths.end(), message.imagePaths.begin(), message.imagePaths.end());
  // uniqueStrings runs before the cut, so the limit applies to its result and not to the raw list.
  // Attachment paths were put in ahead of the message's own image paths.
  paths = uniqueStrings(paths);
  if (paths.size() > kRebuildImageLimit) paths.resize(kRebuildImageLimit);
  return paths;
}

std::string rebuildImageName(const std::string& storagePath) {
  std::string last;
  std::size_t start = 0;
  // Walks the segments and remembers the last one that is not empty. For "a/b/" the final segment
  // is empty, so "b" remains. A missing slash is clamped to the length, which makes start pass the
  // end and stops the loop.
  while (start <= storagePath.size()) {
    const auto end = std::min(storagePath.find('/', start), storagePath.size());
    if (end > start) last = storagePath.substr(start, end - start);
    start = end + 1;
  }
  // A path of nothing but slashes, or an empty one, has no segment and is returned unchanged.
  return last.empty() ? storagePath : documentDisplayName(last);
}

ComposerSubmission rebuiltSubmission(const chatmodel::ChatMessage& message, JSONValue toolSettings) {
  ComposerSubmission submission;
  submission.text = message.prompt;
  for (const auto& attachment : message.attachments) {
    // Entries that are not objects are left out, so the rebuilt list can be shorter than the
    // stored one.
    if (attachment.isObject()) submission.attachments.push_back(attachment);
  }
  submission.fileNames = message.fileNames;
  submission.textAnnotations = message.textAnnotations;
  submission.repeatDocuments = message.repeatDocuments;
  submission.toolSettings = toolSettings.isObject() ? std::move(toolSettings) : JSONValue::object();
  return submission;
}

ChatRunJob recoveryJob(const std::string& chatId, const chatmodel::ChatMessage& message, bool offline,
                       const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                       std::vector<std::string> acceptedCallIds, ComposerSubmission submission) {
  ChatRunJob job;
  job.chatId = chatId;
  job.messageId = message.id;
  // The prompt must be taken before the submission is moved into the job on the next line;
  // afterwards the parameter no longer holds reliable content.
  job.prompt = submission.modelPrompt();
  job.submission = std::move(submission);
  job.model = model;
  job.folder = folder;
  job.offline = offline;
  job.action = "send";
  job.recover = true;
  job.acceptUncertain = std::move(acceptedCallIds);
  if (message.deepAgent) job.inputCheckpointId = message.deepAgent->inputCheckpointId;
  // Set only when there is text, so failureFields falls back to the error message when the
  // interrupted run had produced nothing.
  if (!message.response.empty()) job.recoveryResponse = message.response;
  job.recovery = message;
  return job;
}

ChatRunJob regenerationJob(const std::string& chatId, const chatmodel::ChatMessage& message, const std::string& targetId,
                           bool offline, const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                           ComposerSubmission submission) {
  ChatRunJob job;
  job.chatId = chatId;
  // The run writes to targetId, while regenerateFrom below names the message whose answer is
  // replaced; the two can differ, as with a closed mode copy.
  job.messageId = targetId;
  job.prompt = submission.modelPrompt();
  job.submission = std::move(submission);
  job.model = model;
  job.folder = folder;
  job.offline = offline;
  job.action = regenerationAction(message, model);
  if (message.deepAgent) {
    job.inputCheckpointId = message.deepAgent->inputCheckpointId;
    // Its run started from no checkpoint: the chat's latest one holds the
    // answer being replaced, and the regeneration must not start there.
    job.fromEmptyThread = !message.deepAgent->inputCheckpointId;
  }
  job.regenerateFrom = message.id;
  return job;
}

}  // namespace corvane::chatrun

namespace corvane::chatrun {

// Takes the parked job by value and changes only what a continuation needs; the chat, message,
// model and submission carry over. The prompt is cleared because the run resumes from the offered
// checkpoint.
ChatRunJob continuedJob(ChatRunJob parked, const agent::RecursionApproval& offer) {
  parked.prompt.clear();
  parked.resume = true;
  parked.recover = false;
  parked.checkpointId = offer.checkpointId;
  // The limit is replaced, not added to: an offer of 25 more steps sets it to 25. The approval
  // count goes up by one, so an offer with count 1 gives a job with count 2.
  parked.recursionLimit = offer.additionalSteps;
  parked.recursionApprovalCount = offer.approvalCount + 1;
  return parked;
}

DocumentData declinedFields(const std::string& messageId, agent::CheckpointMetadata pausedAt,
                            const std::string& stoppedText) {
  // Changes the function's own copy of the checkpoint, so that the checkpoint and the message
  // record both say "gestopt".
  pausedAt.status = "gestopt";
  return DocumentData{{"id", messageId},
                      {"response", stoppedText},
                      {"status", "gestopt"},
                      {"deepAgent", DocumentValue(chatmodel::checkpointRecordData(pausedAt))}};
}

}  // namespace corvane::chatrun
