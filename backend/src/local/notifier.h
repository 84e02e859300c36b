#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::backend::local {

// One thread that runs posted callbacks in order, outside every store lock.
// Listeners are wrapped in a Subscription so that removing one waits for a
// running call and guarantees no later call.
class Notifier {
 public:
  Notifier();
  ~Notifier();  // runs nothing more; joins the thread
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  void post(std::function<void()> task);
  // Posts every task at once: one wake of the notifier thread for all of
  // them (a commit seen by many listeners), each still run on its own.
  void post(std::vector<std::function<void()>> tasks);
  // Runs `task` on the notifier thread whenever `interval` passes without
  // other work (used to notice changes nobody posts, such as another
  // process's commits).
  void setPeriodic(std::chrono::milliseconds interval, std::function<void()> task);
  bool onNotifierThread() const noexcept;

  // Guards one listener's callback.
  class Subscription {
   public:
    // Runs `call` unless the subscription was cancelled.
    template <class F>
    void deliver(F&& call) {
      std::lock_guard lock(mutex_);
      if (active_) call();
    }
    // After this returns no call is running (unless called from inside the
    // callback itself) and none will start.
    void cancel() {
      std::lock_guard lock(mutex_);
      active_ = false;
    }

   private:
    std::recursive_mutex mutex_;
    bool active_ = true;
  };

 private:
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> tasks_;
  std::chrono::milliseconds interval_{0};
  std::function<void()> periodic_;
  std::jthread thread_;
};

}  // namespace corvane::backend::local
