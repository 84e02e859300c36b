// Figures of the runtime store, each beside its peer:
//  - RuntimeStore/saveCheckpoint/N and loadCheckpoint/N: a thread state of N
//    messages of about 2 KB saved and read back through RuntimeStore
//    ("ours"), against writing and reading the same sealed JSON bytes with a
//    prepared statement on a bare SQLite connection set up alike ("peer":
//    JSON text, sealing, SQLite). Goal: the store adds less than 20%.
//  - RuntimeStore/checkToolReceipt/T and pendingInstructions/T: one per-step
//    read on a database of T threads, each with a receipt and a pending
//    instruction. Goal: flat from 100 to 10k threads (the reads use indexes).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/json_value.h"
#include "corvane/testing/temp_dir.h"

namespace {

namespace agent = corvane::agent;
namespace core = corvane::core;
using core::JSONValue;

// Made on first use and then shared by the store and peer benchmarks, so both sides seal with the
// same key and nothing needs a key from outside the process.
const core::SymmetricKey& benchKey() {
  static const core::SymmetricKey key = core::SymmetricKey::random();
  return key;
}

// Roles alternate starting with human, and each message has its own id and 2000 characters of
// text. stateOf(10) therefore carries 20,000 characters of content before the JSON around it is
// counted.
agent::ThreadState stateOf(int messages) {
  agent::ThreadState state;
  const std::string text(2000, 'x');
  for (int i = 0; i < messages; ++i) {
    agent::AgentMessage m;
    m.id = "message-" + std::to_string(i);
    m.role = i % 2 == 0 ? agent::AgentMessage::Role::human : agent::AgentMessage::Role::ai;
    m.content = JSONValue(text);
    state.messages.push_back(std::move(m));
  }
  return state;
}

// Member order matters: dir is built before store, which opens its files inside it, and is
// destroyed after store, so the folder outlives the open database.
struct StoreSetup {
  corvane::testing::TempDir dir;
  std::unique_ptr<agent::RuntimeStore> store;
  agent::ChatScope chat{agent::AccountScope{"u", "t", "production"}, "chat"};

  StoreSetup()
      : store(std::make_unique<agent::RuntimeStore>(dir / "runtime",
                                                     core::DataProtection(benchKey()))) {
    store->openThread(chat.threadID(), chat);
  }
};

// A bare connection with the store's pragmas (the same synchronous setting,
// secure delete and incremental vacuum) and checkpoint table.
class RawCheckpoints {
 public:
  // auto_vacuum comes first because SQLite accepts it without a VACUUM only while the database is
  // still empty; switching to WAL or creating a table would be too late. The table must also exist
  // before the statements below are prepared, since preparing resolves names against the schema.
  explicit RawCheckpoints(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                    nullptr);
    sqlite3_exec(db_,
                 "PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"
                 "PRAGMA secure_delete = ON; PRAGMA synchronous = NORMAL;"
                 "CREATE TABLE checkpoints (thread_id TEXT NOT NULL, checkpoint_id TEXT NOT NULL,"
                 " parent_id TEXT, created_at INTEGER NOT NULL, state BLOB NOT NULL,"
                 " PRIMARY KEY (thread_id, checkpoint_id));"
                 "CREATE INDEX idx_checkpoints_latest ON checkpoints(thread_id, created_at);",
                 nullptr, nullptr, nullptr);
    // Both statements are compiled once here and reused, so the timed loops pay for binding and
    // stepping but not for parsing SQL.
    sqlite3_prepare_v2(db_,
                       "INSERT INTO checkpoints(thread_id, checkpoint_id, parent_id, created_at, "
                       "state) VALUES (?, ?, NULL, ?, ?)",
                       -1, &insert_, nullptr);
    // When two rows share a created_at, the higher rowid wins, which is the later insert. The
    // index on (thread_id, created_at) lets SQLite walk back from the newest row and stop at the
    // first.
    sqlite3_prepare_v2(db_,
                       "SELECT state FROM checkpoints WHERE thread_id = ? ORDER BY created_at DESC, "
                       "rowid DESC LIMIT 1",
                       -1, &select_, nullptr);
  }
  // Statements go before the connection: sqlite3_close refuses to close while prepared statements
  // are still open.
  ~RawCheckpoints() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(select_);
    sqlite3_close(db_);
  }
  RawCheckpoints(const RawCheckpoints&) = delete;
  RawCheckpoints& operator=(const RawCheckpoints&) = delete;

  // There is no BEGIN around the insert, so each call is its own transaction, commit included. The
  // id must be new on every call because (thread_id, checkpoint_id) is the primary key.
  void insert(const std::string& id, std::int64_t at, const core::Bytes& blob) {
    sqlite3_bind_text(insert_, 1, "thread", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert_, 2, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert_, 3, at);
    sqlite3_bind_blob(insert_, 4, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert_);
    // The reset ends the execution and lets the next call bind again; SQLite rejects binds on a
    // statement that is still mid-run.
    sqlite3_reset(insert_);
  }
  // Gives empty bytes when the thread has no row. The blob is copied out before the reset, because
  // the column pointer is no longer valid after it.
  core::Bytes latest() {
    sqlite3_bind_text(select_, 1, "thread", -1, SQLITE_STATIC);
    core::Bytes out;
    if (sqlite3_step(select_) == SQLITE_ROW) {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(select_, 0));
      out.assign(data, data + sqlite3_column_bytes(select_, 0));
    }
    sqlite3_reset(select_);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

// The state is built before the loop, so an iteration times the save alone. Every save goes to the
// same thread, so the database is not fresh for later iterations.
void BM_SaveCheckpointOurs(benchmark::State& st) {
  StoreSetup setup;
  const agent::ThreadState state = stateOf(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    benchmark::DoNotOptimize(setup.store->saveCheckpoint(setup.chat.threadID(), std::nullopt, state));
  }
}

// The JSON tree is built once outside the loop; an iteration covers turning it into text, sealing
// it and committing the row. n supplies both a unique id and a rising created_at: cp-0 at 0, cp-1
// at 1.
void BM_SaveCheckpointPeer(benchmark::State& st) {
  corvane::testing::TempDir dir;
  RawCheckpoints raw((dir / "raw.sqlite").string());
  const core::DataProtection protection(benchKey());
  const JSONValue json = stateOf(static_cast<int>(st.range(0))).toJSON();
  std::int64_t n = 0;
  for (auto _ : st) {
    raw.insert("cp-" + std::to_string(n), n, protection.sealString(json.jsonString()));
    ++n;
  }
}

void BM_LoadCheckpointOurs(benchmark::State& st) {
  StoreSetup setup;
  setup.store->saveCheckpoint(setup.chat.threadID(), std::nullopt,
                              stateOf(static_cast<int>(st.range(0))));
  for (auto _ : st) benchmark::DoNotOptimize(setup.store->checkpoint(setup.chat.threadID()));
}

// One row is written up front, then each iteration queries it, copies the blob, unseals it and
// parses the text. It stops at the JSON value and builds no ThreadState.
void BM_LoadCheckpointPeer(benchmark::State& st) {
  corvane::testing::TempDir dir;
  RawCheckpoints raw((dir / "raw.sqlite").string());
  const core::DataProtection protection(benchKey());
  raw.insert("cp", 1, protection.sealString(stateOf(static_cast<int>(st.range(0))).toJSON().jsonString()));
  for (auto _ : st) benchmark::DoNotOptimize(JSONValue::parse(protection.openString(raw.latest())));
}

// T threads, each with one finished receipt and one pending instruction.
struct ManyThreads {
  StoreSetup setup;
  std::vector<std::string> threads;
  agent::ToolCall call{"call-1", "read_file", JSONValue::object({{"file_path", "/a.txt"}})};

  // Filling runs in one outer transaction, so the setup for 10,000 threads does not wait for
  // separate commits per row. Message id, call and instruction text are the same everywhere; only
  // the thread ID tells the rows apart.
  explicit ManyThreads(int count) {
    agent::RuntimeStore& store = *setup.store;
    store.db().transaction([&] {
      for (int i = 0; i < count; ++i) {
        agent::ChatScope chat{setup.chat.account, "chat-" + std::to_string(i)};
        threads.push_back(chat.threadID());
        store.openThread(threads.back(), chat);
        store.startToolReceipt(threads.back(), "msg", call, agent::ToolKind::readOnly);
        store.completeToolReceipt(threads.back(), "msg", call.id, {JSONValue("ok"), false, false});
        store.addRunInstruction(threads.back(), "msg", "also check the summary");
      }
    });
  }
};

void BM_CheckToolReceipt(benchmark::State& st) {
  ManyThreads db(static_cast<int>(st.range(0)));
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(db.setup.store->checkToolReceipt(db.threads[i % db.threads.size()], "msg", db.call));
    // 7919 shares no factor with 100 or 10,000, so the stride reaches every thread before
    // repeating one, yet neighbouring reads land far apart. With 10,000 threads the order begins
    // 0, 7919, 5838.
    i += 7919;
  }
}

void BM_PendingInstructions(benchmark::State& st) {
  ManyThreads db(static_cast<int>(st.range(0)));
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(db.setup.store->pendingInstructions(db.threads[i % db.threads.size()], "msg"));
    i += 7919;
  }
}

BENCHMARK(BM_SaveCheckpointOurs)->Name("RuntimeStore/saveCheckpoint/ours")->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_SaveCheckpointPeer)->Name("RuntimeStore/saveCheckpoint/peer")->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_LoadCheckpointOurs)->Name("RuntimeStore/loadCheckpoint/ours")->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_LoadCheckpointPeer)->Name("RuntimeStore/loadCheckpoint/peer")->Arg(10)->Arg(100)->Arg(1000);
// These two have no peer: the 100 and 10,000 thread results of the same benchmark are compared
// with each other.
BENCHMARK(BM_CheckToolReceipt)->Name("RuntimeStore/checkToolReceipt")->Arg(100)->Arg(10'000);
BENCHMARK(BM_PendingInstructions)->Name("RuntimeStore/pendingInstructions")->Arg(100)->Arg(10'000);

}  // namespace
