// The administration's job threads: each finished thread is joined, not
// kept until the screen goes, and the owner's end stops and joins the
// threads still working.
#include "admin/shell/admin_jobs.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace corvane::app::admin {
namespace {

TEST(AdminJobsTest, FinishedThreadsAreJoined) {
  QObject context;
  AdminJobs jobs;
  int delivered = 0;
  for (int i = 0; i < 40; ++i) {
    jobs.run(&context, [i](std::stop_token) { return i; }, [&](int) { ++delivered; }, [](std::exception_ptr) {});
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == 40; }));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    jobs.reap();
    return jobs.threads() == 0;
  }));
  // Starting a job joins the ones that ended before it.
  jobs.run(&context, [](std::stop_token) { return 0; }, [&](int) { ++delivered; }, [](std::exception_ptr) {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == 41; }));
  EXPECT_LE(jobs.threads(), 1u);
}

TEST(AdminJobsTest, TheEndStopsAndJoinsWorkingThreadsWithoutDelivering) {
  QObject context;
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::atomic<bool>>(false);
  bool delivered = false;
  {
    AdminJobs jobs;
    jobs.run(
        &context,
        [stopped, started](std::stop_token stop) {
          started->store(true);
          while (!stop.stop_requested()) std::this_thread::yield();
          stopped->store(true);
          return 1;
        },
        [&](int) { delivered = true; }, [](std::exception_ptr) {});
    while (!started->load()) std::this_thread::yield();
  }
  // The thread has been joined: its last step ran before the end returned.
  EXPECT_TRUE(stopped->load());
  QTest::qWait(0);
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace corvane::app::admin
