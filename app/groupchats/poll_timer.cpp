#include "groupchats/poll_timer.h"

namespace corvane::groupchats {

void PollTimer::start(std::chrono::nanoseconds after, QObject* context, std::function<void()> due) {
  cancel();
  thread_ = std::jthread([&clock = clock_, after, context, due = std::move(due)](std::stop_token stop) {
    if (!clock.sleepFor(after, stop) || stop.stop_requested()) return;
    QMetaObject::invokeMethod(context, due, Qt::QueuedConnection);
  });
}

void PollTimer::cancel() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

}  // namespace corvane::groupchats
