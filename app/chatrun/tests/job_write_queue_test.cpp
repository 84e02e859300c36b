/*
 * Tasks posted to a JobWriteQueue report back through locals captured by reference, and the tests
 * read those locals only after drain() or the queue's destructor has waited for the work.
 */
#include "chatrun/job_write_queue.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

TEST(JobWriteQueue, RunsTasksInPostingOrderFromManyThreads) {
  std::vector<int> order;  // touched only by the queue's thread
  {
    JobWriteQueue queue;
    std::vector<std::jthread> posters;
    std::atomic<int> next{0};
    // Holding the lock over both next++ and post() makes them one step; otherwise a thread could
    // take 5, and another take 6 and post it first.
    std::mutex posting;  // each poster's own order is what must hold
    for (int t = 0; t < 4; ++t) {
      posters.emplace_back([&] {
        for (int i = 0; i < 50; ++i) {
          std::lock_guard lock(posting);
          const int n = next++;
          queue.post([&order, n] { order.push_back(n); });
        }
      });
    }
    // Destroying the jthreads joins them, so all 4 * 50 posts are in the queue before drain()
    // starts waiting.
    posters.clear();
    queue.drain();
    ASSERT_EQ(order.size(), 200u);
  }
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(JobWriteQueue, DestructionRunsWhatWasQueuedAndAThrowingTaskLosesOnlyItself) {
  std::atomic<int> ran{0};
  {
    JobWriteQueue queue;
    queue.post([] { throw std::runtime_error("write failed"); });
    for (int i = 0; i < 10; ++i) queue.post([&] { ++ran; });
  }
  // The first task threw, yet the ten behind it ran before the destructor returned.
  EXPECT_EQ(ran.load(), 10);
}

TEST(JobWriteQueue, DrainWaitsForTheTaskInProgress) {
  JobWriteQueue queue;
  std::atomic<bool> done{false};
  queue.post([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = true;
  });
  queue.drain();
  EXPECT_TRUE(done.load());
}

}  // namespace
}  // namespace corvane::chatrun
