// Composer drafts: sealed, at most seven days old, at most 100 of them.
#include "../json_read.h"
#include "../text_units.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/sha.h"

namespace corvane::agent {

using core::JSONValue;

// Text made only of whitespace and newlines counts as no text, but a single attachment is enough
// to keep the draft.
bool StoredDraft::isEmpty() const {
  return detail::trimWhitespaceAndNewlines(text).empty() && attachments.empty();
}

JSONValue StoredDraft::toJSON() const {
  JSONValue out = JSONValue::object({{"text", text},
                                     {"attachments", JSONValue(JSONValue::Array(attachments))},
                                     {"updatedAt", JSONValue(updatedAt)},
                                     {"version", JSONValue(version)}});
  if (pendingChatId) out["pendingChatId"] = JSONValue(*pendingChatId);
  return out;
}

StoredDraft StoredDraft::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "StoredDraft");
  StoredDraft draft;
  draft.text = r.string("text");
  draft.attachments = r.array("attachments");
  draft.pendingChatId = r.optionalString("pendingChatId");
  draft.updatedAt = r.integer("updatedAt");
  draft.version = r.integer("version");
  return draft;
}

// Hashes the account and chat as a JSON array, whose quoting keeps the parts apart. Without a chat
// id the text "new-chat" takes its place, so each account has one such draft. Any change to this
// encoding gives new hashes, and drafts saved under the old keys would no longer be found.
std::string RuntimeStore::draftKey(const AccountScope& scope,
                                   const std::optional<std::string>& chatId) {
  const JSONValue parts = JSONValue::array(
      {JSONValue(scope.uid), JSONValue(scope.locale), JSONValue(scope.env),
       JSONValue(chatId.value_or("new-chat"))});
  // Keys already stored were made by an encoder that escapes "/" as "\/";
  // the texts hold no other "/" than those inside the strings.
  std::string json;
  for (const char c : parts.jsonString(false)) {
    if (c == '/') json += '\\';
    json += c;
  }
  return core::sha256Hex(json);
}

void RuntimeStore::saveDraft(const StoredDraft& draft, const std::string& key) {
  // Saving an empty draft removes the stored one. This comes before the volatile check, so
  // clearing a draft does not throw "unavailable".
  if (draft.isEmpty()) {
    db_->execute("DELETE FROM drafts WHERE key = ?", {key});
    return;
  }
  if (isVolatile()) throw DraftError("unavailable");
  StoredDraft record = draft;
  // Long text and surplus attachments are cut, not refused. The cuts are made on a copy, so the
  // caller's draft stays as it was.
  record.text = std::string(detail::firstCharacters(draft.text, kDraftTextLimit));
  if (record.attachments.size() > kDraftAttachmentLimit) record.attachments.resize(kDraftAttachmentLimit);
  record.updatedAt = nowMillis();
  core::Bytes blob = sealEncoded(record.toJSON());
  // The limit applies to the sealed size, so the record must be sealed again once the attachments
  // lose their "dataURI" members; their other members stay. If it is still too large, the throw
  // comes before the write and the earlier draft survives.
  if (blob.size() > kDraftSealedLimit) {
    for (JSONValue& attachment : record.attachments) {
      if (JSONValue::Object* members = attachment.mutableObject()) members->erase("dataURI");
    }
    blob = sealEncoded(record.toJSON());
    if (blob.size() > kDraftSealedLimit) throw DraftError("too large");
  }
  db_->execute(
      "INSERT INTO drafts(key, data, updated_at) VALUES (?, ?, ?) ON CONFLICT(key) DO UPDATE SET "
      "data = excluded.data, updated_at = excluded.updated_at",
      {key, std::move(blob), record.updatedAt});
  pruneDrafts();
}

std::optional<StoredDraft> RuntimeStore::loadDraft(const std::string& key) {
  const auto row = db_->queryOne("SELECT data FROM drafts WHERE key = ?", {key});
  if (!row) return std::nullopt;
  const auto json = openDecoded(row->data("data"));
  if (!json) return std::nullopt;
  return StoredDraft::fromJSON(*json);
}

// Works on the whole table, so all accounts share the count limit. Old drafts go first, then all
// but the most recently updated; a draft exactly at the age limit is kept.
void RuntimeStore::pruneDrafts() {
  db_->execute("DELETE FROM drafts WHERE updated_at < ?", {nowMillis() - kDraftMaxAgeMillis});
  db_->execute(
      "DELETE FROM drafts WHERE key NOT IN (SELECT key FROM drafts ORDER BY updated_at DESC LIMIT ?)",
      {kDraftMaxCount});
}

}  // namespace corvane::agent
