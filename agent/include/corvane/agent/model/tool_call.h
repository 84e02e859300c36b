#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// One tool call inside a model answer. A tool message answers it by carrying
// the same `id` as its toolCallID.
struct ToolCall {
  std::string id{};
  std::string name{};
  core::JSONValue args{};  // as a rule an object

  // Compact JSON text of [name, args]: the same call made twice has the same
  // signature whatever its id, which is what loop detection needs.
  std::string signature() const;

  // Record form {"id", "name", "args"}; all three required when reading
  // (throws DecodeError).
  core::JSONValue toRecord() const;
  static ToolCall fromRecord(const core::JSONValue& value);

  friend bool operator==(const ToolCall&, const ToolCall&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::ToolCall> {
  std::size_t operator()(const corvane::agent::ToolCall& v) const noexcept { return v.hash(); }
};
