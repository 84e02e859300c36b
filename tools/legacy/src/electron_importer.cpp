// The import run: probe, ask-once records and the database steps.
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "corvane/agent/model/desktop_goal.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/commands/command_rules.h"
#include "corvane/commands/command_settings_store.h"
#include "corvane/core/sha.h"
#include "corvane/legacy/electron_import.h"
#include "import_support.h"
#include "corvane/recordings/encrypted_audio.h"

namespace corvane::legacy {

namespace fs = std::filesystem;
using core::Bytes;
using core::JSONValue;
using core::SQLValue;

namespace {

using detail::nowMillis;

// Looks a column up by name and returns a reference, either into the row or to one shared null
// value. A column the source table lacks therefore reads the same as a stored NULL, which lets
// callers handle optional columns with a plain fallback. The reference is good only while the row
// lives.
const SQLValue& column(const SourceRow& row, std::string_view name) {
  static const SQLValue null;
  const auto it = row.find(name);
  return it == row.end() ? null : it->second;
}
// Gives null for a missing column and for any value that is not text. The pointer refers to the
// string inside the row, so it must not outlive that row.
const std::string* text(const SourceRow& row, std::string_view name) { return column(row, name).textValue(); }
// There is no conversion: a number stored as text counts as absent, and callers then take their
// own fallback, usually the current time.
std::optional<std::int64_t> integer(const SourceRow& row, std::string_view name) {
  const SQLValue& v = column(row, name);
  return v.kind() == SQLValue::Kind::integer ? v.integerValue() : std::nullopt;
}
// Text as its UTF-8 bytes or a blob as its bytes.
std::optional<Bytes> bytes(const SourceRow& row, std::string_view name) {
  const SQLValue& v = column(row, name);
  if (const auto* t = v.textValue()) return core::toBytes(*t);
  if (const auto* b = v.blobValue()) return *b;
  return std::nullopt;
}

// The order uid, locale, environment must match the order of the placeholders in the queries. Pass
// withEnv only when the SQL has the third placeholder, since some source tables have no
// environment column.
std::vector<SQLValue> scopeParams(const agent::AccountScope& scope, bool withEnv) {
  std::vector<SQLValue> out{SQLValue(scope.uid), SQLValue(scope.locale)};
  if (withEnv) out.emplace_back(scope.env);
  return out;
}

// Accepts 1 to 128 ASCII letters, digits, underscores or hyphens. The ranges are written out so
// that the result does not depend on the process locale. It is used for offline chat ids and for
// the ids of their messages.
bool matchesChatID(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  for (const char c : id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) {
      return false;
    }
  }
  return true;
}

// Stricter than the chat id rule: at most 64 characters and no underscore, so "a-1" passes here
// and "a_1" does not.
bool matchesProjectID(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// User-perceived characters.
std::size_t characterCount(const std::string& value) {
  // Counts with a character-boundary iterator on the root locale, so a letter followed by a
  // combining accent counts as one. If ICU cannot supply the iterator, code points are counted
  // instead, which gives 2 for that same pair.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(value);
  if (U_FAILURE(status) || !it) return static_cast<std::size_t>(u.countChar32());
  it->setText(u);
  std::size_t count = 0;
  // Each call to next() moves to the following boundary, so the number of steps before DONE is the
  // number of characters. Empty text gives DONE at once and a count of 0.
  for (std::int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
  return count;
}

// Cuts on character boundaries so that a multi-byte sequence or a combined character is not split.
// Without an iterator the value comes back uncut, so the limit does not hold in that case.
std::string firstCharacters(const std::string& value, std::size_t limit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(value);
  if (U_FAILURE(status) || !it) return value;
  it->setText(u);
  std::size_t count = 0;
  std::int32_t end = 0;
  // After the loop, end is the UTF-16 offset just past the last character kept. With limit 2 and
  // "abc" the boundaries are 1, 2 and 3; the loop stops with end = 2 and count = 2, and the result
  // is "ab".
  for (std::int32_t p = it->next(); p != icu::BreakIterator::DONE && count < limit; p = it->next()) {
    end = p;
    ++count;
  }
  // Fewer characters than the limit means nothing was cut, so the original bytes are returned
  // without a round trip through UTF-16.
  if (count < limit) return value;
  std::string out;
  u.tempSubString(0, end).toUTF8String(out);
  return out;
}

std::string trimmed(const std::string& value) {
  // Takes an unsigned char and compares against six ASCII characters, so bytes of multi-byte UTF-8
  // sequences do not match and Unicode spaces stay in place.
  const auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  std::size_t begin = 0, end = value.size();
  while (begin < end && space(static_cast<unsigned char>(value[begin]))) ++begin;
  while (end > begin && space(static_cast<unsigned char>(value[end - 1]))) --end;
  // For text made only of whitespace, begin has reached end, and the result is empty.
  return value.substr(begin, end - begin);
}

// Serves both as stored JSON and as hash input. The quoting keeps the boundaries between the
// parts, so {"ab", "c"} and {"a", "bc"} give different texts, where plain joining would give the
// same one.
std::string compactArray(const std::vector<std::string>& texts) {
  JSONValue::Array array;
  for (const auto& t : texts) array.emplace_back(t);
  return JSONValue(std::move(array)).jsonString(false);
}

// What the earlier data looks like now, without reading it: the database
// files' signatures and the names of the recording folders. A probe that
// found nothing is recorded with it and not made again while it holds.
std::string legacySourceState(const ElectronImportSource& source) {
  JSONValue::Array parts;
  // The side files are included because SQLite can hold recent changes in the -wal file while the
  // main file stays as it was. Each of the three adds exactly one part, so a part's position tells
  // which file it belongs to.
  for (const char* suffix : {"", "-wal", "-journal"}) {
    std::optional<FileSignature> signature;
    try {
      signature = fileSignature(source.databaseURL().string() + suffix);
    } catch (const std::exception&) {
      // Kept apart from "none", so a file that becomes readable, or disappears, changes the state
      // and leads to a new probe.
      parts.emplace_back("unreadable");
      continue;
    }
    if (!signature) {
      parts.emplace_back("none");
      continue;
    }
    parts.emplace_back(std::to_string(signature->device) + ":" + std::to_string(signature->inode) + ":" +
                       std::to_string(signature->size) + ":" + std::to_string(signature->seconds) + "." +
                       std::to_string(signature->nanoseconds));
  }
  std::vector<std::string> folders;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing; the loop then ends
  // with the names gathered so far, possibly none.
  for (fs::directory_iterator it(source.recordingsURL(), ec), end; !ec && it != end; it.increment(ec)) {
    if (recordings::isRecordingID(it->path().filename().string())) folders.push_back(it->path().filename().string());
  }
  // Directory iteration has no defined order. Without the sort the same folders could hash
  // differently from one call to the next, and a recorded empty probe would not be recognised.
  std::sort(folders.begin(), folders.end());
  parts.emplace_back(compactArray(folders));
  return core::sha256Hex(JSONValue(std::move(parts)).jsonString(false));
}

}  // namespace

// The work directory is where snapshots of the source database are made. An explicit one wins;
// otherwise it is the folder that holds the store's own database, or the system temp folder when
// the store has no file on disk.
ElectronImporter::ElectronImporter(agent::RuntimeStore& store, std::optional<fs::path> recordingsDirectory,
                                   std::optional<core::SymmetricKey> recordingKey,
                                   std::optional<fs::path> workDirectory)
    : store_(store), recordingsDirectory_(std::move(recordingsDirectory)), recordingKey_(std::move(recordingKey)) {
  if (workDirectory) {
    workDirectory_ = *workDirectory;
  } else if (store.db().path() == ":memory:" || store.db().path().empty()) {
    workDirectory_ = fs::temp_directory_path();
  } else {
    workDirectory_ = fs::path(store.db().path()).parent_path();
  }
}

// Identifies one import: source kind, profile path and account. The path is resolved through
// symbolic links first, so different spellings of one profile share a record. If it cannot be
// resolved, for example because the folder is gone, the path is used as given.
std::string ElectronImporter::importKey(const ElectronImportSource& source, const agent::AccountScope& scope) {
  std::error_code ec;
  fs::path canonical = fs::canonical(source.profile, ec);
  if (ec) canonical = source.profile;
  canonical = canonical.lexically_normal();
  std::string path = canonical.string();
  // Drops a trailing slash that survives normalisation, so "/data/app/" and "/data/app" yield the
  // same key. The size check leaves the root path "/" alone.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return core::sha256Hex(
      compactArray({std::string(ElectronImportSource::rawText(source.kind)), path, scope.uid, scope.locale, scope.env}));
}

// Leaves out the source, unlike importKey, so a choice stored under this hash applies to the
// account whichever profile is being offered.
std::string ElectronImporter::accountHash(const agent::AccountScope& scope) {
  return core::sha256Hex(compactArray({scope.uid, scope.locale, scope.env}));
}

// Only the presence of the record counts; its contents are not read. A store that cannot be read
// is reported as not imported, and running again is tolerable because the import steps pass over
// threads, chats and projects already stored.
bool ElectronImporter::hasImported(const ElectronImportSource& source, const agent::AccountScope& scope) {
  try {
    return store_.setting("electron-import." + importKey(source, scope)).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

// A read failure looks the same as no choice made, so callers cannot tell the two apart.
std::optional<std::string> ElectronImporter::choice(const agent::AccountScope& scope) {
  try {
    return store_.setting("electron-import-choice." + accountHash(scope));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Unlike the getter, this lets a store error reach the caller, so a choice that could not be saved
// does not go unnoticed.
void ElectronImporter::setChoice(const std::optional<std::string>& choice, const agent::AccountScope& scope) {
  store_.setSetting("electron-import-choice." + accountHash(scope), choice);
}

std::string ElectronImporter::checkKey(const ElectronImportSource& source, const agent::AccountScope& scope) {
  return "electron-import-checked." + importKey(source, scope);
}

// True only when the state stored by an earlier empty probe equals the state computed now. With no
// stored value the comparison is false, and any change to the database files or recording folder
// names makes it false too.
bool ElectronImporter::checkedEmpty(const ElectronImportSource& source, const agent::AccountScope& scope) {
  try {
    return store_.setting(checkKey(source, scope)) == legacySourceState(source);
  } catch (const std::exception&) {
    return false;
  }
}

// Counts what an import could bring in, without writing any of it. Failures inside the counting
// steps lower a count instead of stopping the probe. The counts are taken before run's own checks
// of each row, so run may import fewer items than are reported here.
ElectronImportProbe ElectronImporter::probe(const ElectronImportSource& source, const agent::AccountScope& scope) {
  ElectronImportProbe probe;
  try {
    probe.needsKey = fileSignature(source.keyFileURL()).has_value();
  } catch (const std::exception&) {
    probe.needsKey = false;
  }
  // Nothing found last time, and nothing changed since: no copy again.
  const std::string state = legacySourceState(source);
  try {
    // On a match the returned counts are all untouched, but needsKey has already been set above.
    // An unreadable setting just means the full probe is made.
    if (store_.setting(checkKey(source, scope)) == state) return probe;
  } catch (const std::exception&) {
  }
  std::unique_ptr<ElectronSnapshot> snapshot;
  // Whether the database was looked at (absent, copied, or found not to be
  // one): not when it did not fit or changed while it was copied.
  bool looked = true;
  try {
    snapshot = ElectronSnapshot::create(source.databaseURL(), workDirectory_, freeSpace_);
  } catch (const ElectronImportError& e) {
    // A file found not to be a usable database counts as looked at, because copying it again would
    // end the same way until its signature changes. Other failures may pass by themselves, so they
    // leave looked false and nothing is recorded.
    looked = e.code() == ElectronImportErrorCode::corrupt;
    snapshot.reset();
  } catch (const std::exception&) {
    looked = false;
    snapshot.reset();
  }
  // Expects a query with a single column named n. It dereferences snapshot, so it may be called
  // only inside the null check below. A failing query yields 0, which keeps one bad table from
  // hiding the counts of the others.
  const auto count = [&](const std::string& sql, const std::vector<SQLValue>& params) -> std::int64_t {
    try {
      const auto rows = snapshot->query(sql, params);
      return rows.empty() ? 0 : integer(rows.front(), "n").value_or(0);
    } catch (const std::exception&) {
      return 0;
    }
  };
  if (snapshot) {
    if (snapshot->hasTable("deep_agent_threads")) {
      // Uses the same selection as importThreads, so both work from one list of threads.
      probe.threads = static_cast<std::int64_t>(sourceThreads(*snapshot, scope).size());
    }
    if (snapshot->hasTable("local_chats")) {
      probe.offlineChats = count("SELECT COUNT(*) AS n FROM local_chats WHERE uid = ? AND locale = ? AND environment = ?",
                                 scopeParams(scope, true));
    }
    if (snapshot->hasTable("desktop_projects")) {
      // When the table has no environment column, the condition and its parameter are dropped
      // together, and rows are matched on uid and locale alone.
      const bool env = snapshot->columns("desktop_projects").count("environment") > 0;
      probe.projects = count(std::string("SELECT COUNT(*) AS n FROM desktop_projects WHERE uid = ? AND locale = ?") +
                                 (env ? " AND environment = ?" : ""),
                             scopeParams(scope, env));
    }
    snapshot->close();
  }
  std::error_code ec;
  for (fs::directory_iterator it(source.recordingsURL(), ec), end; !ec && it != end; it.increment(ec)) {
    // Recording folders are counted for the whole profile; unlike the table counts, nothing here
    // ties them to the account.
    if (recordings::isRecordingID(it->path().filename().string())) ++probe.recordingFolders;
  }
  if (looked && !probe.hasData()) {
    try {
      // Stores the state computed before the copy, not a fresh one. If the source changed in the
      // meantime, the stored value no longer matches and the next probe looks again. A failed
      // write only costs a repeated probe.
      store_.setSetting(checkKey(source, scope), state);
    } catch (const std::exception&) {
    }
  }
  return probe;
}

// Invalid scope, a keyless store and a failing snapshot all throw before anything is written.
// After that, most bad rows are counted in result.skipped and the run goes on.
ElectronImportResult ElectronImporter::run(const ElectronImportSource& source, const agent::AccountScope& scope,
                                           const std::optional<core::SymmetricKey>& key) {
  // Every part of the scope must hold something besides spaces and tabs and have at most 512
  // user-perceived characters, since these values go into each imported row and into the record
  // key.
  for (const std::string* part : {&scope.uid, &scope.locale, &scope.env}) {
    const auto first = part->find_first_not_of(" \t");
    if (first == std::string::npos || characterCount(*part) > 512) {
      throw ElectronImportError(ElectronImportErrorCode::invalidScope);
    }
  }
  if (store_.protection().isKeyless()) throw ElectronImportError(ElectronImportErrorCode::volatileStore);
  ElectronImportResult result;
  std::set<std::string> chatIDs;
  // A null snapshot means there is no database to import; the recordings below are still handled.
  // A copy that fails throws out of run instead, so no completed import is recorded.
  if (auto snapshot = ElectronSnapshot::create(source.databaseURL(), workDirectory_, freeSpace_)) {
    importThreads(*snapshot, scope, key, result, chatIDs);
    importOfflineChats(*snapshot, scope, key, result, chatIDs);
    importProjects(*snapshot, scope, key, result);
    importGoals(*snapshot, scope, key, result);
    importCreatedFiles(*snapshot, scope);
    // Has to come after threads and projects: it finds the folders to look up from the projects
    // and file changes that those steps have just stored.
    importCommandSettings(*snapshot, scope, key, result);
    snapshot->close();
  }
  importRecordings(source, scope, key, result);
  // A set is used because several threads can belong to one chat. Three threads of chat A plus
  // offline chat B give threads = 3 but chats = 2.
  result.chats = static_cast<std::int64_t>(chatIDs.size());
  // Written last, so an exception from any earlier step leaves no record and hasImported stays
  // false.
  recordImport(source, scope, result);
  if (result.threads + result.offlineChats >= 1) {
    try {
      // Moves the write-ahead log into the main database and truncates the log file, which can
      // have grown with the imported rows. The data is already stored by then, so a failure here
      // is ignored.
      store_.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
    }
  }
  return result;
}

void ElectronImporter::recordImport(const ElectronImportSource& source, const agent::AccountScope& scope,
                                    const ElectronImportResult& result) {
  const JSONValue record = JSONValue::object({{"chats", JSONValue(result.chats)},
                                              {"completedAt", JSONValue(nowMillis())},
                                              {"recordings", JSONValue(result.recordings)},
                                              {"status", JSONValue("complete")}});
  // The upsert lets a repeated import replace the earlier record under the same key, which is the
  // one hasImported looks for.
  store_.db().execute(
      "INSERT INTO settings(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      {SQLValue("electron-import." + importKey(source, scope)), SQLValue(record.jsonString(false))});
}

// ---- Threads and checkpoints ------------------------------------------------------

void ElectronImporter::importThreads(const ElectronSnapshot& s, const agent::AccountScope& scope,
                                     const std::optional<core::SymmetricKey>& key, ElectronImportResult& result,
                                     std::set<std::string>& chatIDs) {
  if (!s.hasTable("deep_agent_threads") || !s.hasTable("checkpoints")) return;
  const bool pins = s.hasTable("deep_agent_checkpoint_pins");
  const bool images = s.hasTable("desktop_chat_images");
  const bool changes = s.hasTable("desktop_file_changes");
  // Read once for all threads, because the optional source_ids column decides the SQL built inside
  // the loop.
  const std::set<std::string> changeColumns = changes ? s.columns("desktop_file_changes") : std::set<std::string>{};
  auto& db = store_.db();
  for (const SourceThread& thread : sourceThreads(s, scope)) {
    try {
      // A thread already in the store is left exactly as it is, with no merging of checkpoints,
      // and adds to neither the imported nor the skipped count. If the lookup itself fails, the
      // insert below is still tried.
      if (db.queryOne("SELECT thread_id FROM threads WHERE thread_id = ?", {SQLValue(thread.threadID)})) continue;
    } catch (const std::exception&) {
    }
    std::vector<SourceRow> rows;
    try {
      rows = s.query(
          "SELECT checkpoint_id, parent_checkpoint_id, type, checkpoint FROM checkpoints WHERE thread_id = ? AND "
          "checkpoint_ns = ''",
          {SQLValue(thread.threadID)});
    } catch (const std::exception&) {
      ++result.skipped;
      continue;
    }
    // Everything is decoded before the transaction opens. The kept list holds what will be
    // written, and ids holds the same checkpoint ids for checking parents and pins.
    std::vector<agent::CheckpointRecord> kept;
    std::set<std::string> ids;
    for (const SourceRow& row : rows) {
      const std::string* id = text(row, "checkpoint_id");
      const auto data = bytes(row, "checkpoint");
      if (id == nullptr || !data) continue;
      const std::string* type = text(row, "type");
      DecodedCheckpoint decoded;
      try {
        decoded = decodeCheckpoint(type ? std::optional<std::string>(*type) : std::nullopt, *data, key);
      } catch (const std::exception&) {
        // One undecodable checkpoint is dropped without giving up on the thread; only a thread
        // with none left counts as skipped.
        continue;
      }
      const std::string* parent = text(row, "parent_checkpoint_id");
      kept.push_back(agent::CheckpointRecord{*id, parent ? std::optional<std::string>(*parent) : std::nullopt,
                                             decoded.createdAt, std::move(decoded.state)});
      ids.insert(*id);
    }
    if (kept.empty()) {
      ++result.skipped;
      continue;
    }
    // Held locally and added to the result only after the transaction has gone through, so a
    // failed thread adds nothing to the totals.
    std::int64_t insertedChanges = 0;
    try {
      // All rows of a thread go in through one transaction. An exception inside reaches the catch
      // below, which counts that thread as skipped and moves on to the next.
      db.transaction([&] {
        db.execute(
            "INSERT INTO threads(thread_id, chat_id, uid, locale, environment, expires_at, last_accessed_at) VALUES "
            "(?, ?, ?, ?, ?, ?, ?)",
            {SQLValue(thread.threadID), SQLValue(thread.chatID), SQLValue(scope.uid), SQLValue(scope.locale),
             SQLValue(scope.env), SQLValue(thread.expiresAt), SQLValue(thread.lastAccessedAt)});
        for (const agent::CheckpointRecord& record : kept) {
          // Cuts a link to a checkpoint that was not kept. With A, its child B and B's child C,
          // and B undecodable, C is stored with no parent instead of pointing to a row that does
          // not exist.
          const std::optional<std::string> parent =
              record.parentID && ids.count(*record.parentID) ? record.parentID : std::nullopt;
          db.execute(
              "INSERT INTO checkpoints(thread_id, checkpoint_id, parent_id, created_at, state) VALUES (?, ?, ?, ?, ?)",
              {SQLValue(thread.threadID), SQLValue(record.id), SQLValue(parent), SQLValue(record.createdAt),
               SQLValue(store_.sealEncoded(record.state.toJSON()))});
        }
        if (pins) {
          for (const SourceRow& row :
               s.query("SELECT checkpoint_id, kind, created_at FROM deep_agent_checkpoint_pins WHERE thread_id = ?",
                       {SQLValue(thread.threadID)})) {
            const std::string* id = text(row, "checkpoint_id");
            const std::string* kind = text(row, "kind");
            // A pin is copied only if its checkpoint was kept; otherwise it would refer to a
            // missing row.
            if (id == nullptr || kind == nullptr || !ids.count(*id)) continue;
            db.execute(
                "INSERT OR IGNORE INTO checkpoint_pins(thread_id, checkpoint_id, kind, created_at) VALUES (?, ?, ?, ?)",
                {SQLValue(thread.threadID), SQLValue(*id), SQLValue(*kind),
                 SQLValue(integer(row, "created_at").value_or(nowMillis()))});
          }
        }
        if (images) {
          for (const SourceRow& row : s.query("SELECT hash, data, created_at FROM desktop_chat_images WHERE thread_id = ?",
                                              {SQLValue(thread.threadID)})) {
            const std::string* hash = text(row, "hash");
            const auto data = bytes(row, "data");
            if (hash == nullptr || !data) continue;
            std::string url;
            try {
              // The value is opened with the legacy key and sealed again by the store below, so
              // the imported row no longer depends on that key. An image that cannot be opened is
              // left out while the thread still goes in.
              url = stringRepairingUTF8(openLegacyValue(*data, key));
            } catch (const std::exception&) {
              continue;
            }
            // With position 0, rfind works as a prefix test. Only inline image data is carried
            // over; other URLs are dropped.
            if (url.rfind("data:image/", 0) != 0) continue;
            db.execute("INSERT OR IGNORE INTO chat_images(thread_id, hash, data, created_at) VALUES (?, ?, ?, ?)",
                       {SQLValue(thread.threadID), SQLValue(*hash), SQLValue(store_.sealText(url)),
                        SQLValue(integer(row, "created_at").value_or(nowMillis()))});
          }
        }
        if (changes) {
          // Selecting a column the table lacks would fail the query, and with it the whole thread,
          // so source_ids is added only when present. Otherwise column() reads it as null and null
          // is stored.
          const bool sourceIDs = changeColumns.count("source_ids") > 0;
          const std::string sql = std::string(
                                      "SELECT id, message_id, workspace, path, operation, status, created_at, "
                                      "before_text, after_text, preview_unavailable") +
                                  (sourceIDs ? ", source_ids" : "") + "\nFROM desktop_file_changes WHERE thread_id = ?";
          for (const SourceRow& row : s.query(sql, {SQLValue(thread.threadID)})) {
            const std::string* fields[6] = {text(row, "id"),   text(row, "message_id"), text(row, "workspace"),
                                            text(row, "path"), text(row, "operation"),  text(row, "status")};
            // The six fields are dereferenced in the insert below, so all of them must be text. A
            // row that falls short is dropped without touching the skipped count.
            if (std::any_of(std::begin(fields), std::end(fields), [](const std::string* f) { return f == nullptr; })) {
              continue;
            }
            std::optional<Bytes> sealed[2];
            bool usable = true;
            const char* names[2] = {"before_text", "after_text"};
            // Both texts must be present and open. If usable is still true after the loop, both
            // entries of sealed are filled, which the dereferences in the insert rely on.
            for (int i = 0; i < 2 && usable; ++i) {
              const auto value = bytes(row, names[i]);
              if (!value) {
                usable = false;
                break;
              }
              try {
                sealed[i] = store_.sealText(stringRepairingUTF8(openLegacyValue(*value, key)));
              } catch (const std::exception&) {
                usable = false;
              }
            }
            if (!usable) continue;
            const std::string* sources = text(row, "source_ids");
            // Adds what execute returns instead of one per row, since OR IGNORE can leave a
            // duplicate out.
            insertedChanges += db.execute(
                "INSERT OR IGNORE INTO file_changes(id, thread_id, message_id, workspace, path, operation, status, "
                "created_at,\n  before_text, after_text, preview_unavailable, source_ids) VALUES (?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?)",
                {SQLValue(*fields[0]), SQLValue(thread.threadID), SQLValue(*fields[1]), SQLValue(*fields[2]),
                 SQLValue(*fields[3]), SQLValue(*fields[4]), SQLValue(*fields[5]),
                 SQLValue(integer(row, "created_at").value_or(nowMillis())), SQLValue(std::move(*sealed[0])),
                 SQLValue(std::move(*sealed[1])), SQLValue(integer(row, "preview_unavailable").value_or(0)),
                 sources ? SQLValue(*sources) : SQLValue()});
          }
        }
      });
    } catch (const std::exception&) {
      ++result.skipped;
      continue;
    }
    ++result.threads;
    result.checkpoints += static_cast<std::int64_t>(kept.size());
    result.fileChanges += insertedChanges;
    chatIDs.insert(thread.chatID);
  }
}

// ---- Offline chats ---------------------------------------------------------------------

namespace {

// Opens a row's data column and returns its JSON object without the fields listed below. Missing
// data, a value that does not open and JSON that is not an object all give nullopt, so callers
// have a single failure case to count.
std::optional<JSONValue> openDocument(const SourceRow& row, const std::optional<core::SymmetricKey>& key) {
  const auto data = bytes(row, "data");
  if (!data) return std::nullopt;
  try {
    // Parsing happens in the same expression as the opening, so the opened bytes are still alive
    // while the view onto them is read.
    auto document = JSONValue::tryParse(core::charView(openLegacyValue(*data, key)));
    if (!document || !document->isObject()) return std::nullopt;
    // The ids and times are written to columns of their own by the callers; keeping copies in the
    // document would leave two values that could come to differ.
    for (const char* drop : {"id", "chatId", "createdAt", "updatedAt", "_fl_meta_"}) {
      document->mutableObject()->erase(drop);
    }
    return document;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void ElectronImporter::importOfflineChats(const ElectronSnapshot& s, const agent::AccountScope& scope,
                                          const std::optional<core::SymmetricKey>& key, ElectronImportResult& result,
                                          std::set<std::string>& chatIDs) {
  if (!s.hasTable("local_chats")) return;
  auto& db = store_.db();
  std::vector<SourceRow> chats;
  try {
    chats = s.query("SELECT id, title, data, created_at, updated_at FROM local_chats WHERE uid = ? AND locale = ? AND "
                    "environment = ?",
                    scopeParams(scope, true));
  } catch (const std::exception&) {
  }
  // Ids of chats that are in the store, whether found there or added in this run. Messages are
  // accepted only for these, so none is stored without its chat.
  std::set<std::string> known;
  for (const SourceRow& row : chats) {
    const std::string* id = text(row, "id");
    // The id must pass the character rule and begin with "offline-": "offline-12" is taken, while
    // "12" is counted as skipped.
    if (id == nullptr || !matchesChatID(*id) || id->rfind("offline-", 0) != 0) {
      ++result.skipped;
      continue;
    }
    try {
      if (db.queryOne("SELECT id FROM local_chats WHERE uid = ? AND locale = ? AND environment = ? AND id = ?",
                      {SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env), SQLValue(*id)})) {
        // The stored chat is kept unchanged but still counts as known, so messages missing from an
        // earlier, partial import can be added below.
        known.insert(*id);
        continue;
      }
    } catch (const std::exception&) {
    }
    std::string title;
    // A row without a title goes on with an empty one, whereas a title that is there but does not
    // open makes the chat skipped.
    if (const auto value = bytes(row, "title")) {
      try {
        title = openLegacyText(*value, key);
      } catch (const std::exception&) {
        ++result.skipped;
        continue;
      }
    }
    auto document = openDocument(row, key);
    if (!document) {
      ++result.skipped;
      continue;
    }
    (*document)["titel"] = JSONValue(firstCharacters(title, 500));
    // The creation time falls back to now, and a missing update time falls back to this value, so
    // a row with neither gets two equal times.
    const std::int64_t created = integer(row, "created_at").value_or(nowMillis());
    try {
      const Bytes sealed = store_.sealText(document->jsonString(false));
      db.execute(
          "INSERT INTO local_chats(id, uid, locale, environment, data, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, "
          "?)",
          {SQLValue(*id), SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env), SQLValue(sealed),
           SQLValue(created), SQLValue(integer(row, "updated_at").value_or(created))});
    } catch (const std::exception&) {
      ++result.skipped;
      continue;
    }
    ++result.offlineChats;
    known.insert(*id);
    chatIDs.insert(*id);
  }
  // Also the way out when the chat query failed, because then no chat became known.
  if (known.empty() || !s.hasTable("local_chat_messages")) return;
  std::vector<SourceRow> messages;
  try {
    // Inserts follow the source order, with rowid deciding between messages that share a
    // created_at value.
    messages = s.query(
        "SELECT id, chat_id, data, created_at, updated_at FROM local_chat_messages WHERE uid = ? AND locale = ? AND "
        "environment = ? ORDER BY created_at, rowid",
        scopeParams(scope, true));
  } catch (const std::exception&) {
    return;
  }
  for (const SourceRow& row : messages) {
    const std::string* id = text(row, "id");
    const std::string* chat = text(row, "chat_id");
    // Messages need only the character rule, not the "offline-" prefix. Rows that fail here, or
    // whose chat is not known, are passed over without being counted as skipped.
    if (id == nullptr || chat == nullptr || !known.count(*chat) || !matchesChatID(*id)) continue;
    try {
      if (db.queryOne("SELECT id FROM local_chat_messages WHERE uid = ? AND locale = ? AND environment = ? AND id = ?",
                      {SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env), SQLValue(*id)})) {
        continue;
      }
    } catch (const std::exception&) {
    }
    auto document = openDocument(row, key);
    if (!document) {
      ++result.skipped;
      continue;
    }
    const std::int64_t created = integer(row, "created_at").value_or(nowMillis());
    try {
      db.execute(
          "INSERT INTO local_chat_messages(id, chat_id, uid, locale, environment, data, created_at, updated_at) VALUES "
          "(?, ?, ?, ?, ?, ?, ?, ?)",
          {SQLValue(*id), SQLValue(*chat), SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env),
           SQLValue(store_.sealText(document->jsonString(false))), SQLValue(created),
           SQLValue(integer(row, "updated_at").value_or(created))});
    } catch (const std::exception&) {
      ++result.skipped;
      continue;
    }
    ++result.offlineMessages;
    // Also covers chats stored by an earlier run that gained a message now, so result.chats can
    // exceed the number of newly added chats.
    chatIDs.insert(*chat);
  }
}

// ---- Projects -----------------------------------------------------------------------------

void ElectronImporter::importProjects(const ElectronSnapshot& s, const agent::AccountScope& scope,
                                      const std::optional<core::SymmetricKey>& key, ElectronImportResult& result) {
  if (!s.hasTable("desktop_projects")) return;
  auto& db = store_.db();
  const bool env = s.columns("desktop_projects").count("environment") > 0;
  std::vector<SourceRow> rows;
  // If this query fails, the list stays empty and the links further down are still tried against
  // projects already stored.
  try {
    rows = s.query(std::string("SELECT id, name, folders, primary_folder, instructions, created_at, updated_at FROM "
                               "desktop_projects WHERE uid = ? AND locale = ?") +
                       (env ? " AND environment = ?" : ""),
                   scopeParams(scope, env));
  } catch (const std::exception&) {
  }
  for (const SourceRow& row : rows) {
    const std::string* id = text(row, "id");
    if (id == nullptr || !matchesProjectID(*id)) {
      ++result.skipped;
      continue;
    }
    try {
      // The lookup goes by id alone, not by account, so a project stored under any account with
      // the same id is left as it is.
      if (db.queryOne("SELECT id FROM projects WHERE id = ?", {SQLValue(*id)})) continue;
    } catch (const std::exception&) {
    }
    std::string name, instructions;
    try {
      const auto nameValue = bytes(row, "name");
      // A name is required, so its absence is turned into the same path as a value that does not
      // open. Missing instructions simply stay empty.
      if (!nameValue) throw ElectronImportError(ElectronImportErrorCode::corrupt);
      name = trimmed(openLegacyText(*nameValue, key));
      if (const auto value = bytes(row, "instructions")) instructions = openLegacyText(*value, key);
    } catch (const std::exception&) {
      ++result.skipped;
      continue;
    }
    std::vector<std::string> folders;
    if (const std::string* list = text(row, "folders")) {
      if (const auto parsed = JSONValue::tryParse(*list); parsed && parsed->arrayValue()) {
        // The list is taken whole or not at all. For ["/a", 3] no folder is added, and the empty
        // list then fails the check below, so the project is skipped rather than stored with some
        // of its folders.
        bool allTexts = true;
        for (const JSONValue& f : *parsed->arrayValue()) {
          if (!f.stringValue()) allTexts = false;
        }
        if (allTexts) {
          for (const JSONValue& f : *parsed->arrayValue()) folders.push_back(*f.stringValue());
        }
      }
    }
    // Lengths are measured in user-perceived characters and after trimming, so a name made only of
    // whitespace has length 0 and is refused.
    const std::size_t nameLength = characterCount(name);
    if (nameLength < 1 || nameLength > agent::RuntimeStore::kProjectNameLimit ||
        characterCount(instructions) > agent::RuntimeStore::kProjectInstructionsLimit || folders.empty() ||
        folders.size() > agent::RuntimeStore::kProjectFolderLimit) {
      ++result.skipped;
      continue;
    }
    const std::string* primaryValue = text(row, "primary_folder");
    // The primary folder must be one of the listed folders; if it is missing or not in the list,
    // the first folder takes its place. front() relies on the check above having refused empty
    // lists.
    const std::string primary = primaryValue && std::find(folders.begin(), folders.end(), *primaryValue) != folders.end()
                                    ? *primaryValue
                                    : folders.front();
    // Puts the primary folder first and keeps the order of the rest: "/a", "/b", "/c" with primary
    // "/b" becomes "/b", "/a", "/c". Repeats of the primary are dropped on the way.
    std::vector<std::string> ordered{primary};
    for (const auto& f : folders) {
      if (f != primary) ordered.push_back(f);
    }
    const std::int64_t created = integer(row, "created_at").value_or(nowMillis());
    try {
      db.execute(
          "INSERT INTO projects(id, uid, locale, environment, name, folders, primary_folder, instructions, created_at, "
          "updated_at)\nVALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {SQLValue(*id), SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env),
           SQLValue(store_.sealText(name)), SQLValue(compactArray(ordered)), SQLValue(primary),
           SQLValue(store_.sealText(instructions)), SQLValue(created),
           SQLValue(integer(row, "updated_at").value_or(created))});
    } catch (const std::exception&) {
      ++result.skipped;
      continue;
    }
    ++result.projects;
  }
  if (!s.hasTable("desktop_project_chats")) return;
  // Checked separately from the projects table, since either table may have the environment column
  // without the other.
  const bool linkEnv = s.columns("desktop_project_chats").count("environment") > 0;
  std::vector<SourceRow> links;
  try {
    links = s.query(std::string("SELECT project_id, chat_id, linked_at FROM desktop_project_chats WHERE uid = ? AND "
                                "locale = ?") +
                        (linkEnv ? " AND environment = ?" : ""),
                    scopeParams(scope, linkEnv));
  } catch (const std::exception&) {
    return;
  }
  for (const SourceRow& row : links) {
    const std::string* project = text(row, "project_id");
    const std::string* chat = text(row, "chat_id");
    if (project == nullptr || chat == nullptr) continue;
    try {
      // Links are made only to projects stored under this same account, including ones from
      // earlier runs. That keeps out links to skipped projects and to a project id that belongs to
      // another account.
      if (!db.queryOne("SELECT id FROM projects WHERE id = ? AND uid = ? AND locale = ? AND environment = ?",
                       {SQLValue(*project), SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env)})) {
        continue;
      }
      db.execute(
          "INSERT OR IGNORE INTO project_chats(project_id, chat_id, uid, locale, environment, linked_at) VALUES (?, ?, "
          "?, ?, ?, ?)",
          {SQLValue(*project), SQLValue(*chat), SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env),
           SQLValue(integer(row, "linked_at").value_or(nowMillis()))});
    } catch (const std::exception&) {
    }
  }
}

// ---- Goals and created files ---------------------------------------------------------------

void ElectronImporter::importGoals(const ElectronSnapshot& s, const agent::AccountScope& scope,
                                   const std::optional<core::SymmetricKey>& key, ElectronImportResult& result) {
  if (!s.hasTable("desktop_chat_goals")) return;
  const bool env = s.columns("desktop_chat_goals").count("environment") > 0;
  std::vector<SourceRow> rows;
  try {
    rows = s.query(std::string("SELECT chat_id, text, criteria, status, blocked_reason, updated_at FROM "
                               "desktop_chat_goals WHERE uid = ? AND locale = ?") +
                       (env ? " AND environment = ?" : ""),
                   scopeParams(scope, env));
  } catch (const std::exception&) {
    return;
  }
  agent::runner::GoalStore goals(store_);
  for (const SourceRow& row : rows) {
    const std::string* chat = text(row, "chat_id");
    if (chat == nullptr) continue;
    try {
      const auto stored = store_.db().queryOne(
          "SELECT data FROM chat_goals WHERE uid = ? AND locale = ? AND environment = ? AND chat_id = ?",
          {SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env), SQLValue(*chat)});
      // Only a goal that opens and parses is kept. If it does not open, or fromJSON throws,
      // control falls past this block and the legacy goal is imported in its place.
      if (stored) {
        if (const auto data = stored->data("data")) {
          if (const auto json = store_.openDecoded(*data)) {
            (void)agent::DesktopGoal::fromJSON(*json);
            continue;  // a readable goal is kept
          }
        }
      }
    } catch (const std::exception&) {
    }
    const auto textValue = bytes(row, "text");
    const auto criteriaValue = bytes(row, "criteria");
    // Both columns must be present, though the criteria may turn out to be an empty list.
    if (!textValue || !criteriaValue) {
      ++result.skipped;
      continue;
    }
    agent::DesktopGoal goal;
    goal.chatId = *chat;
    try {
      goal.text = stringRepairingUTF8(openLegacyValue(*textValue, key));
      const JSONValue criteria = JSONValue::parse(core::charView(openLegacyValue(*criteriaValue, key)));
      if (const auto* list = criteria.arrayValue()) {
        // Takes two shapes: plain text, which counts as not met, and an object with text and an
        // optional met flag. From ["a", {"text": "b", "met": true}, 5] come a (not met) and b
        // (met); the 5 is dropped.
        for (const JSONValue& c : *list) {
          if (const auto* t = c.stringValue()) {
            goal.criteria.push_back({*t, false});
          } else if (const JSONValue* member = c.isObject() ? c.member("text") : nullptr; member && member->stringValue()) {
            const JSONValue* met = c.member("met");
            goal.criteria.push_back({*member->stringValue(), met && met->boolValue() ? *met->boolValue() : false});
          }
        }
      }
      if (const auto blocked = bytes(row, "blocked_reason")) goal.blockedReason = openLegacyText(*blocked, key);
    } catch (const std::exception&) {
      ++result.skipped;
      continue;
    }
    const std::string* status = text(row, "status");
    // Only these three status texts are accepted. Anything else, or no status, leaves parsed empty
    // and the goal is skipped below.
    const auto parsed = status && (*status == "active" || *status == "paused" || *status == "achieved")
                            ? agent::DesktopGoal::parseStatus(*status)
                            : std::nullopt;
    // Used only to test whether anything visible remains; goal.text itself is saved unaltered.
    // Bytes from 0x80 up are kept, so UTF-8 text stays whole. A text of one control character and
    // a space is cleaned to " ", trims to nothing and is skipped.
    std::string cleaned;
    for (const char c : goal.text) {
      const auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t' && c != '\n') || u == 0x7F) continue;
      cleaned += c;
    }
    if (!parsed || trimmed(cleaned).empty()) {
      ++result.skipped;
      continue;
    }
    goal.status = *parsed;
    goal.updatedAt = integer(row, "updated_at").value_or(nowMillis());
    try {
      // Goes through the goal store instead of direct SQL, so an imported goal is written the same
      // way as any other saved there.
      goals.saveGoal(goal, agent::ChatScope{scope, *chat});
      ++result.goals;
    } catch (const std::exception&) {
      ++result.skipped;
    }
  }
}

// Needs no key because the path hashes are copied as they are. Nothing is reported back: a failing
// query or row is passed over, and duplicates are ignored.
void ElectronImporter::importCreatedFiles(const ElectronSnapshot& s, const agent::AccountScope& scope) {
  if (!s.hasTable("desktop_created_files")) return;
  std::vector<SourceRow> rows;
  try {
    rows = s.query(
        "SELECT chat_id, path_hash, created_at FROM desktop_created_files WHERE uid = ? AND locale = ? AND environment "
        "= ?",
        scopeParams(scope, true));
  } catch (const std::exception&) {
    return;
  }
  for (const SourceRow& row : rows) {
    const std::string* chat = text(row, "chat_id");
    const std::string* hash = text(row, "path_hash");
    if (chat == nullptr || hash == nullptr) continue;
    try {
      store_.db().execute(
          "INSERT OR IGNORE INTO created_files(uid, locale, environment, chat_id, path_hash, created_at) VALUES (?, ?, "
          "?, ?, ?, ?)",
          {SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env), SQLValue(*chat), SQLValue(*hash),
           SQLValue(integer(row, "created_at").value_or(nowMillis()))});
    } catch (const std::exception&) {
    }
  }
}

// ---- Command settings ---------------------------------------------------------------------

void ElectronImporter::importCommandSettings(const ElectronSnapshot& s, const agent::AccountScope& scope,
                                             const std::optional<core::SymmetricKey>& key,
                                             ElectronImportResult& result) {
  const bool settingsTable = s.hasTable("desktop_command_workspace_settings");
  if (!settingsTable && !s.hasTable("desktop_command_rules")) return;
  auto& db = store_.db();
  // The source tables are looked up by a workspace key computed from account and folder, so the
  // candidate folders must be known first. They are gathered from three places; settings for a
  // folder found in none of them are not imported. The set keeps a folder from being handled
  // twice.
  std::set<std::string> folders;
  if (s.hasTable("local_file_allowed_roots")) {
    try {
      for (const SourceRow& row : s.query("SELECT path FROM local_file_allowed_roots")) {
        if (const std::string* p = text(row, "path")) folders.insert(*p);
      }
    } catch (const std::exception&) {
    }
  }
  try {
    // Includes the projects that importProjects has just stored, besides those already there.
    for (const auto& project : store_.desktopProjects(scope)) {
      folders.insert(project.folders.begin(), project.folders.end());
    }
  } catch (const std::exception&) {
  }
  try {
    // The join limits the folders to this account, since file_changes rows carry only a thread id.
    for (const auto& row : db.query(
             "SELECT DISTINCT f.workspace FROM file_changes f JOIN threads t ON t.thread_id = f.thread_id WHERE t.uid = "
             "? AND t.locale = ? AND t.environment = ?",
             {SQLValue(scope.uid), SQLValue(scope.locale), SQLValue(scope.env)})) {
      if (const auto w = row.string("workspace")) folders.insert(*w);
    }
  } catch (const std::exception&) {
  }
  // Without a mode column the settings part is left out for every folder, but the rules are still
  // imported.
  const bool hasMode = s.columns("desktop_command_workspace_settings").count("mode") > 0;
  for (const std::string& folder : folders) {
    const std::string workspace = commands::CommandSettingsStore::workspaceKey(scope, folder);
    if (hasMode) {
      try {
        // Selecting all columns keeps the query working when some of the optional ones are absent;
        // integer() then finds nothing and the defaults in the insert apply.
        const auto rows = s.query("SELECT * FROM desktop_command_workspace_settings WHERE workspace = ?",
                                  {SQLValue(workspace)});
        if (!rows.empty() && !rows.front().empty()) {
          const SourceRow& row = rows.front();
          const std::string* mode = text(row, "mode");
          // The mode must be one of the three known texts, and settings already stored for the
          // workspace win over the imported ones.
          if (mode && (*mode == "ask" || *mode == "trusted" || *mode == "sandbox_auto") &&
              !db.queryOne("SELECT workspace FROM command_workspace_settings WHERE workspace = ?",
                           {SQLValue(workspace)})) {
            try {
              db.execute(
                  "INSERT INTO command_workspace_settings(workspace, mode, use_sandbox, allow_network, "
                  "allow_package_installs, trust_asked, updated_at)\nVALUES (?, ?, ?, ?, ?, ?, ?)",
                  {SQLValue(workspace), SQLValue(*mode), SQLValue(integer(row, "use_sandbox").value_or(1)),
                   SQLValue(integer(row, "allow_network").value_or(0)),
                   SQLValue(integer(row, "allow_package_installs").value_or(0)),
                   SQLValue(integer(row, "trust_asked").value_or(0)),
                   SQLValue(integer(row, "updated_at").value_or(nowMillis()))});
              ++result.commandSettings;
            } catch (const std::exception&) {
            }
          }
        }
      } catch (const std::exception&) {
      }
    }
    if (!s.hasTable("desktop_command_rules")) continue;
    std::vector<SourceRow> rules;
    try {
      // Oldest first, with id deciding ties, so when the limit below cuts the list short it is the
      // newest rules that stay out.
      rules = s.query("SELECT id, kind, tokens, created_at FROM desktop_command_rules WHERE workspace = ? ORDER BY "
                      "created_at, id",
                      {SQLValue(workspace)});
    } catch (const std::exception&) {
    }
    for (const SourceRow& row : rules) {
      const std::string* id = text(row, "id");
      const std::string* kind = text(row, "kind");
      const auto tokenBytes = bytes(row, "tokens");
      std::vector<std::string> tokens;
      // The null checks come first because the comparisons dereference kind.
      bool usable = id && kind && (*kind == "exact" || *kind == "prefix") && tokenBytes;
      if (usable) {
        try {
          const JSONValue list = JSONValue::parse(core::charView(openLegacyValue(*tokenBytes, key)));
          // An empty list is refused, and a single entry that is not text makes the whole rule
          // unusable, as dropping one token would turn it into a rule for a different command.
          usable = list.arrayValue() && !list.arrayValue()->empty();
          if (usable) {
            for (const JSONValue& t : *list.arrayValue()) {
              if (!t.stringValue()) usable = false;
              else tokens.push_back(*t.stringValue());
            }
          }
        } catch (const std::exception&) {
          usable = false;
        }
      }
      // A rule the command settings store would never honour (an
      // over-broad prefix, a list that does not read back as the same
      // command) is not carried over.
      if (usable && !commands::CommandRules::isValidRule(
                        *kind == "prefix" ? agent::CommandRuleKind::prefix : agent::CommandRuleKind::exact, tokens)) {
        usable = false;
      }
      if (!usable) {
        ++result.skipped;
        continue;
      }
      try {
        const auto count = db.queryOne("SELECT COUNT(*) AS n FROM command_rules WHERE workspace = ?",
                                       {SQLValue(workspace)});
        // Holds a workspace to 200 rules, counting those already stored. With 198 there, two more
        // go in and the third finds 200 and stops. The break ends only this folder's rules, and
        // the ones left over are not counted as skipped.
        if (count && count->integer("n") && *count->integer("n") > 199) break;
      } catch (const std::exception&) {
      }
      Bytes sealed;
      try {
        sealed = store_.sealedTokenList(tokens);
      } catch (const std::exception&) {
        continue;
      }
      // The hash covers workspace, kind and plain tokens. The zero bytes mark where each part
      // ends, and the JSON form keeps token boundaries, so "git status" as one token and as two
      // give different hashes.
      std::string hashed = workspace;
      hashed.push_back('\0');
      hashed += *kind;
      hashed.push_back('\0');
      hashed += compactArray(tokens);
      try {
        // The total grows by what execute returns, because OR IGNORE may leave out a rule that is
        // already stored.
        result.commandRules += db.execute(
            "INSERT OR IGNORE INTO command_rules(id, workspace, kind, tokens, tokens_hash, created_at) VALUES (?, ?, ?, "
            "?, ?, ?)",
            {SQLValue(*id), SQLValue(workspace), SQLValue(*kind), SQLValue(std::move(sealed)),
             SQLValue(core::sha256Hex(hashed)), SQLValue(integer(row, "created_at").value_or(nowMillis()))});
      } catch (const std::exception&) {
      }
    }
  }
}

}  // namespace corvane::legacy
