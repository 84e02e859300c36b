// The routing decision with a warm flag cache beside a plain map lookup.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/function_group_flag_cache.h"
#include "corvane/foundation/function_group_tenant.h"
#include "corvane/foundation/function_groups.h"

namespace {

using namespace corvane::foundation;

void BM_RoutingDecisionWarmCache(benchmark::State& state) {
  FunctionGroupFlagCache cache([] { return std::optional(corvane::core::JSONObject{{"chat", true}}); });
  cache.flags();
  FunctionGroupTenant::setCurrent("t1");
  for (auto _ : state) {
    const auto flags = cache.flags();
    benchmark::DoNotOptimize(BackendCallable::groupedCall("executeWorkflow", flags, FunctionGroupTenant::current()));
  }
}
BENCHMARK(BM_RoutingDecisionWarmCache)->Name("Routing/decisionWarmCache/ours");

void BM_PlainMapLookup(benchmark::State& state) {
  const std::unordered_map<std::string, std::string> routes{{"executeWorkflow", "backendChat"}};
  for (auto _ : state) benchmark::DoNotOptimize(std::string(routes.at("executeWorkflow")));
}
BENCHMARK(BM_PlainMapLookup)->Name("Routing/decisionWarmCache/peer");

}  // namespace
