/*
 * Reads a record's time value, either a text or a map of seconds and nanoseconds, into a clock
 * moment. Both forms meet in one function, and the whole-seconds reader builds on its result, so
 * the two agree on which values count as a moment.
 */
#include "admin/values/record_time.h"

#include <algorithm>
#include <cmath>

#include "corvane/backend/document_value.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// A finite number within the range of 64-bit seconds, cut downwards.
std::optional<std::int64_t> flooredNumber(const JSONValue* value) {
  // The limit lies below 2^63, about 9.22e18, so the cast to 64 bits stays defined. Flooring takes
  // -1.5 to -2.
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  const auto number = value->numberValue();
  if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.0e18) return std::nullopt;
  return static_cast<std::int64_t>(std::floor(*number));
}

// Presence decides, not type: a null under the first name still hides the second.
const JSONValue* memberEither(const JSONValue& map, std::string_view first, std::string_view second) {
  const JSONValue* found = map.member(first);
  return found != nullptr ? found : map.member(second);
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> recordMoment(const JSONValue* value) {
  using Clock = std::chrono::system_clock;
  if (value == nullptr) return std::nullopt;
  if (const std::string* text = value->stringValue()) {
    if (text->empty()) return std::nullopt;
    const auto parsed = backend::Timestamp::parseRfc3339(*text);
    if (!parsed) return std::nullopt;
    return parsed->toTimePoint();
  }
  if (!value->isObject()) return std::nullopt;
  const auto whole = flooredNumber(memberEither(*value, "_seconds", "seconds"));
  if (!whole) return std::nullopt;
  // Unusable nanoseconds count as 0 and don't reject the moment; a value of 2,000,000,000 is held
  // at 999,999,999.
  const auto fraction = flooredNumber(memberEither(*value, "_nanoseconds", "nanoseconds")).value_or(0);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(*whole) + std::chrono::nanoseconds(std::clamp<std::int64_t>(fraction, 0, 999999999))));
}

std::optional<std::int64_t> recordMomentSeconds(const JSONValue* value) {
  const auto moment = recordMoment(value);
  if (!moment) return std::nullopt;
  // Flooring matters before 1970: half a second earlier gives -1, where a plain cast would give 0.
  return std::chrono::floor<std::chrono::seconds>(moment->time_since_epoch()).count();
}

}  // namespace corvane::app::admin
