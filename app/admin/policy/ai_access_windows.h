#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/values/ai_policy.h"
#include "corvane/backend/document_value.h"

namespace corvane::app::admin {

// When a policy level may use AI: the weekly hours in the policy's
// "availability.toegangsuren" (edited in the editor's working copy), the
// running temporary access ("availability.activeSession") and the planned
// windows ("availability.plannedWindows"), which only the backend writes.
// Stored values of another shape read as absent.

inline constexpr std::array<std::string_view, 7> kAccessWeekdays{"maandag",  "dinsdag", "woensdag", "donderdag",
                                                                 "vrijdag",  "zaterdag", "zondag"};
inline constexpr std::array<std::int64_t, 3> kTemporaryAccessMinutes{30, 45, 60};
inline constexpr std::int64_t kDefaultAccessFrom = 8;
inline constexpr std::int64_t kDefaultAccessTo = 17;

struct AccessHours {
  std::int64_t from = kDefaultAccessFrom;  // "van"
  std::int64_t to = kDefaultAccessTo;      // "tot"
  friend bool operator==(const AccessHours&, const AccessHours&) = default;
};

// The weekday's hours: none unless the entry is a map whose every value is
// a whole number; a missing "van" or "tot" reads as 8 or 17.
std::optional<AccessHours> accessHoursOf(const AiPolicy& policy, std::string_view day);
// Switched on: {8, 17}; off: the entry goes, and the maps left empty with it.
AiPolicy withAccessDay(const AiPolicy& policy, std::string_view day, bool on);
// A new start hour (0 to 24); the end moves up to it when it lay before.
AiPolicy withAccessFrom(const AiPolicy& policy, std::string_view day, std::int64_t hour);
// A new end hour (0 to 24); the start moves down to it when it lay after.
AiPolicy withAccessTo(const AiPolicy& policy, std::string_view day, std::int64_t hour);

struct TemporaryAccess {
  bool running = false;                      // "enabled" is the Bool true
  std::optional<backend::Timestamp> endsAt;  // "expiresAt", when it is a time
};
TemporaryAccess temporaryAccessOf(const AiPolicy& policy);

struct PlannedWindow {
  std::string id;  // "" when the window has none
  std::optional<backend::Timestamp> startAt;
  std::optional<backend::Timestamp> endAt;
};
// In stored order; none unless "plannedWindows" is a list of maps.
std::vector<PlannedWindow> plannedWindowsOf(const AiPolicy& policy);

// "start", "extend", "stop", "schedule", "remove-window".
bool isAiAccessAction(std::string_view action);
// {"durationMinutes": minutes} for "start" and "extend".
core::JSONValue accessDurationPayload(std::int64_t minutes);
// {"startAt", "endAt"} in UTC with whole seconds and "Z".
core::JSONValue scheduleWindowPayload(backend::Timestamp start, backend::Timestamp end);
core::JSONValue removeWindowPayload(const PlannedWindow& window);
// "2026-03-02T08:00:00Z": whole seconds, UTC.
std::string utcSecondsText(backend::Timestamp time);

}  // namespace corvane::app::admin
