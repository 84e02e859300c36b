/*
 * Checks a clock whose time moves by hand, interruptible sleeping on the real clock, and the
 * hand-over of tasks to a UI thread. A sleep returns true when its deadline was reached and false
 * when a stop token ended it early.
 */
#include "corvane/core/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "corvane/core/ui_dispatcher.h"

namespace corvane::core {
namespace {

using namespace std::chrono_literals;

TEST(ManualClockTest, SleeperWakesOnlyWhenTimeReachesDeadline) {
  ManualClock clock;
  std::atomic<bool> woke{false};
  std::jthread sleeper([&](std::stop_token) {
    // The empty token can't be stopped, so the sleep can end only through the clock.
    EXPECT_TRUE(clock.sleepFor(10s, {}));
    woke = true;
  });
  // Without this wait the clock could advance before the sleep begins. The deadline would then be
  // 9s + 10s = 19s, the clock would halt at 10s, and the join would hang.
  clock.waitForSleepers(1);
  clock.advance(9s);
  // Real time, giving a sleeper that woke too early the chance to set the flag.
  std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(woke);
  clock.advance(1s);
  sleeper.join();
  EXPECT_TRUE(woke);
}

TEST(ManualClockTest, StopEndsSleepEarlyAndReportsIt) {
  ManualClock clock;
  std::stop_source stop;
  // Starts as true, so a false below must come from the sleeper.
  bool reached = true;
  std::jthread sleeper([&] { reached = clock.sleepFor(1h, stop.get_token()); });
  clock.waitForSleepers(1);
  stop.request_stop();
  sleeper.join();
  EXPECT_FALSE(reached);
  EXPECT_EQ(clock.sleepers(), 0);
}

TEST(ManualClockTest, WallAndSteadyTimeMoveTogether) {
  ManualClock clock(fromUnixMillis(1'000));
  const auto steady = clock.steadyNow();
  clock.advance(1500ms);
  EXPECT_EQ(toUnixMillis(clock.now()), 2'500);
  EXPECT_EQ(clock.steadyNow() - steady, 1500ms);
}

TEST(SystemClockTest, SleepIsCancelledPromptly) {
  std::stop_source stop;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sleepFor(60s, stop.get_token()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(SystemClockTest, ShortSleepCompletes) { EXPECT_TRUE(sleepFor(1ms, {})); }

TEST(UiDispatcherTest, RunsInlineWithoutPosterAndQueuesWithOne) {
  int ran = 0;
  postToUi([&] { ++ran; });
  EXPECT_EQ(ran, 1);

  UiTaskQueue queue;
  setUiPoster(queue.poster());
  postToUi([&] { ++ran; });
  postToUi([&] { ran += 10; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(queue.runPending(), 2);
  // 1 from the inline call, then 1 and 10 from the queue.
  EXPECT_EQ(ran, 12);
  // The poster setting outlives this test while the queue does not, so it is reset before the
  // queue is destroyed.
  setUiPoster(nullptr);
}

}  // namespace
}  // namespace corvane::core
