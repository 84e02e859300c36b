#pragma once

#include <optional>
#include <stop_token>

#include "corvane/core/error.h"

namespace corvane::core {

// Thrown by blocking operations that gave up because their stop token was
// triggered. Distinct from time-outs, which have their own error types.
class CancelledError : public Error {
 public:
  CancelledError() : Error("cancelled") {}
  explicit CancelledError(const std::string& what) : Error(what) {}
};

// Throws CancelledError when stop has been requested on the token.
void throwIfCancelled(const std::stop_token& token);

// A stop source that also stops when its parent token stops, so cancelling a
// piece of work cancels everything it started. Stopping the child leaves the
// parent alone. Not copyable: the link to the parent lives in this object.
class ChildStopSource {
 public:
  explicit ChildStopSource(const std::stop_token& parent = {});
  ChildStopSource(const ChildStopSource&) = delete;
  ChildStopSource& operator=(const ChildStopSource&) = delete;

  std::stop_token token() const noexcept { return source_.get_token(); }
  bool requestStop() noexcept { return source_.request_stop(); }
  bool stopRequested() const noexcept { return source_.stop_requested(); }

 private:
  struct Forward {
    std::stop_source target;
    void operator()() const noexcept { auto t = target; t.request_stop(); }
  };
  std::stop_source source_;
  std::optional<std::stop_callback<Forward>> link_;
};

}  // namespace corvane::core
