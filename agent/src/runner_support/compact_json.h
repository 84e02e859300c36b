#pragma once

#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent::runner {

// The value as one line of JSON, or "null" when it cannot be written; for
// texts that count or show tool arguments, where a bad value must not stop
// the run.
inline std::string compactJSON(const core::JSONValue& value) {
  try {
    return value.jsonString();
  } catch (...) {
    return "null";
  }
}

}  // namespace corvane::agent::runner
