/*
 * Runs a step once after a delay; with `this` as the timer's context, destroying the scheduler
 * drops pending steps.
 */
#include "chatscreen/qt_scheduler.h"

#include <QTimer>

namespace corvane::chatscreen {

void QtScheduler::after(std::chrono::milliseconds delay, std::function<void()> step) {
  QTimer::singleShot(delay, this, std::move(step));
}

}  // namespace corvane::chatscreen
