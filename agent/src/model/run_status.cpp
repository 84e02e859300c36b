/*
 * Translates run statuses to their stored texts and back by searching one shared table. Writing
 * falls back to the error text for a value outside the table, while reading from JSON throws on a
 * text it does not know.
 */
#include "corvane/agent/model/run_status.h"

#include <array>
#include <utility>

#include "corvane/agent/model/decode_error.h"

namespace corvane::agent {

namespace {
// A new status needs a row here and a larger array size; without the row it would be written as
// "error" and read back as that status.
constexpr std::array<std::pair<RunStatus, std::string_view>, 7> kRawTexts{{
    {RunStatus::initialiseren, "initialiseren"},
    {RunStatus::streaming, "streaming"},
    {RunStatus::bezig, "bezig"},
    {RunStatus::afgerond, "afgerond"},
    {RunStatus::gestopt, "gestopt"},
    {RunStatus::error, "error"},
    {RunStatus::waitingForApproval, "wacht_op_goedkeuring"},
}};
}  // namespace

std::string_view rawText(RunStatus status) noexcept {
  for (const auto& [s, text] : kRawTexts) {
    if (s == status) return text;
  }
  return "error";
}

std::optional<RunStatus> parseRunStatus(std::string_view text) noexcept {
  for (const auto& [s, raw] : kRawTexts) {
    // The match is exact, including case: "streaming" is found, "Streaming" is not.
    if (raw == text) return s;
  }
  return std::nullopt;
}

core::JSONValue toJSON(RunStatus status) { return core::JSONValue(rawText(status)); }

RunStatus runStatusFromJSON(const core::JSONValue& value) {
  const std::string* s = value.stringValue();
  if (s == nullptr) {
    throw DecodeError(DecodeErrorCode::wrongType, "RunStatus", "", "RunStatus: expected a string");
  }
  const auto status = parseRunStatus(*s);
  if (!status) {
    throw DecodeError(DecodeErrorCode::invalidValue, "RunStatus", "",
                      "RunStatus: unknown status \"" + *s + "\"");
  }
  return *status;
}

}  // namespace corvane::agent
