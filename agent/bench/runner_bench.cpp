// Runner overhead per step with a zero-latency scripted model: a 50-step
// run with one tool call per step on top of conversations of 10 to 5,000
// messages, and the bytes each step adds to the runtime database (after a
// WAL checkpoint, so the figure is the file's growth, not WAL churn).
//
// Beside it, the floor: raw SQLite doing only the two durable commits every
// tool call takes (its receipt before the tool runs and its result after),
// with the runtime store's pragmas, synchronous FULL and the same sealed
// bytes, through prepared statements reused for the whole run. The figure
// each reports is wall time per step; the shared summary prints the medians
// and ours/peer. (The CPU column counts the whole loop body: preparing the
// stored conversation and the second, answer-only run as well.)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "runner/runner_test_support.h"

namespace {

using namespace corvane;
using namespace corvane::agent;
using namespace corvane::agent::test;

constexpr int kSteps = 50;
// Large enough that none of the conversations makes the run summarise: the
// figure is the step, not a compaction.
constexpr int kBenchInputTokens = 1'000'000;

std::vector<ScriptedTurn> script() {
  std::vector<ScriptedTurn> turns;
  for (int i = 0; i < kSteps - 1; ++i) {
    turns.push_back(ScriptedTurn::toolCalls(
        {call("c" + std::to_string(i), "lookup",
              core::JSONValue::object({{"query", "item " + std::to_string(i)}}))},
        "Looking up the next item."));
  }
  turns.push_back(ScriptedTurn::answer("Done."));
  return turns;
}

// Plays the script and keeps nothing of a request but its length: a model
// reads the request and answers, it does not hold on to every request it
// was sent (the test model does, for its assertions).
class BenchModel final : public ChatModel {
 public:
  explicit BenchModel(std::vector<ScriptedTurn> turns) : turns_(std::move(turns)) {}

  std::string identifier() const override { return "bench-model"; }
  std::string provider() const override { return "Scripted"; }
  bool isLocal() const override { return false; }
  std::optional<int> maxInputTokens() const override { return kBenchInputTokens; }

  void stream(const ModelRequest& request, const ModelEventSink& onEvent,
              std::stop_token) const override {
    lastRequestLength_ = request.messages.size();
    if (next_ >= turns_.size()) throw AgentError::model("script ran out");
    const ScriptedTurn& turn = turns_[next_++];
    if (!turn.text.empty()) {
      ModelChunk chunk;
      chunk.text = turn.text;
      onEvent(ModelEvent::chunk(std::move(chunk)));
    }
    onEvent(ModelEvent::finalMessage(AgentMessage::ai(turn.text, turn.calls)));
  }

  std::size_t lastRequestLength() const { return lastRequestLength_; }

 private:
  std::vector<ScriptedTurn> turns_;
  mutable std::size_t next_ = 0;
  mutable std::size_t lastRequestLength_ = 0;
};

std::uintmax_t databaseBytes(const std::filesystem::path& folder) {
  std::uintmax_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

// A conversation already `length` messages long, as a long-running chat has
// when the next request arrives: texts and tool results of 100 characters,
// every call answered.
ThreadState conversationOf(int length) {
  ThreadState state;
  for (int i = 0; i < length; ++i) {
    const std::string text(100, static_cast<char>('a' + i % 26));
    if (i % 3 == 0) {
      state.messages.push_back(AgentMessage::human(text, "h" + std::to_string(i)));
    } else if (i % 3 == 1 && i + 1 == length) {
      state.messages.push_back(AgentMessage::ai(text));  // a closed conversation: no call left open
    } else if (i % 3 == 1) {
      state.messages.push_back(AgentMessage::ai(text, {ToolCall{"p" + std::to_string(i), "lookup",
                                                                core::JSONValue::object({{"query", text}})}}));
    } else {
      state.messages.push_back(AgentMessage::tool(text, "p" + std::to_string(i - 1), "lookup", false));
    }
  }
  return state;
}

void report(benchmark::State& state, double wallSeconds, std::uintmax_t written) {
  state.counters["wall_ms_per_step"] = wallSeconds * 1000 / (static_cast<double>(state.iterations()) * kSteps);
  state.counters["db_bytes_per_step"] = static_cast<double>(written) / kSteps;
}

struct RunFigures {
  double wallSeconds = 0;
  std::uintmax_t written = 0;
};

// One run of `turns` on a fresh store that already holds a conversation of
// `length` messages.
RunFigures runOnce(benchmark::State& state, int length, std::vector<ScriptedTurn> turns,
                   std::size_t minimumRequest) {
  ToolRuns runs;
  corvane::testing::TempDir dir;
  RuntimeStore store(dir.path() / "runtime", core::DataProtection(core::SymmetricKey::random()));
  ActiveRuns active;
  ApprovalCenter approvals;
  AgentRunner runner(store, active);
  BenchModel model(std::move(turns));
  ChatScope scope{AccountScope{"bench", "default", "production"}, "chat"};
  store.openThread(scope.threadID(), scope);
  store.saveCheckpoint(scope.threadID(), std::nullopt, conversationOf(length));
  AgentRunRequest request = AgentRunRequest::make(scope, "message", "Go", "system",
                                                  {lookupTool(runs)}, scope.threadID());
  ToolContext context(scope, "message", "en", false, std::nullopt, store, nullptr, std::nullopt,
                      CommandAdminPolicy{}, approvals, ThreadState{}, [](AgentEvent) {});
  store.db().query("PRAGMA wal_checkpoint(TRUNCATE)");
  const std::uintmax_t before = databaseBytes(dir.path() / "runtime");
  const auto started = std::chrono::steady_clock::now();
  const AgentRunResult result = runner.run(request, model, context);
  RunFigures figures;
  figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!result.success) state.SkipWithError(result.message.c_str());
  // A request that lost part of the history would flatter the figure.
  if (model.lastRequestLength() < minimumRequest) state.SkipWithError("the model was sent a shortened history");
  store.db().query("PRAGMA wal_checkpoint(TRUNCATE)");
  figures.written = databaseBytes(dir.path() / "runtime") - before;
  return figures;
}

// Wall time per step (the figure a user waits for) and the database bytes a
// step adds, by how long the conversation already is. Beside it, split out:
// the run's start and end (a run that answers at once: loading the
// conversation, its first checkpoint, the run record), and the marginal
// cost of one more step, (50-step run - that run) / 49.
void runSteps(benchmark::State& state, int length) {
  double wallSeconds = 0;
  double startSeconds = 0;
  std::uintmax_t written = 0;
  for (auto _ : state) {
    const RunFigures steps = runOnce(state, length, script(), static_cast<std::size_t>(length + kSteps));
    wallSeconds += steps.wallSeconds;
    written = steps.written;
    state.SetIterationTime(steps.wallSeconds / kSteps);
    startSeconds += runOnce(state, length, {ScriptedTurn::answer("Done.")}, static_cast<std::size_t>(length)).wallSeconds;
  }
  report(state, wallSeconds, written);
  const auto runs = static_cast<double>(state.iterations());
  state.counters["start_ms"] = startSeconds * 1000 / runs;
  state.counters["marginal_step_ms"] = (wallSeconds - startSeconds) * 1000 / (runs * (kSteps - 1));
}

// ---- A new turn: what it adds to the file, by conversation length -----------

std::int64_t storedRows(RuntimeStore& store) {
  return *store.db().queryOne("SELECT (SELECT COUNT(*) FROM checkpoint_item_runs) + (SELECT COUNT(*) FROM checkpoints) AS n")
              ->integer("n");
}

// One new turn (a question the model answers at once) in a chat whose
// conversation is `length` messages long, on the store that saved it or, with
// `restarted`, on the store opened again from the file as after the
// application started again. The rows and bytes it adds should be the
// turn's own, whatever the length.
void newTurn(benchmark::State& state, int length, bool restarted) {
  double wallSeconds = 0;
  std::int64_t rows = 0;
  std::uintmax_t written = 0;
  for (auto _ : state) {
    ToolRuns runs;
    corvane::testing::TempDir dir;
    const core::SymmetricKey key = core::SymmetricKey::random();
    auto store = std::make_unique<RuntimeStore>(dir.path() / "runtime", core::DataProtection(key));
    ChatScope scope{AccountScope{"bench", "default", "production"}, "chat"};
    store->openThread(scope.threadID(), scope);
    store->saveCheckpoint(scope.threadID(), std::nullopt, conversationOf(length));
    if (restarted) {
      store.reset();
      store = std::make_unique<RuntimeStore>(dir.path() / "runtime", core::DataProtection(key));
    }
    ActiveRuns active;
    ApprovalCenter approvals;
    AgentRunner runner(*store, active);
    BenchModel model({ScriptedTurn::answer("Done.")});
    AgentRunRequest request = AgentRunRequest::make(scope, "message", "Go", "system", {lookupTool(runs)},
                                                    scope.threadID());
    ToolContext context(scope, "message", "en", false, std::nullopt, *store, nullptr, std::nullopt,
                        CommandAdminPolicy{}, approvals, ThreadState{}, [](AgentEvent) {});
    store->db().query("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::int64_t rowsBefore = storedRows(*store);
    const std::uintmax_t before = databaseBytes(dir.path() / "runtime");
    const auto started = std::chrono::steady_clock::now();
    const AgentRunResult result = runner.run(request, model, context);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!result.success) state.SkipWithError(result.message.c_str());
    if (model.lastRequestLength() < static_cast<std::size_t>(length)) state.SkipWithError("shortened history");
    store->db().query("PRAGMA wal_checkpoint(TRUNCATE)");
    rows = storedRows(*store) - rowsBefore;
    written = databaseBytes(dir.path() / "runtime") - before;
    wallSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["rows_written"] = static_cast<double>(rows);
  state.counters["db_bytes"] = static_cast<double>(written);
  state.counters["wall_ms"] = wallSeconds * 1000 / static_cast<double>(state.iterations());
}

// ---- The floor: the two durable commits of each tool call -------------------

void check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
}

struct RawStatement {
  RawStatement(sqlite3* db, const char* sql) { check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db); }
  ~RawStatement() { sqlite3_finalize(statement); }
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
  sqlite3_stmt* statement = nullptr;
};

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void bindBlob(sqlite3_stmt* statement, int index, const core::Bytes& bytes) {
  sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

void stepOnce(sqlite3* db, sqlite3_stmt* statement) {
  check(sqlite3_step(statement), db);
  sqlite3_reset(statement);
}

// The receipt rows of one run as the store writes them: the sealed call
// fingerprint before the tool runs, the sealed result after.
struct ReceiptBytes {
  std::string callID;
  core::Bytes fingerprint;
  core::Bytes result;
};

std::vector<ReceiptBytes> receiptsOfScript(const core::DataProtection& protection) {
  std::vector<ReceiptBytes> receipts;
  for (const ScriptedTurn& turn : script()) {
    for (const ToolCall& call : turn.calls) {
      const std::string query = call.args.string("query").value_or("");
      const RuntimeStore::StoredToolResult result{core::JSONValue("found " + query), false, false};
      receipts.push_back(ReceiptBytes{
          call.id, protection.sealString(RuntimeStore::toolFingerprint(call.name, call.args)),
          protection.sealString(result.toJSON().jsonString(false))});
    }
  }
  return receipts;
}

void durableCommitsFloor(benchmark::State& state) {
  const core::DataProtection protection(core::SymmetricKey::random());
  const std::vector<ReceiptBytes> receipts = receiptsOfScript(protection);
  const std::string thread = "thread";
  const std::string message = "message";
  const std::string kind = "read_only";
  std::uintmax_t written = 0;
  double wallSeconds = 0;
  for (auto _ : state) {
    corvane::testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "floor.sqlite";
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db);
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "PRAGMA foreign_keys = ON");
    exec(db, "PRAGMA secure_delete = ON");
    exec(db, "PRAGMA auto_vacuum = INCREMENTAL");
    exec(db, "VACUUM");
    exec(db, "PRAGMA synchronous = FULL");
    exec(db,
         "CREATE TABLE tool_receipts (thread_id TEXT NOT NULL, message_id TEXT NOT NULL, call_id "
         "TEXT NOT NULL, fingerprint BLOB NOT NULL, state TEXT NOT NULL, kind TEXT NOT NULL, "
         "result BLOB, PRIMARY KEY (thread_id, message_id, call_id))");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::uintmax_t before = databaseBytes(dir.path());
    const auto started = std::chrono::steady_clock::now();
    {
      RawStatement begin(db, "BEGIN");
      RawStatement commit(db, "COMMIT");
      RawStatement start(db,
                         "INSERT OR REPLACE INTO tool_receipts(thread_id, message_id, call_id, "
                         "fingerprint, state, kind, result) VALUES (?, ?, ?, ?, 'started', ?, NULL)");
      RawStatement complete(db,
                            "UPDATE tool_receipts SET state = 'complete', result = ? WHERE "
                            "thread_id = ? AND message_id = ? AND call_id = ?");
      for (const ReceiptBytes& receipt : receipts) {
        stepOnce(db, begin.statement);
        bindText(start.statement, 1, thread);
        bindText(start.statement, 2, message);
        bindText(start.statement, 3, receipt.callID);
        bindBlob(start.statement, 4, receipt.fingerprint);
        bindText(start.statement, 5, kind);
        stepOnce(db, start.statement);
        stepOnce(db, commit.statement);

        stepOnce(db, begin.statement);
        bindBlob(complete.statement, 1, receipt.result);
        bindText(complete.statement, 2, thread);
        bindText(complete.statement, 3, message);
        bindText(complete.statement, 4, receipt.callID);
        stepOnce(db, complete.statement);
        stepOnce(db, commit.statement);
      }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    wallSeconds += wall;
    state.SetIterationTime(wall / kSteps);
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    written = databaseBytes(dir.path()) - before;
    sqlite3_close_v2(db);
  }
  report(state, wallSeconds, written);
}

// The iteration time is one run's time per step, so a default minimum time
// would ask for hundreds of runs; a few runs per repetition, and the
// repetitions give the median.
constexpr int kRunsPerRepetition = 4;

// "RunnerStep/<messages>/ours" beside ".../peer" so the shared summary pairs
// them; the peer does not depend on the length but runs at each, on the same
// machine state as its neighbour.
const bool registered = [] {
  for (const int length : {10, 100, 1000, 5000}) {
    const std::string prefix = "RunnerStep/" + std::to_string(length);
    benchmark::RegisterBenchmark((prefix + "/ours").c_str(),
                                 [length](benchmark::State& state) { runSteps(state, length); })
        ->Iterations(kRunsPerRepetition)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark((prefix + "/peer").c_str(), durableCommitsFloor)
        ->Iterations(kRunsPerRepetition)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  }
  for (const int length : {10, 100, 1000, 5000}) {
    for (const bool restarted : {false, true}) {
      const std::string name =
          "NewTurn/" + std::to_string(length) + (restarted ? "/after-restart" : "/same-process");
      benchmark::RegisterBenchmark(name.c_str(), [length, restarted](benchmark::State& state) {
        newTurn(state, length, restarted);
      })
          ->Iterations(kRunsPerRepetition)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    }
  }
  return true;
}();

}  // namespace
