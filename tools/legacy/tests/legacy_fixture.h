/*
 * Builds a complete profile folder on disk for tests to import, and returns how many items of each
 * kind an import should find. The main function writes the database through a small SQLite
 * wrapper, then the recordings, then the key file, and puts the matching password into a secret
 * store if one is given. Sealed and plain values are mixed on purpose, so that a reader must
 * handle both forms. The same key must be used for the whole folder, because the key file is what
 * lets a reader open the sealed values. Helpers for reading files and taking checksums let tests
 * show that a source folder stayed unchanged.
 */
#pragma once

// A synthetic data folder of the earlier desktop application: its agent
// database in the earlier schema, a sealed key file with its keyring item,
// and recordings, for the import's tests and the sheet's road test.

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/core/bytes.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/json_value.h"
#include "corvane/core/secret_store.h"
#include "corvane/core/sha.h"
#include "corvane/legacy/electron_import.h"
#include "corvane/recordings/encrypted_audio.h"

namespace corvane::legacy::fixture {

namespace fs = std::filesystem;

// The inserts further down name no columns, so they depend on the column order here. Adding or
// moving a column means changing the matching insert and its list of values.
inline const char* const kEarlierSchema = R"sql(
CREATE TABLE deep_agent_threads (thread_id TEXT PRIMARY KEY, chat_id TEXT, uid TEXT, locale TEXT, environment TEXT,
  expires_at INTEGER, last_accessed_at INTEGER);
CREATE TABLE checkpoints (thread_id TEXT, checkpoint_ns TEXT DEFAULT '', checkpoint_id TEXT, parent_checkpoint_id TEXT,
  type TEXT, checkpoint BLOB, PRIMARY KEY (thread_id, checkpoint_ns, checkpoint_id));
CREATE TABLE deep_agent_checkpoint_pins (thread_id TEXT, checkpoint_id TEXT, kind TEXT, created_at INTEGER);
CREATE TABLE desktop_chat_images (thread_id TEXT, hash TEXT, data BLOB, created_at INTEGER);
CREATE TABLE desktop_file_changes (id TEXT PRIMARY KEY, thread_id TEXT, message_id TEXT, workspace TEXT, path TEXT,
  operation TEXT, status TEXT, created_at INTEGER, before_text BLOB, after_text BLOB, preview_unavailable INTEGER,
  source_ids TEXT);
CREATE TABLE desktop_chat_goals (uid TEXT, locale TEXT, environment TEXT, chat_id TEXT, text BLOB, criteria BLOB,
  status TEXT, blocked_reason BLOB, updated_at INTEGER);
CREATE TABLE desktop_created_files (uid TEXT, locale TEXT, environment TEXT, chat_id TEXT, path_hash TEXT,
  created_at INTEGER);
CREATE TABLE local_chats (id TEXT, uid TEXT, locale TEXT, environment TEXT, title BLOB, data BLOB, created_at INTEGER,
  updated_at INTEGER);
CREATE TABLE local_chat_messages (id TEXT, chat_id TEXT, uid TEXT, locale TEXT, environment TEXT, data BLOB,
  created_at INTEGER, updated_at INTEGER);
CREATE TABLE desktop_projects (id TEXT, uid TEXT, locale TEXT, environment TEXT, name BLOB, folders TEXT,
  primary_folder TEXT, instructions BLOB, created_at INTEGER, updated_at INTEGER);
CREATE TABLE desktop_project_chats (project_id TEXT, chat_id TEXT, uid TEXT, locale TEXT, environment TEXT,
  linked_at INTEGER);
CREATE TABLE desktop_command_workspace_settings (workspace TEXT PRIMARY KEY, mode TEXT, use_sandbox INTEGER,
  allow_network INTEGER, allow_package_installs INTEGER, trust_asked INTEGER, updated_at INTEGER);
CREATE TABLE desktop_command_rules (id TEXT PRIMARY KEY, workspace TEXT, kind TEXT, tokens BLOB, created_at INTEGER);
CREATE TABLE local_file_allowed_roots (path TEXT);
)sql";

// One statement with text, integer, blob and null bindings on a plain
// sqlite3 connection (the earlier application's side has no store of ours).
class EarlierDatabase {
 public:
  // The parent folders must exist first: SQLite creates a missing database file but not its
  // folders.
  explicit EarlierDatabase(const fs::path& path) {
    fs::create_directories(path.parent_path());
    sqlite3_open(path.c_str(), &db_);
  }
  ~EarlierDatabase() { sqlite3_close(db_); }
  void exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  // Binds the values to the question marks from left to right and runs the statement once.
  // Literals inside the SQL take no value, so the list holds one entry per question mark and not
  // one per column.
  void insert(const std::string& sql, const std::vector<core::SQLValue>& values) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    // SQLite numbers its parameters from 1, not 0.
    int i = 1;
    for (const auto& v : values) {
      if (const auto* t = v.textValue()) {
        // The length is passed along, so text with a zero byte inside is stored whole.
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text(stmt, i, t->c_str(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
      } else if (const auto* b = v.blobValue()) {
        sqlite3_bind_blob(stmt, i, b->data(), static_cast<int>(b->size()), SQLITE_TRANSIENT);
      } else if (v.kind() == core::SQLValue::Kind::integer) {
        sqlite3_bind_int64(stmt, i, *v.integerValue());
      } else if (v.kind() == core::SQLValue::Kind::real) {
        sqlite3_bind_double(stmt, i, *v.doubleValue());
      } else {
        // A default-made SQLValue ends up here, which is how callers write NULL through a question
        // mark.
        sqlite3_bind_null(stmt, i);
      }
      ++i;
    }
    // An INSERT without a RETURNING clause is complete after one step, as it has no rows to fetch.
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
  }

 private:
  sqlite3* db_ = nullptr;
};

// Seals with empty associated data, so the value is tied to the key but not to its row. The sealed
// manifest below is different: it is bound to its recording id.
inline core::Bytes sealed(const std::string& text, const core::SymmetricKey& key) {
  return core::toBytes(sealLegacyValue(core::byteView(text), key, {}));
}

inline std::string checkpointJSON(const std::string& ts, const core::JSONValue& messages) {
  return core::JSONValue::object({{"v", core::JSONValue(1)},
                                  {"ts", core::JSONValue(ts)},
                                  {"channel_values",
                                   core::JSONValue::object({{"messages", messages},
                                                            {"todos", core::JSONValue::array({core::JSONValue("Plan")})},
                                                            {"files", core::JSONValue::object({{"/notes.md",
                                                                                                core::JSONValue("hi")}})}})}})
      .jsonString(false);
}

// The header is given the same byte count that follows it, so size and content agree. Sample bytes
// are i * 7 modulo 256: byte 36 is 252 and byte 37 is 259 - 256 = 3.
inline core::Bytes plainWAV(std::uint32_t rate, std::size_t pcmBytes) {
  core::Bytes out = recordings::makeWAVHeader(rate, pcmBytes);
  for (std::size_t i = 0; i < pcmBytes; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
  return out;
}

// Makes missing parent folders and replaces an existing file. The path needs a parent part, which
// holds for the paths built here from a profile or temporary folder.
inline void writeFile(const fs::path& path, core::ByteView bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What an import of the written folder should report. Kinds without a field, such as images, file
// changes and command rules, are written but not counted.
struct Counts {
  int threads = 0, checkpoints = 0, offlineChats = 0, offlineMessages = 0, projects = 0, goals = 0, recordings = 0;
};

inline constexpr const char* kProjectId = "velmora-school";
// Seals the key file and is also stored as the keyring item, so a test that reads the key needs
// nothing but the folder and the store.
inline constexpr const char* kPassword = "peanuts-and-more";
inline constexpr const char* kAppName = "Velmora Desktop";

// The earlier folder `profile` for `scope`: 2 threads (one with a sealed and
// a plain checkpoint, pins, an image and a file change; one plain), an
// offline chat with two messages (title sealed), a project with a chat link,
// a goal (sealed text), a created-file marker, command settings with two
// rules for the project's folder, and two recordings (one plain WAV, one
// sealed manifest). Rows of another account are added beside them. The key
// file is sealed with kPassword; the keyring item is put into `secrets`.
inline Counts writeEarlierData(const fs::path& profile, const agent::AccountScope& scope, const core::SymmetricKey& key,
                               core::SecretStore* secrets, const std::string& projectFolder,
                               const std::string& projectId = kProjectId) {
  Counts expected;
  // The connection stays open until the function returns, so a caller sees a closed database.
  EarlierDatabase db(profile / "local-runtime" / "deep-agent-checkpoints.sqlite");
  // Has to run before the first insert, as the file starts without tables.
  db.exec(kEarlierSchema);
  // The two messages use different shapes: this one the serialized constructor form with "kwargs",
  // the next one a plain "type" with its content under "data". A reader has to understand both.
  const auto human = core::JSONValue::object(
      {{"lc", core::JSONValue(1)},
       {"type", core::JSONValue("constructor")},
       {"id", core::JSONValue::array({core::JSONValue("langchain_core"), core::JSONValue("messages"),
                                      core::JSONValue("HumanMessage")})},
       {"kwargs", core::JSONValue::object({{"content", core::JSONValue("Hallo")}, {"id", core::JSONValue("m-1")}})}});
  const auto ai = core::JSONValue::object(
      {{"type", core::JSONValue("assistant")}, {"data", core::JSONValue::object({{"content", core::JSONValue("Hoi")}})}});
  // Two rounds give chat-1 and chat-2, with two checkpoints each, so expected.checkpoints ends at
  // 4 and expected.threads at 2.
  for (int t = 0; t < 2; ++t) {
    const std::string chat = "chat-" + std::to_string(t + 1);
    const std::string thread = scope.threadID(chat);
    // The empty value leaves expires_at NULL, and 1000 goes into last_accessed_at.
    db.insert("INSERT INTO deep_agent_threads VALUES (?, ?, ?, ?, ?, ?, ?)",
              {thread, chat, scope.uid, scope.locale, scope.env, core::SQLValue(), core::SQLValue(std::int64_t{1000})});
    // One time has milliseconds and the other has none, so both forms of the timestamp must be
    // parsed.
    const std::string first = checkpointJSON("2024-05-01T12:00:00.123Z", core::JSONValue::array({human}));
    const std::string second = checkpointJSON("2024-05-01T12:00:05Z", core::JSONValue::array({human, ai}));
    // The type column tells how the blob is stored: "json" for plain bytes here, "encrypted:json"
    // for the sealed one that follows. cp-2 names cp-1 as its parent and repeats its message
    // before adding the answer.
    db.insert("INSERT INTO checkpoints VALUES (?, '', ?, NULL, 'json', ?)", {thread, "cp-1", core::toBytes(first)});
    db.insert("INSERT INTO checkpoints VALUES (?, '', ?, 'cp-1', 'encrypted:json', ?)",
              {thread, "cp-2", sealed(second, key)});
    expected.checkpoints += 2;
    ++expected.threads;
    db.insert("INSERT INTO deep_agent_checkpoint_pins VALUES (?, 'cp-2', 'output', 5)", {thread});
    db.insert("INSERT INTO desktop_chat_images VALUES (?, 'h1', ?, 6)",
              {thread, sealed("data:image/png;base64,AAAA", key)});
    // One row holds both forms: the text before the change is plain, the text after it is sealed.
    // A reader must decide for each value and not for each row.
    db.insert("INSERT INTO desktop_file_changes VALUES (?, ?, 'msg', ?, 'a.txt', 'update', 'applied', 7, ?, ?, 0, NULL)",
              {"change-" + chat, thread, projectFolder, core::toBytes("old"), sealed("new", key)});
  }
  // Another account's thread: never taken.
  agent::AccountScope other{"someone-else", scope.locale, scope.env};
  // Only the uid differs; locale and environment are those of the wanted account. A filter that
  // left out the uid would take this row, and the thread count would be 3 instead of 2.
  db.insert("INSERT INTO deep_agent_threads VALUES (?, 'x', ?, ?, ?, NULL, 1)",
            {other.threadID("x"), other.uid, other.locale, other.env});
  // The row id is offline-abc while the JSON in the data column says "x", so a test can tell which
  // of the two an import uses.
  db.insert("INSERT INTO local_chats VALUES ('offline-abc', ?, ?, ?, ?, ?, 10, 20)",
            {scope.uid, scope.locale, scope.env, sealed("Mijn offline chat", key),
             core::toBytes(R"({"id":"x","model":"m","_fl_meta_":{}})")});
  ++expected.offlineChats;
  for (int m = 0; m < 2; ++m) {
    // Gives msg-0 with text t0 at time 11 and msg-1 with text t1 at time 12, both between the
    // chat's own times 10 and 20.
    db.insert("INSERT INTO local_chat_messages VALUES (?, 'offline-abc', ?, ?, ?, ?, ?, ?)",
              {"msg-" + std::to_string(m), scope.uid, scope.locale, scope.env,
               core::toBytes(R"({"role":"user","text":"t)" + std::to_string(m) + R"("})"),
               core::SQLValue(std::int64_t{11 + m}), core::SQLValue(std::int64_t{11 + m})});
    ++expected.offlineMessages;
  }
  // The name is sealed with two spaces on either side, so they become visible only after opening.
  // The folder appears twice, once in the JSON list and once as the primary folder.
  db.insert("INSERT INTO desktop_projects VALUES ('proj-1', ?, ?, ?, ?, ?, ?, ?, 30, 31)",
            {scope.uid, scope.locale, scope.env, sealed("  Scriptie  ", key),
             core::JSONValue::array({core::JSONValue(projectFolder)}).jsonString(false), projectFolder,
             core::toBytes("Schrijf formeel")});
  ++expected.projects;
  // chat-1 is the first thread from the loop above, so the link points to a chat that exists.
  db.insert("INSERT INTO desktop_project_chats VALUES ('proj-1', 'chat-1', ?, ?, ?, 32)",
            {scope.uid, scope.locale, scope.env});
  // The criteria mix a plain string, an object with a "met" mark and the number 3, so a reader
  // meets three kinds of entry in one list. The NULL is the blocked reason.
  db.insert("INSERT INTO desktop_chat_goals VALUES (?, ?, ?, 'chat-1', ?, ?, 'active', NULL, 40)",
            {scope.uid, scope.locale, scope.env, sealed("Af voor vrijdag", key),
             core::toBytes(R"(["Inleiding",{"text":"Slot","met":true},3])")});
  ++expected.goals;
  db.insert("INSERT INTO desktop_created_files VALUES (?, ?, ?, 'chat-1', 'hash-1', 50)",
            {scope.uid, scope.locale, scope.env});
  // Command settings have no account columns; the account is hashed into the workspace key
  // instead. An empty environment counts as "production" here only: uid u, locale nl, no
  // environment and folder /p hash the list u, nl, production, /p. Order and JSON form must stay
  // as they are, or the key no longer matches.
  const std::string workspace = [&] {
    core::JSONValue::Array a{core::JSONValue(scope.uid), core::JSONValue(scope.locale),
                             core::JSONValue(scope.env.empty() ? "production" : scope.env),
                             core::JSONValue(projectFolder)};
    return "scoped:" + core::sha256Hex(core::JSONValue(std::move(a)).jsonString(false));
  }();
  // After the mode come sandbox off, network allowed, package installs not allowed, and trust
  // already asked.
  db.insert("INSERT INTO desktop_command_workspace_settings VALUES (?, 'trusted', 0, 1, 0, 1, 60)", {workspace});
  // Both rules carry the same workspace key as the settings. This one has plain tokens and the
  // next has sealed ones.
  db.insert("INSERT INTO desktop_command_rules VALUES ('rule-1', ?, 'exact', ?, 61)",
            {workspace, core::toBytes(R"(["npm","test"])")});
  db.insert("INSERT INTO desktop_command_rules VALUES ('rule-2', ?, 'prefix', ?, 62)",
            {workspace, sealed(R"(["cargo","test"])", key)});
  db.insert("INSERT INTO local_file_allowed_roots VALUES (?)", {projectFolder});

  // Recordings: a plain one and one with a sealed manifest.
  const auto manifest = [&](const std::string& id) {
    // The locale is stored under "tenant", and "projectId" is the function's parameter, not the
    // proj-1 of the database row above.
    return core::JSONValue::object({{"version", core::JSONValue(2)},
                                    {"id", core::JSONValue(id)},
                                    {"uid", core::JSONValue(scope.uid)},
                                    {"tenant", core::JSONValue(scope.locale)},
                                    {"projectId", core::JSONValue(projectId)},
                                    {"env", core::JSONValue(scope.env)},
                                    {"status", core::JSONValue("uploading")},
                                    {"fileId", core::JSONValue("kept")}})
        .jsonString(false);
  };
  writeFile(profile / "recordings" / "rec-00001" / "manifest.json", core::byteView(manifest("rec-00001")));
  // At 16000 Hz, mono and 16 bits, 3000 bytes last about 0.09 seconds; the second recording has
  // just 10 bytes, or five samples.
  writeFile(profile / "recordings" / "rec-00001" / "audio.wav", plainWAV(16000, 3000));
  // The recording id serves as associated data, so this manifest opens only for rec-00002. The
  // folder name, the id inside and the id used for sealing must stay the same.
  writeFile(profile / "recordings" / "rec-00002" / "manifest.json",
            core::byteView(sealLegacyValue(core::byteView(manifest("rec-00002")), key, core::byteView("rec-00002"))));
  writeFile(profile / "recordings" / "rec-00002" / "audio.wav", plainWAV(16000, 10));
  expected.recordings = 2;

  // Written whether or not a store was given. With a null store the folder has its key file, but
  // the caller must supply the password.
  writeFile(profile / std::string(kLegacyKeyFileName), data_key::encryptKeyFile(key, core::byteView(kPassword)));
  if (secrets != nullptr) {
    (void)secrets->add(data_key::keyringItem(kAppName), core::SecretItemAttributes{}, core::byteView(kPassword));
  }
  return expected;
}

// Gives the whole file as bytes in a string. A file that cannot be opened gives an empty string,
// the same as an empty file.
inline std::string readAll(const fs::path& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

// SHA-256 of every file under a folder, by relative path.
inline std::map<std::string, std::string> checksums(const fs::path& folder) {
  std::map<std::string, std::string> out;
  // Walks into sub-folders too. Two maps are equal only if the same relative paths exist with the
  // same content, so an added or removed file shows up as well as a changed one.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders are skipped, so an empty folder that appears or vanishes does not change the result.
    if (!entry.is_regular_file()) continue;
    out[fs::relative(entry.path(), folder).string()] = core::sha256Hex(readAll(entry.path()));
  }
  return out;
}

}  // namespace corvane::legacy::fixture
