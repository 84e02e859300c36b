#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// A tool call of an interrupted run whose receipt was never completed, so
// nobody knows whether its effect happened. The user decides before the run
// resumes.
struct UncertainToolCall {
  std::string callId{};   // the call's id as the model gave it
  std::string name{};     // the tool's name
  std::string summary{};  // short human-readable description of what it did

  // {"callId", "name", "summary"}.
  core::JSONValue toJSON() const;
  // Strict: throws DecodeError when a key is missing or not a string.
  static UncertainToolCall fromJSON(const core::JSONValue& value);

  friend bool operator==(const UncertainToolCall&, const UncertainToolCall&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::UncertainToolCall> {
  std::size_t operator()(const corvane::agent::UncertainToolCall& v) const noexcept { return v.hash(); }
};
