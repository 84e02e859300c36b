#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chatmodel/native_attachment.h"
#include "chatmodel/quiz.h"
#include "chatmodel/workflow_step.h"
#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

// Progress of one document export of a message.
struct NativeDocumentExport {
  std::string id;
  std::string fileName;
  std::string status;
  std::optional<std::string> fileId;
  bool background = false;
  std::optional<std::int64_t> completedTasks;
  std::optional<std::int64_t> totalTasks;
  std::optional<std::string> currentTask;

  friend bool operator==(const NativeDocumentExport&, const NativeDocumentExport&) = default;
};

// A comment on a passage of a message, in the strict JSON form of the group
// and monitoring screens: all eight keys required.
struct ChatAnnotation {
  std::string sourceMessageId;
  std::string sourceField;
  std::string sourceContent;
  std::string text;
  std::int64_t start = 0;
  std::string prefix;
  std::string suffix;
  std::string comment;

  // Throws agent::DecodeError.
  static ChatAnnotation fromJSON(const core::JSONValue& value);
  core::JSONValue toJSON() const;

  friend bool operator==(const ChatAnnotation&, const ChatAnnotation&) = default;
};

// The message value of the group detail, monitoring and usage screens, which
// fill it from their own sources. Identity is `id`; equality every field.
struct NativeChatMessage {
  std::string id;
  std::string prompt;
  std::string response;
  std::string thinking;
  std::string status;
  std::vector<NativeAttachment> attachments;
  std::vector<NativeDocumentExport> documentExports;
  std::vector<std::string> generatedImageIDs;
  std::optional<std::string> quizJSON;
  std::optional<NativeQuiz> quiz;
  std::optional<QuizAnswers> quizAnswers;
  std::vector<ChatAnnotation> textAnnotations;
  std::vector<NativeWorkflowStep> workflowSteps;
  std::optional<NativeWorkflowReturnAction> workflowReturnAction;
  std::vector<NativeWorkflowChoice> n8nChoices;
  std::optional<std::string> n8nResumeID;
  bool awaitingWorkflowInput = false;
  bool isQuiz = false;
  std::vector<std::string> sources;  // web addresses
  std::vector<std::string> sourceFiles;
  std::vector<std::string> agentNotes;
  std::string type;
  std::string modelIdentifier;
  std::vector<std::string> imagePaths;
  std::optional<std::string> regeneratedFrom;
  std::optional<std::map<std::string, std::string>> quizReceipt;

  friend bool operator==(const NativeChatMessage&, const NativeChatMessage&) = default;
};

}  // namespace corvane::chatmodel
