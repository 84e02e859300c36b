#pragma once

#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace corvane::app {

// Runs the GUI thread's events until `done` answers true, for at most 5 s.
inline void processUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace corvane::app
