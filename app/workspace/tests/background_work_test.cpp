#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "workspace/background_work.h"

namespace corvane::workspace {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until the worker has made `calls` attempts and parked
// again on the clock.
void waitUntilParked(const core::ManualClock& clock, const std::atomic<int>& counter, int calls) {
  for (int i = 0; i < 5000 && !(counter.load() >= calls && clock.sleepers() == 1); ++i) std::this_thread::sleep_for(1ms);
}

TEST(RetryWorker, RetriesEachHalfUntilBothSucceededOnceOnTheClock) {
  core::ManualClock clock;
  std::atomic<int> closedCalls = 0;
  std::atomic<int> policyCalls = 0;
  std::atomic<bool> backendUp = false;
  // The closed-mode and offline-policy loop: a call that succeeded once is
  // not repeated.
  bool closedDone = false;
  bool policyDone = false;
  RetryWorker worker(
      clock,
      [&](std::stop_token) {
        if (!closedDone) {
          ++closedCalls;
          closedDone = backendUp.load();
        }
        if (!policyDone) {
          ++policyCalls;
          policyDone = backendUp.load() && policyCalls >= 3;
        }
        return closedDone && policyDone;
      },
      RetryWorker::everyMinute);
  clock.waitForSleepers(1);
  EXPECT_EQ(closedCalls, 1);
  EXPECT_EQ(policyCalls, 1);
  clock.advance(59s);
  EXPECT_EQ(closedCalls, 1);
  backendUp = true;
  clock.advance(1s);
  waitUntilParked(clock, policyCalls, 2);
  EXPECT_EQ(closedCalls, 2);  // answered now
  EXPECT_EQ(policyCalls, 2);  // still failing
  clock.advance(60s);
  for (int i = 0; i < 5000 && !worker.finished(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(worker.finished());
  EXPECT_EQ(closedCalls, 2);
  EXPECT_EQ(policyCalls, 3);
}

TEST(RetryWorker, SupportBackoffDoublesToFiveMinutes) {
  std::vector<int> waits;
  for (int n = 1; n <= 8; ++n) waits.push_back(static_cast<int>(RetryWorker::doublingFromFifteen(n).count()));
  EXPECT_EQ(waits, (std::vector<int>{15, 30, 60, 120, 240, 300, 300, 300}));
}

TEST(RetryWorker, DestroyingItEndsTheWait) {
  core::ManualClock clock;
  std::atomic<int> calls = 0;
  {
    RetryWorker worker(clock, [&](std::stop_token) { return ++calls > 100; }, RetryWorker::everyMinute);
    clock.waitForSleepers(1);
  }
  EXPECT_EQ(calls, 1);
}

TEST(WorkerQueue, RunsJobsInOrderAndSurvivesOneThatThrows) {
  std::vector<int> ran;
  std::promise<void> done;
  {
    WorkerQueue queue;
    queue.post([&](std::stop_token) { ran.push_back(1); });
    queue.post([&](std::stop_token) { throw std::runtime_error("boom"); });
    queue.post([&](std::stop_token) {
      ran.push_back(3);
      done.set_value();
    });
    done.get_future().wait();
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace corvane::workspace
