#include "workspace/background_work.h"

#include <algorithm>

namespace corvane::workspace {

WorkerQueue::WorkerQueue() = default;

WorkerQueue::~WorkerQueue() {
  thread_.request_stop();  // a queue never given a job has no thread to stop
  wake_.notify_all();
}

void WorkerQueue::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }
  wake_.notify_one();
}

void WorkerQueue::run(std::stop_token stop) {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job(stop);
    } catch (...) {
      // A job reports its own failures; one that throws anyway must not end
      // the worker of the whole window.
    }
    if (stop.stop_requested()) return;
  }
}

RetryWorker::RetryWorker(core::Clock& clock, Attempt attempt, Backoff backoff)
    : thread_([this, &clock, attempt = std::move(attempt), backoff = std::move(backoff)](std::stop_token stop) {
        for (int failures = 1;; ++failures) {
          if (attempt(stop)) break;
          if (stop.stop_requested() || !clock.sleepFor(backoff(failures), stop)) return;
        }
        finished_ = true;
      }) {}

RetryWorker::~RetryWorker() { thread_.request_stop(); }

std::chrono::seconds RetryWorker::everyMinute(int) { return std::chrono::seconds(60); }

std::chrono::seconds RetryWorker::doublingFromFifteen(int failures) {
  std::int64_t wait = 15;
  for (int i = 1; i < failures && wait < 300; ++i) wait *= 2;
  return std::chrono::seconds(std::min<std::int64_t>(wait, 300));
}

}  // namespace corvane::workspace
