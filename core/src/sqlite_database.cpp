#include "corvane/core/sqlite_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <list>
#include <map>
#include <system_error>
#include <utility>

#include "corvane/core/uuid.h"

namespace corvane::core {
namespace fs = std::filesystem;

namespace detail {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace detail

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

constexpr const char* kCreateVersionTable =
    "CREATE TABLE IF NOT EXISTS desktop_schema_versions "
    "(store TEXT PRIMARY KEY, version INTEGER NOT NULL)";
constexpr const char* kSelectVersion =
    "SELECT version FROM desktop_schema_versions WHERE store = ?";
constexpr const char* kUpsertVersion =
    "INSERT INTO desktop_schema_versions(store, version) VALUES (?, ?) "
    "ON CONFLICT(store) DO UPDATE SET version = excluded.version";

// Creates the missing folders of `folder`, outermost first, each 0700 whatever
// the umask. Folders that already exist keep their permissions.
void createPrivateFolders(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  if (fs::is_directory(folder, ignored)) return;
  const fs::path parent = folder.parent_path();
  if (parent != folder) createPrivateFolders(parent);
  if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0) {
    const int error = errno;
    // Someone else made it between our check and mkdir: theirs to keep.
    if (error == EEXIST && fs::is_directory(folder, ignored)) return;
    throw fs::filesystem_error("cannot create folder", folder,
                               std::error_code(error, std::generic_category()));
  }
  // mkdir's mode is filtered by the umask; set the exact bits.
  ::chmod(folder.c_str(), kPrivateFolderMode);
}

// SQLite creates a missing database file with 0644 and gives the -wal and
// -shm files the database file's own mode. Creating the file ourselves with
// 0600 keeps all three private from the first byte on. Failures are left for
// SQLite's open to report with its own code.
void createPrivateFile(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  if (fd >= 0) ::close(fd);
}

[[noreturn]] void throwConnectionError(sqlite3* db, int code) {
  throw SQLiteError(code, sqlite3_errmsg(db));
}

sqlite3_stmt* compile(sqlite3* db, std::string_view sql, unsigned flags) {
  if (sql.size() > static_cast<std::size_t>(INT32_MAX)) {
    throw SQLiteError(SQLITE_TOOBIG, "SQL text too long");
  }
  sqlite3_stmt* raw = nullptr;
  // Passing the length spares a copy; SQLite still stops at a NUL byte, as it
  // would with -1.
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &raw, nullptr);
  detail::Statement statement(raw);
  if (rc != SQLITE_OK) throwConnectionError(db, rc);
  if (!statement) {
    // Only white space or comments: nothing to run, but callers asked for a
    // statement, and parameters would have nowhere to go.
    throw SQLiteError(SQLITE_MISUSE, "no SQL statement in the text");
  }
  return statement.release();
}

template <class Params>
void bind(sqlite3* db, sqlite3_stmt* raw, const Params& params) {
  int index = 1;
  for (const SQLValue& value : params) {
    int bound = SQLITE_OK;
    switch (value.kind()) {
      case SQLValue::Kind::integer:
        bound = sqlite3_bind_int64(raw, index, *value.integerValue());
        break;
      case SQLValue::Kind::real:
        bound = sqlite3_bind_double(raw, index, *value.doubleValue());
        break;
      case SQLValue::Kind::text: {
        // With an explicit length a NUL inside the text is kept, not a cut.
        const std::string& text = *value.textValue();
        bound = sqlite3_bind_text64(raw, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                    SQLITE_UTF8);
        break;
      }
      case SQLValue::Kind::blob: {
        const Bytes& bytes = *value.blobValue();
        // A null pointer would bind NULL; empty bytes are a zero-length blob.
        bound = bytes.empty() ? sqlite3_bind_zeroblob(raw, index, 0)
                              : sqlite3_bind_blob64(raw, index, bytes.data(), bytes.size(),
                                                    SQLITE_TRANSIENT);
        break;
      }
      case SQLValue::Kind::null:
        bound = sqlite3_bind_null(raw, index);
        break;
    }
    if (bound != SQLITE_OK) throwConnectionError(db, bound);
    ++index;
  }
}

// Whether a script may change the schema, which makes cached statements of
// dropped or altered tables worth throwing away.
bool mayChangeSchema(std::string_view sql) {
  std::string upper;
  upper.reserve(sql.size());
  for (char c : sql) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return upper.find("CREATE") != std::string::npos || upper.find("DROP") != std::string::npos ||
         upper.find("ALTER") != std::string::npos;
}

}  // namespace

// Prepared statements by their text, most recently used first. A statement
// is lent out for one call and reset when it comes back; a text whose
// statement is out (a nested call with the same text) gets a fresh one that
// is not kept.
class SQLiteDatabase::StatementCache {
 public:
  struct Entry {
    std::string sql;
    detail::Statement statement;
    bool lent = false;
  };

  // Finalizes every statement (the connection closes after this).
  ~StatementCache() = default;

  // One call's use of a statement from the cache, given back (reset) on
  // every way out.
  class Lease {
   public:
    template <class Params>
    Lease(StatementCache& cache, sqlite3* db, std::string_view sql, const Params& params) : cache_(cache) {
      statement_ = cache_.lend(db, sql, kept_);
      try {
        bind(db, statement_, params);
      } catch (...) {
        cache_.giveBack(statement_, kept_);
        throw;
      }
    }
    ~Lease() { cache_.giveBack(statement_, kept_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    sqlite3_stmt* get() const noexcept { return statement_; }

   private:
    StatementCache& cache_;
    sqlite3_stmt* statement_ = nullptr;
    bool kept_ = false;
  };

  // The lent statement of `sql`; `kept` says whether it goes back to the
  // cache.
  sqlite3_stmt* lend(sqlite3* db, std::string_view sql, bool& kept) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->sql != sql) continue;
      if (it->lent) break;
      it->lent = true;
      entries_.splice(entries_.begin(), entries_, it);
      kept = true;
      return entries_.front().statement.get();
    }
    sqlite3_stmt* fresh = compile(db, sql, SQLITE_PREPARE_PERSISTENT);
    const bool alreadyCached = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.sql == sql; });
    if (alreadyCached) {
      kept = false;
      return fresh;
    }
    entries_.push_front(Entry{std::string(sql), detail::Statement(fresh), true});
    kept = true;
    evict();
    return fresh;
  }

  void giveBack(sqlite3_stmt* statement, bool kept) noexcept {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (!kept) {
      sqlite3_finalize(statement);
      return;
    }
    for (auto& entry : entries_) {
      if (entry.statement.get() == statement) {
        entry.lent = false;
        break;
      }
    }
    evict();
  }

  // Drops every statement that is not lent out.
  void clear() noexcept {
    entries_.remove_if([](const Entry& e) { return !e.lent; });
  }

  std::size_t size() const noexcept { return entries_.size(); }

 private:
  void evict() noexcept {
    auto it = entries_.end();
    while (entries_.size() > kStatementCacheSize && it != entries_.begin()) {
      --it;
      if (!it->lent) it = entries_.erase(it);
    }
  }

  std::list<Entry> entries_;
};

namespace {

// A new connection's page cache takes its pages one by one as it reads them,
// not 20 at once up front (87 KB a connection, most of it unread by the
// connections that answer a few small queries). And SQLite keeps no count of
// the memory it holds: the count is one process-wide lock taken by every
// allocation and free of every connection, so threads working on different
// databases waited for each other (nothing here reads the count or sets a
// heap limit, which need it). Before SQLite's own initialisation only; later
// it is refused and changes nothing.
void configureSqliteOnce() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
}

[[noreturn]] void throwOutOfMemory() { throw SQLiteError(SQLITE_NOMEM, "out of memory"); }

SQLValue readColumn(sqlite3_stmt* statement, int column) {
  // Safe without SQLite's own locking: every use of the connection holds
  // this object's lock, so nothing else touches the statement.
  sqlite3_value* value = sqlite3_column_value(statement, column);
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return SQLValue::integer(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
      return SQLValue::real(sqlite3_value_double(value));
    case SQLITE_TEXT: {
      const unsigned char* text = sqlite3_value_text(value);
      if (text == nullptr) throwOutOfMemory();
      const int size = sqlite3_value_bytes(value);
      return SQLValue::text(std::string(reinterpret_cast<const char*>(text),
                                        static_cast<std::size_t>(size)));
    }
    case SQLITE_BLOB: {
      const int size = sqlite3_value_bytes(value);
      if (size <= 0) return SQLValue::blob(Bytes());
      const void* blob = sqlite3_value_blob(value);
      if (blob == nullptr) throwOutOfMemory();
      const auto* bytes = static_cast<const std::uint8_t*>(blob);
      return SQLValue::blob(Bytes(bytes, bytes + size));
    }
    default:
      return SQLValue::null();
  }
}

}  // namespace

SQLiteError::SQLiteError(int code, std::string message)
    : Error("SQLite " + std::to_string(code) + ": " + message),
      code_(code),
      message_(std::move(message)) {}

void SQLiteDatabase::Closer::operator()(sqlite3* handle) const noexcept {
  sqlite3_close_v2(handle);
}

SQLiteDatabase::SQLiteDatabase(const fs::path& path, SQLiteOptions options)
    : path_(path.string()) {
  const bool inMemory = path_ == kMemoryPath;
  if (!inMemory) {
    createPrivateFolders(path.parent_path());
    createPrivateFile(path);
  }

  configureSqliteOnce();
  sqlite3* raw = nullptr;
  // No mutex of SQLite's own on the connection: every use of it, statements
  // and rows included, holds lock_, so SQLite's would only be taken and
  // released again around each call.
  const int rc = sqlite3_open_v2(path_.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    std::string message = raw != nullptr ? sqlite3_errmsg(raw) : "open failed";
    sqlite3_close_v2(raw);
    throw SQLiteError(rc, std::move(message));
  }
  handle_.reset(raw);
  statements_ = std::make_unique<StatementCache>();

  const auto timeout = std::clamp<std::chrono::milliseconds::rep>(options.busyTimeout.count(), 0,
                                                                  INT32_MAX);
  sqlite3_busy_timeout(raw, static_cast<int>(timeout));

  if (!inMemory) {
    ::chmod(path_.c_str(), kPrivateFileMode);
    enableWal(options.busyTimeout);
  }
  exec("PRAGMA foreign_keys = ON");
}

SQLiteDatabase::~SQLiteDatabase() {
  // Statements first, then the connection they belong to.
  statements_.reset();
}

void SQLiteDatabase::enableWal(std::chrono::milliseconds timeout) {
  // Switching a new file to WAL needs an exclusive lock. When two connections
  // switch at once, both already hold a read lock, so SQLite reports busy at
  // once instead of calling the busy handler (waiting would deadlock). The
  // switch takes moments; try again within the busy time-out, as the busy
  // handler itself would, rather than fail an open that would succeed.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    try {
      exec("PRAGMA journal_mode = WAL");
      return;
    } catch (const SQLiteError& error) {
      if (error.code() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) throw;
    }
    sqlite3_sleep(2);
  }
}

void SQLiteDatabase::exec(std::string_view sql) {
  std::lock_guard guard(lock_);
  noteStatement(sql, true, true);
  if (statements_ && mayChangeSchema(sql)) statements_->clear();
  const std::string text(sql);
  char* error = nullptr;
  const int rc = sqlite3_exec(handle_.get(), text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error != nullptr ? error : "exec failed";
    sqlite3_free(error);
    throw SQLiteError(rc, std::move(message));
  }
  sqlite3_free(error);
}

template <class Params>
std::int64_t SQLiteDatabase::executeImpl(std::string_view sql, const Params& params) {
  std::lock_guard guard(lock_);
  noteStatement(sql, true);
  sqlite3* db = handle_.get();
  StatementCache::Lease statement(*statements_, db, sql, params);
  const int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throwConnectionError(db, rc);
  return sqlite3_changes64(db);
}

template <class Params>
std::vector<SQLRow> SQLiteDatabase::queryImpl(std::string_view sql, const Params& params) {
  std::lock_guard guard(lock_);
  noteStatement(sql, false);
  sqlite3* db = handle_.get();
  StatementCache::Lease statement(*statements_, db, sql, params);
  sqlite3_stmt* raw = statement.get();

  std::vector<SQLRow> rows;
  // Names are taken after the first step: a step may re-prepare the statement
  // after a schema change, which can change its columns. All rows share one
  // sorted copy of the names; `sources` gives, for each name, the column its
  // value comes from, the last one when several columns share the name.
  SQLRow::Columns columns;
  std::vector<int> sources;
  for (;;) {
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) return rows;
    if (rc != SQLITE_ROW) throwConnectionError(db, rc);
    if (!columns) {
      const int count = sqlite3_column_count(raw);
      std::map<std::string, int, std::less<>> lastColumn;
      for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(raw, i);
        if (name == nullptr) throwOutOfMemory();
        lastColumn.insert_or_assign(std::string(name), i);
      }
      std::vector<std::string> names;
      names.reserve(lastColumn.size());
      for (auto& [name, column] : lastColumn) {
        names.push_back(name);
        sources.push_back(column);
      }
      columns = std::make_shared<const std::vector<std::string>>(std::move(names));
    }
    std::vector<SQLValue> values;
    values.reserve(sources.size());
    for (const int column : sources) values.push_back(readColumn(raw, column));
    rows.push_back(SQLRow(columns, std::move(values)));
  }
}

std::int64_t SQLiteDatabase::execute(std::string_view sql, std::initializer_list<SQLValue> params) {
  return executeImpl(sql, params);
}

std::int64_t SQLiteDatabase::execute(std::string_view sql, const std::vector<SQLValue>& params) {
  return executeImpl(sql, params);
}

std::vector<SQLRow> SQLiteDatabase::query(std::string_view sql,
                                          std::initializer_list<SQLValue> params) {
  return queryImpl(sql, params);
}

std::vector<SQLRow> SQLiteDatabase::query(std::string_view sql,
                                          const std::vector<SQLValue>& params) {
  return queryImpl(sql, params);
}

std::optional<SQLRow> SQLiteDatabase::queryOne(std::string_view sql,
                                               std::initializer_list<SQLValue> params) {
  auto rows = queryImpl(sql, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::optional<SQLRow> SQLiteDatabase::queryOne(std::string_view sql,
                                               const std::vector<SQLValue>& params) {
  auto rows = queryImpl(sql, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

void SQLiteDatabase::forEachRow(std::string_view sql, const std::vector<SQLValue>& params,
                                const std::function<void(const SQLRowReader&)>& onRow) {
  std::lock_guard guard(lock_);
  noteStatement(sql, false);
  sqlite3* db = handle_.get();
  StatementCache::Lease statement(*statements_, db, sql, params);
  const SQLRowReader reader(statement.get());
  for (;;) {
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) throwConnectionError(db, rc);
    onRow(reader);
  }
}

int SQLRowReader::columnCount() const noexcept { return sqlite3_column_count(statement_); }

bool SQLRowReader::isNull(int column) const noexcept {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t SQLRowReader::integer(int column) const noexcept { return sqlite3_column_int64(statement_, column); }

double SQLRowReader::real(int column) const noexcept { return sqlite3_column_double(statement_, column); }

std::string_view SQLRowReader::text(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return {};
    throwOutOfMemory();
  }
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

std::basic_string_view<std::uint8_t> SQLRowReader::blob(int column) const {
  const void* blob = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  if (blob == nullptr || size <= 0) return {};
  return {static_cast<const std::uint8_t*>(blob), static_cast<std::size_t>(size)};
}

std::int64_t SQLiteDatabase::lastInsertRowID() {
  std::lock_guard guard(lock_);
  return sqlite3_last_insert_rowid(handle_.get());
}

bool SQLiteDatabase::inTransaction() const noexcept {
  return sqlite3_get_autocommit(handle_.get()) == 0;
}

int SQLiteDatabase::synchronousLevel() {
  if (synchronous_ != kUnknownLevel) return synchronous_;
  const auto row = queryOne("PRAGMA synchronous");
  synchronous_ = row ? static_cast<int>(row->integer("synchronous").value_or(2)) : 2;
  return synchronous_;
}

namespace {

// The statement texts of the levels, kept prepared in the statement cache.
const std::string& synchronousStatement(int level) {
  static const std::string texts[] = {"PRAGMA synchronous = 0", "PRAGMA synchronous = 1",
                                      "PRAGMA synchronous = 2", "PRAGMA synchronous = 3"};
  return texts[std::clamp(level, 0, 3)];
}

// Whether `sql` names the synchronous setting, in any case.
bool mentionsSynchronous(std::string_view sql) noexcept {
  constexpr std::string_view word = "synchronous";
  if (sql.size() < word.size()) return false;
  for (std::size_t i = 0; i + word.size() <= sql.size(); ++i) {
    if ((sql[i] | 0x20) != 's') continue;  // only an s can start the word
    std::size_t k = 1;
    while (k < word.size() &&
           std::tolower(static_cast<unsigned char>(sql[i + k])) == word[k]) {
      ++k;
    }
    if (k == word.size()) return true;
  }
  return false;
}

// Whether one statement may be a PRAGMA: its first word is, or it starts
// with a comment (which could hide one).
bool mayBePragma(std::string_view sql) noexcept {
  std::size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  if (i == sql.size()) return false;
  if (sql[i] == '-' || sql[i] == '/') return true;
  constexpr std::string_view word = "pragma";
  if (sql.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(sql[i + k])) != word[k]) return false;
  }
  return true;
}

}  // namespace

void SQLiteDatabase::noteStatement(std::string_view sql, bool writes, bool script) noexcept {
  const bool names = (script || mayBePragma(sql)) && mentionsSynchronous(sql);
  if (borrowed_ && durableDepth_ == 0 && (names || (writes && !inTransaction()))) {
    returnBorrowedLevel();
  }
  // Reading the level changes nothing; anything more may set it.
  if (names && (sql.find('=') != std::string_view::npos || sql.find('(') != std::string_view::npos)) {
    synchronous_ = kUnknownLevel;
    borrowed_ = false;
  }
}

void SQLiteDatabase::borrowFullSync() {
  const int own = synchronousLevel();
  execute(synchronousStatement(2), {});
  synchronous_ = 2;
  ownLevel_ = own;
  borrowed_ = true;
}

void SQLiteDatabase::returnBorrowedLevel() noexcept {
  // A failure leaves the stricter setting, which costs speed, never data
  // (and the level is read again next time).
  borrowed_ = false;
  try {
    execute(synchronousStatement(ownLevel_), {});
    synchronous_ = ownLevel_;
  } catch (...) {
    synchronous_ = kUnknownLevel;
  }
}

std::string SQLiteDatabase::beginSavepoint() {
  // Savepoints nest strictly under the connection's lock, so the depth names
  // each open one uniquely; the same few texts come back every time and stay
  // prepared in the statement cache.
  std::string name = "corvane_sp_" + std::to_string(savepointDepth_ + 1);
  execute("SAVEPOINT " + name, {});
  ++savepointDepth_;
  return name;
}

void SQLiteDatabase::releaseSavepoint(const std::string& name) {
  execute("RELEASE " + name, {});
  --savepointDepth_;
}

void SQLiteDatabase::rollbackSavepoint(const std::string& name) noexcept {
  // The first error is what the caller sees; these two only tidy up, and may
  // fail when SQLite already rolled the whole transaction back.
  sqlite3* db = handle_.get();
  sqlite3_exec(db, ("ROLLBACK TO " + name).c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, ("RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
  --savepointDepth_;
}

std::int64_t SQLiteDatabase::storedVersion(std::string_view store) {
  const auto row = queryOne(kSelectVersion, {SQLValue(store)});
  if (!row) return 0;
  return row->integer("version").value_or(0);
}

void SQLiteDatabase::applyMigrations(std::string_view store,
                                     const std::vector<std::string>& migrations) {
  const auto target = static_cast<std::int64_t>(migrations.size());
  // Read again under the write lock: another connection may have migrated
  // since the first look. A version below zero is not one this layer wrote;
  // it counts as nothing applied.
  const std::int64_t current = std::max<std::int64_t>(storedVersion(store), 0);
  if (current >= target) return;
  for (auto i = static_cast<std::size_t>(current); i < migrations.size(); ++i) {
    exec(migrations[i]);
  }
  execute(kUpsertVersion, {SQLValue(store), SQLValue(target)});
}

void SQLiteDatabase::writeLocked(const std::function<void()>& body) {
  std::lock_guard guard(lock_);
  exec("BEGIN IMMEDIATE");
  try {
    body();
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(handle_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SQLiteDatabase::migrate(std::string_view store, const std::vector<std::string>& migrations) {
  std::lock_guard guard(lock_);
  exec(kCreateVersionTable);
  if (storedVersion(store) >= static_cast<std::int64_t>(migrations.size())) return;

  sqlite3* db = handle_.get();
  if (sqlite3_get_autocommit(db) != 0) {
    // Outside a transaction: BEGIN IMMEDIATE takes the write lock before the
    // version is read again, so a second connection migrating at the same
    // moment waits here and then finds the scripts applied.
    writeLocked([&] { applyMigrations(store, migrations); });
  } else {
    // Inside the caller's transaction the write lock cannot be taken early;
    // a savepoint still makes the scripts and the version one unit.
    transaction([&] { applyMigrations(store, migrations); });
  }
}

}  // namespace corvane::core
