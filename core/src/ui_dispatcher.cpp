/*
 * Sends tasks to the UI through one poster shared by the whole process, or runs them at once on
 * the calling thread while none is set. A queue's poster() holds them until runPending().
 */
#include "corvane/core/ui_dispatcher.h"

#include <mutex>

namespace corvane::core {
namespace {

std::mutex& posterMutex() {
  static std::mutex mutex;
  return mutex;
}

UiPoster& installedPoster() {
  static UiPoster poster;
  return poster;
}

}  // namespace

void setUiPoster(UiPoster poster) {
  std::lock_guard lock(posterMutex());
  installedPoster() = std::move(poster);
}

void postToUi(UiTask task) {
  UiPoster poster;
  {
    std::lock_guard lock(posterMutex());
    poster = installedPoster();
  }
  if (poster) {
    poster(std::move(task));
  } else if (task) {
    task();
  }
}

void UiTaskQueue::post(UiTask task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

int UiTaskQueue::runPending() {
  std::deque<UiTask> batch;
  {
    std::lock_guard lock(mutex_);
    // Tasks run outside the lock, so one may post again; that task waits for the next call.
    batch.swap(tasks_);
  }
  int ran = 0;
  for (auto& task : batch) {
    if (task) task();
    ++ran;
  }
  return ran;
}

UiPoster UiTaskQueue::poster() {
  // The queue must outlive this poster, which keeps a bare pointer to it.
  return [this](UiTask task) { post(std::move(task)); };
}

}  // namespace corvane::core
