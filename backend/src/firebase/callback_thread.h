#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs listener callbacks one at a time on its own thread, never under the
// lock of whoever posted them, and lets a listener be forgotten with the
// guarantee ListenerRegistration promises: once forget() returns, that
// listener's callback is not running and will not run again (unless forget()
// is called from inside the callback itself).
namespace corvane::backend::firebase {

class CallbackThread {
 public:
  using Owner = std::uint64_t;

  CallbackThread();
  ~CallbackThread();
  CallbackThread(const CallbackThread&) = delete;
  CallbackThread& operator=(const CallbackThread&) = delete;

  // A fresh owner id for one listener.
  Owner newOwner();
  void post(Owner owner, std::function<void()> task);
  void forget(Owner owner);

 private:
  struct Task {
    Owner owner;
    std::function<void()> run;
  };
  void loop(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Task> tasks_;
  Owner nextOwner_ = 1;
  Owner running_ = 0;
  std::thread::id threadId_;
  std::jthread thread_;
};

}  // namespace corvane::backend::firebase
