#include "corvane/agent/runtime/runtime_store.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <set>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/decode_error.h"
#include "corvane/agent/model/agent_todo.h"
#include "corvane/core/sha.h"
#include "corvane/core/unicode.h"
#include "../owned_records.h"
#include "runtime_schema.h"

namespace corvane::agent {

using core::Bytes;
using core::JSONValue;
using core::SQLRow;
using core::SQLValue;

namespace {

constexpr std::int64_t kDayMillis = 86'400'000;

// A known text sealed under the store's key when the file is made. It tells
// "this checkpoint is damaged" apart from "this store holds a different key
// than the one the data was sealed with", where every blob fails.
constexpr std::string_view kKeyCheckSetting = "runtime.key_check";
constexpr std::string_view kKeyCheckText = "corvane-runtime-key-check";

Bytes utf8Bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::optional<Bytes> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  Bytes out;
  out.reserve(hex.size() / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]);
    const int lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

bool sameText(const std::optional<std::string>& stored, const std::string& expected) {
  return stored && *stored == expected;
}

}  // namespace

RuntimeStore::RuntimeStore(std::optional<std::filesystem::path> directory,
                           core::DataProtection protection, const core::Clock& clock,
                           core::UuidSource& ids)
    : protection_(std::move(protection)), clock_(clock), ids_(ids) {
  if (directory && !protection_.isKeyless()) {
    path_ = *directory / kFileName;
    db_ = std::make_unique<core::SQLiteDatabase>(path_);
    db_->exec("PRAGMA secure_delete = ON");
    // The checkpoints guard against a crash of the app, not of the machine:
    // in WAL mode NORMAL keeps every commit across an app crash and never
    // corrupts the file, and it spares one fsync per checkpoint. Tool
    // receipts and the recoverable-run record commit with a full sync
    // (runtime_runs.cpp): those must survive a power loss too.
    db_->exec("PRAGMA synchronous = NORMAL");
  } else {
    // Without a key nothing sealed may reach the disk.
    db_ = std::make_unique<core::SQLiteDatabase>(std::filesystem::path(core::SQLiteDatabase::kMemoryPath));
  }
  if (directory && !protection_.isKeyless()) {
    // Pages freed by deleted threads and pruned checkpoints go back to the
    // file system (reclaimFreePages) instead of staying in the file. A file
    // in WAL mode switches only through one VACUUM (instant on a new file).
    const auto mode = db_->queryOne("PRAGMA auto_vacuum");
    if (!mode || mode->integer("auto_vacuum").value_or(0) != 2) {
      db_->exec("PRAGMA auto_vacuum = INCREMENTAL");
      db_->exec("VACUUM");
    }
  }
  db_->migrate(kSchemaStore, {detail::runtimeSchemaV1(), detail::runtimeSchemaV2(), detail::runtimeSchemaV3()});
  db_->exec(detail::runtimeQueryIndexes());
  writeKeyCheck();
  // A store mostly opens on a thread of its own, ahead of the first list of
  // projects (made on the GUI thread, sorted by name).
  detail::prepareNameOrder();
}

RuntimeStore::~RuntimeStore() = default;

const std::string& RuntimeStore::volatileNotice() {
  static const std::string text =
      "De lokale gegevens van de agent konden niet worden geopend. Wat je nu doet, wordt niet "
      "bewaard nadat je de app sluit.";
  return text;
}

RuntimeStore::Opened RuntimeStore::openForHost(const std::filesystem::path& directory,
                                               core::DataProtection protection,
                                               const core::Clock& clock, core::UuidSource& ids) {
  Opened opened;
  if (!protection.isKeyless()) {
    try {
      opened.store = std::make_unique<RuntimeStore>(directory, std::move(protection), clock, ids);
      return opened;
    } catch (const std::exception& error) {
      opened.notice = volatileNotice() + " (" + error.what() + ")";
    }
  } else {
    opened.notice = volatileNotice();
  }
  opened.store = std::make_unique<RuntimeStore>(std::nullopt, core::DataProtection::keyless(),
                                                clock, ids);
  return opened;
}

// ---- Sealing ------------------------------------------------------------

Bytes RuntimeStore::sealText(std::string_view text) const {
  if (protection_.isKeyless()) return utf8Bytes(text);
  return protection_.sealString(text);
}

std::optional<std::string> RuntimeStore::openText(const std::optional<Bytes>& data) const {
  if (!data) return std::nullopt;
  if (protection_.isKeyless()) {
    const std::string_view text = core::charView(*data);
    if (!core::isValidUTF8(text)) return std::nullopt;
    return std::string(text);
  }
  return protection_.openString(*data);
}

Bytes RuntimeStore::sealEncoded(const JSONValue& value) const {
  return sealText(value.jsonString(false));
}

std::optional<JSONValue> RuntimeStore::openDecoded(const std::optional<Bytes>& data) const {
  if (!data) return std::nullopt;
  if (protection_.isKeyless()) return JSONValue::parse(core::charView(*data));
  return JSONValue::parse(protection_.openString(*data));
}

// ---- Settings and time --------------------------------------------------

std::optional<std::string> RuntimeStore::setting(const std::string& key) {
  const auto row = db_->queryOne("SELECT value FROM settings WHERE key = ?", {key});
  if (!row) return std::nullopt;
  return row->string("value");
}

void RuntimeStore::setSetting(const std::string& key, const std::optional<std::string>& value) {
  if (value) {
    db_->execute(
        "INSERT INTO settings(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = "
        "excluded.value",
        {key, *value});
  } else {
    db_->execute("DELETE FROM settings WHERE key = ?", {key});
  }
}

std::int64_t RuntimeStore::nowMillis() const { return core::toUnixMillis(clock_.now()); }

// ---- Key check ------------------------------------------------------------

bool RuntimeStore::keyOpensStoredData() const {
  if (protection_.isKeyless()) return true;
  const auto check =
      db_->queryOne("SELECT value FROM settings WHERE key = ?", {std::string(kKeyCheckSetting)});
  if (check) {
    const auto sealed = fromHex(check->string("value").value_or(""));
    if (!sealed) return false;
    try {
      return protection_.openString(*sealed) == kKeyCheckText;
    } catch (const std::exception&) {
      return false;
    }
  }
  // A file made without the check: the key is right when anything opens.
  const auto rows = db_->query(
      "SELECT state AS blob FROM (SELECT state FROM checkpoints ORDER BY rowid DESC LIMIT 32) "
      "UNION ALL SELECT data FROM (SELECT data FROM drafts LIMIT 8) "
      "UNION ALL SELECT content FROM (SELECT content FROM run_instructions LIMIT 8)");
  for (const SQLRow& row : rows) {
    const auto blob = row.data("blob");
    if (!blob) continue;
    try {
      protection_.open(*blob);
      return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

bool RuntimeStore::hasForeignKeyData() const {
  if (protection_.isKeyless()) return false;
  const bool anySealed =
      db_->queryOne("SELECT 1 AS x FROM settings WHERE key = ?", {std::string(kKeyCheckSetting)}) ||
      db_->queryOne("SELECT 1 AS x FROM checkpoints LIMIT 1") ||
      db_->queryOne("SELECT 1 AS x FROM drafts LIMIT 1") ||
      db_->queryOne("SELECT 1 AS x FROM run_instructions LIMIT 1");
  return anySealed && !keyOpensStoredData();
}

void RuntimeStore::writeKeyCheck() {
  if (protection_.isKeyless()) return;
  if (db_->queryOne("SELECT 1 AS x FROM settings WHERE key = ?", {std::string(kKeyCheckSetting)})) {
    return;
  }
  // Never vouch for a key the existing data does not open under.
  if (hasForeignKeyData()) return;
  setSetting(std::string(kKeyCheckSetting),
             core::hexString(protection_.sealString(kKeyCheckText)));
}

// ---- Threads --------------------------------------------------------------

void RuntimeStore::openThread(const std::string& thread, const ChatScope& chat,
                              ExpiryChange expiresAt, std::optional<std::int64_t> retentionDays) {
  const auto existing = db_->queryOne(
      "SELECT chat_id, uid, locale, environment, expires_at FROM threads WHERE thread_id = ?",
      {thread});
  if (existing) {
    if (!sameText(existing->string("chat_id"), chat.chatId) ||
        !sameText(existing->string("uid"), chat.account.uid) ||
        !sameText(existing->string("locale"), chat.account.locale) ||
        !sameText(existing->string("environment"), chat.account.env)) {
      throw AgentError::recoveryUnavailable();
    }
  }
  std::optional<std::int64_t> stored;
  if (const auto row = db_->queryOne("SELECT expires_at FROM threads WHERE thread_id = ?", {thread})) {
    stored = row->integer("expires_at");
  }
  std::optional<std::int64_t> expiry = expiresAt ? *expiresAt : stored;
  if (retentionDays) {
    const std::int64_t limit = nowMillis() + *retentionDays * kDayMillis;
    expiry = expiry ? std::min(*expiry, limit) : limit;
  }
  db_->execute(
      "INSERT INTO threads(thread_id, chat_id, uid, locale, environment, expires_at, "
      "last_accessed_at) VALUES (?, ?, ?, ?, ?, ?, ?)\nON CONFLICT(thread_id) DO UPDATE SET "
      "expires_at = excluded.expires_at, last_accessed_at = excluded.last_accessed_at",
      {thread, chat.chatId, chat.account.uid, chat.account.locale, chat.account.env,
       SQLValue(expiry), nowMillis()});
}

namespace {

// The checkpoint form that names its messages and files by item key.
constexpr std::string_view kMessageKeys = "messageKeys";
constexpr std::string_view kFileKeys = "fileKeys";

// Sorted keys as [first, last] runs: a conversation that only grew is one run.
using KeyRuns = std::vector<std::pair<std::int64_t, std::int64_t>>;

JSONValue keyRanges(const KeyRuns& runs) {
  JSONValue::Array ranges;
  ranges.reserve(runs.size());
  for (const auto& [first, last] : runs) ranges.push_back(JSONValue::array({JSONValue(first), JSONValue(last)}));
  return JSONValue(std::move(ranges));
}

void appendKey(KeyRuns& runs, std::int64_t key) {
  if (!runs.empty() && runs.back().second + 1 == key) {
    runs.back().second = key;
  } else {
    runs.emplace_back(key, key);
  }
}

// Keeps the keys of the first `count` messages.
void keepFirstKeys(KeyRuns& runs, std::size_t count) {
  std::size_t total = 0;
  for (const auto& [first, last] : runs) total += static_cast<std::size_t>(last - first + 1);
  while (total > count && !runs.empty()) {
    auto& [first, last] = runs.back();
    const auto length = static_cast<std::size_t>(last - first + 1);
    const std::size_t drop = std::min(length, total - count);
    if (drop == length) {
      runs.pop_back();
    } else {
      last -= static_cast<std::int64_t>(drop);
    }
    total -= drop;
  }
}

[[noreturn]] void damagedCheckpoint(const std::string& what) {
  throw DecodeError(DecodeErrorCode::invalidValue, "ThreadState", "", "ThreadState: " + what);
}

std::vector<std::pair<std::int64_t, std::int64_t>> readRanges(const JSONValue& value) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  const auto* list = value.arrayValue();
  if (!list) damagedCheckpoint("message keys are not a list");
  for (const JSONValue& range : *list) {
    const JSONValue* first = range.element(0);
    const JSONValue* last = range.element(1);
    const auto a = first ? first->intValue() : std::nullopt;
    const auto b = last ? last->intValue() : std::nullopt;
    if (!a || !b || *b < *a) damagedCheckpoint("a message key range is malformed");
    out.emplace_back(*a, *b);
  }
  return out;
}

}  // namespace

namespace {

// Items of a packed run (sealItemRun): four bytes for the length, then the
// text; closePackedItem writes the length once the text is appended.
std::size_t openPackedItem(std::string& packed) {
  packed.append(4, '\0');
  return packed.size();
}

void closePackedItem(std::string& packed, std::size_t start) {
  const auto length = static_cast<std::uint32_t>(packed.size() - start);
  for (std::size_t i = 0; i < 4; ++i) packed[start - 4 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
}

}  // namespace

Bytes RuntimeStore::sealItemRun(std::string_view packed, std::size_t count) const {
  if (count == 1) return sealText(packed.substr(4));
  if (protection_.isKeyless()) return Bytes(packed.begin(), packed.end());
  return protection_.seal(core::byteView(packed));
}

std::vector<std::string> RuntimeStore::openItemRun(core::ByteView data, std::int64_t count) const {
  std::vector<std::string> texts;
  if (count == 1) {
    texts.push_back(protection_.isKeyless() ? std::string(reinterpret_cast<const char*>(data.data()), data.size())
                                            : protection_.openString(data));
    return texts;
  }
  const Bytes plain = protection_.isKeyless() ? Bytes(data.begin(), data.end()) : protection_.open(data);
  texts.reserve(static_cast<std::size_t>(count));
  std::size_t at = 0;
  while (at < plain.size()) {
    if (plain.size() - at < 4) damagedCheckpoint("a stored run of messages is cut short");
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(plain[at + static_cast<std::size_t>(i)]) << (8 * i);
    at += 4;
    if (plain.size() - at < length) damagedCheckpoint("a stored run of messages is cut short");
    std::string text(reinterpret_cast<const char*>(plain.data() + at), length);
    if (!protection_.isKeyless() && !core::isValidUTF8(text)) damagedCheckpoint("a stored message is not text");
    texts.push_back(std::move(text));
    at += length;
  }
  if (texts.size() != static_cast<std::size_t>(count)) damagedCheckpoint("a stored run of messages is incomplete");
  return texts;
}

namespace {

// The stored runs of a thread that hold any key of [?2, ?3] (?1: the
// thread), from either place a run is kept (a checkpoint row's own items, or
// checkpoint_item_runs; a checkpoint row holds items when it has a last
// key): in each, the run holding ?2 (the last to start at or before it), then
// the ones starting after it up to ?3. Columns: first_key,
// last_key and, `withData`, the run's data (a count reads no data: its pages
// are never read).
std::string runsFromFirst(bool withData) {
  const std::string runData = withData ? ", data" : "";
  const std::string ownData = withData ? ", items" : "";
  return "SELECT first_key, last_key" + runData +
         " FROM checkpoint_item_runs WHERE thread_id = ?1 AND first_key BETWEEN COALESCE((SELECT MAX(first_key) FROM "
         "checkpoint_item_runs WHERE thread_id = ?1 AND first_key <= ?2), ?2) AND ?3 UNION ALL SELECT first_key, "
         "last_key" + ownData +
         " FROM checkpoints WHERE thread_id = ?1 AND last_key IS NOT NULL AND first_key BETWEEN COALESCE((SELECT "
         "MAX(first_key) FROM checkpoints WHERE thread_id = ?1 AND first_key <= ?2), ?2) AND ?3";
}

}  // namespace

std::int64_t RuntimeStore::storedItemCount(const std::string& thread, std::int64_t first, std::int64_t last) {
  // Runs never overlap: the keys of each inside the range add up.
  const auto counted = db_->queryOne(
      "SELECT COALESCE(SUM(MIN(last_key, ?3) - MAX(first_key, ?2) + 1), 0) AS n FROM (" + runsFromFirst(false) +
          ") WHERE last_key >= ?2",
      {SQLValue(thread), SQLValue(first), SQLValue(last)});
  return counted ? counted->integer("n").value_or(0) : 0;
}

// The stored items of `thread` named by `keyRanges` (runs of keys), in key
// order, each opened; a missing or unreadable item is a damaged checkpoint.
JSONValue RuntimeStore::loadItems(const std::string& thread, const JSONValue& ranges, OpenedRuns& opened) {
  JSONValue::Array items;
  const std::string sql = runsFromFirst(true) + " ORDER BY 1";
  for (const auto& [first, last] : readRanges(ranges)) {
    std::int64_t expected = first;
    db_->forEachRow(sql, {SQLValue(thread), SQLValue(first), SQLValue(last)},
                    [&](const core::SQLRowReader& row) {
                      const std::int64_t runFirst = row.integer(0);
                      const std::int64_t runLast = row.integer(1);
                      if (runLast < expected) return;  // ends before the range
                      if (runFirst > expected || runLast < runFirst || row.isNull(2))
                        damagedCheckpoint("a stored message is missing");
                      auto run = opened.find(runFirst);
                      if (run == opened.end()) {
                        std::vector<std::string> texts = openItemRun(
                            core::ByteView(row.blob(2).data(), row.blob(2).size()), runLast - runFirst + 1);
                        run = opened.emplace(runFirst, std::vector<std::optional<std::string>>(
                                                           std::make_move_iterator(texts.begin()),
                                                           std::make_move_iterator(texts.end())))
                                  .first;
                      }
                      const std::int64_t end = std::min(runLast, last);
                      for (; expected <= end; ++expected) {
                        std::optional<std::string>& text = run->second[static_cast<std::size_t>(expected - runFirst)];
                        if (!text) damagedCheckpoint("a stored item is named twice");
                        items.emplace_back(std::move(*text));
                        text.reset();
                      }
                    });
    if (expected != last + 1) damagedCheckpoint("a stored message is missing");
  }
  return JSONValue(std::move(items));
}

std::optional<CheckpointRecord> RuntimeStore::checkpoint(const std::string& thread,
                                                         const std::optional<std::string>& id) {
  return loadCheckpoint(thread, id, false);
}

std::optional<CheckpointRecord> RuntimeStore::checkpointForRun(const std::string& thread) {
  return loadCheckpoint(thread, std::nullopt, true);
}

namespace {

std::vector<std::string> idsOf(const std::vector<AgentMessage>& messages) {
  std::vector<std::string> ids;
  ids.reserve(messages.size());
  for (const AgentMessage& message : messages) ids.push_back(message.id);
  return ids;
}

}  // namespace

void RuntimeStore::returnRunMessages(const std::string& thread, const std::string& checkpointID,
                                     std::vector<AgentMessage>&& messages) noexcept {
  std::lock_guard lock(checkpointsMutex_);
  const auto it = chains_.find(thread);
  if (it == chains_.end()) return;
  SavedChain& chain = it->second;
  if (!chain.lent || chain.checkpointID != checkpointID || chain.lentIDs.size() != messages.size()) return;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (chain.lentIDs[i] != messages[i].id) return;
  }
  chain.messages = std::move(messages);
  chain.lent = false;
  std::vector<std::string>().swap(chain.lentIDs);
}

std::optional<CheckpointRecord> RuntimeStore::loadCheckpoint(const std::string& thread,
                                                             const std::optional<std::string>& id,
                                                             bool lend) {
  auto row = id ? db_->queryOne("SELECT checkpoint_id, parent_id, created_at, state FROM checkpoints "
                                "WHERE thread_id = ? AND checkpoint_id = ?",
                                {thread, *id})
                // The latest: the one of the highest key (see runtimeSchemaV3).
                : db_->queryOne(
                      "SELECT checkpoint_id, parent_id, created_at, state, first_key FROM checkpoints WHERE "
                      "thread_id = ? ORDER BY first_key DESC LIMIT 1",
                      {thread});
  if (!id && row && (*row)["first_key"].isNull()) {
    // Only rows written without a key (whole states an import wrote): the
    // one of the latest time, then the last written.
    row = db_->queryOne(
        "SELECT checkpoint_id, parent_id, created_at, state FROM checkpoints WHERE thread_id = ? ORDER BY "
        "created_at DESC, rowid DESC LIMIT 1",
        {thread});
  }
  if (!row) return std::nullopt;
  // Read the blob in place: a checkpoint runs to megabytes, and the parsed
  // value is ours to move the message texts out of.
  const SQLValue& column = (*row)["state"];
  std::optional<JSONValue> state;
  if (const Bytes* blob = column.blobValue()) {
    state = protection_.isKeyless() ? JSONValue::parse(core::charView(*blob))
                                    : JSONValue::parse(protection_.openString(*blob));
  } else {
    state = openDecoded(column.dataValue());
  }
  if (!state) return std::nullopt;
  const std::string checkpointID = row->string("checkpoint_id").value_or("");
  std::optional<ThreadState> held;
  if (state->member(kMessageKeys) != nullptr) held = heldState(thread, checkpointID, *state, lend);
  if (held) {
    // The messages and files this store saved last, still named by the row
    // and all present: the rest of the state is the row's.
    JSONValue whole = JSONValue::object({{"messages", JSONValue(JSONValue::Array{})},
                                         {"files", JSONValue(JSONValue::Object{})}});
    for (const char* key : {"todos", "summary", "summarizedCount"}) {
      if (const JSONValue* member = state->member(key)) whole[key] = *member;
    }
    ThreadState rest = detail::threadStateFromOwnedJSON(whole);
    held->todos = std::move(rest.todos);
    held->summary = std::move(rest.summary);
    held->summarizedCount = rest.summarizedCount;
    CheckpointRecord record;
    record.id = checkpointID;
    record.parentID = row->string("parent_id");
    record.createdAt = row->integer("created_at").value_or(0);
    record.state = std::move(*held);
    return record;
  }
  // The chain a save after this load builds on (below).
  std::optional<SavedChain> loaded;
  if (const JSONValue* messageKeys = state->member(kMessageKeys)) {
    // Messages and files stored as items: put the whole state together.
    loaded.emplace();
    loaded->checkpointID = checkpointID;
    loaded->messageKeys = readRanges(*messageKeys);
    OpenedRuns opened;
    JSONValue texts = loadItems(thread, *messageKeys, opened);
    JSONValue::Array messages;
    for (JSONValue& text : *texts.mutableArray()) messages.push_back(JSONValue::parse(*text.stringValue()));
    JSONValue::Object files;
    if (const JSONValue* fileKeys = state->member(kFileKeys); fileKeys && fileKeys->isObject()) {
      for (const auto& [path, key] : *fileKeys->objectValue()) {
        const auto k = key.intValue();
        if (!k) damagedCheckpoint("a file key is malformed");
        JSONValue content = loadItems(thread, JSONValue::array({JSONValue::array({JSONValue(*k), JSONValue(*k)})}), opened);
        files.set(path, std::move((*content.mutableArray())[0]));
        loaded->fileKeys.emplace(path, *k);
      }
    } else {
      damagedCheckpoint("file keys are missing");
    }
    JSONValue whole = JSONValue::object({{"messages", JSONValue(std::move(messages))},
                                         {"files", JSONValue(std::move(files))}});
    for (const char* key : {"todos", "summary", "summarizedCount"}) {
      if (const JSONValue* member = state->member(key)) whole[key] = *member;
    }
    state = std::move(whole);
  }
  CheckpointRecord record;
  record.id = row->string("checkpoint_id").value_or("");
  record.parentID = row->string("parent_id");
  record.createdAt = row->integer("created_at").value_or(0);
  record.state = detail::threadStateFromOwnedJSON(*state);
  if (loaded) {
    // Read from the file (the first run on this thread since the store
    // opened): held as the chain, the next save stores only what the run
    // adds instead of every message again. A chain this store already holds
    // for the thread is newer or the same, and stays.
    if (lend) {
      loaded->lent = true;
      loaded->lentIDs = idsOf(record.state.messages);
    } else {
      loaded->messages = record.state.messages;
    }
    loaded->files = record.state.files;
    loaded->nextKey = nextItemKey(thread);
    std::lock_guard lock(checkpointsMutex_);
    chains_.try_emplace(thread, std::move(*loaded));
  }
  return record;
}

// Opening and parsing every stored message of a long conversation is most
// of what starting a run on it costs; the store holds the messages and
// files it saved last (to compare the next save with) and hands those out
// when the checkpoint asked for is that save: its row names the same items
// and every one of them is still in the file (a missing item stays a
// damaged checkpoint).
std::optional<ThreadState> RuntimeStore::heldState(const std::string& thread,
                                                   const std::string& checkpointID,
                                                   const JSONValue& form, bool lend) {
  // The connection's lock first, as saveCheckpoint takes them.
  return db_->transaction([&]() -> std::optional<ThreadState> {
    std::lock_guard lock(checkpointsMutex_);
    const auto it = chains_.find(thread);
    if (it == chains_.end() || it->second.checkpointID != checkpointID || it->second.lent) return std::nullopt;
    SavedChain& chain = it->second;
    const JSONValue* messageKeys = form.member(kMessageKeys);
    const JSONValue* fileKeys = form.member(kFileKeys);
    if (!messageKeys || !fileKeys || !fileKeys->isObject()) return std::nullopt;
    if (readRanges(*messageKeys) != chain.messageKeys) return std::nullopt;
    std::map<std::string, std::int64_t> files;
    for (const auto& [path, key] : *fileKeys->objectValue()) {
      const auto k = key.intValue();
      if (!k) return std::nullopt;
      files.emplace(path, *k);
    }
    if (files != chain.fileKeys) return std::nullopt;
    const auto present = [&](std::int64_t first, std::int64_t last) {
      return storedItemCount(thread, first, last) == last - first + 1;
    };
    for (const auto& [first, last] : chain.messageKeys)
      if (!present(first, last)) return std::nullopt;
    for (const auto& [path, key] : chain.fileKeys)
      if (!present(key, key)) return std::nullopt;
    ThreadState state;
    if (lend) {
      chain.lentIDs = idsOf(chain.messages);
      chain.lent = true;
      state.messages = std::move(chain.messages);
      chain.messages.clear();
    } else {
      state.messages = chain.messages;
    }
    state.files = chain.files;
    return state;
  });
}

std::int64_t RuntimeStore::nextItemKey(const std::string& thread) {
  // Past every key of the thread: its stored runs' and its checkpoints'.
  const auto row = db_->queryOne(
      "SELECT MAX(COALESCE((SELECT last_key FROM checkpoint_item_runs WHERE thread_id = ?1 ORDER BY first_key DESC "
      "LIMIT 1), 0), COALESCE((SELECT MAX(first_key, COALESCE(last_key, first_key)) FROM checkpoints WHERE "
      "thread_id = ?1 ORDER BY first_key DESC LIMIT 1), 0)) AS k",
      {thread});
  return (row ? row->integer("k").value_or(0) : 0) + 1;
}

void RuntimeStore::forgetChain(const std::string& thread) {
  std::lock_guard lock(checkpointsMutex_);
  chains_.erase(thread);
}

void RuntimeStore::forgetAllChains() {
  std::lock_guard lock(checkpointsMutex_);
  chains_.clear();
}

// The keys the checkpoints of `thread` (only the pinned ones: `pinnedOnly`)
// name, as disjoint sorted runs; nothing when none of them names items.
std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> RuntimeStore::referencedItemKeys(
    const std::string& thread, bool pinnedOnly) {
  // The referenced keys as runs: a long conversation is one run per
  // checkpoint, not one set entry per message.
  KeyRuns referenced;
  bool anyItemForm = false;
  const std::string sql = pinnedOnly ? "SELECT state FROM checkpoints WHERE thread_id = ?1 AND checkpoint_id IN "
                                       "(SELECT checkpoint_id FROM checkpoint_pins WHERE thread_id = ?1)"
                                     : "SELECT state FROM checkpoints WHERE thread_id = ?1";
  for (const SQLRow& row : db_->query(sql, {thread})) {
    const auto state = openDecoded(row.data("state"));
    if (!state) continue;
    const JSONValue* messageKeys = state->member(kMessageKeys);
    if (!messageKeys) continue;
    anyItemForm = true;
    for (const auto& range : readRanges(*messageKeys)) referenced.push_back(range);
    if (const JSONValue* fileKeys = state->member(kFileKeys); fileKeys && fileKeys->isObject())
      for (const auto& [path, key] : *fileKeys->objectValue())
        if (const auto k = key.intValue()) referenced.emplace_back(*k, *k);
  }
  if (!anyItemForm) return std::nullopt;
  // The referenced keys as disjoint sorted runs.
  std::sort(referenced.begin(), referenced.end());
  KeyRuns merged;
  for (const auto& [first, last] : referenced) {
    if (!merged.empty() && first <= merged.back().second + 1) {
      merged.back().second = std::max(merged.back().second, last);
    } else {
      merged.emplace_back(first, last);
    }
  }
  return merged;
}

void RuntimeStore::keepNamedItemsOfPrunedCheckpoints(const std::string& thread) {
  const auto named = referencedItemKeys(thread, true);
  if (!named) return;
  // The runs of the checkpoints pruning deletes that a kept one names, even
  // in part: moved whole (collectUnreferencedItems then keeps only the
  // named items).
  std::vector<std::int64_t> moved;
  db_->forEachRow(
      "SELECT first_key, last_key FROM checkpoints WHERE thread_id = ?1 AND items IS NOT NULL AND checkpoint_id NOT "
      "IN (SELECT checkpoint_id FROM checkpoint_pins WHERE thread_id = ?1)",
      {SQLValue(thread)}, [&](const core::SQLRowReader& row) {
        const std::int64_t first = row.integer(0);
        const std::int64_t last = row.integer(1);
        const bool isNamed = std::any_of(named->begin(), named->end(),
                                         [&](const auto& range) { return range.first <= last && range.second >= first; });
        if (isNamed) moved.push_back(first);
      });
  for (const std::int64_t first : moved) {
    db_->execute(
        "INSERT INTO checkpoint_item_runs(thread_id, first_key, last_key, data) SELECT thread_id, first_key, last_key, "
        "items FROM checkpoints WHERE thread_id = ? AND first_key = ?",
        {SQLValue(thread), SQLValue(first)});
  }
}

// Deletes the items no remaining checkpoint of the thread names.
void RuntimeStore::collectUnreferencedItems(const std::string& thread) {
  const auto referenced = referencedItemKeys(thread, false);
  if (!referenced) {
    db_->execute("DELETE FROM checkpoint_item_runs WHERE thread_id = ?", {thread});
    return;
  }
  const KeyRuns& merged = *referenced;
  // Each stored run: kept whole, deleted, or (named in part) stored again
  // with only its named items, so what no checkpoint names leaves the file.
  std::vector<std::pair<std::int64_t, std::int64_t>> stored;
  db_->forEachRow("SELECT first_key, last_key FROM checkpoint_item_runs WHERE thread_id = ? ORDER BY first_key",
                  {SQLValue(thread)},
                  [&](const core::SQLRowReader& row) { stored.emplace_back(row.integer(0), row.integer(1)); });
  auto named = merged.begin();
  for (const auto& [runFirst, runLast] : stored) {
    while (named != merged.end() && named->second < runFirst) ++named;
    KeyRuns parts;
    for (auto it = named; it != merged.end() && it->first <= runLast; ++it)
      parts.emplace_back(std::max(it->first, runFirst), std::min(it->second, runLast));
    if (parts.size() == 1 && parts.front() == std::make_pair(runFirst, runLast)) continue;
    std::vector<std::string> texts;
    if (!parts.empty()) {
      const auto row = db_->queryOne("SELECT data FROM checkpoint_item_runs WHERE thread_id = ? AND first_key = ?",
                                     {SQLValue(thread), SQLValue(runFirst)});
      const Bytes* data = row ? (*row)["data"].blobValue() : nullptr;
      if (!data) continue;
      try {
        texts = openItemRun(*data, runLast - runFirst + 1);
      } catch (const std::exception&) {
        continue;  // unreadable: left as it is, never half-kept
      }
    }
    db_->execute("DELETE FROM checkpoint_item_runs WHERE thread_id = ? AND first_key = ?",
                 {SQLValue(thread), SQLValue(runFirst)});
    for (const auto& [first, last] : parts) {
      std::string packed;
      for (std::int64_t key = first; key <= last; ++key) {
        const std::size_t start = openPackedItem(packed);
        packed += texts[static_cast<std::size_t>(key - runFirst)];
        closePackedItem(packed, start);
      }
      db_->execute("INSERT INTO checkpoint_item_runs(thread_id, first_key, last_key, data) VALUES (?, ?, ?, ?)",
                   {SQLValue(thread), SQLValue(first), SQLValue(last),
                    SQLValue(sealItemRun(packed, static_cast<std::size_t>(last - first + 1)))});
    }
  }
}

void RuntimeStore::reclaimFreePages() noexcept {
  try {
    db_->exec("PRAGMA incremental_vacuum");
  } catch (const std::exception&) {
    // Only gives space back.
  }
}

std::string RuntimeStore::newCheckpointID() const {
  std::array<std::uint8_t, 16> bytes{};
  const auto millis = static_cast<std::uint64_t>(nowMillis());
  for (int i = 0; i < 6; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(millis >> (8 * (5 - i)));
  }
  // Opening the system's random device costs more than the rest of a small
  // save; one engine per thread, seeded from it once, is as unpredictable for
  // ids that only have to be unique.
  thread_local std::mt19937_64 engine = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(),
                       device()};
    return std::mt19937_64(seed);
  }();
  const std::uint64_t low = engine();
  const std::uint64_t high = engine();
  for (std::size_t i = 6; i < 14; ++i) bytes[i] = static_cast<std::uint8_t>(low >> (8 * (i - 6)));
  for (std::size_t i = 14; i < 16; ++i) {
    bytes[i] = static_cast<std::uint8_t>(high >> (8 * (i - 14)));
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x70);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  const std::string hex = core::hexString(core::ByteView(bytes.data(), bytes.size()));
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

std::string RuntimeStore::saveCheckpoint(const std::string& thread,
                                         const std::optional<std::string>& parent,
                                         const ThreadState& state, std::size_t unchangedMessages) {
  // The connection's lock before the chains': a save inside a caller's
  // durable commit already holds it, and the two are always taken in this
  // order.
  return db_->transaction([&]() -> std::string {
    std::lock_guard lock(checkpointsMutex_);
    // The chain of the parent, when it is the one this store saved last and
    // its row is still there: then only what changed since is stored.
    SavedChain* previous = nullptr;
    if (parent) {
      const auto it = chains_.find(thread);
      if (it != chains_.end() && it->second.checkpointID == *parent &&
          db_->queryOne("SELECT 1 AS x FROM checkpoints WHERE thread_id = ? AND checkpoint_id = ?", {thread, *parent})) {
        previous = &it->second;
      }
    }
    SavedChain next;
    next.nextKey = previous ? previous->nextKey : nextItemKey(thread);
    // The texts of the new items: their keys run from the chain's next key.
    const std::int64_t firstNewKey = next.nextKey;
    std::string items;  // packed, as sealItemRun takes them
    std::size_t itemCount = 0;

    // Messages: the unchanged leading ones keep their items.
    std::size_t kept = 0;
    if (previous && previous->lent) {
      // The messages are the run's: the count it vouches for, checked by id.
      const std::size_t limit = std::min(previous->lentIDs.size(), state.messages.size());
      kept = std::min(unchangedMessages, limit);
      if (kept > 0 && previous->lentIDs[kept - 1] != state.messages[kept - 1].id) kept = 0;
      next.lent = true;
      next.lentIDs = std::move(previous->lentIDs);
      next.lentIDs.resize(kept);
      next.messageKeys = std::move(previous->messageKeys);
      keepFirstKeys(next.messageKeys, kept);
    } else if (previous) {
      const std::size_t limit = std::min(previous->messages.size(), state.messages.size());
      kept = std::min(unchangedMessages, limit);
      if (kept > 0 && previous->messages[kept - 1].id != state.messages[kept - 1].id) kept = 0;
      while (kept < limit && previous->messages[kept] == state.messages[kept]) ++kept;
      next.messages = std::move(previous->messages);
      next.messages.resize(kept);
      next.messageKeys = std::move(previous->messageKeys);
      keepFirstKeys(next.messageKeys, kept);
    }
    {
      // Room for the new messages' records (their text and about as much
      // again for the rest), so the run is not copied as it grows.
      std::size_t room = 0;
      for (std::size_t i = kept; i < state.messages.size(); ++i) {
        const std::string* text = state.messages[i].content.stringValue();
        room += 512 + (text ? text->size() + text->size() / 8 : 0);
      }
      items.reserve(room);
    }
    for (std::size_t i = kept; i < state.messages.size(); ++i) {
      const std::int64_t key = next.nextKey++;
      const std::size_t start = openPackedItem(items);
      state.messages[i].toRecord().writeTo(items);
      closePackedItem(items, start);
      ++itemCount;
      appendKey(next.messageKeys, key);
      if (next.lent) {
        next.lentIDs.push_back(state.messages[i].id);
      } else {
        next.messages.push_back(state.messages[i]);
      }
    }

    // Virtual files: an unchanged file keeps its item.
    JSONValue::Object fileKeys;
    for (const auto& [path, content] : state.files) {
      std::int64_t key = 0;
      if (previous) {
        const auto old = previous->files.find(path);
        if (old != previous->files.end() && old->second == content) key = previous->fileKeys.at(path);
      }
      if (key == 0) {
        key = next.nextKey++;
        const std::size_t start = openPackedItem(items);
        items += content;
        closePackedItem(items, start);
        ++itemCount;
      }
      next.fileKeys[path] = key;
      fileKeys.set(path, JSONValue(key));
    }
    next.files = state.files;

    JSONValue::Array todoList;
    for (const AgentTodo& todo : state.todos) todoList.push_back(todo.toJSON());
    JSONValue form = JSONValue::object({{std::string(kMessageKeys), keyRanges(next.messageKeys)},
                                        {std::string(kFileKeys), JSONValue(std::move(fileKeys))},
                                        {"todos", JSONValue(std::move(todoList))},
                                        {"summarizedCount", JSONValue(state.summarizedCount)}});
    if (state.summary) form["summary"] = JSONValue(*state.summary);

    std::string id = newCheckpointID();
    Bytes blob = sealEncoded(form);
    // The new items are the row's own, under its key (the first of them); a
    // save that adds none takes a key of its own, which orders it.
    const std::int64_t rowKey = itemCount == 0 ? next.nextKey++ : firstNewKey;
    // One row: a failure rolls back the save's own transaction (a savepoint
    // inside a caller's).
    try {
      db_->execute(
          "INSERT INTO checkpoints(thread_id, checkpoint_id, parent_id, created_at, state, first_key, last_key, items) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {SQLValue(thread), SQLValue(id), SQLValue(parent), SQLValue(nowMillis()), SQLValue(std::move(blob)),
           SQLValue(rowKey), itemCount == 0 ? SQLValue() : SQLValue(next.nextKey - 1),
           itemCount == 0 ? SQLValue() : SQLValue(sealItemRun(items, itemCount))});
    } catch (...) {
      // The moved-from chain is no longer what the file holds.
      chains_.erase(thread);
      throw;
    }
    next.checkpointID = id;
    chains_[thread] = std::move(next);
    return id;
  });
}

void RuntimeStore::pinCheckpoints(const std::string& thread,
                                  const std::optional<std::string>& input,
                                  const std::optional<std::string>& output,
                                  const std::vector<std::string>& retained) {
  db_->transaction([&] {
    auto pin = [&](const std::string& checkpointID, std::string_view kind) {
      db_->execute(
          "INSERT INTO checkpoint_pins(thread_id, checkpoint_id, kind, created_at) VALUES (?, ?, "
          "?, ?)\nON CONFLICT(thread_id, checkpoint_id) DO UPDATE SET kind = CASE WHEN "
          "excluded.kind = 'output' THEN 'output' ELSE checkpoint_pins.kind END",
          {thread, checkpointID, kind, nowMillis()});
    };
    for (const std::string& id : retained) {
      if (!id.empty()) pin(id, "referenced");
    }
    if (input && !input->empty()) pin(*input, "input");
    if (output && !output->empty()) pin(*output, "output");
    keepNamedItemsOfPrunedCheckpoints(thread);
    db_->execute(
        "DELETE FROM checkpoints WHERE thread_id = ? AND checkpoint_id NOT IN (SELECT "
        "checkpoint_id FROM checkpoint_pins WHERE thread_id = ?)",
        {thread, thread});
    db_->execute(
        "UPDATE checkpoints SET parent_id = NULL WHERE thread_id = ? AND parent_id NOT IN "
        "(SELECT checkpoint_id FROM checkpoints WHERE thread_id = ?)",
        {thread, thread});
    collectUnreferencedItems(thread);
  });
  reclaimFreePages();
}

std::vector<std::string> RuntimeStore::threadIDs(const ChatScope& chat) {
  std::vector<std::string> ids;
  for (const SQLRow& row : db_->query(
           "SELECT thread_id FROM threads WHERE chat_id = ? AND uid = ? AND locale = ? AND "
           "environment = ?",
           {chat.chatId, chat.account.uid, chat.account.locale, chat.account.env})) {
    if (auto id = row.string("thread_id")) ids.push_back(std::move(*id));
  }
  return ids;
}

bool RuntimeStore::discardUnreadableThread(const std::string& thread) noexcept {
  try {
    try {
      checkpoint(thread);
      return false;
    } catch (const core::DataProtectionError&) {
      // Every blob failing means the key is wrong, not the checkpoint: the
      // thread and its file-change journal must survive until the right key
      // is back.
      if (!keyOpensStoredData()) return false;
    } catch (const DecodeError&) {
    } catch (const core::JSONError&) {
    }
    db_->execute("DELETE FROM threads WHERE thread_id = ?", {thread});
    forgetChain(thread);
    reclaimFreePages();
    return true;
  } catch (...) {
    return false;
  }
}

RuntimeStore::ChatDataDeletion RuntimeStore::deleteChatData(
    const std::vector<std::string>& chatIds, const AccountScope& account,
    const std::set<std::string>& activeThreads) {
  // One transaction: a failure part-way must not leave a chat with its goal
  // gone but its threads kept, or the other way round.
  ChatDataDeletion deletion = db_->transaction([&] {
    ChatDataDeletion result;
    for (const std::string& chatId : chatIds) {
      for (const std::string& thread : threadIDs(ChatScope{account, chatId})) {
        if (activeThreads.count(thread) != 0) {
          db_->execute("UPDATE threads SET expires_at = 0 WHERE thread_id = ?", {thread});
          result.expired.push_back(thread);
        } else {
          db_->execute("DELETE FROM threads WHERE thread_id = ?", {thread});
          forgetChain(thread);
          result.deleted.push_back(thread);
        }
      }
      db_->execute(
          "DELETE FROM chat_goals WHERE uid = ? AND locale = ? AND environment = ? AND chat_id = ?",
          {account.uid, account.locale, account.env, chatId});
      db_->execute(
          "DELETE FROM created_files WHERE uid = ? AND locale = ? AND environment = ? AND chat_id "
          "= ?",
          {account.uid, account.locale, account.env, chatId});
    }
    return result;
  });
  reclaimFreePages();
  return deletion;
}

std::int64_t RuntimeStore::sweepThreads(const std::set<std::string>& active,
                                        std::optional<std::int64_t> idleDays) {
  const std::int64_t now = nowMillis();
  std::set<std::string> ids;
  for (const SQLRow& row : db_->query(
           "SELECT thread_id FROM threads WHERE expires_at IS NOT NULL AND expires_at <= ?",
           {now})) {
    if (auto id = row.string("thread_id")) ids.insert(std::move(*id));
  }
  if (idleDays) {
    for (const SQLRow& row : db_->query("SELECT thread_id FROM threads WHERE last_accessed_at <= ?",
                                        {now - *idleDays * kDayMillis})) {
      if (auto id = row.string("thread_id")) ids.insert(std::move(*id));
    }
  }
  std::int64_t total = 0;
  for (const std::string& id : ids) {
    if (active.count(id) != 0) continue;
    total += db_->execute("DELETE FROM threads WHERE thread_id = ?", {id});
    forgetChain(id);
  }
  if (total > 0) {
    reclaimFreePages();
    try {
      db_->query("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
      // Only gives space back; the rows are gone either way.
    }
  }
  return total;
}

std::vector<std::pair<std::string, std::string>> RuntimeStore::attachedImages(
    const std::string& thread) {
  std::vector<std::pair<std::string, std::string>> images;
  const auto latest = checkpoint(thread);
  if (!latest) return images;
  static constexpr std::string_view kNamePrefix = "Attached image: ";
  static constexpr std::string_view kImagePrefix = "desktop-image:";
  std::optional<std::string> pending;
  for (const AgentMessage& message : latest->state.messages) {
    if (message.role != AgentMessage::Role::human) continue;
    const JSONValue::Array* parts = message.content.arrayValue();
    if (!parts) continue;
    for (const JSONValue& part : *parts) {
      const auto type = part.string("type");
      if (type == "text") {
        const auto text = part.string("text");
        if (text && text->compare(0, kNamePrefix.size(), kNamePrefix) == 0) {
          pending = text->substr(kNamePrefix.size());
        }
      } else if (type == "image_url") {
        const JSONValue* image = part.member("image_url");
        if (!image || !image->isObject()) continue;
        const auto url = image->string("url");
        if (!url) continue;
        if (pending && url->compare(0, kImagePrefix.size(), kImagePrefix) == 0) {
          if (auto data = chatImage(thread, url->substr(kImagePrefix.size()))) {
            images.emplace_back(*pending, std::move(*data));
          }
        }
        pending.reset();
      }
    }
  }
  return images;
}

std::string RuntimeStore::storeChatImage(const std::string& thread, const std::string& dataURL) {
  std::string hash = core::sha256Hex(dataURL);
  db_->execute(
      "INSERT OR IGNORE INTO chat_images(thread_id, hash, data, created_at) VALUES (?, ?, ?, ?)",
      {thread, hash, sealText(dataURL), nowMillis()});
  return hash;
}

std::optional<std::string> RuntimeStore::chatImage(const std::string& thread,
                                                   const std::string& hash) {
  const auto row =
      db_->queryOne("SELECT data FROM chat_images WHERE thread_id = ? AND hash = ?", {thread, hash});
  if (!row) return std::nullopt;
  return openText(row->data("data"));
}

}  // namespace corvane::agent
