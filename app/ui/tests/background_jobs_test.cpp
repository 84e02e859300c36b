/*
 * Runs real jobs on a BackgroundJobs set and checks how they end and how they report back. Jobs
 * get a stop token and change state captured by reference, so a test reads the final result only
 * after the set has waited for them. Work posted from a job through postGuarded() runs later, when
 * the test lets the event loop turn.
 */
#include <atomic>
#include <chrono>
#include <memory>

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
        // Counted only after the stop was seen, so a total of 3 right after the block shows that
        // the destructor both asked and waited.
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
  // The second job ignores its token, so it sets its flag even when the stop comes first; the wait
  // makes the flag readable.
  jobs.stopAll();
  EXPECT_TRUE(second);
  EXPECT_EQ(jobs.running(), 0U);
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
  // The block's end waited for the job, so the posts were made while this object lived; it goes
  // before the event loop can deliver them.
  gone.reset();
  processUntil([&] { return ranAlive == 1 && handed != nullptr; });
  // One more pass gives a wrongly kept post its chance to run before the zero is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(ranAlive, 1);
  EXPECT_EQ(handed, alive.get());
  EXPECT_EQ(ranGone, 0);
}

}  // namespace
}  // namespace corvane::app
