#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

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

// The threads of this process, as the kernel lists them.
std::size_t processThreads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// A queue costs a thread only once it is given work; several posters racing
// to give it its first jobs start one thread, which runs each poster's jobs
// in their order.
TEST(WorkerQueue, StartsOneThreadWithItsFirstJobWhoeverPostsIt) {
  const std::size_t before = processThreads();
  {
    std::vector<std::unique_ptr<WorkerQueue>> idle;
    for (int i = 0; i < 8; ++i) idle.push_back(std::make_unique<WorkerQueue>());
    EXPECT_EQ(processThreads(), before) << "no job, no thread";
  }
  constexpr int kPosters = 4;
  constexpr int kJobs = 50;
  std::mutex mutex;
  std::set<std::thread::id> ranOn;
  std::vector<std::vector<int>> order(kPosters);
  std::atomic<int> left{kPosters * kJobs};
  std::promise<void> done;
  {
    WorkerQueue queue;
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&, p] {
        while (!go.load()) std::this_thread::yield();
        for (int j = 0; j < kJobs; ++j) {
          queue.post([&, p, j](std::stop_token) {
            {
              std::lock_guard lock(mutex);
              ranOn.insert(std::this_thread::get_id());
              order[static_cast<std::size_t>(p)].push_back(j);
            }
            if (--left == 0) done.set_value();
          });
        }
      });
    }
    go = true;
    for (auto& poster : posters) poster.join();
    done.get_future().wait();
  }
  EXPECT_EQ(ranOn.size(), 1u);
  for (const auto& jobs : order) {
    ASSERT_EQ(jobs.size(), static_cast<std::size_t>(kJobs));
    EXPECT_TRUE(std::is_sorted(jobs.begin(), jobs.end()));
  }
}

// Going away, a queue stops the running job's token and drops the jobs
// still waiting; one that never ran anything goes at once.
TEST(WorkerQueue, StopsTheRunningJobAndDropsTheWaitingOnesWhenDestroyed) {
  std::atomic<bool> stopped{false};
  std::atomic<bool> laterRan{false};
  {
    WorkerQueue queue;
    std::promise<void> started;
    queue.post([&](std::stop_token stop) {
      started.set_value();
      while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
      stopped = true;
    });
    queue.post([&](std::stop_token) { laterRan = true; });
    started.get_future().wait();
  }
  EXPECT_TRUE(stopped.load());
  EXPECT_FALSE(laterRan.load());
}

}  // namespace
}  // namespace corvane::workspace
