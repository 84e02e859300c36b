#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "corvane/core/clock.h"

namespace corvane::workspace {

// One worker thread that runs the window's blocking jobs (backend calls,
// record writes, the local model server) in the order they were posted.
// The thread starts with the first job: the many queues a signed-in window
// makes (one per model) cost no thread until they are given work.
// The destructor stops the running job's token, drops the queued ones and
// joins, so no job outlives the workspace that posted it.
class WorkerQueue {
 public:
  using Job = std::function<void(std::stop_token)>;

  WorkerQueue();
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  void post(Job job);

 private:
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Job> jobs_;
  std::jthread thread_;  // started by the first post, under mutex_
};

// Repeats a blocking attempt on its own thread until it reports success,
// waiting on the injected clock between failed attempts. Ends early when it
// is destroyed (the wait and the attempt's token are cancelled).
class RetryWorker {
 public:
  using Attempt = std::function<bool(std::stop_token)>;
  // The wait after the n-th failed attempt (n from 1).
  using Backoff = std::function<std::chrono::seconds(int failures)>;

  RetryWorker(core::Clock& clock, Attempt attempt, Backoff backoff);
  ~RetryWorker();
  RetryWorker(const RetryWorker&) = delete;
  RetryWorker& operator=(const RetryWorker&) = delete;

  bool finished() const noexcept { return finished_.load(); }

  // The closed-mode and offline-policy loop: every 60 seconds.
  static std::chrono::seconds everyMinute(int failures);
  // The support check: 15 s, doubling, at most 300 s.
  static std::chrono::seconds doublingFromFifteen(int failures);

 private:
  std::atomic<bool> finished_{false};
  std::jthread thread_;
};

}  // namespace corvane::workspace
