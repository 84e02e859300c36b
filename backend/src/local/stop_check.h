#pragma once

#include <stop_token>

#include "corvane/backend/backend_error.h"

namespace corvane::backend::local {

// A call whose caller stopped ends as cancelled before its next step.
inline void checkStop(const std::stop_token& stop) {
  if (stop.stop_requested()) throw BackendError(BackendErrorCode::cancelled, "cancelled");
}

}  // namespace corvane::backend::local
