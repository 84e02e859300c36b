#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include <QObject>

#include "corvane/core/clock.h"

namespace corvane::groupchats {

// Runs one callback on the GUI thread, for a QObject living there, once a
// span of the injected clock has passed; the callback is dropped if the
// object went meanwhile. Starting it again, cancel() and the destructor end
// a wait that is still running; a callback already posted may still arrive,
// so callers check their own generation.
class PollTimer {
 public:
  explicit PollTimer(core::Clock& clock) : clock_(clock) {}
  ~PollTimer() { cancel(); }
  PollTimer(const PollTimer&) = delete;
  PollTimer& operator=(const PollTimer&) = delete;

  void start(std::chrono::nanoseconds after, QObject* context, std::function<void()> due);
  void cancel();

 private:
  core::Clock& clock_;
  std::jthread thread_;
};

}  // namespace corvane::groupchats
