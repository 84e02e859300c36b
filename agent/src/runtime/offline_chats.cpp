// Offline chats, their messages and the offline session: what offline mode
// keeps on the device instead of the backend.
#include <algorithm>

#include "corvane/agent/runtime/runtime_store.h"

namespace corvane::agent {

using core::JSONValue;
using core::SQLRow;

namespace {

constexpr std::string_view kOfflineChatPrefix = "offline-";

// Accepts 1 to 128 ASCII letters, digits, underscores and hyphens. The ranges are spelled out so
// that the result does not depend on the C locale.
bool isLocalID(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// The prefix is required on top of the rules for a local id: "offline-7" passes, "chat-7" does
// not.
bool isOfflineChatID(const std::string& id) {
  return isLocalID(id) && id.compare(0, kOfflineChatPrefix.size(), kOfflineChatPrefix) == 0;
}

// Puts every member of `fields` over `base`.
void mergeInto(JSONValue& base, const JSONValue& fields) {
  // Neither pointer is checked, so both arguments must be objects; the callers start from an
  // object and pass the result of offlineRecordData. The merge is shallow: {"a":{"x":1}} with
  // {"a":{"y":2}} over it becomes {"a":{"y":2}}.
  JSONValue::Object* target = base.mutableObject();
  for (const auto& [key, value] : *fields.objectValue()) target->set(key, value);
}

std::string boundedText(const JSONValue& record, std::size_t limit) {
  std::string text = record.jsonString(false);
  // The limit counts the bytes of the plain JSON, before sealing. A text of exactly that size is
  // accepted.
  if (text.size() > limit) throw LocalStoreError(LocalStoreErrorCode::tooLarge);
  return text;
}

JSONValue objectOrEmpty(JSONValue value) {
  return value.isObject() ? std::move(value) : JSONValue(JSONValue::Object{});
}

}  // namespace

// ---- Chats ------------------------------------------------------------------------

void RuntimeStore::saveLocalChat(const AccountScope& scope, const std::string& id,
                                 const LocalDocument& document, bool merge) {
  if (!isOfflineChatID(id)) throw LocalStoreError(LocalStoreErrorCode::invalid);
  JSONValue base(JSONValue::Object{});
  if (merge) {
    // Without a readable stored record the merge starts from an empty object. A stored one arrives
    // with the id and times that localChatRecord adds; they are saved inside the data too, but the
    // columns overwrite them on the next read.
    if (auto stored = localChatRecord(scope, id)) base = std::move(*stored);
  }
  mergeInto(base, offlineRecordData(document));
  const std::string text = boundedText(base, kLocalRecordLimit);
  const std::int64_t now = nowMillis();
  // An existing row keeps its created_at, because the conflict branch sets only the data and
  // updated_at. The conflict key includes the account, so two accounts can hold the same chat id.
  db_->execute(
      "INSERT INTO local_chats(id, uid, locale, environment, data, created_at, updated_at) VALUES "
      "(?, ?, ?, ?, ?, ?, ?)\n"
      "ON CONFLICT(uid, locale, environment, id) DO UPDATE SET data = excluded.data, updated_at = "
      "excluded.updated_at",
      {id, scope.uid, scope.locale, scope.env, sealText(text), now, now});
}

std::optional<JSONValue> RuntimeStore::localChatRecord(const AccountScope& scope,
                                                       const std::string& id) {
  const auto row = db_->queryOne(
      "SELECT data, created_at, updated_at FROM local_chats WHERE uid = ? AND locale = ? AND "
      "environment = ? AND id = ?",
      {scope.uid, scope.locale, scope.env, id});
  if (!row) return std::nullopt;
  const auto text = openText(row->data("data"));
  // Data that does not open is treated like a missing chat.
  if (!text) return std::nullopt;
  JSONValue record = objectOrEmpty(JSONValue::parse(*text));
  // The requested id and the row's columns take precedence over members of the same name inside
  // the stored data.
  record["id"] = JSONValue(id);
  record["createdAt"] = JSONValue(row->integer("created_at").value_or(0));
  record["updatedAt"] = JSONValue(row->integer("updated_at").value_or(0));
  return record;
}

std::optional<LocalDocument> RuntimeStore::localChatData(const AccountScope& scope,
                                                         const std::string& id) {
  const auto record = localChatRecord(scope, id);
  if (!record) return std::nullopt;
  return localDocumentFromJSON(*record);
}

std::vector<LocalDocument> RuntimeStore::localChats(const AccountScope& scope, std::int64_t limit) {
  // SQLite reads a negative LIMIT as "no limit"; the cap holds either way.
  const std::int64_t capped = std::clamp<std::int64_t>(limit, 0, kLocalChatListLimit);
  std::vector<LocalDocument> chats;
  // Only ids are listed here; each record is then read through localChatRecord, so the opening and
  // column rules are the same as for a single chat. Records that do not open are skipped after the
  // LIMIT was applied, so fewer chats than asked for may come back.
  for (const SQLRow& row : db_->query(
           "SELECT id FROM local_chats WHERE uid = ? AND locale = ? AND environment = ? ORDER BY "
           "updated_at DESC LIMIT ?",
           {scope.uid, scope.locale, scope.env, capped})) {
    const auto id = row.string("id");
    if (!id) continue;
    if (auto record = localChatRecord(scope, *id)) chats.push_back(localDocumentFromJSON(*record));
  }
  return chats;
}

bool RuntimeStore::deleteLocalChat(const AccountScope& scope, const std::string& id,
                                   const std::set<std::string>& activeThreads) {
  // One transaction: a failure part-way must not leave messages or agent
  // state of a chat whose row is gone.
  return db_->transaction([&] {
    // The result tells only whether the chat row existed. The messages and agent data are deleted
    // in either case, which also clears leftovers of a chat without a row.
    const bool deleted =
        db_->execute(
            "DELETE FROM local_chats WHERE uid = ? AND locale = ? AND environment = ? AND id = ?",
            {scope.uid, scope.locale, scope.env, id}) > 0;
    db_->execute(
        "DELETE FROM local_chat_messages WHERE uid = ? AND locale = ? AND environment = ? AND "
        "chat_id = ?",
        {scope.uid, scope.locale, scope.env, id});
    deleteChatData({id}, scope, activeThreads);
    return deleted;
  });
}

// ---- Messages ---------------------------------------------------------------------

void RuntimeStore::saveLocalMessage(const AccountScope& scope, const std::string& id,
                                    const std::string& chatId, const LocalDocument& document,
                                    bool merge) {
  // The message id may be any local id, but the chat id must carry the offline prefix.
  if (!isLocalID(id) || !isOfflineChatID(chatId)) {
    throw LocalStoreError(LocalStoreErrorCode::invalid);
  }
  writeLocalMessage(scope, id, chatId, document, merge);
}

// Makes no id checks of its own; saveLocalMessage does them before calling it. Reads the existing
// row first, since both the merge and the choice of chat depend on it.
void RuntimeStore::writeLocalMessage(const AccountScope& scope, const std::string& id,
                                     const std::string& chatId, const LocalDocument& document,
                                     bool merge) {
  const auto existing = db_->queryOne(
      "SELECT data, chat_id FROM local_chat_messages WHERE uid = ? AND locale = ? AND environment "
      "= ? AND id = ?",
      {scope.uid, scope.locale, scope.env, id});
  JSONValue base(JSONValue::Object{});
  if (merge && existing && !(*existing)["data"].isNull()) {
    // A broken stored text is not worth refusing the new fields for; only
    // a box that does not open (a sealing fault) is reported.
    if (const auto text = openText(existing->data("data"))) {
      if (auto parsed = JSONValue::tryParse(*text); parsed && parsed->isObject()) {
        base = std::move(*parsed);
      }
    }
  }
  mergeInto(base, offlineRecordData(document));
  const std::string text = boundedText(base, kLocalRecordLimit);
  // A message stays in the chat it was first saved in. If "m1" belongs to "offline-a" and is saved
  // again with "offline-b", the row keeps "offline-a", and that chat gets the new time below.
  const std::string chat =
      existing ? existing->string("chat_id").value_or(chatId) : chatId;
  const std::int64_t now = nowMillis();
  db_->execute(
      "INSERT INTO local_chat_messages(id, chat_id, uid, locale, environment, data, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)\n"
      "ON CONFLICT(uid, locale, environment, id) DO UPDATE SET data = excluded.data, updated_at = "
      "excluded.updated_at",
      {id, chat, scope.uid, scope.locale, scope.env, sealText(text), now, now});
  // Moves the chat up in localChats, which sorts by updated_at. If the chat has no row, the
  // statement changes nothing and the message is still stored.
  db_->execute(
      "UPDATE local_chats SET updated_at = ? WHERE uid = ? AND locale = ? AND environment = ? AND "
      "id = ?",
      {now, scope.uid, scope.locale, scope.env, chat});
}

void RuntimeStore::updateLocalMessage(const AccountScope& scope, const std::string& id,
                                      const LocalDocument& fields) {
  const auto row = db_->queryOne(
      "SELECT chat_id FROM local_chat_messages WHERE uid = ? AND locale = ? AND environment = ? "
      "AND id = ?",
      {scope.uid, scope.locale, scope.env, id});
  // A missing message and a row without a chat id both end as notFound, so an update never creates
  // a message.
  const auto chat = row ? row->string("chat_id") : std::nullopt;
  if (!chat) throw LocalStoreError(LocalStoreErrorCode::notFound);
  // Merging keeps the stored fields that are not named in the update.
  saveLocalMessage(scope, id, *chat, fields, true);
}

void RuntimeStore::deleteLocalMessage(const AccountScope& scope, const std::string& id) {
  // Deleting an unknown id does nothing, and the time of the chat is left as it is.
  db_->execute(
      "DELETE FROM local_chat_messages WHERE uid = ? AND locale = ? AND environment = ? AND id = ?",
      {scope.uid, scope.locale, scope.env, id});
}

std::vector<LocalDocument> RuntimeStore::localChatMessages(const AccountScope& scope,
                                                           const std::string& chatId) {
  std::vector<LocalDocument> messages;
  // Messages saved in the same millisecond have equal created_at, so rowid settles their order. An
  // update through the conflict branch keeps both values, so an edited message stays in its place.
  for (const SQLRow& row : db_->query(
           "SELECT id, data, created_at, updated_at FROM local_chat_messages WHERE uid = ? AND "
           "locale = ? AND environment = ? AND chat_id = ?\nORDER BY created_at, rowid",
           {scope.uid, scope.locale, scope.env, chatId})) {
    const auto id = row.string("id");
    // A row that has no id or data, or whose data does not open, is skipped so that the rest of
    // the chat can still be shown.
    if (!id || row["data"].isNull()) continue;
    const auto text = openText(row.data("data"));
    if (!text) continue;
    JSONValue record = objectOrEmpty(JSONValue::parse(*text));
    record["id"] = JSONValue(*id);
    record["chatId"] = JSONValue(chatId);
    record["createdAt"] = JSONValue(row.integer("created_at").value_or(0));
    messages.push_back(localDocumentFromJSON(record));
  }
  return messages;
}

// ---- Offline session ----------------------------------------------------------------

void RuntimeStore::saveOfflineSession(const std::string& uid,
                                      const std::optional<std::string>& tenant,
                                      const std::string& environment, const JSONValue& record) {
  JSONValue data = objectOrEmpty(record);
  // Replaces any "verifiedAt" the caller passed: saving a session counts as verifying it now.
  data["verifiedAt"] = JSONValue(nowMillis());
  const std::string text = boundedText(data, kOfflineSessionLimit);
  // A missing tenant is bound as text, not NULL: in SQL a comparison with NULL never matches, so
  // neither the conflict rule nor the lookup would find the row. offlineSession has to use the
  // same substitute.
  db_->execute(
      "INSERT INTO offline_sessions(uid, auth_tenant, environment, data, verified_at) VALUES (?, "
      "?, ?, ?, ?)\n"
      "ON CONFLICT(uid, auth_tenant, environment) DO UPDATE SET data = excluded.data, verified_at "
      "= excluded.verified_at",
      {uid, tenant.value_or(""), environment, sealText(text), nowMillis()});
}

std::optional<JSONValue> RuntimeStore::offlineSession(const std::string& uid,
                                                      const std::optional<std::string>& tenant,
                                                      const std::string& environment) {
  const auto row = db_->queryOne(
      "SELECT data, verified_at FROM offline_sessions WHERE uid = ? AND auth_tenant = ? AND "
      "environment = ?",
      {uid, tenant.value_or(""), environment});
  if (!row) return std::nullopt;
  const auto text = openText(row->data("data"));
  if (!text) return std::nullopt;
  const std::int64_t verified = row->integer("verified_at").value_or(0);
  const std::int64_t now = nowMillis();
  // Tolerates a clock that was set back a little. With a skew of 5 and a current time of 100, a
  // session verified at 105 passes and one at 106 is refused.
  if (now + kOfflineSessionFutureSkewMillis < verified) return std::nullopt;
  // Age is measured from the verified_at column, not from the copy inside the data. A session
  // exactly at the limit still passes.
  if (now - verified > kOfflineSessionMaxAgeMillis) return std::nullopt;
  return JSONValue::parse(*text);
}

}  // namespace corvane::agent
