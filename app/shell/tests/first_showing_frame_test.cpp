// The launch's deferred work waits for a frame of the signed-in window, not
// for the launch's own frame heard late.
#include "shell/first_showing_frame.h"

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace corvane::app {
namespace {

// Waits for the window's next swapped frame and delivers what it queued.
bool nextFrame(QQuickWindow& window) {
  QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
  window.update();
  if (!swapped.wait(5000)) return false;
  QCoreApplication::processEvents();
  return true;
}

TEST(FirstShowingFrameTest, AFrameBegunBeforeTheChangeIsNotTheOneThatShowsIt) {
  QQuickWindow window;
  window.resize(120, 80);
  bool signedIn = false;
  int heard = 0;
  QObject receiver;
  // The change lands as the launch's frame is swapped, so the swap's notice
  // comes after it.
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&signedIn] { signedIn = true; },
                   Qt::DirectConnection);
  whenFirstFrameShows(window, receiver, [&signedIn] { return signedIn; }, [&heard] { ++heard; });

  QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
  window.show();
  ASSERT_TRUE(swapped.wait(5000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(signedIn);
  EXPECT_EQ(heard, 0) << "the frame began before the change";

  ASSERT_TRUE(nextFrame(window));
  EXPECT_EQ(heard, 1);
  ASSERT_TRUE(nextFrame(window));
  EXPECT_EQ(heard, 1) << "called once";
}

TEST(FirstShowingFrameTest, NothingIsCalledOnceStoppedOrWithoutItsReceiver) {
  for (const bool stopIt : {true, false}) {
    SCOPED_TRACE(stopIt ? "stopped" : "receiver gone");
    QQuickWindow window;
    window.resize(120, 80);
    int heard = 0;
    auto receiver = std::make_unique<QObject>();
    const auto stop = whenFirstFrameShows(window, *receiver, [] { return true; }, [&heard] { ++heard; });
    if (stopIt) stop();
    else receiver.reset();
    window.show();
    ASSERT_TRUE(nextFrame(window));
    ASSERT_TRUE(nextFrame(window));
    EXPECT_EQ(heard, 0);
  }
}

}  // namespace
}  // namespace corvane::app
