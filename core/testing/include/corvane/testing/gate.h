#pragma once

#include <condition_variable>
#include <mutex>

namespace corvane::testing {

// Holds threads at a point the test chose: closed until opened, once.
// pass() blocks while the gate is closed; open() lets every waiter
// through, and every later one.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace corvane::testing
