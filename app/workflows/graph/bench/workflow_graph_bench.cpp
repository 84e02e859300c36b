// A workflow of 1,000 to 10,000 steps in one chain, as a generated or
// hand-edited record can hold: what the editor does on every change
// (validation, the step list's order, the move plans of every row) and
// the AI checks of a proposal. Each grows with the graph, not its square.

#include <benchmark/benchmark.h>

#include <string>

#include "workflows/graph/workflow_editing.h"
#include "workflows/graph/workflow_validation.h"

namespace corvane::workflows {
namespace {

TextLookup keyTexts() {
  return [](std::string_view key, const foundation::TextParams&) { return std::string(key); };
}

WorkflowStep stepOf(std::string id, std::string type) {
  WorkflowStep s;
  s.id = std::move(id);
  s.type = std::move(type);
  s.label = s.id;
  s.config.set("systemPrompt", "Doe het");
  return s;
}

// start -> s0 -> ... -> s(n-1) -> end, with the links in chain order.
EditableGraph chain(int steps) {
  EditableGraph g;
  g.steps.push_back(stepOf("start", "start"));
  std::string previous = "start";
  for (int i = 0; i < steps; ++i) {
    const std::string id = "s" + std::to_string(i);
    g.steps.push_back(stepOf(id, "llm"));
    g.links.push_back({"l" + std::to_string(i), previous, id, "default"});
    previous = id;
  }
  g.steps.push_back(stepOf("end", "end"));
  g.links.push_back({"l-end", previous, "end", "default"});
  return g;
}

void BM_Validate(benchmark::State& state) {
  const EditableGraph g = chain(static_cast<int>(state.range(0)));
  const TextLookup texts = keyTexts();
  for (auto _ : state) benchmark::DoNotOptimize(graph::validate(g.steps, g.links, texts));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Validate)->RangeMultiplier(10)->Range(1000, 10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_DisplayOrder(benchmark::State& state) {
  const EditableGraph g = chain(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(graph::displayOrder(g.steps, g.links));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DisplayOrder)->RangeMultiplier(10)->Range(1000, 10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_MovePlansOfEveryRow(benchmark::State& state) {
  const EditableGraph g = chain(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const LinkIndex index(g);
    std::size_t movable = 0;
    for (const WorkflowStep& s : g.steps)
      movable += (g.moveUpPlan(s.id, index).has_value() ? 1 : 0) + (g.canMoveDown(s.id, index) ? 1 : 0);
    benchmark::DoNotOptimize(movable);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MovePlansOfEveryRow)->RangeMultiplier(10)->Range(1000, 10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_AiAuthoringChecks(benchmark::State& state) {
  const EditableGraph g = chain(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(graph::aiAuthoringIssues("Flow", "P", g.steps, g.links));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AiAuthoringChecks)->RangeMultiplier(10)->Range(1000, 10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::workflows
