#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// What the model is told about one tool: its name, what it does and the JSON
// schema of its arguments.
struct ToolDefinition {
  std::string name{};
  std::string description{};
  core::JSONValue parameters{};  // a JSON schema

  // {"type": "function", "function": {"name", "description", "parameters"}}.
  core::JSONValue toJSON() const;

  friend bool operator==(const ToolDefinition&, const ToolDefinition&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::ToolDefinition> {
  std::size_t operator()(const corvane::agent::ToolDefinition& v) const noexcept { return v.hash(); }
};
