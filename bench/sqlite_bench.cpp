// The SQLite layer against the raw SQLite C API doing the same work: the same
// file in WAL mode with the same pragmas (synchronous left at its default on
// both sides), the peer preparing each statement once and reusing it as a
// hand-written program would, and rows copied out into values the caller
// owns.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/core/sqlite_database.h"

namespace {

using corvane::core::SQLiteDatabase;
using corvane::core::SQLRow;
namespace fs = std::filesystem;

// The benchmark names say "10k", so they must change together with this number.
constexpr int kRows = 10000;
// `id` is an alias of SQLite's rowid, so the insert can leave it out and SQLite assigns it.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS items(id INTEGER PRIMARY KEY, name TEXT, score REAL, flag "
    "INTEGER)";
constexpr const char* kInsert = "INSERT INTO items(name, score, flag) VALUES (?, ?, ?)";
// Both readers fetch columns by position, 0 for `id` up to 3 for `flag`, so this order must match
// theirs.
constexpr const char* kSelect = "SELECT id, name, score, flag FROM items";

// A temporary folder for one benchmark's database, removed afterwards.
class BenchFolder {
 public:
  // mkdtemp replaces the six X's in place, so it needs a writable string that ends in them.
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor. Removing the
  // whole folder also takes the WAL files SQLite may keep beside the database.
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  fs::path file() const { return path_ / "bench.sqlite"; }

 private:
  fs::path path_;
};

// Longer than the small-string buffer, as most stored texts are.
std::string nameOf(int i) { return "item number " + std::to_string(i) + " of the bench"; }

// ---- raw C API --------------------------------------------------------------

struct RawItem {
  std::int64_t id;
  std::string name;
  double score;
  std::int64_t flag;
};

// A step reports success as a row or as done, other calls as OK. The message is that of the
// connection's latest failed call, so check a result before making another call on `db`.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
}

// The caller owns the connection and must close it, after finalizing its statements.
sqlite3* openRaw(const fs::path& file) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr),
        db);
  sqlite3_busy_timeout(db, 5000);
  check(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr), db);
  return db;
}

// One prepared statement for the connection's life.
struct RawStatement {
  RawStatement(sqlite3* db, const char* sql) { check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db); }
  // Finalizing a null statement does nothing, which `queryPeer` relies on.
  ~RawStatement() { sqlite3_finalize(statement); }
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
  sqlite3_stmt* statement = nullptr;
};

// For i = 3 the row is "item number 3 of the bench", 1.5 and 1.
void insertRaw(sqlite3* db, sqlite3_stmt* statement, int i) {
  const std::string name = nameOf(i);
  // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not depend on
  // the local `name`. Parameters count from 1, while result columns count from 0.
  sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_double(statement, 2, i * 0.5);
  sqlite3_bind_int64(statement, 3, i % 2);
  check(sqlite3_step(statement), db);
  // A stepped statement must be reset before it can be bound and run again. Reset keeps the bound
  // values, so they are cleared separately.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

// ---- figures ----------------------------------------------------------------

void insertOurs(benchmark::State& state) {
  // Declared before the database so that it is destroyed after it: the connection closes first,
  // then the folder goes.
  BenchFolder folder;
  SQLiteDatabase db(folder.file());
  db.exec(kCreate);
  for (auto _ : state) {
    // Emptying the table is not timed. Without it every pass would insert into a larger table than
    // the one before.
    state.PauseTiming();
    db.exec("DELETE FROM items");
    state.ResumeTiming();
    // One transaction holds all the rows, as on the peer's side, so each pass pays for a single
    // commit.
    db.transaction([&] {
      for (int i = 0; i < kRows; ++i) db.execute(kInsert, {nameOf(i), i * 0.5, i % 2});
    });
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void insertPeer(benchmark::State& state) {
  BenchFolder folder;
  sqlite3* db = openRaw(folder.file());
  {
    // The enclosing block ends before the connection is closed, so the statement is finalized
    // first. Otherwise sqlite3_close_v2 would put off the real closing until the statement is
    // gone.
    RawStatement insert(db, kInsert);
    for (auto _ : state) {
      state.PauseTiming();
      check(sqlite3_exec(db, "DELETE FROM items", nullptr, nullptr, nullptr), db);
      state.ResumeTiming();
      check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
      for (int i = 0; i < kRows; ++i) insertRaw(db, insert.statement, i);
      check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
  }
  sqlite3_close_v2(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Expects an empty table, since the figures count exactly `kRows` rows per pass. Callers run it
// before their timed loop.
void fill(sqlite3* db) {
  RawStatement insert(db, kInsert);
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  for (int i = 0; i < kRows; ++i) insertRaw(db, insert.statement, i);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

void queryOurs(benchmark::State& state) {
  BenchFolder folder;
  {
    // The rows are written through the raw API, so both sides read the same data. This connection
    // is closed before the measured one opens.
    sqlite3* raw = openRaw(folder.file());
    fill(raw);
    sqlite3_close_v2(raw);
  }
  SQLiteDatabase db(folder.file());
  for (auto _ : state) {
    std::vector<SQLRow> rows = db.query(kSelect);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same rows read in place into the caller's own values, as the peer does.
void queryInPlaceOurs(benchmark::State& state) {
  BenchFolder folder;
  {
    sqlite3* raw = openRaw(folder.file());
    fill(raw);
    sqlite3_close_v2(raw);
  }
  SQLiteDatabase db(folder.file());
  for (auto _ : state) {
    std::vector<RawItem> items;
    db.forEachRow(kSelect, {}, [&](const corvane::core::SQLRowReader& row) {
      // The text is copied into a string of its own, so the item stays valid after the reader
      // moves on to the next row.
      items.push_back(RawItem{row.integer(0), std::string(row.text(1)), row.real(2), row.integer(3)});
    });
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void queryPeer(benchmark::State& state) {
  BenchFolder folder;
  sqlite3* db = openRaw(folder.file());
  fill(db);
  RawStatement select(db, kSelect);
  for (auto _ : state) {
    std::vector<RawItem> items;
    sqlite3_stmt* statement = select.statement;
    int rc = 0;
    // The loop ends on anything but a row, so `rc` is then either done or an error; the check
    // after the loop tells them apart.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      RawItem item;
      item.id = sqlite3_column_int64(statement, 0);
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
      // The byte count is asked for after the text, so it is the length of the UTF-8 form just
      // fetched.
      item.name.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 1)));
      item.score = sqlite3_column_double(statement, 2);
      item.flag = sqlite3_column_int64(statement, 3);
      items.push_back(std::move(item));
    }
    check(rc, db);
    // Rewinds the statement so that the next pass reads from the first row again.
    sqlite3_reset(statement);
    benchmark::DoNotOptimize(items.data());
  }
  // `select` would be destroyed only at the end of the function, after the connection is closed,
  // so it is finalized by hand here. Setting it to null turns the destructor's own call into a
  // no-op.
  sqlite3_finalize(select.statement);
  select.statement = nullptr;
  sqlite3_close_v2(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

const bool sqliteBenchmarksRegistered = [] {
  benchmark::RegisterBenchmark("SQLite/insert10k/ours", insertOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SQLite/insert10k/peer", insertPeer)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SQLite/query10k/ours", queryOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SQLite/query10k/peer", queryPeer)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SQLite/query10kInPlace/ours", queryInPlaceOurs)->Unit(benchmark::kMillisecond);
  // The same peer function is registered again under this name, because the summary pairs figures
  // by name and the in-place reading needs a peer in its own row.
  benchmark::RegisterBenchmark("SQLite/query10kInPlace/peer", queryPeer)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
