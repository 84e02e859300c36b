#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// A moment as the administration's JSON records hold it: an RFC 3339 text
// ("2025-03-01T08:30:00Z", an optional fraction, "Z" or an offset), or a
// map of "_seconds" (or "seconds") with optional "_nanoseconds" (or
// "nanoseconds", kept within one second). None for anything else: a
// missing value, an empty or malformed text, a bare number, a map without
// a finite number of seconds.
std::optional<std::chrono::system_clock::time_point> recordMoment(const core::JSONValue* value);

// The same moment in whole seconds since 1970 (a fraction cut downwards).
std::optional<std::int64_t> recordMomentSeconds(const core::JSONValue* value);

}  // namespace corvane::app::admin
