#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "corvane/agent/runtime/command_rule_kind.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// A rule the user may save together with an approval, made of the
// command's tokens.
struct CommandRuleOption {
  CommandRuleKind kind = CommandRuleKind::exact;
  std::vector<std::string> tokens{};

  core::JSONValue toJSON() const;
  // Both keys required; throws DecodeError.
  static CommandRuleOption fromJSON(const core::JSONValue& value);

  friend bool operator==(const CommandRuleOption&, const CommandRuleOption&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::CommandRuleOption> {
  std::size_t operator()(const corvane::agent::CommandRuleOption& o) const noexcept { return o.hash(); }
};
