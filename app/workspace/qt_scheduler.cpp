/*
 * Turns each step into a one-shot timer, run in the scheduler's thread.
 */
#include "workspace/qt_scheduler.h"

#include <QTimer>

namespace corvane::workspace {

void QtScheduler::after(std::chrono::milliseconds delay, std::function<void()> step) {
  QTimer::singleShot(delay, this, std::move(step));
}

}  // namespace corvane::workspace
