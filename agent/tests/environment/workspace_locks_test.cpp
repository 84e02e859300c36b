/*
 * Exercises the per-path locking of WorkspaceLocks with real threads: mutual exclusion, arrival
 * order, release after an exception, cancelled waiters and one lock for several spellings of a
 * file. The contention tests share a pattern: the test thread takes the lock with acquire, starts
 * threads that block on the same path, calls waitForWaiters until they are queued, then releases
 * and joins. That wait replaces sleeps and makes the order deterministic. The closing isHeld
 * checks show whether the path ended up free.
 */
#include "corvane/agent/environment/workspace_locks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/cancellation.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::agent {
namespace {

namespace fs = std::filesystem;

class WorkspaceLocksTest : public ::testing::Test {
 protected:
  // Only the directory is canonicalised, because fs::canonical throws for a path that does not
  // exist and the tests lock files they do not create.
  fs::path file(const std::string& name) const { return fs::canonical(temp_.path()) / name; }

  testing::TempDir temp_;
  WorkspaceLocks locks_;
};

TEST_F(WorkspaceLocksTest, SecondBodyStartsOnlyAfterTheFirstFinished) {
  const fs::path path = file("a.txt");
  std::vector<std::string> log;
  std::mutex logMutex;
  auto note = [&](std::string entry) {
    std::lock_guard lock(logMutex);
    log.push_back(std::move(entry));
  };

  auto first = locks_.acquire(path);
  std::jthread second([&] { locks_.withLock(path, [&] { note("second"); }); });
  // Without this wait the second thread might start after the release, and the expected log would
  // appear even if nothing excluded it.
  locks_.waitForWaiters(path, 1);
  note("first done");
  first.release();
  second.join();
  EXPECT_EQ(log, (std::vector<std::string>{"first done", "second"}));
  EXPECT_FALSE(locks_.isHeld(path));
}

TEST_F(WorkspaceLocksTest, ServesWaitersInArrivalOrder) {
  const fs::path path = file("a.txt");
  std::vector<int> order;
  std::mutex orderMutex;
  auto holder = locks_.acquire(path);
  std::vector<std::jthread> threads;
  for (int i = 1; i <= 3; ++i) {
    threads.emplace_back([&, i] {
      locks_.withLock(path, [&] {
        std::lock_guard lock(orderMutex);
        order.push_back(i);
      });
    });
    // Thread i is known to be queued before thread i + 1 starts, so the arrival order is 1, 2, 3
    // by construction.
    locks_.waitForWaiters(path, static_cast<std::size_t>(i));
  }
  holder.release();
  threads.clear();  // joins
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(locks_.isHeld(path));
}

TEST_F(WorkspaceLocksTest, DifferentPathsDoNotWaitForEachOther) {
  auto holdA = locks_.acquire(file("a.txt"));
  bool ranB = false;
  std::jthread other([&] { locks_.withLock(file("b.txt"), [&] { ranB = true; }); });
  other.join();  // would hang if b waited for a
  EXPECT_TRUE(ranB);
  EXPECT_TRUE(locks_.isHeld(file("a.txt")));
}

TEST_F(WorkspaceLocksTest, AFailingBodyReleasesTheLockForTheNextWaiter) {
  const fs::path path = file("a.txt");
  auto holder = locks_.acquire(path);
  bool nextRan = false;
  std::jthread failing([&] {
    // The exception must be caught inside the thread, since one that escapes a thread function
    // calls std::terminate.
    EXPECT_THROW(locks_.withLock(path, [&]() -> int { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
  });
  locks_.waitForWaiters(path, 1);
  std::jthread next([&] { locks_.withLock(path, [&] { nextRan = true; }); });
  locks_.waitForWaiters(path, 2);
  holder.release();
  failing.join();
  next.join();
  EXPECT_TRUE(nextRan);
  EXPECT_FALSE(locks_.isHeld(path));
}

TEST_F(WorkspaceLocksTest, ReturnsTheBodysValue) {
  EXPECT_EQ(locks_.withLock(file("a.txt"), [] { return 42; }), 42);
  EXPECT_FALSE(locks_.isHeld(file("a.txt")));
}

TEST_F(WorkspaceLocksTest, TwoSpellingsOfOneFileAreOneLock) {
  // The folder and the link are real, but f.txt is not created, so the key has to work for a file
  // that does not exist yet.
  fs::create_directories(file("dir"));
  fs::create_symlink(file("dir"), file("alias"));
  const std::vector<fs::path> spellings = {
      file("dir") / "f.txt",
      file("dir") / "." / "f.txt",
      file("dir") / ".." / "dir" / "f.txt",
      file("alias") / "f.txt",
      fs::path(file("dir").string() + "//f.txt"),
  };
  for (const auto& spelling : spellings) {
    EXPECT_EQ(WorkspaceLocks::keyFor(spelling), WorkspaceLocks::keyFor(file("dir") / "f.txt"))
        << spelling;
  }
  EXPECT_NE(WorkspaceLocks::keyFor(file("dir") / "F.txt"), WorkspaceLocks::keyFor(file("dir") / "f.txt"));

  auto holder = locks_.acquire(file("alias") / "f.txt");
  EXPECT_TRUE(locks_.isHeld(file("dir") / "f.txt"));
  bool ran = false;
  std::jthread other([&] { locks_.withLock(file("dir") / ".." / "dir" / "f.txt", [&] { ran = true; }); });
  locks_.waitForWaiters(file("dir") / "f.txt", 1);
  EXPECT_FALSE(ran);
  holder.release();
  other.join();
  EXPECT_TRUE(ran);
}

TEST_F(WorkspaceLocksTest, AStoppedWaiterLeavesTheQueueWithoutTheLock) {
  const fs::path path = file("a.txt");
  auto holder = locks_.acquire(path);
  std::stop_source stop;
  bool cancelled = false;
  std::jthread waiter([&] {
    try {
      locks_.acquire(path, stop.get_token());
    } catch (const core::CancelledError&) {
      cancelled = true;
    }
  });
  // Makes sure the stop request meets a queued waiter, not an acquire that begins with an already
  // stopped token.
  locks_.waitForWaiters(path, 1);
  stop.request_stop();
  waiter.join();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(locks_.waiterCount(path), 0u);
  EXPECT_TRUE(locks_.isHeld(path));
  holder.release();
  EXPECT_FALSE(locks_.isHeld(path));
}

TEST_F(WorkspaceLocksTest, GuardsMoveAndReleaseOnce) {
  const fs::path path = file("a.txt");
  WorkspaceLocks::Guard outer;
  EXPECT_FALSE(outer.holds());
  {
    auto inner = locks_.acquire(path);
    // Ownership moves to outer, so the end of inner's scope must not free the lock; the isHeld
    // check after the block depends on that.
    outer = std::move(inner);
    EXPECT_FALSE(inner.holds());  // NOLINT(bugprone-use-after-move): a moved-from guard holds nothing
  }
  EXPECT_TRUE(locks_.isHeld(path));
  outer.release();
  outer.release();
  EXPECT_FALSE(locks_.isHeld(path));
}

TEST_F(WorkspaceLocksTest, ManyThreadsOnOnePathNeverOverlap) {
  const fs::path path = file("counter");
  constexpr int kWriterThreads = 8;
  constexpr int kRoundsPerThread = 200;
  // Plain integers on purpose: the path lock is their sole protection. Lost updates could show as
  // a total below 8 * 200 = 1600, and an overlap as maxInside above 1.
  int inside = 0;
  int maxInside = 0;
  long total = 0;
  std::latch start(kWriterThreads);
  {
    // The inner scope joins the threads before the counters are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kWriterThreads; ++t) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int r = 0; r < kRoundsPerThread; ++r) {
          locks_.withLock(path, [&] {
            ++inside;
            maxInside = std::max(maxInside, inside);
            ++total;
            --inside;
          });
        }
      });
    }
  }
  EXPECT_EQ(maxInside, 1);
  EXPECT_EQ(total, kWriterThreads * kRoundsPerThread);
  EXPECT_FALSE(locks_.isHeld(path));
}

TEST(WorkspaceLocksShared, IsOneInstance) { EXPECT_EQ(&WorkspaceLocks::shared(), &WorkspaceLocks::shared()); }

}  // namespace
}  // namespace corvane::agent
