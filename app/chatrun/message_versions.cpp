/*
 * Keeps the earlier answers of a message in its "versies" list and brings one back. An entry is
 * built from the current answer, appended to the stored list and written in a transaction; the
 * switch goes the other way and turns a version into message fields. The list helpers work on
 * copies and take the stored value as a pointer, where null means there is no list yet.
 */
#include "chatrun/message_versions.h"

#include <utility>
#include <vector>

namespace corvane::chatrun {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

DocumentValue textList(const std::vector<std::string>& texts) {
  DocumentValue::Array out;
  out.reserve(texts.size());
  for (const auto& text : texts) out.emplace_back(text);
  return DocumentValue(std::move(out));
}

// A message that is still "streaming" or ended in "error" fails this test, so a partial or failed
// answer does not become a version.
bool archivableStatus(std::string_view status) {
  return status == "afgerond" || status == "gestopt" || status == "feedback";
}

}  // namespace

std::optional<DocumentData> versionEntry(const chatmodel::ChatMessage& message, std::int64_t nowMillis) {
  if (!archivableStatus(message.status) || message.response.empty()) return std::nullopt;
  // The id comes from the time given: 1700000000000 becomes "v1700000000000". It is the key by
  // which withoutVersion finds the entry again.
  DocumentData entry{
      {"id", "v" + std::to_string(nowMillis)},
      {"modelIdentifier", message.modelIdentifier},
      {"label", message.label},
      {"response", message.responseParts.empty() ? DocumentValue(message.response) : textList(message.responseParts)},
      {"beelden", textList(message.images)},
      {"status", message.status},
      {"documentExports", DocumentValue(DocumentData{})},
  };
  if (!message.reasoning.empty()) entry["reasoningBlocks"] = textList({message.reasoning});
  if (message.stopReason) entry["stopReason"] = *message.stopReason;
  return entry;
}

DocumentValue::Array appendedVersions(const DocumentValue* stored, DocumentData entry) {
  DocumentValue::Array list;
  if (stored != nullptr) {
    if (const auto* array = stored->arrayValue()) {
      // One element that is not a map discards the whole stored list, and the new entry then
      // starts a fresh one.
      bool allMaps = true;
      for (const auto& element : *array) allMaps = allMaps && element.mapValue() != nullptr;
      if (allMaps) list = *array;
    }
  }
  list.emplace_back(std::move(entry));
  // Entries are appended at the end, so the oldest are at the front. With a limit of 10, ten
  // stored entries plus the new one make 11 and one is erased; twelve stored would make 13 and
  // three go.
  if (list.size() > kVersionLimit) {
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - kVersionLimit));
  }
  return list;
}

DocumentValue::Array withoutVersion(const DocumentValue* stored, const std::string& versionId) {
  DocumentValue::Array list;
  const auto* array = stored != nullptr ? stored->arrayValue() : nullptr;
  if (array == nullptr) return list;
  for (const auto& element : *array) {
    const auto* map = element.mapValue();
    // Returns an empty list even if earlier elements were already collected, in line with how
    // appendedVersions treats a mixed list.
    if (map == nullptr) return {};
    const auto id = map->find("id");
    // An entry with no id, or with an id that is not a text, cannot match and is kept. The loop
    // runs on after a match, so each entry with this id is dropped.
    if (id != map->end() && id->second.stringValue() != nullptr && *id->second.stringValue() == versionId) continue;
    list.push_back(element);
  }
  return list;
}

void archiveVersionInDatabase(backend::DocumentDatabase& database, const backend::DocumentPath& path,
                              DocumentData entry, backend::TransactionOptions options) {
  database.runTransaction([&](backend::Transaction& tx) {
    const backend::DocumentSnapshot snapshot = tx.get(path);
    if (!snapshot.exists()) return;
    // The entry is passed as a copy, not moved: if the callback is run again it still finds the
    // entry whole, and it rebuilds the list from the snapshot read in that run.
    DocumentValue::Array list = appendedVersions(snapshot.get(backend::FieldPath("versies")), entry);
    std::vector<std::pair<backend::FieldPath, DocumentValue>> fields;
    fields.emplace_back(backend::FieldPath("versies"), DocumentValue(std::move(list)));
    // As every record write of the store does, the record says it changed.
    fields.emplace_back(backend::FieldPath::fromSegments({"_fl_meta_", "lastModifiedDate"}),
                        DocumentValue::serverTimestamp());
    tx.update(path, std::move(fields));
  }, options);
}

DocumentData versionSwitchFields(const chatmodel::MessageVersion& version) {
  return DocumentData{
      {"modelIdentifier", version.modelIdentifier},
      {"label", version.label},
      {"response", version.rawResponse ? textList(*version.rawResponse) : DocumentValue(version.response)},
      {"reasoningBlocks", textList(version.reasoningBlocks)},
      {"agentTodos", DocumentValue(DocumentValue::Array{})},
      {"agentSteps", DocumentValue(DocumentValue::Array{})},
      {"currentTools", DocumentValue(DocumentValue::Array{})},
      {"statusMessage", ""},
      {"status", "afgerond"},
      {"documentExports", DocumentValue(DocumentData{})},
  };
}

}  // namespace corvane::chatrun
