#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <QObject>

#include "ui/gui_tasks.h"

namespace corvane::app::admin {

// The administration's blocking work: each job on a thread of its own,
// its result handed back to the GUI thread for `context` (dropped when the
// context has gone). Threads that have finished are joined when the next
// job starts; the destructor stops and joins the rest, so a job never
// outlives what it reads and no thread outlives its owner.
class AdminJobs {
 public:
  AdminJobs() = default;
  AdminJobs(const AdminJobs&) = delete;
  AdminJobs& operator=(const AdminJobs&) = delete;
  ~AdminJobs() {
    std::list<Job> jobs;
    {
      std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
    }
    for (auto& job : jobs) job.thread.request_stop();
    for (auto& job : jobs)
      if (job.thread.joinable()) job.thread.join();
  }

  // `work(stop)` runs on the job's thread and returns a value; `done` gets
  // it on the GUI thread, `failed` the exception instead.
  template <class Work, class Done>
  void run(QObject* context, Work work, Done done, std::function<void(std::exception_ptr)> failed) {
    std::list<Job> finished;
    std::lock_guard lock(mutex_);
    reapLocked(finished);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    jobs_.push_back(Job{std::jthread([context, ended, work = std::move(work), done = std::move(done),
                                      failed = std::move(failed)](std::stop_token stop) mutable {
                          struct Ended {
                            std::atomic<bool>& flag;
                            ~Ended() { flag.store(true, std::memory_order_release); }
                          } mark{*ended};
                          try {
                            auto result = work(stop);
                            if (stop.stop_requested()) return;
                            postQueued(context, [done = std::move(done), result = std::move(result)]() mutable {
                              done(std::move(result));
                            });
                          } catch (...) {
                            if (stop.stop_requested()) return;
                            postQueued(context, [failed, error = std::current_exception()] { failed(error); });
                          }
                        }),
                        ended});
  }

  // The threads not yet joined (those still working and those that ended
  // since the last job started).
  std::size_t threads() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

  // Joins the threads that have ended.
  void reap() {
    std::list<Job> finished;
    std::lock_guard lock(mutex_);
    reapLocked(finished);
  }

 private:
  struct Job {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };

  // Moves the ended jobs out and joins them (each is past its last step).
  void reapLocked(std::list<Job>& finished) {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      const auto next = std::next(it);
      if (it->ended->load(std::memory_order_acquire)) finished.splice(finished.end(), jobs_, it);
      it = next;
    }
    for (auto& job : finished) job.thread.join();
  }

  mutable std::mutex mutex_;
  std::list<Job> jobs_;
};

}  // namespace corvane::app::admin
