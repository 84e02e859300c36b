/*
 * Checks how an account's offline permission and policy are saved to a runtime store, merged into
 * the record already there, and refused once too old. Saving and loading go through a store
 * pointer shared by all calls, so each test sets it first; a manual clock makes the record age.
 */
#include "host/offline_policy.h"

#include <gtest/gtest.h>

#include "corvane/core/clock.h"

namespace corvane::app {
namespace {

const agent::AccountScope kScope{"u1", "school-a", "production"};

TEST(OfflinePolicyTest, NothingWithoutAStore) {
  offline_policy::setStore(nullptr);
  offline_policy::save(kScope, true, core::JSONValue::object());
  EXPECT_FALSE(offline_policy::load(kScope));
}

TEST(OfflinePolicyTest, SavesMergingAndExpiresAfterThirtyDays) {
  core::ManualClock clock;
  agent::RuntimeStore store(std::nullopt, core::DataProtection::keyless(), clock);
  offline_policy::setStore(&store);
  EXPECT_FALSE(offline_policy::load(kScope));

  offline_policy::save(kScope, true, core::JSONValue::object({{"model", core::JSONValue("local")}}));
  // A member the next save does not set stays.
  auto record = *store.offlineSession(kScope.uid, kScope.locale, kScope.env);
  record.mutableObject()->set("note", core::JSONValue("kept"));
  store.saveOfflineSession(kScope.uid, kScope.locale, kScope.env, record);
  // Replaces the policy as a whole, so the earlier model entry goes, while note stays because it
  // sits beside the policy in the record.
  offline_policy::save(kScope, false, core::JSONValue("not an object"));
  const auto stored = *store.offlineSession(kScope.uid, kScope.locale, kScope.env);
  EXPECT_EQ(*stored.member("note")->stringValue(), "kept");
  EXPECT_EQ(*stored.member("tenant")->stringValue(), "school-a");

  auto loaded = offline_policy::load(kScope);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->allowed);
  EXPECT_EQ(loaded->policy.member("model"), nullptr);  // a non-object policy became {}

  offline_policy::save(kScope, true, core::JSONValue::object());
  EXPECT_TRUE(offline_policy::load(kScope)->allowed);
  clock.advance(std::chrono::hours(24 * 31));
  EXPECT_FALSE(offline_policy::load(kScope));  // too old: offline mode is refused
  // The store is a local of this test, so the shared pointer is cleared before it is destroyed.
  offline_policy::setStore(nullptr);
}

}  // namespace
}  // namespace corvane::app
