#pragma once

#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

#include <QObject>

#include "ui/gui_tasks.h"

namespace corvane::app::admin {

// The administration's blocking work: each job on a thread of its own,
// its result handed back to the GUI thread for `context` (dropped when the
// context has gone). The destructor stops and joins every thread, so a job
// never outlives what it reads.
class AdminJobs {
 public:
  AdminJobs() = default;
  AdminJobs(const AdminJobs&) = delete;
  AdminJobs& operator=(const AdminJobs&) = delete;
  ~AdminJobs() {
    std::list<std::jthread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& thread : threads) thread.request_stop();
  }

  // `work(stop)` runs on the job's thread and returns a value; `done` gets
  // it on the GUI thread, `failed` the exception instead.
  template <class Work, class Done>
  void run(QObject* context, Work work, Done done, std::function<void(std::exception_ptr)> failed) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back([context, work = std::move(work), done = std::move(done),
                           failed = std::move(failed)](std::stop_token stop) mutable {
      try {
        auto result = work(stop);
        if (stop.stop_requested()) return;
        postQueued(context, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
      } catch (...) {
        if (stop.stop_requested()) return;
        postQueued(context, [failed, error = std::current_exception()] { failed(error); });
      }
    });
  }

 private:
  std::mutex mutex_;
  std::list<std::jthread> threads_;
};

}  // namespace corvane::app::admin
