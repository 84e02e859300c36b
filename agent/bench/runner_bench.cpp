// Runner overhead per step with a zero-latency scripted model: a 50-step
// run with one tool call per step on top of conversations of 10 to 5,000
// messages, and the bytes each step adds to the runtime database (after a
// WAL checkpoint, so the figure is the file's growth, not WAL churn).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "runner/runner_test_support.h"

namespace {

using namespace corvane;
using namespace corvane::agent;
using namespace corvane::agent::test;

constexpr int kSteps = 50;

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

std::uintmax_t databaseBytes(const std::filesystem::path& folder) {
  std::uintmax_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

// A conversation already `length` messages long, as a long-running chat has
// when the next request arrives: texts and tool results of 100 characters,
// so even 5,000 of them stay below the size that makes the run summarise.
ThreadState conversationOf(int length) {
  ThreadState state;
  for (int i = 0; i < length; ++i) {
    const std::string text(100, static_cast<char>('a' + i % 26));
    if (i % 3 == 0) {
      state.messages.push_back(AgentMessage::human(text, "h" + std::to_string(i)));
    } else if (i % 3 == 1) {
      state.messages.push_back(AgentMessage::ai(text, {ToolCall{"p" + std::to_string(i), "lookup",
                                                                core::JSONValue::object({{"query", text}})}}));
    } else {
      state.messages.push_back(AgentMessage::tool(text, "p" + std::to_string(i - 1), "lookup", false));
    }
  }
  return state;
}

// Wall time per step (the figure a user waits for) and the database bytes a
// step adds, by how long the conversation already is.
void BM_RunSteps(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  ToolRuns runs;
  std::uintmax_t written = 0;
  double wallSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    corvane::testing::TempDir dir;
    RuntimeStore store(dir.path() / "runtime", core::DataProtection(core::SymmetricKey::random()));
    ActiveRuns active;
    ApprovalCenter approvals;
    AgentRunner runner(store, active);
    ScriptedModel model(script());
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
    state.ResumeTiming();
    const AgentRunResult result = runner.run(request, model, context);
    state.PauseTiming();
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!result.success) state.SkipWithError(result.message.c_str());
    store.db().query("PRAGMA wal_checkpoint(TRUNCATE)");
    written = databaseBytes(dir.path() / "runtime") - before;
    state.ResumeTiming();
  }
  state.counters["wall_ms_per_step"] = wallSeconds * 1000 / (static_cast<double>(state.iterations()) * kSteps);
  state.counters["db_bytes_per_step"] = static_cast<double>(written) / kSteps;
}
BENCHMARK(BM_RunSteps)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
