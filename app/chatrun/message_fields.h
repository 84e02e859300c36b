#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chatrun/chat_run_job.h"
#include "corvane/agent/model/agent_timeline_step.h"
#include "corvane/agent/model/agent_todo.h"
#include "corvane/agent/model/checkpoint_metadata.h"
#include "corvane/agent/runtime/local_document.h"
#include "corvane/backend/document_value.h"

namespace corvane::chatrun {

// The maps the coordinator writes into message and chat records. Every
// message update carries "id" = the message id.

struct NewMessageInput {
  std::string chatId;
  std::string messageId;
  const ComposerSubmission* submission = nullptr;
  const chatmodel::DesktopModel* model = nullptr;
  std::string assistantId;   // "" unless the chat belongs to an assistant
  std::string systemPrompt;  // the library item's, else the role's default
  std::optional<std::string> workflowId;
  std::optional<std::int64_t> workflowVersion;
  bool offline = false;
  // The chat record a cloud message points at.
  std::optional<backend::DocumentReference> chatReference;
};
// The record of a new message: the seventeen fixed keys, the optional
// annotation, repetition, file and workflow keys, and "chat" (cloud) or
// "chatId" (offline).
backend::DocumentData newMessageFields(const NewMessageInput& input);

// The live fields reset when a run starts; a recovering job keeps its
// reasoning, todos, steps and plan.
backend::DocumentData runStartFields(const ChatRunJob& job);
backend::DocumentData checkpointFields(const std::string& messageId, const agent::CheckpointMetadata& checkpoint);
// "deepAgentMemory" as the chat record holds it.
backend::DocumentValue agentMemoryValue(const std::string& threadId, const std::string& checkpointId,
                                        const std::string& messageId);
backend::DocumentData failureFields(const ChatRunJob& job, const std::string& message);
backend::DocumentData readyAnswerFields(const std::string& messageId, const std::string& text);
// The note of an image event's stored images ("bestanden/<file id>" each);
// none when no image was stored.
std::optional<backend::DocumentData> generatedImageFields(const std::string& messageId,
                                                          const std::vector<std::string>& fileIds,
                                                          const std::optional<std::string>& modelIdentifier,
                                                          const std::optional<std::string>& label);

// A list of texts as a document array.
backend::DocumentValue stringsValue(const std::vector<std::string>& values);
backend::DocumentValue stepsValue(const std::vector<agent::AgentTimelineStep>& steps);
backend::DocumentValue todosValue(const std::vector<agent::AgentTodo>& todos);
backend::DocumentValue reasoningValue(const std::string& reasoning);

// The offline form of a record map (no references or server times there).
agent::LocalDocument localDocument(const backend::DocumentData& fields);

}  // namespace corvane::chatrun
