#pragma once

#include <optional>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The status of a run as written with the chat message. The raw texts are
// the backend's message-record status values.
enum class RunStatus {
  initialiseren,       // "initialiseren"
  streaming,           // "streaming"
  bezig,               // "bezig"
  afgerond,            // "afgerond"
  gestopt,             // "gestopt"
  error,               // "error"
  waitingForApproval,  // "wacht_op_goedkeuring"
};

std::string_view rawText(RunStatus status) noexcept;
// Exact, case-sensitive; nullopt for any other text.
std::optional<RunStatus> parseRunStatus(std::string_view text) noexcept;
core::JSONValue toJSON(RunStatus status);
// Throws DecodeError unless the value is one of the seven raw texts.
RunStatus runStatusFromJSON(const core::JSONValue& value);

}  // namespace corvane::agent
