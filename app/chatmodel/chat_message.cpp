/*
 * Builds a ChatMessage from a stored document record, and turns agent steps, checkpoints and plans
 * back into document data. Decoding is tolerant: absent texts and flags get defaults, and agent
 * data that its decoder rejects is dropped without failing the message. Most fields are read
 * independently, but the quiz can come from the response, and the source information depends on
 * the model identifier read earlier.
 */
#include "chatmodel/chat_message.h"

#include <algorithm>

namespace corvane::chatmodel {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

namespace {

// The creation time of a record: the CMS timestamp; else an offline row's
// "createdAt" (milliseconds since 1970, or a timestamp), so an offline
// message keeps one time across reloads; else `now`.
ChatMessage::Time creationTime(const DocumentData& r, ChatMessage::Time now) {
  if (const DocumentData* meta = record::map(r, "_fl_meta_")) {
    if (const DocumentValue* created = record::field(*meta, "createdDate")) {
      // A created date that is not a timestamp does not end the search; "createdAt" is tried next.
      if (auto t = created->timestampValue()) return t->toTimePoint();
    }
  }
  if (const DocumentValue* created = record::field(r, "createdAt")) {
    if (auto t = created->timestampValue()) return t->toTimePoint();
    if (auto ms = record::integer(created)) return backend::Timestamp::fromUnixMillis(*ms).toTimePoint();
  }
  return now;
}

// All or nothing: one element the decoder rejects with an exception empties the whole list, so
// callers never get a partial one. An absent field is treated as an empty array.
template <class T>
std::vector<T> decodeWholeList(const DocumentValue* value, T (*decode)(const JSONValue&)) {
  const JSONValue json = value ? record::anyJSON(*value) : JSONValue(JSONValue::Array{});
  if (!json.isArray()) return {};
  std::vector<T> out;
  try {
    for (const JSONValue& element : *json.arrayValue()) out.push_back(decode(element));
  } catch (const std::exception&) {
    return {};
  }
  return out;
}

// None both for a value that is not a map and for a map the decoder rejects, so a broken plan or
// checkpoint leaves the rest of the message intact.
template <class T>
std::optional<T> decodeMap(const DocumentValue* value, T (*decode)(const JSONValue&)) {
  if (!value || !value->mapValue()) return std::nullopt;
  try {
    return decode(record::anyJSON(*value));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ChatMessage ChatMessage::fromDocument(std::string id, const DocumentData& r) {
  // The current time is just the fallback for a record without a usable creation time; such a
  // record gets a new time on each decode through this overload.
  return fromDocument(std::move(id), r, std::chrono::system_clock::now());
}

ChatMessage ChatMessage::fromDocument(std::string id, const DocumentData& r, Time now, const TextSource& texts) {
  ChatMessage m;
  m.id = std::move(id);
  m.prompt = record::text(r, "prompt").value_or("");
  const DocumentValue* response = record::field(r, "response");
  // A response that reads as a list of texts is joined with blank lines between the parts;
  // otherwise it is taken as a single text, or as empty.
  if (auto parts = record::textList(response)) {
    m.response = record::joined(*parts, "\n\n");
  } else {
    m.response = record::text(response).value_or("");
  }
  m.status = record::text(r, "status").value_or("");
  m.label = record::text(r, "label").value_or("");
  m.modelIdentifier = record::text(r, "modelIdentifier").value_or("");
  m.createdAt = creationTime(r, now);
  m.reasoning = record::joined(record::textListOrEmpty(r, "reasoningBlocks"), "\n\n");
  m.steps = decodeWholeList(record::field(r, "agentSteps"), &agent::AgentTimelineStep::fromJSON);
  m.todos = decodeWholeList(record::field(r, "agentTodos"), &agent::AgentTodo::fromJSON);
  m.plan = decodeMap(record::field(r, "agentPlan"), &agent::AgentPlan::fromJSON);
  m.deepAgent = decodeMap(record::field(r, "deepAgent"), &agent::CheckpointMetadata::fromJSON);
  m.stopReason = record::text(r, "stopReason");
  if (const auto* attachments = record::list(r, "attachments")) {
    for (const DocumentValue& a : *attachments) m.attachments.push_back(record::anyJSON(a));
  }
  if (const auto* images = record::list(r, "beelden")) {
    // An image is stored either as text or as a document reference, of which the path is kept;
    // other kinds are skipped.
    for (const DocumentValue& image : *images) {
      if (const std::string* s = image.stringValue()) {
        m.images.push_back(*s);
      } else if (const auto* ref = image.referenceValue()) {
        m.images.push_back(ref->path);
      }
    }
  }
  m.internetURLs = record::textListOrEmpty(r, "internetUrls");
  m.toolUse = record::textListOrEmpty(r, "toolUse");
  m.type = record::text(r, "type").value_or("tekst");
  // One entry per array element, with an empty string for a part that is not text, so positions
  // still match the stored array.
  if (response && response->arrayValue()) {
    for (const DocumentValue& part : *response->arrayValue()) {
      const std::string* s = part.stringValue();
      m.responseParts.push_back(s ? *s : std::string());
    }
  }
  m.textAnnotations = readTextAnnotations(r);
  m.regeneratedFromChatberichtId = record::nonEmptyText(r, "regeneratedFromChatberichtId");
  m.versions = readVersions(r);
  m.fileNames = record::textListOrEmpty(r, "bestandsNamen");
  m.imageNames = record::textListOrEmpty(r, "afbeeldingNamen");
  m.imagePaths = record::textListOrEmpty(r, "beeldUrls");
  m.repeatDocuments = record::textListOrEmpty(r, "herhalingsDocumenten");

  // A "quizData" text wins whatever the message type; without it, only a "quiz" message uses its
  // response as the quiz JSON.
  if (auto quizData = record::text(r, "quizData")) {
    m.quizJSON = std::move(quizData);
  } else if (record::text(r, "type") == std::optional<std::string>("quiz") && record::text(response)) {
    m.quizJSON = record::text(response);
  }
  // The raw text stays in quizJSON whatever tryParse makes of it.
  if (m.quizJSON) m.quiz = NativeQuiz::tryParse(*m.quizJSON);
  if (const DocumentData* result = record::map(r, "quizResultaat")) {
    if (auto answers = record::text(*result, "antwoorden")) m.quizAnswers = parseQuizAnswers(*answers);
  }

  m.workflowId = record::nonEmptyText(r, "workflowId");
  m.workflowSteps = readWorkflowSteps(r, texts);
  m.awaitingApproval = record::flag(r, "awaitingApproval").value_or(false);
  m.awaitingWorkflowInput = record::flag(r, "awaitingWorkflowInput").value_or(false);
  if (const DocumentData* back = record::map(r, "workflowReturnAction")) m.workflowReturnLabel = record::text(*back, "label");
  // A label that is present but empty is not stored and also blocks the fallback to "n8nStepId";
  // that applies only when no label text can be read.
  if (auto label = record::text(r, "n8nStepLabel")) {
    if (!label->empty()) m.n8nStepLabel = std::move(label);
  } else {
    m.n8nStepLabel = record::nonEmptyText(r, "n8nStepId");
  }
  m.n8nResumeID = record::text(r, "n8nResumeId");
  m.n8nChoices = NativeWorkflowChoice::approvalChoices(r);
  if (const DocumentData* exports = record::map(r, "documentExports")) {
    for (const auto& [key, value] : *exports) {
      if (const DocumentData* entry = value.mapValue()) {
        if (auto name = record::text(*entry, "fileName")) m.documentExportNames.push_back(std::move(*name));
      }
    }
    // Sorting by file name makes the order independent of the export keys.
    std::sort(m.documentExportNames.begin(), m.documentExportNames.end());
  }

  // A completed kept version of the same model carries the source
  // information in place of the record's own.
  const DocumentData* source = &r;
  // The search stops at the first match and compares with m.modelIdentifier, which must therefore
  // be filled before this point. A version without a model identifier never matches, because an
  // absent text differs from the empty string a record without one carries.
  if (auto versions = record::mapList(record::field(r, "versies"))) {
    for (const DocumentData* v : *versions) {
      if (record::text(*v, "modelIdentifier") == std::optional<std::string>(m.modelIdentifier) &&
          record::text(*v, "status") == std::optional<std::string>("afgerond")) {
        source = v;
        break;
      }
    }
  }
  // Usage and warnings are read from the same source, so they cannot describe two different
  // versions.
  m.sourceUsage = readSourceUsage(*source);
  m.sourceWarning = readSourceWarnings(*source);
  return m;
}

const std::set<std::string, std::less<>>& ChatMessage::inProgressStatuses() {
  static const std::set<std::string, std::less<>> statuses{"initialiseren", "hergenereren", "verwerken", "streaming",
                                                           "processing_tools"};
  return statuses;
}

// The match is exact, so an empty or unknown status counts as not in progress.
bool ChatMessage::isInProgress() const { return inProgressStatuses().contains(status); }

DocumentData stepRecordData(const agent::AgentTimelineStep& step) {
  DocumentData out{
      {"id", DocumentValue(step.id)},
      {"label", DocumentValue(step.label)},
      {"status", DocumentValue(std::string(agent::AgentTimelineStep::rawText(step.status)))},
      {"kind", DocumentValue(std::string(agent::AgentTimelineStep::rawText(step.kind)))},
  };
  if (step.detail) out["detail"] = DocumentValue(*step.detail);
  if (step.filePath) out["filePath"] = DocumentValue(*step.filePath);
  return out;
}

// Five keys are always written and each checkpoint id only when set: metadata with just an input
// checkpoint gives six keys.
DocumentData checkpointRecordData(const agent::CheckpointMetadata& c) {
  DocumentData out{
      {"threadId", DocumentValue(c.threadId)},
      {"runId", DocumentValue(c.runId)},
      {"modelIdentifier", DocumentValue(c.modelIdentifier)},
      {"agentRuntime", DocumentValue(c.agentRuntime)},
      {"status", DocumentValue(c.status)},
  };
  if (c.inputCheckpointId) out["inputCheckpointId"] = DocumentValue(*c.inputCheckpointId);
  if (c.outputCheckpointId) out["outputCheckpointId"] = DocumentValue(*c.outputCheckpointId);
  return out;
}

namespace {
// Keeps order and duplicates; an empty list becomes an empty array.
DocumentValue textArray(const std::vector<std::string>& texts) {
  DocumentValue::Array out;
  for (const auto& t : texts) out.emplace_back(t);
  return DocumentValue(std::move(out));
}
}  // namespace

// Writes all five keys even when a list is empty, so the stored plan has the same shape each time.
DocumentData planRecordData(const agent::AgentPlan& p) {
  return DocumentData{
      {"goal", DocumentValue(p.goal)},
      {"steps", textArray(p.steps)},
      {"successCriteria", textArray(p.successCriteria)},
      {"risks", textArray(p.risks)},
      {"status", DocumentValue(p.status)},
  };
}

}  // namespace corvane::chatmodel
