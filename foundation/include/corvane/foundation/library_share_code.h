#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "corvane/backend/document_value.h"

namespace corvane::foundation {

// The system's fixed tenant identifier: the namespace of the library's
// share codes and of a student's lesson chat id. Every client of the
// backend, and the embedded backend itself, uses this value.
inline constexpr std::string_view kTenantNamespace = "6f1c2b9e-4d3a-5e8f-9a7b-2c4d6e8f0a1b";

// A point on the user's wall clock, to the hour.
struct ClockHour {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  friend bool operator==(const ClockHour&, const ClockHour&) = default;
};

// The share code of a library item during one clock hour: six lower-case
// hexadecimal characters, derived from the record id. The app shows it; the
// embedded backend checks a code someone entered against it.
std::string assistantShareCode(std::string_view recordId, const ClockHour& hour);
// The clock hour of an instant in a time zone (an IANA name; the system's
// zone when empty or unknown).
ClockHour clockHourOf(std::chrono::system_clock::time_point instant, std::string_view timeZone = {});

// ISO 8601 in UTC with milliseconds ("2025-03-07T14:05:00.000Z"): the
// library's wire form of a date, both ways.
std::string isoMillisText(const backend::Timestamp& time);

}  // namespace corvane::foundation
