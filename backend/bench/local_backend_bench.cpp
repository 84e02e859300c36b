// The local backend beside the same work done directly in SQLite (JSON1 and
// an expression index): 10k one-document commits, an equality query over 10k
// documents (repeated, and after a commit elsewhere), and the fan-out of one
// commit to 100 listeners of one query, against a hand-written notifier that
// runs that query once per commit and hands the rows to every listener on
// its own thread. Both sides use a WAL file in a fresh temporary folder with
// SQLite's default synchronous setting, as the backend does.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/backend/local_backend.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane::backend;

constexpr int kDocuments = 10'000;
constexpr int kKinds = 10;
constexpr int kListeners = 100;
constexpr int kFeedDocuments = 100;

// A private temporary folder, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const noexcept { return path_; }

 private:
  fs::path path_;
};

std::string kindOf(int i) {
  std::string kind = std::to_string(i % kKinds);
  kind.insert(kind.begin(), 'k');
  return kind;
}

DocumentData documentData(int i) {
  return DocumentData{{"kind", kindOf(i)},
                      {"n", std::int64_t{i}},
                      {"title", "Document " + std::to_string(i)},
                      {"tags", DocumentValue(DocumentValue::Array{DocumentValue("a"), DocumentValue("b")})}};
}

std::string documentJSON(int i) {
  return "{\"kind\":\"" + kindOf(i) + "\",\"n\":" + std::to_string(i) + ",\"title\":\"Document " +
         std::to_string(i) + "\",\"tags\":[\"a\",\"b\"]}";
}

std::string itemPath(int i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "items/d%05d", i);
  return buffer;
}

// ---- ours -----------------------------------------------------------------

struct Ours {
  ScratchFolder folder;
  std::unique_ptr<LocalBackend> backend;

  Ours() {
    BackendConfig config;
    config.dataFolder = folder.path();
    backend = LocalBackend::open(config);
  }
  DocumentDatabase& db() { return backend->database(); }

  void fillItems() {
    for (int start = 0; start < kDocuments; start += static_cast<int>(WriteBatch::kMaxWrites)) {
      WriteBatch batch;
      for (int i = start; i < start + static_cast<int>(WriteBatch::kMaxWrites) && i < kDocuments; ++i)
        batch.set(DocumentPath(itemPath(i)), documentData(i));
      db().commit(batch);
    }
  }
};

// ---- peer: SQLite directly --------------------------------------------------

void check(int rc, sqlite3* db, int expected = SQLITE_OK) {
  if (rc != expected) throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) { check(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), db); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const noexcept { return stmt_; }
  void bind(int index, const std::string& text) {
    check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT), db_);
  }
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    check(rc, db_, SQLITE_DONE);
    return false;
  }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string text(int column) const {
    const auto* data = sqlite3_column_text(stmt_, column);
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

struct Peer {
  ScratchFolder folder;
  sqlite3* db = nullptr;

  Peer() {
    const auto file = (folder.path() / "peer.sqlite").string();
    check(sqlite3_open(file.c_str(), &db), db);
    exec("PRAGMA journal_mode = WAL");
    exec("CREATE TABLE docs (collection TEXT NOT NULL, path TEXT PRIMARY KEY, data TEXT NOT NULL) WITHOUT ROWID;"
         "CREATE INDEX docs_by_kind ON docs(collection, json_extract(data, '$.kind'));");
  }
  ~Peer() { sqlite3_close(db); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }

  static constexpr const char* kUpsert =
      "INSERT INTO docs(collection, path, data) VALUES(?1, ?2, json(?3)) "
      "ON CONFLICT(path) DO UPDATE SET data = excluded.data";

  void fillItems() {
    exec("BEGIN");
    Statement upsert(db, kUpsert);
    for (int i = 0; i < kDocuments; ++i) {
      upsert.bind(1, "items");
      upsert.bind(2, itemPath(i));
      upsert.bind(3, documentJSON(i));
      upsert.step();
      upsert.reset();
    }
    exec("COMMIT");
  }
};

// ---- commits ----------------------------------------------------------------

void BM_Commit10kOurs(benchmark::State& state) {
  Ours ours;
  std::vector<std::pair<DocumentPath, DocumentData>> writes;
  for (int i = 0; i < kDocuments; ++i) writes.emplace_back(DocumentPath(itemPath(i)), documentData(i));
  for (auto _ : state) {
    for (const auto& [path, data] : writes) ours.db().commit(WriteBatch().set(path, data));
  }
  state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_Commit10kOurs)->Name("Backend/commit10k/ours")->Unit(benchmark::kMillisecond);

void BM_Commit10kPeer(benchmark::State& state) {
  Peer peer;
  std::vector<std::pair<std::string, std::string>> writes;
  for (int i = 0; i < kDocuments; ++i) writes.emplace_back(itemPath(i), documentJSON(i));
  Statement upsert(peer.db, Peer::kUpsert);
  for (auto _ : state) {
    for (const auto& [path, json] : writes) {
      upsert.bind(1, "items");
      upsert.bind(2, path);
      upsert.bind(3, json);
      upsert.step();
      upsert.reset();
    }
  }
  state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_Commit10kPeer)->Name("Backend/commit10k/peer")->Unit(benchmark::kMillisecond);

// ---- equality query ---------------------------------------------------------
//
// "query10k" repeats one query with nothing committed in between: ours
// answers from what it keeps in memory (the decoded documents and the
// query's result), the peer asks SQLite each time. The counter
// "retainedHeapBytes" says what that memory costs: heap still in use after
// the first query returned, beyond what it was before (for the peer, SQLite's
// page cache). "query10kAfterCommit" commits to another collection before
// each query (not timed): the answer cannot have changed, and ours keeps it
// (a commit drops only the kept answers of the collections it writes).
// "query10kAfterCommitHere" commits a document of the queried collection
// that does not match (not timed), so ours must ask SQLite again, as the
// peer does.
enum class CommitBefore { none, elsewhere, here };

// Heap bytes in use (malloc's count, which SQLite's allocations go through).
double heapInUse() { return static_cast<double>(::mallinfo2().uordblks); }

const Query& kindQuery() {
  static const Query query = Query(CollectionPath("items")).whereEqualTo(FieldPath("kind"), DocumentValue("k3"));
  return query;
}

template <CommitBefore AfterCommit>
void BM_Query10kOurs(benchmark::State& state) {
  Ours ours;
  ours.fillItems();
  const double before = heapInUse();
  double retained = 0;
  std::size_t found = 0;
  std::int64_t other = 0;
  for (auto _ : state) {
    if constexpr (AfterCommit != CommitBefore::none) {
      state.PauseTiming();
      const DocumentPath written(AfterCommit == CommitBefore::here ? "items/zz-other" : "other/d");
      ours.db().commit(WriteBatch().set(written, DocumentData{{"n", DocumentValue(++other)}}));
      state.ResumeTiming();
    }
    {
      const QuerySnapshot snapshot = ours.db().query(kindQuery());
      found = snapshot.size();
      benchmark::DoNotOptimize(snapshot.documents.data());
    }
    if (retained == 0) retained = heapInUse() - before;
  }
  if (found != kDocuments / kKinds) state.SkipWithError("wrong number of matches");
  state.SetItemsProcessed(state.iterations() * kDocuments);
  state.counters["matches"] = static_cast<double>(found);
  state.counters["retainedHeapBytes"] = retained;
}
BENCHMARK(BM_Query10kOurs<CommitBefore::none>)->Name("Backend/query10k/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query10kOurs<CommitBefore::elsewhere>)
    ->Name("Backend/query10kAfterCommit/ours")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query10kOurs<CommitBefore::here>)
    ->Name("Backend/query10kAfterCommitHere/ours")
    ->Unit(benchmark::kMicrosecond);

template <CommitBefore AfterCommit>
void BM_Query10kPeer(benchmark::State& state) {
  Peer peer;
  peer.fillItems();
  Statement select(peer.db,
                   "SELECT path, data FROM docs WHERE collection = ?1 AND json_extract(data, '$.kind') = ?2 "
                   "ORDER BY path");
  Statement upsert(peer.db, Peer::kUpsert);
  const double before = heapInUse();
  double retained = 0;
  std::size_t found = 0;
  std::int64_t other = 0;
  for (auto _ : state) {
    if constexpr (AfterCommit != CommitBefore::none) {
      state.PauseTiming();
      const bool here = AfterCommit == CommitBefore::here;
      upsert.bind(1, here ? "items" : "other");
      upsert.bind(2, here ? "items/zz-other" : "other/d");
      upsert.bind(3, "{\"n\":" + std::to_string(++other) + "}");
      upsert.step();
      upsert.reset();
      state.ResumeTiming();
    }
    {
      std::vector<std::pair<std::string, std::string>> rows;
      select.bind(1, "items");
      select.bind(2, "k3");
      while (select.step()) rows.emplace_back(select.text(0), select.text(1));
      select.reset();
      found = rows.size();
      benchmark::DoNotOptimize(rows.data());
    }
    if (retained == 0) retained = heapInUse() - before;
  }
  if (found != kDocuments / kKinds) state.SkipWithError("wrong number of matches");
  state.SetItemsProcessed(state.iterations() * kDocuments);
  state.counters["matches"] = static_cast<double>(found);
  state.counters["retainedHeapBytes"] = retained;
}
BENCHMARK(BM_Query10kPeer<CommitBefore::none>)->Name("Backend/query10k/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query10kPeer<CommitBefore::elsewhere>)
    ->Name("Backend/query10kAfterCommit/peer")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query10kPeer<CommitBefore::here>)
    ->Name("Backend/query10kAfterCommitHere/peer")
    ->Unit(benchmark::kMicrosecond);

// ---- listener fan-out -------------------------------------------------------
//
// 100 listeners on one collection of 100 documents; each iteration commits a
// change to one document and waits until every listener has seen it.

std::string feedPath(int i) {
  std::string path("feed/d");
  path += std::to_string(i);
  return path;
}

void BM_ListenerFanoutOurs(benchmark::State& state) {
  Ours ours;
  {
    WriteBatch batch;
    for (int i = 0; i < kFeedDocuments; ++i) batch.set(DocumentPath(feedPath(i)), documentData(i));
    ours.db().commit(batch);
  }
  const DocumentPath changed(feedPath(0));
  std::mutex mutex;
  std::condition_variable delivered;
  std::int64_t generation = 0;  // the value of "n" the listeners wait for
  int seen = 0;
  std::vector<ListenerRegistration> listeners;
  for (int l = 0; l < kListeners; ++l) {
    listeners.push_back(ours.db().listenQuery(Query(CollectionPath("feed")), [&](const QuerySnapshot& snapshot) {
      for (const auto& doc : snapshot.documents) {
        if (doc.path != changed) continue;
        const auto n = doc.data->at("n").integerValue();
        std::lock_guard lock(mutex);
        if (n == generation) {
          ++seen;
          delivered.notify_one();
        }
      }
    }));
  }
  auto waitForAll = [&] {
    std::unique_lock lock(mutex);
    delivered.wait(lock, [&] { return seen == kListeners; });
  };
  waitForAll();  // the first snapshots
  for (auto _ : state) {
    {
      std::lock_guard lock(mutex);
      ++generation;
      seen = 0;
    }
    DocumentData data = documentData(0);
    data["n"] = DocumentValue(generation);
    ours.db().commit(WriteBatch().set(changed, std::move(data)));
    waitForAll();
  }
  state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_ListenerFanoutOurs)->Name("Backend/listenerFanout/ours")->Unit(benchmark::kMicrosecond);

// A hand-written notifier over SQLite doing the same work as the backend's
// fan-out: after each commit it runs the one distinct query the listeners
// share, once, and hands the rows to every listener on its own thread (so
// that listeners never run under the committer's locks), in commit order.
class PeerNotifier {
 public:
  struct Rows {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string changed;     // the path whose "n" is below
    std::int64_t n = -1;
  };
  using Listener = std::function<void(const Rows&)>;

  explicit PeerNotifier(std::vector<Listener> listeners)
      : listeners_(std::move(listeners)), thread_([this](std::stop_token stop) { run(stop); }) {}
  ~PeerNotifier() {
    thread_.request_stop();
    thread_.join();
  }
  PeerNotifier(const PeerNotifier&) = delete;
  PeerNotifier& operator=(const PeerNotifier&) = delete;

  void post(std::shared_ptr<const Rows> rows) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(rows));
    }
    ready_.notify_one();
  }

 private:
  void run(std::stop_token stop) {
    while (true) {
      std::shared_ptr<const Rows> rows;
      {
        std::unique_lock lock(mutex_);
        if (!ready_.wait(lock, stop, [&] { return !pending_.empty(); })) return;
        rows = std::move(pending_.front());
        pending_.pop_front();
      }
      for (const auto& listener : listeners_) listener(*rows);
    }
  }

  const std::vector<Listener> listeners_;
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::shared_ptr<const Rows>> pending_;
  std::jthread thread_;
};

void BM_ListenerFanoutPeer(benchmark::State& state) {
  Peer peer;
  {
    peer.exec("BEGIN");
    Statement upsert(peer.db, Peer::kUpsert);
    for (int i = 0; i < kFeedDocuments; ++i) {
      upsert.bind(1, "feed");
      upsert.bind(2, feedPath(i));
      upsert.bind(3, documentJSON(i));
      upsert.step();
      upsert.reset();
    }
    peer.exec("COMMIT");
  }
  const std::string changed = feedPath(0);
  std::mutex mutex;
  std::condition_variable delivered;
  std::int64_t generation = 0;  // the value of "n" the listeners wait for
  int seen = 0;
  // The same listener as ours: finds the changed document among the rows.
  std::vector<PeerNotifier::Listener> listeners;
  for (int l = 0; l < kListeners; ++l) {
    listeners.emplace_back([&](const PeerNotifier::Rows& rows) {
      for (const auto& row : rows.rows) {
        if (row.first != rows.changed) continue;
        std::lock_guard lock(mutex);
        if (rows.n == generation) {
          ++seen;
          delivered.notify_one();
        }
      }
    });
  }
  Statement upsert(peer.db, Peer::kUpsert);
  Statement select(peer.db, "SELECT path, data, json_extract(data, '$.n') FROM docs WHERE collection = ?1 ORDER BY path");
  PeerNotifier notifier(std::move(listeners));
  for (auto _ : state) {
    {
      std::lock_guard lock(mutex);
      ++generation;
      seen = 0;
    }
    const std::string json = "{\"kind\":\"k0\",\"n\":" + std::to_string(generation) +
                             ",\"title\":\"Document 0\",\"tags\":[\"a\",\"b\"]}";
    upsert.bind(1, "feed");
    upsert.bind(2, changed);
    upsert.bind(3, json);
    upsert.step();
    upsert.reset();
    // The one distinct query, once per commit, shared by every listener.
    auto rows = std::make_shared<PeerNotifier::Rows>();
    rows->changed = changed;
    select.bind(1, "feed");
    while (select.step()) {
      rows->rows.emplace_back(select.text(0), select.text(1));
      if (rows->rows.back().first == changed) rows->n = sqlite3_column_int64(select.get(), 2);
    }
    select.reset();
    notifier.post(std::move(rows));
    std::unique_lock lock(mutex);
    delivered.wait(lock, [&] { return seen == kListeners; });
  }
  state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_ListenerFanoutPeer)->Name("Backend/listenerFanout/peer")->Unit(benchmark::kMicrosecond);

}  // namespace
