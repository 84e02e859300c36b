#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The state of a local command from the request for approval to its end.
enum class CommandStatus {
  approval,     // "approval": waits for the user
  queued,       // "queued"
  running,      // "running"
  completed,    // "completed"
  failed,       // "failed"
  denied,       // "denied"
  cancelled,    // "cancelled"
  timeout,      // "timeout"
  outputLimit,  // "output_limit"
  interrupted,  // "interrupted"
};

std::string_view rawText(CommandStatus status) noexcept;
// Exact, case-sensitive; nullopt for any other text.
std::optional<CommandStatus> parseCommandStatus(std::string_view text) noexcept;
// False while the command may still change (approval, queued, running).
bool isFinal(CommandStatus status) noexcept;
core::JSONValue toJSON(CommandStatus status);
// Throws DecodeError unless the value is one of the raw texts.
CommandStatus commandStatusFromJSON(const core::JSONValue& value);

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::CommandStatus> {
  std::size_t operator()(corvane::agent::CommandStatus s) const noexcept {
    return std::hash<std::string_view>{}(corvane::agent::rawText(s));
  }
};
