#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/agent/runtime/command_rule_kind.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// A saved command rule of one work folder.
struct CommandRule {
  std::string id{};
  CommandRuleKind kind = CommandRuleKind::exact;
  std::vector<std::string> tokens{};
  std::int64_t createdAt = 0;  // ms since 1970

  core::JSONValue toJSON() const;
  // Every key required; throws DecodeError.
  static CommandRule fromJSON(const core::JSONValue& value);

  friend bool operator==(const CommandRule&, const CommandRule&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::CommandRule> {
  std::size_t operator()(const corvane::agent::CommandRule& r) const noexcept { return r.hash(); }
};
