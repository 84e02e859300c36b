#pragma once

#include <optional>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The side-effect class of a tool. Tool receipts store it as its raw text and
// crash recovery reads it back to decide whether a call may run again.
enum class ToolKind {
  readOnly,    // "read_only": only reads
  repeatable,  // "repeatable": has effects but may run again
  tracked,     // "tracked": changes files in the work folder
  unknown,     // "unknown": nothing is known about its effects
};

std::string_view rawText(ToolKind kind) noexcept;
// Exact, case-sensitive; nullopt for any other text.
std::optional<ToolKind> parseToolKind(std::string_view text) noexcept;
core::JSONValue toJSON(ToolKind kind);
// Throws DecodeError unless the value is one of the four raw texts.
ToolKind toolKindFromJSON(const core::JSONValue& value);

}  // namespace corvane::agent
