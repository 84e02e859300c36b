#pragma once

#include <mutex>

namespace corvane::files {

// Raised by a revert's file operation once the disk was, or may have been,
// changed, even when the operation then fails; read by the revert engine
// afterwards. Never lowered.
class MutationFlag {
 public:
  void raise() {
    std::lock_guard guard(lock_);
    flag_ = true;
  }
  bool isRaised() const {
    std::lock_guard guard(lock_);
    return flag_;
  }

 private:
  mutable std::mutex lock_;
  bool flag_ = false;
};

}  // namespace corvane::files
