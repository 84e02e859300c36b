/*
 * Reads and rewrites the availability part of an AI policy and builds the payloads for access
 * actions. A change to the weekly hours takes a policy, reads the day's hours from it and returns
 * another policy, so nothing is stored until the caller saves the result. The running access and
 * the planned windows are just read here; requests to change them are expressed as payloads
 * instead.
 */
#include "admin/policy/ai_access_windows.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace corvane::app::admin {

using backend::Timestamp;
using core::JSONValue;

namespace {

std::string hoursPath(std::string_view day) { return "availability.toegangsuren." + std::string(day); }

// The pointer reaches into `policy`, so it must not outlive it.
const JSONValue* availabilityMember(const AiPolicy& policy, std::string_view key) {
  const auto* availability = policy.member("availability");
  return availability && availability->isObject() ? availability->member(key) : nullptr;
}

// A whole number that is no Bool; none otherwise.
std::optional<std::int64_t> wholeNumber(const JSONValue& value) {
  if (!value.isNumber()) return std::nullopt;
  const double number = *value.numberValue();
  // Infinity equals its own truncation, so it needs the separate finiteness test. 8.0 passes as 8,
  // 8.5 does not.
  if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
  return value.intValue();
}

// Times reach the screens as RFC 3339 text.
std::optional<Timestamp> timeOf(const JSONValue* value) {
  if (!value || !value->isString()) return std::nullopt;
  return Timestamp::parseRfc3339(*value->stringValue());
}

AiPolicy storingHours(const AiPolicy& policy, std::string_view day, AccessHours hours) {
  return settingAiPolicyValue(policy, hoursPath(day), JSONValue::object({{"van", hours.from}, {"tot", hours.to}}));
}

}  // namespace

std::optional<AccessHours> accessHoursOf(const AiPolicy& policy, std::string_view day) {
  const auto entry = aiPolicyValue(policy, hoursPath(day));
  if (!entry || !entry->isObject()) return std::nullopt;
  // Members besides "van" and "tot" are checked as well. Once the loop has passed, the two
  // dereferences below cannot hit an empty optional. An empty map passes too and reads as 8 to 17.
  for (const auto& [key, value] : *entry->objectValue())
    if (!wholeNumber(value)) return std::nullopt;
  AccessHours hours;
  if (const auto* from = entry->member("van")) hours.from = *wholeNumber(*from);
  if (const auto* to = entry->member("tot")) hours.to = *wholeNumber(*to);
  return hours;
}

AiPolicy withAccessDay(const AiPolicy& policy, std::string_view day, bool on) {
  if (on) return storingHours(policy, day, AccessHours{});
  return settingAiPolicyValue(policy, hoursPath(day), std::nullopt);
}

// On a day that is off this starts from 8 to 17 and so switches the day on. With 8 to 17 stored,
// hour 20 gives 20 to 20, and hour 30 is first clamped to 24 and gives 24 to 24.
AiPolicy withAccessFrom(const AiPolicy& policy, std::string_view day, std::int64_t hour) {
  hour = std::clamp<std::int64_t>(hour, 0, 24);
  const AccessHours current = accessHoursOf(policy, day).value_or(AccessHours{});
  return storingHours(policy, day, {hour, std::max(current.to, hour)});
}

// Mirrors withAccessFrom: with 8 to 17 stored, hour 6 gives 6 to 6, so the start never lies after
// the end.
AiPolicy withAccessTo(const AiPolicy& policy, std::string_view day, std::int64_t hour) {
  hour = std::clamp<std::int64_t>(hour, 0, 24);
  const AccessHours current = accessHoursOf(policy, day).value_or(AccessHours{});
  return storingHours(policy, day, {std::min(current.from, hour), hour});
}

TemporaryAccess temporaryAccessOf(const AiPolicy& policy) {
  const auto* session = availabilityMember(policy, "activeSession");
  if (!session || !session->isObject() || session->flag("enabled") != std::optional<bool>(true)) return {};
  // A session without a readable end still counts as running; endsAt is then empty.
  return {true, timeOf(session->member("expiresAt"))};
}

std::vector<PlannedWindow> plannedWindowsOf(const AiPolicy& policy) {
  const auto* windows = availabilityMember(policy, "plannedWindows");
  if (!windows || !windows->isArray()) return {};
  std::vector<PlannedWindow> out;
  for (const auto& window : *windows->arrayValue()) {
    // One entry of another shape drops the whole list, including the windows already collected.
    if (!window.isObject()) return {};
    PlannedWindow planned{window.string("id").value_or(""), timeOf(window.member("startAt")),
                          timeOf(window.member("endAt"))};
    out.push_back(std::move(planned));
  }
  return out;
}

bool isAiAccessAction(std::string_view action) {
  return action == "start" || action == "extend" || action == "stop" || action == "schedule" ||
         action == "remove-window";
}

JSONValue accessDurationPayload(std::int64_t minutes) { return JSONValue::object({{"durationMinutes", minutes}}); }

JSONValue scheduleWindowPayload(Timestamp start, Timestamp end) {
  return JSONValue::object({{"startAt", utcSecondsText(start)}, {"endAt", utcSecondsText(end)}});
}

JSONValue removeWindowPayload(const PlannedWindow& window) { return JSONValue::object({{"windowId", window.id}}); }

std::string utcSecondsText(Timestamp time) {
  // "YYYY-MM-DDTHH:MM:SS" of the nanosecond form, then "Z".
  const std::string full = Timestamp{time.seconds, 0}.rfc3339();
  const auto dot = full.find('.');
  // The fraction is cut, not rounded: 08:00:00.9 becomes 08:00:00Z. Without a dot the last
  // character is the "Z", which is removed so that it can be added once for both forms.
  return (dot == std::string::npos ? full.substr(0, full.size() - 1) : full.substr(0, dot)) + "Z";
}

}  // namespace corvane::app::admin
