#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// One item of the agent's to-do list.
struct AgentTodo {
  enum class Status { pending, inProgress, completed };  // "pending", "in_progress", "completed"

  std::string content{};
  Status status = Status::pending;

  static std::string_view rawText(Status status) noexcept;
  static std::optional<Status> parseStatus(std::string_view text) noexcept;

  // {"content", "status"}.
  core::JSONValue toJSON() const;
  // Strict: throws DecodeError.
  static AgentTodo fromJSON(const core::JSONValue& value);

  friend bool operator==(const AgentTodo&, const AgentTodo&) = default;
};

}  // namespace corvane::agent
