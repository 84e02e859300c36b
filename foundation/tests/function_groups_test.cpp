/*
 * Tests how a call to a backend function is routed, either to the function's own name or through
 * one shared function per group. The tests follow the data: fixed tables map a name to its group
 * and a group to its function, flags decide whether that group is on for a tenant, and the two
 * together yield a routing decision. A grouped call then travels in an envelope of action and
 * data. The last tests cover the cache that supplies the flags, using a hand-moved clock and a
 * counting loader.
 */
#include "corvane/foundation/function_groups.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "corvane/core/clock.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/function_group_flag_cache.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

TEST(FunctionGroupTables, HoldSevenGroupsAnd198SortedUniqueNames) {
  ASSERT_EQ(functionGroupTable().size(), 7u);
  const auto routes = functionGroupRouteTable();
  ASSERT_EQ(routes.size(), 198u);
  // Strictly smaller than its neighbour proves both sorted order and uniqueness, since two equal
  // names would fail here.
  for (std::size_t i = 1; i < routes.size(); ++i) EXPECT_LT(routes[i - 1].name, routes[i].name) << routes[i].name;
  std::map<std::string_view, int> perGroup;
  for (const auto& route : routes) {
    ++perGroup[route.group];
    EXPECT_TRUE(functionGroupFunctions().contains(route.group)) << route.name;
  }
  // These counts add up to 198, so a route added or moved means changing this map, and an added
  // one also the totals.
  const std::map<std::string_view, int> expected{{"chat", 14},    {"account", 42}, {"content", 36}, {"files", 31},
                                                 {"billing", 25}, {"admin", 40},   {"sync", 10}};
  EXPECT_EQ(perGroup, expected);
  EXPECT_EQ(functionGroupRoutes().size(), 198u);
  EXPECT_EQ(functionGroupRoutes().at("generateAIResponse"), "chat");
  EXPECT_EQ(functionGroupRoutes().at("exporteerResponse"), "files");
  EXPECT_EQ(functionGroupRoutes().at("saveEduVConfig"), "sync");
  // This name belongs to no group; the routing test below relies on that.
  EXPECT_FALSE(functionGroupRoutes().contains("verwerkBestand"));
  EXPECT_EQ(functionGroupFunctions().at("billing"), "backendBilling");
}

struct EnabledCase {
  const char* flags;  // null: no document
  const char* group;
  std::optional<std::string> tenant;
  bool enabled;
};

// Only a literal true, or an array holding exactly the tenant's id, turns a group on. The number
// 1, the text "true" and an object do not count, an array without a tenant is off, and entries
// that are not text are skipped.
TEST(FunctionGroupFlags, IsEnabledFollowsTheFieldType) {
  const EnabledCase cases[] = {
      {nullptr, "chat", std::nullopt, false},
      {"{}", "chat", std::nullopt, false},
      {R"({"chat": true})", "chat", std::nullopt, true},
      {R"({"chat": false})", "chat", "t1", false},
      {R"({"chat": true})", "account", std::nullopt, false},
      {R"({"chat": 1})", "chat", std::nullopt, false},
      {R"({"chat": "true"})", "chat", std::nullopt, false},
      {R"({"chat": null})", "chat", std::nullopt, false},
      {R"({"chat": {"t1": true}})", "chat", "t1", false},
      {R"({"files": ["t1", "t2"]})", "files", "t2", true},
      {R"({"files": ["t1", "t2"]})", "files", "t3", false},
      {R"({"files": ["t1", "t2"]})", "files", std::nullopt, false},
      {R"({"files": [7, "t1"]})", "files", "t1", true},
      {R"({"files": ["T1"]})", "files", "t1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flags ? c.flags : "absent") + " " + c.group);
    FunctionGroupFlags flags;
    // The parsed value is a temporary, so its object is copied within this one statement. Every
    // non-null case must be a JSON object.
    if (c.flags != nullptr) flags.values = *JSONValue::parse(c.flags).objectValue();
    EXPECT_EQ(flags.isEnabled(c.group, c.tenant), c.enabled);
  }
}

TEST(BackendCallableRouting, GroupedCallPicksTheGroupFunctionOnlyWhenOn) {
  FunctionGroupFlags flags;
  flags.values = core::JSONObject{{"chat", true}, {"files", JSONValue::array({"t2"})}};
  EXPECT_EQ(BackendCallable::groupedCall("executeWorkflow", flags, std::nullopt),
            (RoutingDecision{"backendChat", "executeWorkflow"}));
  // The flags have no "account" field, so the call keeps its own name and carries no action.
  EXPECT_EQ(BackendCallable::groupedCall("checkAccount", flags, std::nullopt),
            (RoutingDecision{"checkAccount", std::nullopt}));
  // Tenant t2 has "files" on, yet a name outside the route table still goes out directly.
  EXPECT_EQ(BackendCallable::groupedCall("verwerkBestand", flags, "t2"),
            (RoutingDecision{"verwerkBestand", std::nullopt}));
  EXPECT_EQ(BackendCallable::groupedCall("exporteerResponse", flags, "t2"),
            (RoutingDecision{"backendFiles", "exporteerResponse"}));
}

TEST(FunctionGroupEnvelope, PayloadAlwaysCarriesData) {
  EXPECT_EQ(FunctionGroupEnvelope::payload("a", std::nullopt).jsonString(), R"({"action":"a","data":null})");
  EXPECT_EQ(FunctionGroupEnvelope::payload("a", JSONValue::array({1})).jsonString(), R"({"action":"a","data":[1]})");
}

class FlagCacheTest : public ::testing::Test {
 protected:
  core::ManualClock clock_;
  // Atomic because the concurrency test may run the loader on other threads.
  std::atomic<int> loads_{0};
};

TEST_F(FlagCacheTest, KeepsALoadForItsTtlMeasuredFromTheLoadStart) {
  FunctionGroupFlagCache cache(
      [this]() -> std::optional<core::JSONObject> {
        ++loads_;
        return core::JSONObject{{"chat", true}};
      },
      clock_);
  EXPECT_TRUE(cache.flags().isEnabled("chat", std::nullopt));
  // At exactly 300 seconds the entry still counts as fresh; the extra second below makes it 301
  // and causes the second load.
  clock_.advance(std::chrono::seconds(300));
  EXPECT_TRUE(cache.flags().isEnabled("chat", std::nullopt));
  EXPECT_EQ(loads_, 1);
  clock_.advance(std::chrono::seconds(1));
  cache.flags();
  EXPECT_EQ(loads_, 2);
}

TEST_F(FlagCacheTest, AFailedLoadTurnsGroupsOffForTheWholeTtl) {
  FunctionGroupFlagCache cache(
      [this]() -> std::optional<core::JSONObject> {
        // The first load throws. The cache must absorb that and keep the empty result, or every
        // call during an outage would load again.
        if (++loads_ == 1) throw std::runtime_error("no network");
        return core::JSONObject{{"chat", true}};
      },
      clock_);
  EXPECT_FALSE(cache.flags().values.has_value());
  clock_.advance(std::chrono::seconds(299));
  EXPECT_FALSE(cache.flags().isEnabled("chat", std::nullopt));
  EXPECT_EQ(loads_, 1);
  // 299 + 2 = 301 seconds, past the lifetime of the failed entry, so the second load runs and
  // succeeds.
  clock_.advance(std::chrono::seconds(2));
  EXPECT_TRUE(cache.flags().isEnabled("chat", std::nullopt));
}

TEST_F(FlagCacheTest, ConcurrentRequestsShareOneRunningLoad) {
  std::promise<void> loading;
  std::promise<void> finish;
  auto finished = finish.get_future().share();
  FunctionGroupFlagCache cache(
      [&]() -> std::optional<core::JSONObject> {
        // Only the first load signals, because setting a promise twice throws.
        if (++loads_ == 1) loading.set_value();
        finished.wait();
        return core::JSONObject{{"sync", true}};
      },
      clock_);
  std::thread first([&] { EXPECT_TRUE(cache.flags().isEnabled("sync", std::nullopt)); });
  // Wait until the first load is running, so that the second request cannot be the one that starts
  // it.
  loading.get_future().wait();
  // The entry is stored before the load ends: this request waits for it.
  std::thread second([&] { EXPECT_TRUE(cache.flags().isEnabled("sync", std::nullopt)); });
  // Must come before the joins: the loader blocks on this promise, and so would they.
  finish.set_value();
  first.join();
  second.join();
  EXPECT_EQ(loads_, 1);
}

}  // namespace
}  // namespace corvane::foundation
