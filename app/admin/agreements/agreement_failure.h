#pragma once

#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin::agreements {

// The failure of an agreement document that cannot be made or read now.
inline foundation::FileFailure unavailableDocument(const char* why) {
  return foundation::FileFailure(foundation::FileFailureCode::unavailable, why);
}

}  // namespace corvane::app::admin::agreements
