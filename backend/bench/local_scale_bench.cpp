// The local backend at scale, beside raw SQLite on the same data: 100k small
// documents (about 170 bytes of fields each) in one collection. Measures
// opening, memory, the first (cold) equality query after opening, and the
// same query repeated (warm). The peer is sqlite3 with an expression index
// on each queried JSON field, as a hand-written store would do it.
//
// Two cold queries: one chat's 1,000 messages, where reading and decoding
// the rows dominates, and one message by its number, where only what a
// first query costs beyond its row (preparing, checking indexes) shows.
//
// After the benchmarks a summary prints each figure with its ratio to the
// peer and the goals: open under 50 ms whatever the count, memory in
// proportion to what is used, a cold equality query at most 2x the peer.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "summary_reporter.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane::backend;

constexpr int kDocuments = 100'000;
constexpr int kChats = 100;  // 1,000 documents per chat

std::string chatOf(int i) { return "c" + std::to_string(i % kChats); }

DocumentData documentData(int i) {
  return DocumentData{{"chat", chatOf(i)},
                      {"n", std::int64_t{i}},
                      {"role", i % 2 ? "user" : "assistant"},
                      {"text", "Message number " + std::to_string(i) + " of the school year, short and plain."},
                      {"tags", DocumentValue(DocumentValue::Array{DocumentValue("a"), DocumentValue("b")})}};
}

std::string documentJSON(int i) {
  return "{\"chat\":\"" + chatOf(i) + "\",\"n\":" + std::to_string(i) + ",\"role\":\"" +
         (i % 2 ? "user" : "assistant") + "\",\"text\":\"Message number " + std::to_string(i) +
         " of the school year, short and plain.\",\"tags\":[\"a\",\"b\"]}";
}

std::string messagePath(int i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "messages/m%06d", i);
  return buffer;
}

void check(int rc, sqlite3* db, int expected = SQLITE_OK) {
  if (rc != expected) throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

// Resident memory of this process, in bytes.
double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// Both stores, filled once for every benchmark.
struct Data {
  fs::path root;
  fs::path ours;
  fs::path peer;

  // CORVANE_SCALE_DATA names a folder to keep the filled stores in across
  // runs (filling takes a while); otherwise a temporary one is used.
  Data() {
    if (const char* kept = std::getenv("CORVANE_SCALE_DATA")) {
      root = kept;
      keep = true;
      fs::create_directories(root);
    } else {
      std::string pattern = (fs::temp_directory_path() / "corvane-scale-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      root = pattern;
    }
    ours = root / "ours";
    peer = root / "peer.sqlite";
    if (!fs::exists(ours / "backend" / "backend.sqlite")) fillOurs();
    if (!fs::exists(peer)) fillPeer();
  }
  ~Data() {
    std::error_code ignored;
    if (!keep) fs::remove_all(root, ignored);
  }
  bool keep = false;

  void fillOurs() {
    BackendConfig config;
    config.dataFolder = ours;
    auto backend = LocalBackend::open(config);
    for (int start = 0; start < kDocuments; start += static_cast<int>(WriteBatch::kMaxWrites)) {
      WriteBatch batch;
      for (int i = start; i < start + static_cast<int>(WriteBatch::kMaxWrites) && i < kDocuments; ++i)
        batch.set(DocumentPath(messagePath(i)), documentData(i));
      backend->database().commit(batch);
    }
    // The first query on a field makes its index in the file; later opens
    // find it there.
    const auto start = std::chrono::steady_clock::now();
    backend->database().query(chatQuery());
    firstQueryMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  void fillPeer() {
    sqlite3* db = nullptr;
    check(sqlite3_open(peer.c_str(), &db), db);
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode = WAL;"
                       "CREATE TABLE docs (collection TEXT NOT NULL, path TEXT PRIMARY KEY, data TEXT NOT NULL) "
                       "WITHOUT ROWID;"
                       "CREATE INDEX docs_by_chat ON docs(collection, json_extract(data, '$.chat'));"
                       "BEGIN",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO docs VALUES ('messages', ?1, ?2)", -1, &insert, nullptr), db);
    for (int i = 0; i < kDocuments; ++i) {
      const std::string path = messagePath(i), json = documentJSON(i);
      sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, json.c_str(), -1, SQLITE_TRANSIENT);
      check(sqlite3_step(insert), db, SQLITE_DONE);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
  }

  // Kept folders filled before the single-message query existed lack the
  // index on "n"; both sides make it once, outside every figure (and not
  // in the memory-measuring child, which must start from nothing).
  void makeNumberIndexes() {
    {
      BackendConfig config;
      config.dataFolder = ours;
      LocalBackend::open(config)->database().query(numberQuery());
    }
    sqlite3* db = nullptr;
    check(sqlite3_open(peer.c_str(), &db), db);
    check(sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS docs_by_n ON docs(collection, json_extract(data, '$.n'))",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_close(db);
  }

  static Query chatQuery() {
    return Query(CollectionPath("messages")).whereEqualTo(FieldPath("chat"), DocumentValue("c42"));
  }
  static constexpr std::int64_t kNumber = 4242;
  static Query numberQuery() {
    return Query(CollectionPath("messages")).whereEqualTo(FieldPath("n"), DocumentValue(kNumber));
  }

  double firstQueryMs = 0;
};

Data& data() {
  static Data instance;
  return instance;
}

std::unique_ptr<LocalBackend> openOurs() {
  BackendConfig config;
  config.dataFolder = data().ours;
  return LocalBackend::open(config);
}

// The peer: a connection that has read the schema at open, as ours does;
// a cold query prepares its statement and reads every matching row.
struct PeerConnection {
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* selectNumber = nullptr;
  PeerConnection() {
    check(sqlite3_open(data().peer.c_str(), &db), db);
    check(sqlite3_exec(db, "SELECT 1 FROM docs LIMIT 0", nullptr, nullptr, nullptr), db);
  }
  ~PeerConnection() {
    sqlite3_finalize(select);
    sqlite3_finalize(selectNumber);
    sqlite3_close(db);
  }
  std::size_t run() {
    if (!select)
      check(sqlite3_prepare_v2(db,
                               "SELECT path, data FROM docs WHERE collection = ?1 AND json_extract(data, '$.chat') = ?2 "
                               "ORDER BY path",
                               -1, &select, nullptr),
            db);
    sqlite3_bind_text(select, 1, "messages", -1, SQLITE_STATIC);
    sqlite3_bind_text(select, 2, "c42", -1, SQLITE_STATIC);
    return readRows(select);
  }
  std::size_t runNumber() {
    if (!selectNumber)
      check(sqlite3_prepare_v2(db,
                               "SELECT path, data FROM docs WHERE collection = ?1 AND json_extract(data, '$.n') = ?2 "
                               "ORDER BY path",
                               -1, &selectNumber, nullptr),
            db);
    sqlite3_bind_text(selectNumber, 1, "messages", -1, SQLITE_STATIC);
    sqlite3_bind_int64(selectNumber, 2, Data::kNumber);
    return readRows(selectNumber);
  }
  static std::size_t readRows(sqlite3_stmt* statement) {
    std::vector<std::pair<std::string, std::string>> rows;
    while (sqlite3_step(statement) == SQLITE_ROW)
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    sqlite3_reset(statement);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
  }
};

void BM_OpenOurs(benchmark::State& state) {
  data();
  for (auto _ : state) {
    auto backend = openOurs();
    benchmark::DoNotOptimize(backend->database().get(DocumentPath("messages/m000001")));
  }
}
BENCHMARK(BM_OpenOurs)->Name("Scale/open/ours")->Unit(benchmark::kMillisecond);

void BM_OpenPeer(benchmark::State& state) {
  data();
  for (auto _ : state) {
    PeerConnection peer;
    benchmark::DoNotOptimize(peer.db);
  }
}
BENCHMARK(BM_OpenPeer)->Name("Scale/open/peer")->Unit(benchmark::kMillisecond);

// A first query after opening: ours through a freshly opened backend, the
// peer through a fresh connection to its plain indexed table.
void BM_ColdQueryOurs(benchmark::State& state, Query (*query)(), std::size_t expected) {
  data();
  std::size_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto backend = openOurs();
    auto& db = backend->database();
    state.ResumeTiming();
    found = db.query(query()).size();
    state.PauseTiming();
    backend.reset();
    state.ResumeTiming();
  }
  if (found != expected) state.SkipWithError("wrong number of matches");
}

void BM_ColdQueryPeer(benchmark::State& state, std::size_t (PeerConnection::*run)(), std::size_t expected) {
  data();
  std::size_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto peer = std::make_unique<PeerConnection>();
    state.ResumeTiming();
    found = ((*peer).*run)();
    state.PauseTiming();
    peer.reset();
    state.ResumeTiming();
  }
  if (found != expected) state.SkipWithError("wrong number of matches");
}
BENCHMARK_CAPTURE(BM_ColdQueryOurs, many, &Data::chatQuery, std::size_t{kDocuments / kChats})
    ->Name("Scale/coldQuery/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColdQueryPeer, many, &PeerConnection::run, std::size_t{kDocuments / kChats})
    ->Name("Scale/coldQuery/peer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColdQueryOurs, one, &Data::numberQuery, std::size_t{1})
    ->Name("Scale/coldQueryOne/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColdQueryPeer, one, &PeerConnection::runNumber, std::size_t{1})
    ->Name("Scale/coldQueryOne/peer")->Unit(benchmark::kMillisecond);

void BM_WarmQueryOurs(benchmark::State& state) {
  auto backend = openOurs();
  auto& db = backend->database();
  db.query(Data::chatQuery());
  std::size_t found = 0;
  for (auto _ : state) found = db.query(Data::chatQuery()).size();
  if (found != kDocuments / kChats) state.SkipWithError("wrong number of matches");
}
BENCHMARK(BM_WarmQueryOurs)->Name("Scale/warmQuery/ours")->Unit(benchmark::kMicrosecond);

void BM_WarmQueryPeer(benchmark::State& state) {
  PeerConnection peer;
  peer.run();
  std::size_t found = 0;
  for (auto _ : state) found = peer.run();
  if (found != kDocuments / kChats) state.SkipWithError("wrong number of matches");
}
BENCHMARK(BM_WarmQueryPeer)->Name("Scale/warmQuery/peer")->Unit(benchmark::kMicrosecond);

// After one write elsewhere in the collection: the cached result is gone,
// the decoded documents are reused.
void BM_QueryAfterWriteOurs(benchmark::State& state) {
  auto backend = openOurs();
  auto& db = backend->database();
  db.query(Data::chatQuery());
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    db.commit(WriteBatch().set(DocumentPath("messages/m000000"), {{"chat", "c0"}, {"n", DocumentValue(++n)}}));
    state.ResumeTiming();
    benchmark::DoNotOptimize(db.query(Data::chatQuery()).size());
  }
}
BENCHMARK(BM_QueryAfterWriteOurs)->Name("Scale/queryAfterWrite/ours")->Unit(benchmark::kMicrosecond);

// Memory used by opening and one query, measured in a fresh process of
// this program (CORVANE_SCALE_MEMORY=ours|peer) over the stores already
// filled, so that nothing measured here before counts. `warmUp` runs first,
// outside the figure, so that loading code and growing the allocator's
// arenas do not count as what the data costs.
template <class WarmUp, class Work>
double residentGrowth(WarmUp&& warmUp, Work&& work) {
  warmUp();
  const double before = residentBytes();
  work();
  return residentBytes() - before;
}

double measuredInChild(const char* which) {
  const std::string command = "CORVANE_SCALE_DATA='" + data().root.string() + "' CORVANE_SCALE_MEMORY=" + which +
                              " /proc/" + std::to_string(::getpid()) + "/exe";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  double bytes = -1;
  if (std::fscanf(pipe, "%lf", &bytes) != 1) bytes = -1;
  ::pclose(pipe);
  return bytes;
}

int measureMemory(const std::string& which) {
  const fs::path small = data().root / ("small-" + which);
  double grown = -1;
  if (which == "ours") {
    grown = residentGrowth(
        [&] {
          BackendConfig config;
          config.dataFolder = small;
          auto backend = LocalBackend::open(config);
          backend->database().commit(WriteBatch().set(DocumentPath("messages/m0"), documentData(0)));
          benchmark::DoNotOptimize(backend->database().query(Data::chatQuery()).size());
        },
        [] {
          auto backend = openOurs();
          benchmark::DoNotOptimize(backend->database().query(Data::chatQuery()).size());
        });
  } else {
    grown = residentGrowth(
        [&] {
          fs::create_directories(small);
          sqlite3* db = nullptr;
          check(sqlite3_open((small / "peer-small.sqlite").c_str(), &db), db);
          sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS t (x); SELECT json_extract('{}', '$.a') FROM t", nullptr,
                       nullptr, nullptr);
          sqlite3_close(db);
        },
        [] {
          PeerConnection peer;
          benchmark::DoNotOptimize(peer.run());
        });
  }
  std::error_code ignored;
  fs::remove_all(small, ignored);
  std::printf("%.0f\n", grown);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* which = std::getenv("CORVANE_SCALE_MEMORY")) return measureMemory(which);
  benchmark::Initialize(&argc, argv);
  data().makeNumberIndexes();
  const double ourMemory = measuredInChild("ours");
  const double peerMemory = measuredInChild("peer");

  corvane::backend::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::error_code ignored;
  auto ms = [&](const std::string& name) { return reporter.seconds(name).value_or(-1e-3) * 1e3; };
  auto ratio = [&](const std::string& a, const std::string& b) {
    const auto ours = reporter.seconds(a);
    const auto peer = reporter.seconds(b);
    return ours && peer && *peer > 0 ? *ours / *peer : -1.0;
  };
  std::printf("\n%d documents: our file %.1f MB, the peer's %.1f MB\n", kDocuments,
              static_cast<double>(fs::file_size(data().ours / "backend" / "backend.sqlite", ignored)) / 1e6,
              static_cast<double>(fs::file_size(data().peer, ignored)) / 1e6);
  if (data().firstQueryMs > 0)
    std::printf("first query on the field (makes its index in the file, once): %.1f ms\n", data().firstQueryMs);
  std::printf("open:        ours %8.3f ms  peer %8.3f ms  (goal: under 50 ms)\n", ms("Scale/open/ours"),
              ms("Scale/open/peer"));
  std::printf("memory:      ours %8.1f MB  peer %8.1f MB  after opening and one query\n", ourMemory / 1e6,
              peerMemory / 1e6);
  std::printf("cold query, 1,000 matches:  ours %8.3f ms  peer %8.3f ms  ratio %.2fx (goal: at most 2x)\n",
              ms("Scale/coldQuery/ours"), ms("Scale/coldQuery/peer"),
              ratio("Scale/coldQuery/ours", "Scale/coldQuery/peer"));
  std::printf("cold query, one match:  ours %8.3f ms  peer %8.3f ms  ratio %.2fx (goal: at most 2x)\n",
              ms("Scale/coldQueryOne/ours"), ms("Scale/coldQueryOne/peer"),
              ratio("Scale/coldQueryOne/ours", "Scale/coldQueryOne/peer"));
  std::printf("warm query:  ours %8.3f ms  peer %8.3f ms  ratio %.2fx\n", ms("Scale/warmQuery/ours"),
              ms("Scale/warmQuery/peer"), ratio("Scale/warmQuery/ours", "Scale/warmQuery/peer"));
  std::printf("query after a write: ours %8.3f ms\n", ms("Scale/queryAfterWrite/ours"));
  return 0;
}
