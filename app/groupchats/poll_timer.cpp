#include "groupchats/poll_timer.h"

#include <QPointer>

#include "ui/background_jobs.h"

namespace corvane::groupchats {

void PollTimer::start(std::chrono::nanoseconds after, QObject* context, std::function<void()> due) {
  cancel();
  // The guard is taken here, on the context's thread, and read there.
  QPointer<QObject> guard(context);
  thread_ = std::jthread([&clock = clock_, after, guard, due = std::move(due)](std::stop_token stop) {
    if (!clock.sleepFor(after, stop) || stop.stop_requested()) return;
    app::postGuarded(guard, due);
  });
}

void PollTimer::cancel() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

}  // namespace corvane::groupchats
