#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// A saved command rule matches the command's tokens exactly, or by its
// leading tokens.
enum class CommandRuleKind {
  exact,   // "exact"
  prefix,  // "prefix"
};

std::string_view rawText(CommandRuleKind kind) noexcept;
// Exact, case-sensitive; nullopt for any other text.
std::optional<CommandRuleKind> parseCommandRuleKind(std::string_view text) noexcept;
core::JSONValue toJSON(CommandRuleKind kind);
// Throws DecodeError unless the value is one of the raw texts.
CommandRuleKind commandRuleKindFromJSON(const core::JSONValue& value);

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::CommandRuleKind> {
  std::size_t operator()(corvane::agent::CommandRuleKind k) const noexcept {
    return std::hash<std::string_view>{}(corvane::agent::rawText(k));
  }
};
