// Workers post through core::postToUi while the poster comes and goes: the
// dispatcher runs a poster outside its lock, so a worker may still be inside
// one after the poster was uninstalled and destroyed. That late post must
// not touch the poster that went, and a task queued for it goes with it.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "corvane/core/ui_dispatcher.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app {
namespace {

TEST(UiThreadPosterThreads, APosterGoingWhileWorkersPostIsNotTouchedAfterwards) {
  std::atomic<bool> done = false;
  std::atomic<int> ran = 0;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      while (!done.load()) core::postToUi([&ran] { ran.fetch_add(1); });
    });
  }
  // The poster lives in storage of the test's own, so what a late post
  // would read of it after it went is known: the bytes written over it.
  alignas(UiThreadPoster) std::byte storage[sizeof(UiThreadPoster)];
  for (int round = 0; round < 20000; ++round) {
    auto* poster = new (storage) UiThreadPoster;
    QCoreApplication::processEvents();
    poster->~UiThreadPoster();
    std::memset(storage, 0xA5, sizeof storage);
  }
  done.store(true);
  for (auto& worker : workers) worker.join();
  // What was queued for the last poster went with it.
  const int before = ran.load();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.load(), before);
}

}  // namespace
}  // namespace corvane::app
