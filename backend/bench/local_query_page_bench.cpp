// Range queries and cursor pages of the local backend at 100k documents,
// beside sqlite3 holding the same documents with an index on the field:
//  - a range: 1,000 documents with "n" in [x, x + 1000), ordered by "n";
//  - a page: the 50 documents after a start cursor on "n", ordered by it.
// Every iteration asks for another x, so neither side answers from a
// result it kept. After the benchmarks a summary prints each figure with
// its median over the repetitions and its ratio to the peer (goal: at
// most 2x).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "summary_reporter.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane::backend;

// Must stay a multiple of WriteBatch::kMaxWrites: the inner fill loop in Data() has no check
// against it, so a partial last batch would add documents with negative "n".
constexpr int kDocuments = 100'000;
constexpr std::int64_t kRange = 1'000;
constexpr std::int64_t kPage = 50;

// Zero padding to six digits makes text order equal number order for every i below kDocuments: 42
// gives "items/i000042".
std::string itemPath(int i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "items/i%06d", i);
  return buffer;
}

// "n" runs against the path order, so neither side gets its answer in the
// order the rows are stored.
std::int64_t numberOf(int i) { return std::int64_t{kDocuments - 1 - i}; }

// Goes into the peer's JSON without escaping, so it must hold no quotes, backslashes or control
// characters.
std::string textOf(int i) { return "Item number " + std::to_string(i) + ", a short line of text."; }

void check(int rc, sqlite3* db, int expected = SQLITE_OK) {
  if (rc != expected) throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

// Both stores with the same documents, and the peer's two prepared statements, which the peer
// benchmarks bind and run again on each iteration.
struct Data {
  fs::path root;
  std::unique_ptr<LocalBackend> ours;
  sqlite3* peer = nullptr;
  sqlite3_stmt* range = nullptr;
  sqlite3_stmt* page = nullptr;

  Data() {
    // mkdtemp replaces the X's in place, so the path is copied into root only after the call.
    std::string pattern = (fs::temp_directory_path() / "corvane-page-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    BackendConfig config;
    config.dataFolder = root / "ours";
    ours = LocalBackend::open(config);
    for (int start = 0; start < kDocuments; start += static_cast<int>(WriteBatch::kMaxWrites)) {
      WriteBatch batch;
      for (int i = start; i < start + static_cast<int>(WriteBatch::kMaxWrites); ++i)
        batch.set(DocumentPath(itemPath(i)), {{"n", DocumentValue(numberOf(i))}, {"text", DocumentValue(textOf(i))}});
      ours->database().commit(batch);
    }
    // The first range query makes the field's range index, once.
    ours->database().query(rangeQuery(0));

    check(sqlite3_open((root / "peer.sqlite").c_str(), &peer), peer);
    // The transaction opened here stays open until the COMMIT below, so the inserts share one
    // commit. The index expression must match the one in the queries, or SQLite cannot use the
    // index for them.
    check(sqlite3_exec(peer,
                       "PRAGMA journal_mode = WAL;"
                       "CREATE TABLE docs (path TEXT PRIMARY KEY, data TEXT NOT NULL) WITHOUT ROWID;"
                       "CREATE INDEX docs_by_n ON docs(json_extract(data, '$.n'));"
                       "BEGIN",
                       nullptr, nullptr, nullptr),
          peer);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(peer, "INSERT INTO docs VALUES (?1, ?2)", -1, &insert, nullptr), peer);
    for (int i = 0; i < kDocuments; ++i) {
      const std::string path = itemPath(i);
      const std::string json = "{\"n\":" + std::to_string(numberOf(i)) + ",\"text\":\"" + textOf(i) + "\"}";
      sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, json.c_str(), -1, SQLITE_TRANSIENT);
      // A finished insert returns SQLITE_DONE, not SQLITE_OK. The reset that follows is needed
      // before the next round can bind new values.
      check(sqlite3_step(insert), peer, SQLITE_DONE);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // ANALYZE comes after the rows are in, so the query planner's statistics describe the full
    // table when the two selects are prepared.
    check(sqlite3_exec(peer, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), peer);
    check(sqlite3_prepare_v2(peer,
                             "SELECT path, data FROM docs WHERE json_extract(data, '$.n') >= ?1 AND "
                             "json_extract(data, '$.n') < ?2 ORDER BY json_extract(data, '$.n'), path",
                             -1, &range, nullptr),
          peer);
    // The strict comparison mirrors startAfter: the cursor's own document is left out.
    check(sqlite3_prepare_v2(peer,
                             "SELECT path, data FROM docs WHERE json_extract(data, '$.n') > ?1 "
                             "ORDER BY json_extract(data, '$.n'), path LIMIT ?2",
                             -1, &page, nullptr),
          peer);
  }
  // Statements are finalized before the close, which would otherwise fail as busy. The backend is
  // destroyed by hand because members outlive this body, and its folder is removed here.
  ~Data() {
    sqlite3_finalize(range);
    sqlite3_finalize(page);
    sqlite3_close(peer);
    ours.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Half-open range: from = 5 matches "n" 5 to 1004, which is exactly kRange documents since "n"
  // has no gaps or duplicates.
  static Query rangeQuery(std::int64_t from) {
    return Query(CollectionPath("items"))
        .whereGreaterThanOrEqualTo("n", DocumentValue(from))
        .whereLessThan("n", DocumentValue(from + kRange))
        .orderBy("n");
  }
  // With after = 5 the page holds "n" 6 to 55.
  static Query pageQuery(std::int64_t after) {
    return Query(CollectionPath("items")).orderBy("n").startAfter(std::vector<DocumentValue>{DocumentValue(after)}).limit(kPage);
  }

  // Runs a statement whose parameters the caller has already bound. Rows are copied into strings
  // so that the peer also pays for handing over its results; the reset makes the statement ready
  // for the next binding.
  std::size_t peerRows(sqlite3_stmt* statement) {
    std::vector<std::pair<std::string, std::string>> rows;
    while (sqlite3_step(statement) == SQLITE_ROW)
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    sqlite3_reset(statement);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
  }
};

// Filled on the first call, which main makes before the benchmarks run, so that filling falls
// outside the timings.
Data& data() {
  static Data instance;
  return instance;
}

// Yields 0 to 98,999, so a full answer always exists: the highest range ends at 99,998 and the
// highest page at 99,049, both within the largest "n", 99,999.
std::int64_t nextStart(std::mt19937& random) {
  return static_cast<std::int64_t>(random() % static_cast<unsigned>(kDocuments - kRange));
}

// A wrong count marks the benchmark as failed, so a fast but incomplete answer does not pass as a
// figure.
void expect(std::size_t got, std::size_t wanted, benchmark::State& state) {
  if (got != wanted) state.SkipWithError("wrong number of documents");
}

// The fixed seed, the same as in BM_RangePeer, gives both sides the same sequence of starts.
// Building the query is part of the timed work.
void BM_RangeOurs(benchmark::State& state) {
  std::mt19937 random(1);
  auto& db = data().ours->database();
  for (auto _ : state) expect(db.query(Data::rangeQuery(nextStart(random))).size(), kRange, state);
}
BENCHMARK(BM_RangeOurs)->Name("Page/range/ours")->Unit(benchmark::kMicrosecond);

void BM_RangePeer(benchmark::State& state) {
  std::mt19937 random(1);
  for (auto _ : state) {
    const std::int64_t from = nextStart(random);
    sqlite3_bind_int64(data().range, 1, from);
    sqlite3_bind_int64(data().range, 2, from + kRange);
    expect(data().peerRows(data().range), kRange, state);
  }
}
BENCHMARK(BM_RangePeer)->Name("Page/range/peer")->Unit(benchmark::kMicrosecond);

void BM_PageOurs(benchmark::State& state) {
  std::mt19937 random(2);
  auto& db = data().ours->database();
  for (auto _ : state) expect(db.query(Data::pageQuery(nextStart(random))).size(), kPage, state);
}
BENCHMARK(BM_PageOurs)->Name("Page/cursorPage/ours")->Unit(benchmark::kMicrosecond);

// Shares seed 2 with BM_PageOurs; the limit is bound as a parameter of the statement prepared once
// in Data().
void BM_PagePeer(benchmark::State& state) {
  std::mt19937 random(2);
  for (auto _ : state) {
    sqlite3_bind_int64(data().page, 1, nextStart(random));
    sqlite3_bind_int64(data().page, 2, kPage);
    expect(data().peerRows(data().page), kPage, state);
  }
}
BENCHMARK(BM_PagePeer)->Name("Page/cursorPage/peer")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  data();
  corvane::backend::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Looks up both sides by benchmark name, so the names passed below must match the Name() calls
  // without their last part. A side without a figure prints as -1000 ms, and without a peer figure
  // the ratio is -1. Otherwise 0.0004 s against 0.0002 s prints 0.400 ms, 0.200 ms and 2.00x.
  const auto line = [&](const char* what, const std::string& name) {
    const double ours = reporter.seconds(name + "/ours").value_or(-1);
    const double peer = reporter.seconds(name + "/peer").value_or(-1);
    std::printf("%-32s ours %8.3f ms  peer %8.3f ms  ratio %.2fx (goal: at most 2x)\n", what, ours * 1e3, peer * 1e3,
                peer > 0 ? ours / peer : -1.0);
  };
  std::printf("\n%d documents\n", kDocuments);
  line("range query, 1,000 matches:", "Page/range");
  line("cursor page of 50:", "Page/cursorPage");
  return 0;
}
