#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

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

// Queues `task` on the GUI thread from any thread; it runs only if `guard`
// still points at a live object by then, and is handed that object when it
// takes one (`task(object)`), else called bare. The guard must be taken on
// the GUI thread while the object lives (a worker copies it, never makes
// one from a raw pointer) and is read on the GUI thread only, so the object
// may go at any time before the task runs.
template <class T, class Task>
void postGuarded(QPointer<T> guard, Task task) {
  postToGuiThread([guard, task = std::move(task)]() mutable {
    T* object = guard.data();
    if (object == nullptr) return;
    if constexpr (std::is_invocable_v<Task&, T&>) {
      task(*object);
    } else {
      task();
    }
  });
}

}  // namespace corvane::app
