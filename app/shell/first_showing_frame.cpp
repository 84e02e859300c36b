#include "shell/first_showing_frame.h"

#include <atomic>
#include <cstdint>
#include <memory>

#include <QMetaObject>
#include <QPointer>
#include <QQuickWindow>

namespace corvane::app {

namespace {

struct Watch {
  std::function<bool()> shows;
  std::function<void()> then;
  // Frames begun and swapped since the watch began, and the number of the
  // first frame begun while `shows` held (0: none yet). Frames are swapped
  // in the order they began.
  std::atomic<std::int64_t> begun = 0;
  std::atomic<std::int64_t> swapped = 0;
  std::atomic<std::int64_t> showing = 0;
  std::atomic<bool> heard = false;
  bool stopped = false;  // the receiver's thread only
  QMetaObject::Connection began;
  QMetaObject::Connection swap;
};

}  // namespace

std::function<void()> whenFirstFrameShows(QQuickWindow& window, QObject& receiver, std::function<bool()> shows,
                                          std::function<void()> then) {
  auto watch = std::make_shared<Watch>();
  watch->shows = std::move(shows);
  watch->then = std::move(then);
  const auto stop = [watch] {
    watch->stopped = true;
    QObject::disconnect(watch->began);
    QObject::disconnect(watch->swap);
  };
  // On the GUI thread, before the frame's polish and the renderer's sync.
  watch->began = QObject::connect(
      &window, &QQuickWindow::afterAnimating, &window,
      [watch] {
        const std::int64_t frame = ++watch->begun;
        if (watch->showing.load() == 0 && watch->shows()) watch->showing = frame;
      },
      Qt::DirectConnection);
  watch->swap = QObject::connect(
      &window, &QQuickWindow::frameSwapped, &window,
      [watch, target = QPointer<QObject>(&receiver), stop] {
        const std::int64_t frame = ++watch->swapped;
        const std::int64_t showing = watch->showing.load();
        if (showing == 0 || frame < showing || watch->heard.exchange(true)) return;
        if (target.isNull()) return;
        QMetaObject::invokeMethod(
            target.data(),
            [watch, stop] {
              if (watch->stopped) return;
              stop();
              watch->then();
            },
            Qt::QueuedConnection);
      },
      Qt::DirectConnection);
  return stop;
}

}  // namespace corvane::app
