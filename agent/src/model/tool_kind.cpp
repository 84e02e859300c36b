/*
 * Maps tool kinds to their stored texts and back, with decoding errors that tell a non-string from
 * an unrecognised text.
 */
#include "corvane/agent/model/tool_kind.h"

#include "corvane/agent/model/decode_error.h"

namespace corvane::agent {

std::string_view rawText(ToolKind kind) noexcept {
  switch (kind) {
    case ToolKind::readOnly: return "read_only";
    case ToolKind::repeatable: return "repeatable";
    case ToolKind::tracked: return "tracked";
    case ToolKind::unknown: return "unknown";
  }
  // Reached when the value matches no enumerator, for instance after a cast from an integer.
  return "unknown";
}

std::optional<ToolKind> parseToolKind(std::string_view text) noexcept {
  // Compares against rawText(), so the spellings live in one place; a new kind must also join this
  // list or its text will not parse.
  for (ToolKind k : {ToolKind::readOnly, ToolKind::repeatable, ToolKind::tracked, ToolKind::unknown}) {
    if (rawText(k) == text) return k;
  }
  return std::nullopt;
}

core::JSONValue toJSON(ToolKind kind) { return core::JSONValue(rawText(kind)); }

ToolKind toolKindFromJSON(const core::JSONValue& value) {
  const std::string* s = value.stringValue();
  if (s == nullptr) {
    throw DecodeError(DecodeErrorCode::wrongType, "ToolKind", "", "ToolKind: expected a string");
  }
  const auto kind = parseToolKind(*s);
  if (!kind) {
    throw DecodeError(DecodeErrorCode::invalidValue, "ToolKind", "",
                      "ToolKind: unknown kind \"" + *s + "\"");
  }
  return *kind;
}

}  // namespace corvane::agent
