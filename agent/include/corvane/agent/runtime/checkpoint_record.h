#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corvane/agent/runtime/thread_state.h"

namespace corvane::agent {

// One stored checkpoint of a runtime thread.
struct CheckpointRecord {
  std::string id{};
  std::optional<std::string> parentID{};
  std::int64_t createdAt = 0;  // ms since 1970
  ThreadState state{};

  friend bool operator==(const CheckpointRecord&, const CheckpointRecord&) = default;
};

}  // namespace corvane::agent
