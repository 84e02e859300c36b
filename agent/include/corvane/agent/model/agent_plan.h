#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// A plan the agent proposes in plan mode.
struct AgentPlan {
  std::string goal{};
  std::vector<std::string> steps{};
  std::vector<std::string> successCriteria{};
  std::vector<std::string> risks{};
  std::string status{};  // the plan tool writes "proposed"

  core::JSONValue toJSON() const;
  // Strict: every key required (an empty list is fine); throws DecodeError.
  static AgentPlan fromJSON(const core::JSONValue& value);

  friend bool operator==(const AgentPlan&, const AgentPlan&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::AgentPlan> {
  std::size_t operator()(const corvane::agent::AgentPlan& v) const noexcept { return v.hash(); }
};
