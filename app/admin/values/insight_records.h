#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// One record of the insight, usage and billing functions (weekly reports,
// alerts and their themes, usage, the logbook), as the backend returned it.
struct NativeInsightRecord {
  std::string id;
  core::JSONValue data = core::JSONValue::object();
  friend bool operator==(const NativeInsightRecord&, const NativeInsightRecord&) = default;
};

// "themeName", else "scopeName" when a text (also an empty one), else the
// fallback.
std::string insightDisplayName(std::string_view fallback, const core::JSONValue& record);

// The moment a record stands for: a non-empty "createdAt", else a
// "periodStart" text, read as an internet date-time with or without
// fractional seconds; none when that text is not one.
std::optional<std::chrono::system_clock::time_point> insightRecordDate(const core::JSONValue& record);

// An internet date-time: date, "T", time, optional fraction (when
// `fraction`), and "Z" or a signed hh:mm offset.
std::optional<std::chrono::system_clock::time_point> parseInternetDateTime(std::string_view text, bool fraction);

}  // namespace corvane::app::admin
