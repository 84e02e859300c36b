/*
 * Checks the time rules of the lifecycle value by itself, without backend, threads or a clock.
 * Every moment is passed in as an offset from one fixed base, and new ids come from a callback, so
 * the limits can be hit exactly.
 */
#include "session/session_lifecycle.h"

#include <gtest/gtest.h>

namespace corvane::app::session {
namespace {

using namespace std::chrono_literals;
using Time = SessionLifecycle::Time;

const Time kTen = Time(std::chrono::seconds(1'700'000'000));

SessionLifecycle running() {
  SessionLifecycle lifecycle;
  lifecycle.entry = SessionLifecycle::Entry{"A", kTen};
  lifecycle.lastCheckpoint = kTen;
  return lifecycle;
}

TEST(SessionLifecycleTest, ElapsedRoundsHalvesUpAndNeverGoesNegative) {
  const auto lifecycle = running();
  // 0.5 s rounds up to 1 and 1.499 s down to 1; a moment before the start gives 0.
  EXPECT_EQ(lifecycle.elapsedSeconds(kTen + 500ms), 1);
  EXPECT_EQ(lifecycle.elapsedSeconds(kTen + 1499ms), 1);
  EXPECT_EQ(lifecycle.elapsedSeconds(kTen - 5s), 0);
  EXPECT_EQ(SessionLifecycle{}.elapsedSeconds(kTen), 0);
}

TEST(SessionLifecycleTest, ReturnWithinFiveMinutesKeepsTheRecord) {
  auto lifecycle = running();
  EXPECT_EQ(lifecycle.markHidden(kTen), kTen);
  EXPECT_FALSE(lifecycle.markHidden(kTen + 1s)) << "a second hide changes nothing";
  // One second short of the limit: nothing is returned, and the id callback's "B" does not replace
  // "A".
  EXPECT_FALSE(lifecycle.markVisible(kTen + 299s, [] { return std::string("B"); }));
  EXPECT_EQ(lifecycle.entry->id, "A");
  EXPECT_FALSE(lifecycle.hiddenAt);
}

TEST(SessionLifecycleTest, ReturnAfterFiveMinutesStartsANewRecord) {
  auto lifecycle = running();
  lifecycle.markHidden(kTen);
  // Exactly 300 s already counts as too long, and the new entry starts at the return, not at the
  // hiding.
  const auto fresh = lifecycle.markVisible(kTen + 300s, [] { return std::string("B"); });
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->id, "B");
  EXPECT_EQ(fresh->start, kTen + 300s);
  EXPECT_EQ(lifecycle.lastCheckpoint, kTen + 300s);
  EXPECT_FALSE(lifecycle.markVisible(kTen + 900s, [] { return std::string("C"); })) << "shown without hidden";
}

}  // namespace
}  // namespace corvane::app::session
