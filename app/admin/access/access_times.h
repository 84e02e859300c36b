#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/values/admin_route.h"
#include "admin/values/ai_policy.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// When AI may be used, per level (the tenant, a school, a group, a
// student): the stored form in a level's "aiPolicy" ("enabled" and
// "availability") and in the tenant's limits record ("heeftToegangsuren",
// "toegangsuren", "timeZone"), the access times screen's edit state read
// from it and the maps written back. Plain values; reading never fails (a
// value of another type counts as absent).

using AccessClock = std::chrono::system_clock;

// Monday first.
inline constexpr std::array<std::string_view, 7> accessWeekdays{"maandag", "dinsdag",  "woensdag", "donderdag",
                                                                "vrijdag", "zaterdag", "zondag"};
inline constexpr std::array<std::string_view, 13> accessTimeZones{
    "Europe/Amsterdam", "Europe/Brussels", "Europe/Berlin",    "Europe/Paris",  "Europe/London",
    "Europe/Madrid",    "Europe/Rome",     "UTC",              "America/New_York", "America/Toronto",
    "Asia/Dubai",       "Asia/Tokyo",      "Australia/Sydney"};
inline constexpr std::string_view kDefaultAccessTimeZone = "Europe/Amsterdam";
// The durations of temporary access, in minutes.
inline constexpr std::array<int, 3> temporaryAccessMinutes{30, 45, 60};
// The access modes in the order of the mode control.
inline constexpr std::array<std::string_view, 4> accessModes{"inherit", "always", "scheduled", "disabled"};

// One day's range: from hour `van` up to (not including) hour `tot`.
struct DayHours {
  int van = 0;
  int tot = 0;
  friend bool operator==(const DayHours&, const DayHours&) = default;
};
using WeeklyHours = std::map<std::string, DayHours, std::less<>>;

// The edit state of one selected level.
struct AccessEdit {
  std::string mode = "inherit";  // "inherit", "always", "scheduled", "disabled"
  std::string timeZone = std::string(kDefaultAccessTimeZone);
  WeeklyHours hours;
  bool blockInternet = false;
  bool blockImages = false;
  bool blockCode = false;
  bool blockMcp = false;
  std::optional<std::int64_t> contextLimit;
  std::optional<std::int64_t> sessionLimit;
};

// The level's stored settings as the screen edits them; `limits` is the
// tenant's limits record's data (none when the tenant has none). The time
// zone is always the tenant's; a level without weekly hours of its own
// starts from the tenant's (weekdays 8 to 20, weekend 0 to 0 without them).
AccessEdit readAccessEdit(const NativeAiPolicyTarget& target, const std::optional<core::JSONValue>& limits);

// All seven days with whole numbers; a missing day is 0 to 0.
core::JSONValue encodedHours(const WeeklyHours& hours);
// The level's whole "aiPolicy" with the access mode written into it: the
// weekly hours only for "scheduled", "availability" dropped when it would
// be empty; every other key (temporary access, planned windows, features,
// ...) as it was.
AiPolicy accessPolicyFor(const NativeAiPolicyTarget& target, std::string_view mode, const WeeklyHours& hours);
// The fields merged into the tenant's limits record on a save.
core::JSONValue accessLimitsFields(std::string_view mode, std::string_view timeZone, const WeeklyHours& hours);

// The hour steppers of one day: moving the start past the end pushes the
// end along, moving the end below the start pulls the start along; both
// stay within 0 to 24.
DayHours withStart(DayHours shown, int hour);
DayHours withEnd(DayHours shown, int hour);

// --- temporary access and planned windows
// What a temporary access or a planned window blocks and limits; the
// limits are kept within 1 to 100; blocked features only, never true.
core::JSONValue accessRestrictions(const AccessEdit& edit);
// A record date: an RFC 3339 text, or a timestamp map ("_seconds" or
// "seconds", with optional nanoseconds). None for anything else.
std::optional<AccessClock::time_point> recordDate(const core::JSONValue* value);
// RFC 3339 in UTC with milliseconds ("2026-03-14T09:15:00.000Z").
std::string accessTimeText(AccessClock::time_point time);
// The level's "availability" map (empty when none).
core::JSONValue selectedAvailability(const NativeAiPolicyTarget& target);
// The end of the level's running temporary access: none without a session,
// with "enabled" false, an unreadable end or an end not after `now`.
std::optional<AccessClock::time_point> activeUntil(const NativeAiPolicyTarget& target, AccessClock::time_point now);
// "H:MM:SS" of the whole seconds left, or `expired` when none are.
std::string expiryCountdown(AccessClock::time_point expiry, AccessClock::time_point now, const std::string& expired);
// Does the level's policy hold "availability" or "enabled"?
bool hasOwnAccessSetting(const NativeAiPolicyTarget& target);
// The planned windows of the level; none when the list holds anything but maps.
std::vector<core::JSONValue> plannedWindows(const NativeAiPolicyTarget& target);

// --- who may do what
// May the audience update the tenant's limits record? "super", else the
// permission map's tenant/limieten/update flag for tenant records or the
// one for all records set true; false when any step is missing or of
// another type.
bool canUpdateLimits(const AdminAudience& audience);
struct AccessRights {
  bool isBoardOrSuper = false;
  bool canEditSettings = false;  // change the access settings and save
  bool canManageAccess = false;  // temporary access and planned windows
};
AccessRights accessRights(const AdminAudience& audience, const std::vector<std::string>& roles, bool isDocent);

// --- what the settings mean at a moment
// One level's answer, when it gives one.
enum class AccessAnswer { off, scheduled, on };
std::optional<AccessAnswer> levelAccessAnswer(const AiPolicy& policy);
// May AI be used at `now`? The limits record gives the start (its weekly
// hours when "heeftToegangsuren", else on); `levels` (widest first: the
// tenant, the school, the group, then the person) each replace the answer
// when they give one, with their own weekly hours for "scheduled". Hours
// are read on the clock of the limits record's time zone. A running
// temporary access of the last level allows use whatever the answer.
bool aiAccessAllowedAt(const std::optional<core::JSONValue>& limits, const std::vector<AiPolicy>& levels,
                       AccessClock::time_point now);

}  // namespace corvane::app::admin
