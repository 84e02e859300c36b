/*
 * Raises CancelledError on a requested stop, and hooks a child source to its parent only when that
 * parent can ever stop.
 */
#include "corvane/core/cancellation.h"

namespace corvane::core {

void throwIfCancelled(const std::stop_token& token) {
  if (token.stop_requested()) throw CancelledError();
}

ChildStopSource::ChildStopSource(const std::stop_token& parent) {
  if (parent.stop_possible()) link_.emplace(parent, Forward{source_});
}

}  // namespace corvane::core
