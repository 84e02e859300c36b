#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <utility>

#include "workspace/follow_up_queue.h"

namespace corvane::chatscreen {

using workspace::FollowUpQueue;
using workspace::Scheduler;

}  // namespace corvane::chatscreen

namespace corvane::chatscreen::testing {

// A scheduler whose time moves only by advance(): due steps run in time
// order (steps of the same moment in the order they were scheduled).
class ManualScheduler final : public Scheduler {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> step) override {
    pending_.emplace(std::pair{now_ + delay, sequence_++}, std::move(step));
  }
  void advance(std::chrono::milliseconds by) {
    const auto until = now_ + by;
    while (!pending_.empty() && pending_.begin()->first.first <= until) {
      auto first = pending_.begin();
      now_ = first->first.first;
      std::function<void()> step = std::move(first->second);
      pending_.erase(first);
      if (step) step();
    }
    now_ = until;
  }
  std::size_t pendingCount() const { return pending_.size(); }
  std::chrono::milliseconds now() const { return now_; }

 private:
  std::chrono::milliseconds now_{0};
  long sequence_ = 0;
  std::map<std::pair<std::chrono::milliseconds, long>, std::function<void()>> pending_;
};

}  // namespace corvane::chatscreen::testing
