#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chatmodel/chat_message.h"
#include "chatmodel/desktop_model.h"
#include "chatrun/composer_submission.h"

namespace corvane::chatrun {

// One request of one chat, carried through the coordinator from the
// submission to the end of its run.
struct ChatRunJob {
  std::string chatId;
  std::string messageId;
  std::string prompt;  // the model text; empty when a run continues from a checkpoint
  ComposerSubmission submission;
  chatmodel::DesktopModel model;
  std::optional<std::string> folder;
  bool offline = false;
  std::string action = "send";  // "send", "regenerate", "regenerate_with_model"
  bool resume = false;
  bool recover = false;
  std::vector<std::string> acceptUncertain;
  std::optional<std::string> checkpointId;
  std::optional<std::string> inputCheckpointId;
  // The run starts from an empty thread (the answer being regenerated was
  // the thread's first, whose run started from no checkpoint).
  bool fromEmptyThread = false;
  std::optional<std::int64_t> recursionLimit;
  std::optional<std::int64_t> recursionApprovalCount;
  std::vector<std::string> seedTodos;
  std::optional<std::string> recoveryResponse;
  std::optional<chatmodel::ChatMessage> recovery;
  std::optional<std::string> regenerateFrom;
};

}  // namespace corvane::chatrun
