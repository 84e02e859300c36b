#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "corvane/core/error.h"
#include "corvane/core/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::core {

// A failed SQLite call: the primary result code the call returned and SQLite's
// message. what() reads "SQLite <code>: <message>".
class SQLiteError : public Error {
 public:
  SQLiteError(int code, std::string message);

  int code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }
  // Every constraint failure, extended codes such as 2067 (unique) included.
  bool isConstraintViolation() const noexcept { return (code_ & 0xff) == 19; }

 private:
  int code_;
  std::string message_;
};

// The current row of a statement being stepped, read in place: texts and
// blobs are views into SQLite's buffers, valid only until the callback
// returns. Columns by position, as the statement lists them.
class SQLRowReader {
 public:
  int columnCount() const noexcept;
  bool isNull(int column) const noexcept;
  std::int64_t integer(int column) const noexcept;
  double real(int column) const noexcept;
  std::string_view text(int column) const;
  std::basic_string_view<std::uint8_t> blob(int column) const;

 private:
  friend class SQLiteDatabase;
  explicit SQLRowReader(sqlite3_stmt* statement) noexcept : statement_(statement) {}
  sqlite3_stmt* statement_;
};

struct SQLiteOptions {
  // How long each call waits for another connection's lock before it reports
  // busy (5). Tests shorten it.
  std::chrono::milliseconds busyTimeout{5000};
};

// One SQLite connection of the system's own data. Every public operation holds
// the connection's recursive lock from start to end, so statements never
// interleave and a transaction's body may call back into the same database on
// its thread while other threads wait. Prepared statements are kept in a
// small per-connection cache keyed by their text (the least recently used is
// dropped past kStatementCacheSize), reset after each use; a script that
// changes the schema empties the cache.
//
// Files are private to the user: folders this creates are 0700, the database
// file and SQLite's -wal and -shm companions 0600.
class SQLiteDatabase {
 public:
  static constexpr std::string_view kMemoryPath = ":memory:";
  static constexpr std::size_t kStatementCacheSize = 64;

  // Opens (creating when missing) the database at `path`, or an in-memory one
  // for ":memory:". Throws std::filesystem::filesystem_error when the folder
  // cannot be created, SQLiteError when SQLite cannot open or set up the file
  // (a file that is not a database gives code 26 and is left untouched).
  explicit SQLiteDatabase(const std::filesystem::path& path, SQLiteOptions options = {});
  ~SQLiteDatabase();

  SQLiteDatabase(const SQLiteDatabase&) = delete;
  SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

  // Runs a script of one or more statements without parameters.
  void exec(std::string_view sql);

  // Runs one statement (stepped once) and returns the number of rows the last
  // insert, update or delete of the connection changed.
  std::int64_t execute(std::string_view sql, std::initializer_list<SQLValue> params = {});
  std::int64_t execute(std::string_view sql, const std::vector<SQLValue>& params);

  // Every result row, in SQLite's order.
  std::vector<SQLRow> query(std::string_view sql, std::initializer_list<SQLValue> params = {});
  std::vector<SQLRow> query(std::string_view sql, const std::vector<SQLValue>& params);

  // The first result row, or nothing. Runs the statement to its end.
  std::optional<SQLRow> queryOne(std::string_view sql,
                                 std::initializer_list<SQLValue> params = {});
  std::optional<SQLRow> queryOne(std::string_view sql, const std::vector<SQLValue>& params);

  // Calls `onRow` for every result row without copying it into values, for
  // readers that take a few columns out of many rows.
  void forEachRow(std::string_view sql, const std::vector<SQLValue>& params,
                  const std::function<void(const SQLRowReader&)>& onRow);

  std::int64_t lastInsertRowID();

  // Runs `body` inside a savepoint and returns its result. A body that throws
  // (or a release that fails) rolls back this savepoint's work only and the
  // error is passed on. Transactions nest; outside any transaction the
  // savepoint is a transaction of its own.
  template <class F>
  auto transaction(F&& body) -> decltype(body()) {
    using Result = decltype(body());
    std::lock_guard guard(lock_);
    const std::string name = beginSavepoint();
    try {
      if constexpr (std::is_void_v<Result>) {
        body();
        releaseSavepoint(name);
      } else {
        Result result = body();
        releaseSavepoint(name);
        return result;
      }
    } catch (...) {
      rollbackSavepoint(name);
      throw;
    }
  }

  // Runs `body` in one transaction that takes the write lock first (BEGIN
  // IMMEDIATE): what it reads stays as read until its commit, and another
  // connection's writer waits. Anything thrown rolls all of it back and is
  // passed on. Only outside a transaction of this connection.
  void writeLocked(const std::function<void()>& body);

  // As transaction(), but its commit reaches the disk before this returns
  // (synchronous = FULL for this commit), whatever the connection's own
  // setting. For the few records that must survive a power loss on a
  // connection that keeps NORMAL for speed. Inside an outer transaction the
  // outer commit is the one that counts, so that one must be durable too.
  //
  // The connection stays at FULL after the commit until the next statement
  // that may write on its own (execute, exec, a transaction) or that names
  // the setting: durable commits in a row switch once, and everything else
  // runs, and reads the setting, as the connection's own level. A read
  // (query) in between may run at FULL, which only makes it more durable.
  template <class F>
  auto durableTransaction(F&& body) -> decltype(body()) {
    std::lock_guard guard(lock_);
    if (inTransaction()) return transaction(std::forward<F>(body));
    constexpr int kFull = 2;
    if (synchronousLevel() < kFull) borrowFullSync();
    ++durableDepth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{durableDepth_};
    return transaction(std::forward<F>(body));
  }

  // Brings the store's schema up to `migrations.size()` scripts by running
  // the scripts not yet counted in desktop_schema_versions, all in one
  // transaction with the new version. The version is read again under the
  // write lock, so two connections racing never run a script twice.
  void migrate(std::string_view store, const std::vector<std::string>& migrations);

  // The path the database was opened with, or ":memory:".
  const std::string& path() const noexcept { return path_; }

 private:
  struct Closer {
    void operator()(sqlite3* handle) const noexcept;
  };
  class StatementCache;

  template <class Params>
  std::int64_t executeImpl(std::string_view sql, const Params& params);
  template <class Params>
  std::vector<SQLRow> queryImpl(std::string_view sql, const Params& params);

  void enableWal(std::chrono::milliseconds timeout);
  bool inTransaction() const noexcept;
  int synchronousLevel();
  void borrowFullSync();
  void returnBorrowedLevel() noexcept;
  // Before a statement: gives back a borrowed FULL when the statement may
  // write on its own (`writes`) or names the setting, and forgets the kept
  // level when it may change it (the next durable commit reads it again).
  // `script`: several statements, any of which may be a PRAGMA.
  void noteStatement(std::string_view sql, bool writes, bool script = false) noexcept;
  std::string beginSavepoint();
  void releaseSavepoint(const std::string& name);
  void rollbackSavepoint(const std::string& name) noexcept;
  std::int64_t storedVersion(std::string_view store);
  void applyMigrations(std::string_view store, const std::vector<std::string>& migrations);

  std::recursive_mutex lock_;
  // Savepoints open on this connection (guarded by lock_).
  int savepointDepth_ = 0;
  // The connection's synchronous level as last read or set here, or
  // kUnknownLevel (guarded by lock_): durable commits switch it without
  // asking SQLite for it each time.
  static constexpr int kUnknownLevel = -1;
  int synchronous_ = kUnknownLevel;
  // Set while the connection is at FULL for durable commits: the level to
  // go back to is ownLevel_.
  bool borrowed_ = false;
  int ownLevel_ = kUnknownLevel;
  // Durable transactions running (their savepoint and commit included).
  int durableDepth_ = 0;
  std::string path_;
  std::unique_ptr<sqlite3, Closer> handle_;
  // Declared after the handle: its statements are finalized before the
  // connection closes.
  std::unique_ptr<StatementCache> statements_;
};

}  // namespace corvane::core
