#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chatrun/composer_submission.h"
#include "corvane/core/json_value.h"

namespace corvane::chatrun {

// The library item (assistant, role, lesson or workflow) a chat belongs to,
// as far as its runs use it.
struct AssistantChatContext {
  enum class Kind { assistant, role, lesson, workflow };

  Kind kind = Kind::assistant;
  std::string recordID;
  std::optional<std::string> systemPrompt;
  std::vector<std::string> fileNames;
  std::vector<std::string> imageNames;
  std::optional<std::int64_t> workflowVersion;
  core::JSONValue toolSettings = core::JSONValue::object();
  std::optional<std::string> imageModel;

  // The submission with the item's files: its file names added to
  // fileNames (no duplicates, order kept) and one context attachment per
  // file and image appended.
  ComposerSubmission apply(ComposerSubmission submission) const;
};

// The library items of chats, kept when a chat is started from or opened for
// one. One per process, shared by the windows; safe from any thread.
class AssistantChats {
 public:
  // The process's one table, which every window's coordinator reads.
  static AssistantChats& shared();

  std::optional<AssistantChatContext> cachedContext(const std::string& chatId) const;
  void remember(const std::string& chatId, AssistantChatContext context);
  void forget(const std::string& chatId);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, AssistantChatContext> contexts_;
};

}  // namespace corvane::chatrun
