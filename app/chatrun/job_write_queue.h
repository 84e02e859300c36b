#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane::chatrun {

// The record writes of one job, one after another on a thread of their own.
// Plan, checkpoint and image events of a run each add a write while the run
// goes on; the finishing adds its writes behind them, so a late checkpoint
// can never land after the final state of the message or move the chat's
// agent memory back. A write's errors are its own business: a task that
// throws loses only itself.
class JobWriteQueue {
 public:
  using Task = std::function<void()>;

  JobWriteQueue();
  // Runs what was queued, then ends the thread.
  ~JobWriteQueue();
  JobWriteQueue(const JobWriteQueue&) = delete;
  JobWriteQueue& operator=(const JobWriteQueue&) = delete;

  void post(Task task);
  // Blocks until every task posted before the call has run. Not from a task.
  void drain();

 private:
  void work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Task> tasks_;
  bool busy_ = false;
  std::jthread thread_;
};

}  // namespace corvane::chatrun
