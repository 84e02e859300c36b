/*
 * Merges a library item's files into a submission and keeps the item of each chat in one table for
 * the process. The table hands out copies made under its mutex, so a caller's context stays valid
 * when another thread replaces or forgets the entry.
 */
#include "chatrun/assistant_chats.h"

#include <algorithm>

namespace corvane::chatrun {

using core::JSONValue;

namespace {

JSONValue contextAttachment(const char* type, const std::string& name) {
  return JSONValue::object({{"type", type}, {"role", "context"}, {"fileName", name}, {"source", "user"}});
}

}  // namespace

ComposerSubmission AssistantChatContext::apply(ComposerSubmission submission) const {
  for (const auto& name : fileNames) {
    // A name the submission already has is not added again: "a" with item files "a" and "b" gives
    // "a", "b".
    if (std::find(submission.fileNames.begin(), submission.fileNames.end(), name) == submission.fileNames.end()) {
      submission.fileNames.push_back(name);
    }
  }
  // Attachments have no such check, so a second apply on the same submission would append them
  // again.
  for (const auto& name : fileNames) submission.attachments.push_back(contextAttachment("file", name));
  for (const auto& name : imageNames) submission.attachments.push_back(contextAttachment("image", name));
  return submission;
}

AssistantChats& AssistantChats::shared() {
  static AssistantChats chats;
  return chats;
}

std::optional<AssistantChatContext> AssistantChats::cachedContext(const std::string& chatId) const {
  std::lock_guard lock(mutex_);
  const auto it = contexts_.find(chatId);
  if (it == contexts_.end()) return std::nullopt;
  return it->second;
}

void AssistantChats::remember(const std::string& chatId, AssistantChatContext context) {
  std::lock_guard lock(mutex_);
  contexts_[chatId] = std::move(context);
}

void AssistantChats::forget(const std::string& chatId) {
  std::lock_guard lock(mutex_);
  contexts_.erase(chatId);
}

}  // namespace corvane::chatrun
