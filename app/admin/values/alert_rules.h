#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The life cycle of an AI alert and the check before an alert update is
// sent. Pure functions over records as the backend delivers them; any
// thread.

// The statuses of an alert.
inline constexpr std::string_view kAlertStatusOpen = "open";
inline constexpr std::string_view kAlertStatusSeen = "gezien";
inline constexpr std::string_view kAlertStatusInProgress = "in_behandeling";
inline constexpr std::string_view kAlertStatusHandled = "afgehandeld";
inline constexpr std::string_view kAlertStatusFalsePositive = "vals_positief";

// The text under `key`; "" when it is absent or not text.
std::string recordString(std::string_view key, const core::JSONValue& record);

// An internet date-time with fractional seconds, else one without; none
// when the text is neither.
std::optional<std::chrono::system_clock::time_point> parseISODate(std::string_view text);

// Whether the alert may be given `target`: setting the same status again
// always may; otherwise only the moves of the life cycle (none back to
// "open"). Exact comparisons.
bool alertStatusTransitionAllowed(const core::JSONValue& record, std::string_view target);

// Whether `update` ("status", "note", "assignToSelf") may be sent for the
// alert `alertID` whose current record is `record`: an identifier, a valid
// change time, only known keys of the right type, an allowed status move
// and a note that is not blank and at most 1000 UTF-16 code units.
bool alertUpdateAllowed(std::string_view alertID, const core::JSONValue& record, const core::JSONValue& update);

}  // namespace corvane::app::admin
