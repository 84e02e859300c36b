#pragma once

#include <atomic>
#include <future>

namespace corvane::app::admin::billing {

// A scripted answer of the backend held until the test lets it go: while
// held, the handler waits in waitIfHeld() (and says so in waiting()); the
// one release() lets every waiting and later call through. A fixture
// releases it in its teardown, so that no handler thread waits past the
// test.
class HeldAnswer {
 public:
  HeldAnswer() = default;
  HeldAnswer(const HeldAnswer&) = delete;
  HeldAnswer& operator=(const HeldAnswer&) = delete;
  ~HeldAnswer() { release(); }

  void hold(bool held = true) { holding_ = held; }
  // In the handler, on the backend's thread.
  void waitIfHeld() {
    if (!holding_) return;
    waiting_ = true;
    gate_.wait();
  }
  bool waiting() const { return waiting_; }
  void release() {
    if (!released_.exchange(true)) promise_.set_value();
  }

 private:
  std::atomic<bool> holding_{false};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> released_{false};
  std::promise<void> promise_;
  std::shared_future<void> gate_ = promise_.get_future().share();
};

}  // namespace corvane::app::admin::billing
