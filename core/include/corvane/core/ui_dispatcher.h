#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace corvane::core {

using UiTask = std::function<void()>;
using UiPoster = std::function<void(UiTask)>;

// The one way worker code reaches the UI thread. The application installs a
// poster that queues the task on the Qt event loop; until then (headless
// tools, tests) tasks run inline on the calling thread.
void setUiPoster(UiPoster poster);
void postToUi(UiTask task);

// A poster for headless hosts and tests that keeps tasks until the owning
// thread drains them, the way an event loop would.
class UiTaskQueue {
 public:
  void post(UiTask task);
  // Runs every task queued so far, in order; returns how many ran.
  int runPending();
  UiPoster poster();

 private:
  std::mutex mutex_;
  std::deque<UiTask> tasks_;
};

}  // namespace corvane::core
