// Runner overhead per step with a zero-latency scripted model: a 50-step
// run with one tool call per step, and the bytes the step checkpoints add
// to the runtime database.
#include <benchmark/benchmark.h>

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

void BM_RunFiftySteps(benchmark::State& state) {
  ToolRuns runs;
  std::uintmax_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    corvane::testing::TempDir dir;
    RuntimeStore store(dir.path() / "runtime", core::DataProtection(core::SymmetricKey::random()));
    ActiveRuns active;
    ApprovalCenter approvals;
    AgentRunner runner(store, active);
    ScriptedModel model(script());
    ChatScope scope{AccountScope{"bench", "default", "production"}, "chat"};
    AgentRunRequest request = AgentRunRequest::make(scope, "message", "Go", "system",
                                                    {lookupTool(runs)}, scope.threadID());
    ToolContext context(scope, "message", "en", false, std::nullopt, store, nullptr, std::nullopt,
                        CommandAdminPolicy{}, approvals, ThreadState{}, [](AgentEvent) {});
    const std::uintmax_t before = databaseBytes(dir.path() / "runtime");
    state.ResumeTiming();
    const AgentRunResult result = runner.run(request, model, context);
    state.PauseTiming();
    if (!result.success) state.SkipWithError(result.message.c_str());
    written = databaseBytes(dir.path() / "runtime") - before;
    state.ResumeTiming();
  }
  state.counters["seconds_per_step"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSteps,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["db_bytes_per_step"] = static_cast<double>(written) / kSteps;
}
BENCHMARK(BM_RunFiftySteps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
