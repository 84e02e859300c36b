// The routing decision with a warm flag cache beside the same decision
// written by hand over plain maps.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

// The same decision written by hand: flags cached with their load time under
// a lock and used while fresh (a coarse clock read), the name's group looked
// up, its flag checked for the tenant, and the decision's texts made.
void BM_ByHand(benchmark::State& state) {
  struct Target {
    std::string group;
    std::string function;
  };
  const std::unordered_map<std::string, Target> targets{{"executeWorkflow", {"chat", "backendChat"}}};
  struct Cached {
    std::chrono::steady_clock::time_point at;
    std::shared_ptr<const std::unordered_map<std::string, bool>> flags;
  };
  std::mutex mutex;
  auto coarseNow = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::steady_clock::time_point(std::chrono::seconds{ts.tv_sec} + std::chrono::nanoseconds{ts.tv_nsec});
  };
  const Cached cached{coarseNow(), std::make_shared<const std::unordered_map<std::string, bool>>(
                                       std::unordered_map<std::string, bool>{{"chat", true}})};
  const std::optional<std::string> tenant("t1");
  for (auto _ : state) {
    std::shared_ptr<const std::unordered_map<std::string, bool>> flags;
    {
      std::lock_guard lock(mutex);
      if (coarseNow() - cached.at <= std::chrono::minutes(5)) flags = cached.flags;
    }
    const std::optional<std::string> who = tenant;
    const std::string_view name = "executeWorkflow";
    RoutingDecision decision{std::string(name), std::nullopt};
    if (const auto target = targets.find(std::string(name)); target != targets.end() && flags) {
      if (const auto flag = flags->find(target->second.group); flag != flags->end() && flag->second && who)
        decision = RoutingDecision{target->second.function, std::string(name)};
    }
    benchmark::DoNotOptimize(decision);
  }
}
BENCHMARK(BM_ByHand)->Name("Routing/decisionWarmCache/peer");

}  // namespace
