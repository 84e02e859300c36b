#include "chatrun/message_fields.h"

#include "chatmodel/chat_message.h"
#include "chatrun/chat_run_texts.h"

namespace corvane::chatrun {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

DocumentValue emptyList() { return DocumentValue(DocumentValue::Array{}); }

}  // namespace

// Dereferences input.submission and input.model unchecked, so both must be set, although the
// struct starts them at null. The fixed keys go in first because later blocks overwrite some of
// them.
DocumentData newMessageFields(const NewMessageInput& input) {
  const ComposerSubmission& submission = *input.submission;
  DocumentValue::Array attachments;
  for (const auto& attachment : submission.attachments) attachments.push_back(DocumentValue::fromJSON(attachment));
  DocumentData fields{
      {"id", input.messageId},
      {"prompt", submission.text},
      {"type", "tekst"},
      {"label", input.model->label},
      {"modelIdentifier", input.model->identifier},
      {"assistentId", input.assistantId},
      {"response", ""},
      {"annotations", emptyList()},
      {"beelden", emptyList()},
      {"status", "streaming"},
      {"isFirstPrompt", false},
      {"geschiedenis", emptyList()},
      {"systeemPrompt", input.systemPrompt},
      {"versies", emptyList()},
      {"attachments", DocumentValue(std::move(attachments))},
      {"internetUrls", emptyList()},
      {"currentTools", emptyList()},
  };
  // An empty list leaves its key out of the record altogether, unlike the fixed lists above, which
  // are written as empty arrays.
  if (!submission.textAnnotations.empty()) {
    DocumentValue::Array annotations;
    for (const auto& a : submission.textAnnotations) annotations.emplace_back(a.recordData());
    fields["textAnnotations"] = DocumentValue(std::move(annotations));
  }
  // A repetition replaces "type" and changes "response" from a text to a list, so this must come
  // after the map is built. With two documents, "herhalingsDocumenten" holds two texts while
  // "response" starts as an empty list.
  if (!submission.repeatDocuments.empty()) {
    fields["type"] = "herhaler";
    fields["response"] = emptyList();
    fields["herhalingsDocumenten"] = stringsValue(submission.repeatDocuments);
    fields["herhalingsType"] = "documenten";
  }
  if (!submission.fileNames.empty()) fields["bestandsNamen"] = stringsValue(submission.fileNames);
  // The version and resume data count only together with a workflow id; without the id neither
  // reaches the record.
  if (input.workflowId) {
    fields["workflowId"] = *input.workflowId;
    if (input.workflowVersion) fields["workflowVersion"] = *input.workflowVersion;
    if (submission.workflowResume) fields["workflowResume"] = DocumentValue::fromJSON(*submission.workflowResume);
  }
  // The offline flag is tested first, so an offline message gets the plain chat id even when a
  // chat reference is also set.
  if (input.offline) {
    fields["chatId"] = input.chatId;
  } else if (input.chatReference) {
    fields["chat"] = DocumentValue(*input.chatReference);
  }
  return fields;
}

DocumentData runStartFields(const ChatRunJob& job) {
  DocumentData fields{{"id", job.messageId},
                      {"status", "streaming"},
                      {"modelIdentifier", job.model.identifier},
                      {"label", job.model.label},
                      {"currentTools", emptyList()},
                      {"statusMessage", ""}};
  // A recovering job yields six keys, a fresh one ten. The plan is reset with an explicit null
  // rather than by leaving out its key.
  if (!job.recover) {
    fields["reasoningBlocks"] = emptyList();
    fields["agentTodos"] = emptyList();
    fields["agentSteps"] = emptyList();
    fields["agentPlan"] = DocumentValue(nullptr);
  }
  return fields;
}

DocumentData checkpointFields(const std::string& messageId, const agent::CheckpointMetadata& checkpoint) {
  return {{"id", messageId}, {"deepAgent", DocumentValue(chatmodel::checkpointRecordData(checkpoint))}};
}

DocumentValue agentMemoryValue(const std::string& threadId, const std::string& checkpointId,
                               const std::string& messageId) {
  return DocumentValue(DocumentValue::Map{{"threadId", threadId},
                                          {"activeCheckpointId", checkpointId},
                                          {"activeChatberichtId", messageId},
                                          {"memoryMode", std::string(kMemoryMode)}});
}

// The recovery response takes precedence over the error text. A job recovering with "Half an
// answer" that fails with "Timeout" keeps "Half an answer" as its response, and only the status
// shows the failure.
DocumentData failureFields(const ChatRunJob& job, const std::string& message) {
  return {{"id", job.messageId}, {"response", job.recoveryResponse.value_or(message)}, {"status", "error"}};
}

DocumentData readyAnswerFields(const std::string& messageId, const std::string& text) {
  // The explicit null replaces a stop reason that the record may still hold from before.
  return {{"id", messageId}, {"response", text}, {"status", "afgerond"}, {"stopReason", DocumentValue(nullptr)}};
}

DocumentValue stringsValue(const std::vector<std::string>& values) {
  DocumentValue::Array out;
  for (const auto& value : values) out.emplace_back(value);
  return DocumentValue(std::move(out));
}

DocumentValue stepsValue(const std::vector<agent::AgentTimelineStep>& steps) {
  DocumentValue::Array out;
  for (const auto& step : steps) out.emplace_back(chatmodel::stepRecordData(step));
  return DocumentValue(std::move(out));
}

DocumentValue todosValue(const std::vector<agent::AgentTodo>& todos) {
  DocumentValue::Array out;
  for (const auto& todo : todos) out.push_back(DocumentValue::fromJSON(todo.toJSON()));
  return DocumentValue(std::move(out));
}

DocumentValue reasoningValue(const std::string& reasoning) {
  // Empty reasoning becomes a list without blocks, not a list holding one empty text; any other
  // text becomes exactly one block.
  if (reasoning.empty()) return emptyList();
  return DocumentValue(DocumentValue::Array{DocumentValue(reasoning)});
}

agent::LocalDocument localDocument(const DocumentData& fields) {
  agent::LocalDocument out;
  // JSON is the bridge between the two value types, so a value arrives here in whatever form its
  // toJSON gives it.
  for (const auto& [key, value] : fields) out[key] = agent::LocalValue::fromJSON(value.toJSON());
  return out;
}

std::optional<DocumentData> generatedImageFields(const std::string& messageId, const std::vector<std::string>& fileIds,
                                                 const std::optional<std::string>& modelIdentifier,
                                                 const std::optional<std::string>& label) {
  // Returning none, rather than an empty "beelden", lets the caller tell that there is nothing to
  // write.
  if (fileIds.empty()) return std::nullopt;
  DocumentValue::Array references;
  for (const auto& id : fileIds) references.emplace_back("bestanden/" + id);
  DocumentData fields{{"id", messageId}, {"beelden", DocumentValue(std::move(references))}, {"type", "beeld"}};
  // The image model has keys of its own, so "modelIdentifier" and "label" are not touched by this
  // map.
  if (modelIdentifier) fields["beeldModelIdentifier"] = *modelIdentifier;
  if (label) fields["beeldLabel"] = *label;
  return fields;
}

}  // namespace corvane::chatrun
