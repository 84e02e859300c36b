/*
 * Checks that tasks given to core::postToUi on a worker run later on the GUI thread, in posting
 * order, while a UiThreadPoster lives, and inline once it is gone.
 */
#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include "corvane/core/ui_dispatcher.h"
#include "event_loop_support.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app {
namespace {

TEST(UiThreadPoster, RunsWorkerTasksOnTheGuiThread) {
  UiThreadPoster poster;
  std::atomic<bool> ran = false;
  QThread* ranOn = nullptr;
  std::thread worker([&] {
    core::postToUi([&] {
      ranOn = QThread::currentThread();
      ran = true;
    });
  });
  // Joined before any event is processed, so the task is already posted and a false flag means it
  // is waiting.
  worker.join();
  EXPECT_FALSE(ran) << "a posted task waits for the event loop";
  processUntil([&] { return ran.load(); });
  ASSERT_TRUE(ran);
  EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(UiThreadPoster, TasksAfterThePosterIsGoneRunInline) {
  { UiThreadPoster poster; }
  bool ran = false;
  core::postToUi([&] { ran = true; });
  EXPECT_TRUE(ran) << "without a poster the headless default runs inline";
}

TEST(UiThreadPoster, KeepsTheOrderOfPostedTasks) {
  UiThreadPoster poster;
  std::vector<int> order;
  std::thread worker([&] {
    // Captures i by value, as the loop has ended when the tasks run.
    for (int i = 0; i < 100; ++i) core::postToUi([&order, i] { order.push_back(i); });
  });
  worker.join();
  processUntil([&] { return order.size() == 100; });
  // Fatal, because the loop below would index past a shorter vector.
  ASSERT_EQ(order.size(), 100U);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace corvane::app
