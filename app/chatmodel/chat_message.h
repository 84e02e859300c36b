#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/message_version.h"
#include "chatmodel/quiz.h"
#include "chatmodel/record_values.h"
#include "chatmodel/source_usage.h"
#include "chatmodel/text_annotation.h"
#include "chatmodel/workflow_step.h"
#include "corvane/agent/model/agent_plan.h"
#include "corvane/agent/model/agent_timeline_step.h"
#include "corvane/agent/model/agent_todo.h"
#include "corvane/agent/model/checkpoint_metadata.h"
#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

// One exchange of a chat: the prompt, the answer and everything the answer
// carries. A snapshot of one message record (cloud "chatberichten" or an
// offline row); identity is `id`, equality covers every field.
struct ChatMessage {
  using Time = std::chrono::system_clock::time_point;

  std::string id;
  std::string prompt;
  std::string response;
  std::string status;
  std::string label;
  std::string modelIdentifier;
  Time createdAt{};
  std::string reasoning;
  std::vector<agent::AgentTimelineStep> steps;
  std::vector<agent::AgentTodo> todos;
  std::optional<agent::AgentPlan> plan;
  std::optional<agent::CheckpointMetadata> deepAgent;
  std::optional<std::string> stopReason;
  std::vector<core::JSONValue> attachments;
  std::vector<std::string> images;
  std::vector<std::string> internetURLs;
  std::vector<std::string> toolUse;
  std::string type = "tekst";
  std::vector<std::string> responseParts;
  std::vector<ChatTextAnnotation> textAnnotations;
  std::optional<std::string> regeneratedFromChatberichtId;
  std::vector<MessageVersion> versions;
  std::vector<SourceUsage> sourceUsage;
  std::vector<SourceWarningFile> sourceWarning;
  std::vector<std::string> fileNames;
  std::vector<std::string> imageNames;
  std::vector<std::string> imagePaths;
  std::vector<std::string> repeatDocuments;
  std::optional<std::string> quizJSON;
  std::optional<NativeQuiz> quiz;
  std::optional<QuizAnswers> quizAnswers;
  std::optional<std::string> workflowId;
  std::vector<WorkflowStepInfo> workflowSteps;
  bool awaitingApproval = false;
  bool awaitingWorkflowInput = false;
  std::optional<std::string> workflowReturnLabel;
  std::vector<std::string> documentExportNames;
  std::optional<std::string> n8nStepLabel;
  std::optional<std::string> n8nResumeID;
  std::vector<NativeWorkflowChoice> n8nChoices;

  // Reads a message record; never fails. `now` is the creation time of a
  // record that states none.
  static ChatMessage fromDocument(std::string id, const backend::DocumentData& fields, Time now,
                                  const TextSource& texts = TextSource::shared());
  static ChatMessage fromDocument(std::string id, const backend::DocumentData& fields);

  // "initialiseren", "hergenereren", "verwerken", "streaming",
  // "processing_tools": the answer is still being produced.
  static const std::set<std::string, std::less<>>& inProgressStatuses();
  bool isInProgress() const;

  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

// The map forms the run writes into a message record; they read back into
// equal values.
backend::DocumentData stepRecordData(const agent::AgentTimelineStep& step);
backend::DocumentData checkpointRecordData(const agent::CheckpointMetadata& checkpoint);
backend::DocumentData planRecordData(const agent::AgentPlan& plan);

}  // namespace corvane::chatmodel
