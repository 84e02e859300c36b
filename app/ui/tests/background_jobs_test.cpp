#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest.h>

#include "event_loop_support.h"
#include "ui/background_jobs.h"

namespace corvane::app {
namespace {

TEST(BackgroundJobs, DestroyingTheSetStopsAndWaitsForEveryJob) {
  std::atomic<int> stopped = 0;
  {
    BackgroundJobs jobs;
    for (int i = 0; i < 3; ++i) {
      jobs.start([&stopped](std::stop_token stop) {
        while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++stopped;
      });
    }
    EXPECT_EQ(jobs.running(), 3U);
  }
  EXPECT_EQ(stopped.load(), 3) << "every job saw the stop and ended before the set went";
}

TEST(BackgroundJobs, FinishedJobsAreReapedAtTheNextStart) {
  BackgroundJobs jobs;
  std::atomic<bool> first = false;
  jobs.start([&first](std::stop_token) { first = true; });
  while (!first) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  while (jobs.running() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::atomic<bool> second = false;
  jobs.start([&second](std::stop_token) { second = true; });
  jobs.stopAll();
  EXPECT_TRUE(second);
  EXPECT_EQ(jobs.running(), 0U);
}

TEST(OrderedJobs, JobsAreDoneOneAfterAnotherInTheirOrderAndGoingDoesWhatIsQueued) {
  std::vector<int> done;
  std::atomic<int> inside = 0;
  std::atomic<bool> overlapped = false;
  {
    OrderedJobs jobs;
    for (int i = 0; i < 50; ++i) {
      jobs.start([&, i] {
        if (inside.fetch_add(1) != 0) overlapped = true;
        if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        done.push_back(i);
        inside.fetch_sub(1);
      });
    }
  }  // the set goes with most of them still queued
  ASSERT_EQ(done.size(), 50U) << "nothing asked for is dropped";
  for (int i = 0; i < 50; ++i) EXPECT_EQ(done[static_cast<std::size_t>(i)], i);
  EXPECT_FALSE(overlapped);
}

TEST(OrderedJobs, AJobThatThrowsLeavesTheLaterOnesAndAFinishedSetTakesNoMore) {
  std::vector<int> done;
  OrderedJobs jobs;
  jobs.start([] { throw std::runtime_error("disk full"); });
  jobs.start([&] { done.push_back(1); });
  jobs.finish();
  jobs.start([&] { done.push_back(2); });
  jobs.finish();
  EXPECT_EQ(done, std::vector<int>{1});
}

TEST(BackgroundJobs, AGuardedPostIsDroppedWhenItsObjectHasGoneAndElseHandedTheObjectWhenItTakesOne) {
  auto alive = std::make_unique<QObject>();
  auto gone = std::make_unique<QObject>();
  int ranAlive = 0;
  int ranGone = 0;
  QObject* handed = nullptr;
  {
    BackgroundJobs jobs;
    QPointer<QObject> aliveGuard = alive.get();
    QPointer<QObject> goneGuard = gone.get();
    jobs.start([&, aliveGuard, goneGuard](std::stop_token) {
      postGuarded(aliveGuard, [&ranAlive] { ++ranAlive; });
      postGuarded(aliveGuard, [&handed](QObject& object) { handed = &object; });
      postGuarded(goneGuard, [&ranGone] { ++ranGone; });
      postGuarded(goneGuard, [&ranGone](QObject&) { ++ranGone; });
    });
  }
  gone.reset();
  processUntil([&] { return ranAlive == 1 && handed != nullptr; });
  QCoreApplication::processEvents();
  EXPECT_EQ(ranAlive, 1);
  EXPECT_EQ(handed, alive.get());
  EXPECT_EQ(ranGone, 0);
}

}  // namespace
}  // namespace corvane::app
