#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>

#include <QPointer>

#include "ui/gui_tasks.h"

namespace corvane::app {

// The blocking work of a GUI-thread model, each job on a thread of its own.
// Jobs are started from the owner's thread; finished threads are reaped at
// the next start. Destroying the set asks every job to stop and waits for
// it, so an owner declares it after everything its jobs read.
class BackgroundJobs {
 public:
  using Work = std::function<void(std::stop_token)>;

  BackgroundJobs() = default;
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;
  ~BackgroundJobs() { stopAll(); }

  void start(Work work);

  // Asks every running job to stop and waits for all of them.
  void stopAll();

  // Jobs started and not yet finished.
  [[nodiscard]] std::size_t running() const;

 private:
  struct Job {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::list<Job> jobs_;
};

// Queues `task` on the GUI thread; it runs only if `guard` (a pointer taken
// on the GUI thread) still points at a live object by then.
template <class T, class Task>
void postGuarded(QPointer<T> guard, Task task) {
  postToGuiThread([guard, task = std::move(task)]() mutable {
    if (guard.data() != nullptr) task();
  });
}

}  // namespace corvane::app
