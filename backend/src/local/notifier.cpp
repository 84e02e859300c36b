/*
 * Runs callbacks one at a time on a single background thread, which starts with the object and
 * sleeps on a condition variable until the queue holds work. Posting threads touch the queue only
 * under the mutex, and the thread takes one task per round and calls it after releasing the mutex,
 * so a callback may itself post.
 */
#include "notifier.h"

namespace corvane::backend::local {

Notifier::Notifier() : thread_([this](std::stop_token stop) { run(stop); }) {}

Notifier::~Notifier() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void Notifier::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void Notifier::post(std::vector<std::function<void()>> tasks) {
  if (tasks.empty()) return;
  {
    std::lock_guard lock(mutex_);
    for (auto& task : tasks) tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void Notifier::setPeriodic(std::chrono::milliseconds interval, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    interval_ = interval;
    periodic_ = std::move(task);
  }
  ready_.notify_one();
}

bool Notifier::onNotifierThread() const noexcept { return std::this_thread::get_id() == thread_.get_id(); }

void Notifier::run(std::stop_token stop) {
  while (true) {
    // Stays empty when the wait ended because work is queued, which the check below relies on.
    // Once a stop is requested, tasks still queued run before the loop returns.
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      if (periodic_) {
        if (!ready_.wait_for(lock, stop, interval_, [&] { return !tasks_.empty(); })) {
          if (stop.stop_requested()) return;
          task = periodic_;
        }
      } else if (!ready_.wait(lock, stop, [&] { return !tasks_.empty(); })) {
        return;
      }
      if (!task) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
    }
    // A listener that throws must not end notification for everyone else.
    try {
      task();
    } catch (...) {
    }
  }
}

}  // namespace corvane::backend::local
