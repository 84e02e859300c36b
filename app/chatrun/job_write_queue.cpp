#include "chatrun/job_write_queue.h"

namespace corvane::chatrun {

JobWriteQueue::JobWriteQueue() : thread_([this](std::stop_token stop) { work(stop); }) {}

JobWriteQueue::~JobWriteQueue() {
  {
    // Under the lock, so the worker cannot miss the stop between its check
    // and its wait.
    std::lock_guard lock(mutex_);
    thread_.request_stop();
  }
  changed_.notify_all();
  thread_.join();
}

void JobWriteQueue::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  changed_.notify_all();
}

void JobWriteQueue::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return tasks_.empty() && !busy_; });
}

void JobWriteQueue::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A stop ends the thread only once the queue is empty: queued writes are
    // the record's last state and must not be lost.
    changed_.wait(lock, [&] { return !tasks_.empty() || stop.stop_requested(); });
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      task();
    } catch (...) {
      // Writes that follow a run never end it.
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace corvane::chatrun
