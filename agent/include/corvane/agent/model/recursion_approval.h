#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The request to let a run continue after it reached its step limit.
struct RecursionApproval {
  std::string checkpointId{};  // where the run continues after approval
  std::int64_t completedSteps = 0;
  std::int64_t additionalSteps = 0;  // the runner asks for 400
  std::int64_t approvalCount = 0;

  core::JSONValue toJSON() const;
  // Strict: the counts must be integral numbers in range; throws DecodeError.
  static RecursionApproval fromJSON(const core::JSONValue& value);

  friend bool operator==(const RecursionApproval&, const RecursionApproval&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::RecursionApproval> {
  std::size_t operator()(const corvane::agent::RecursionApproval& v) const noexcept { return v.hash(); }
};
