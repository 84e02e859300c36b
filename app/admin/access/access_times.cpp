/*
 * Turns stored access settings into the screen's edit state and back, and works out whether AI may
 * be used at a given moment. readAccessEdit decodes a level's policy together with the tenant's
 * limits record; accessPolicyFor and accessLimitsFields build the two maps a save writes.
 * aiAccessAllowedAt folds the limits record and the levels into one answer and consults the weekly
 * hours only when that answer is "scheduled". The functions keep no state between calls, and those
 * that depend on the present moment take `now` as an argument.
 */
#include "admin/access/access_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QDateTime>
#include <QTimeZone>

#include "admin/access/json_members.h"
#include "admin/values/record_time.h"
#include "corvane/backend/document_value.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// A missing value or one that is not a boolean is neither false nor true, so both helpers say no
// to it.
bool isFalse(const JSONValue* value) { return value && value->boolValue() == std::optional<bool>(false); }
bool isTrue(const JSONValue* value) { return value && value->boolValue() == std::optional<bool>(true); }
bool isText(const JSONValue* value, std::string_view text) {
  return value && value->stringValue() && *value->stringValue() == text;
}

// A number cut to a whole number (towards zero); none for anything else.
std::optional<std::int64_t> wholeNumber(const JSONValue* value) {
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  const auto number = value->numberValue();
  // Converting a double outside the range of int64 is undefined, so NaN, infinities and anything
  // from 9.0e18 up are turned away before the cast.
  if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.0e18) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(*number));
}

int clampHour(int hour) { return std::clamp(hour, 0, 24); }
std::int64_t clampLimit(std::int64_t value) { return std::clamp<std::int64_t>(value, 1, 100); }

bool weekend(std::string_view day) { return day == "zaterdag" || day == "zondag"; }

WeeklyHours decodeHours(const JSONValue* source) {
  WeeklyHours hours;
  for (const auto day : accessWeekdays) {
    const JSONValue* entry = mapMember(source, day);
    const auto van = wholeNumber(entry ? entry->member("van") : nullptr);
    const auto tot = wholeNumber(entry ? entry->member("tot") : nullptr);
    // The default applies per field: a Monday that stores only "van" 10 becomes 10 to 20, and a
    // Saturday without an entry 0 to 0, which is closed.
    DayHours pair{weekend(day) ? 0 : 8, weekend(day) ? 0 : 20};
    // The clamp only makes the value fit an int; it does not force 0 to 24. A stored 30 stays 30
    // here and becomes 24 once a stepper passes it through clampHour.
    if (van) pair.van = static_cast<int>(std::clamp<std::int64_t>(*van, -1000, 1000));
    if (tot) pair.tot = static_cast<int>(std::clamp<std::int64_t>(*tot, -1000, 1000));
    hours.emplace(std::string(day), pair);
  }
  return hours;
}

const JSONValue* limitsMember(const std::optional<JSONValue>& limits, std::string_view key) {
  return limits && limits->isObject() ? limits->member(key) : nullptr;
}

std::string timeZoneOf(const std::optional<JSONValue>& limits) {
  const JSONValue* zone = limitsMember(limits, "timeZone");
  return zone && zone->stringValue() ? *zone->stringValue() : std::string(kDefaultAccessTimeZone);
}

// Is the local clock time inside the day's range of `hours` (a weekly
// hours map as stored)?
bool insideHours(const JSONValue* hours, AccessClock::time_point now, const std::string& zoneName) {
  QTimeZone zone(QByteArray::fromStdString(zoneName));
  // An unknown zone name falls back to the default zone, so the hours are still judged on a local
  // clock.
  if (!zone.isValid()) zone = QTimeZone(QByteArray(kDefaultAccessTimeZone.data(), kDefaultAccessTimeZone.size()));
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, zone);
  const int weekday = local.date().dayOfWeek();  // 1 = Monday
  // dayOfWeek gives 0 for an invalid date, which would index before the start of accessWeekdays.
  if (weekday < 1 || weekday > 7) return false;
  const JSONValue* day = mapMember(hours, accessWeekdays[static_cast<std::size_t>(weekday - 1)]);
  if (day == nullptr) return false;
  const JSONValue* van = day->member("van");
  const JSONValue* tot = day->member("tot");
  if (van == nullptr || tot == nullptr || !van->isNumber() || !tot->isNumber()) return false;
  const double from = van->numberValue().value_or(0);
  const double to = tot->numberValue().value_or(0);
  const double clock = local.time().hour() + local.time().minute() / 60.0;
  // The end is exclusive and seconds are ignored: with 8 to 20, 19:59:59 counts as 19.98 and is
  // inside, 20:00 is outside. A range with equal ends, such as 0 to 0, is closed all day, and one
  // across midnight, such as 22 to 6, matches no time.
  return from < to && clock >= from && clock < to;
}

}  // namespace

AccessEdit readAccessEdit(const NativeAiPolicyTarget& target, const std::optional<JSONValue>& limits) {
  AccessEdit edit;
  const JSONValue policy = target.aiPolicy();
  const JSONValue* availability = mapMember(&policy, "availability");
  const bool tenant = target.scope == "tenant";

  // "Off" is tested first, so a disabled level shows as disabled even while it still holds weekly
  // hours. After that the tenant's mode comes from the limits record, and the other levels' from
  // their own availability.
  if (isFalse(policy.member("enabled")) || isText(availability ? availability->member("mode") : nullptr, "disabled"))
    edit.mode = "disabled";
  else if (tenant)
    edit.mode = isTrue(limitsMember(limits, "heeftToegangsuren")) ? "scheduled" : "always";
  else if (availability && availability->member("toegangsuren"))
    edit.mode = "scheduled";
  else if (isText(availability ? availability->member("mode") : nullptr, "enabled"))
    edit.mode = "always";
  else
    edit.mode = "inherit";

  const JSONValue* limitsData = limits && limits->isObject() ? &*limits : nullptr;
  const JSONValue* source = nullptr;
  if (tenant) {
    source = mapMember(limitsData, "toegangsuren");
  } else {
    source = mapMember(availability, "toegangsuren");
    // The fallback takes the tenant's week as a whole, not day by day. A group that stores only
    // "maandag" gets the built-in defaults for the other six days, not the tenant's hours.
    if (source == nullptr) source = mapMember(limitsData, "toegangsuren");
  }
  edit.hours = decodeHours(source);
  edit.timeZone = timeZoneOf(limits);

  const JSONValue* session = mapMember(availability, "activeSession");
  const JSONValue* restrictions = mapMember(session, "restrictions");
  const JSONValue* features = mapMember(restrictions, "features");
  // Stored flags say what is allowed, the edit state what is blocked, hence the negation. A
  // missing or non-boolean flag gives none, which the callers below read as not blocked.
  auto negation = [&](std::string_view key) -> std::optional<bool> {
    const JSONValue* value = features ? features->member(key) : nullptr;
    if (value && value->isBool()) return !*value->boolValue();
    return std::nullopt;
  };
  edit.blockInternet = negation("internetSearchAllowed").value_or(false);
  // One switch covers two stored flags: either of them false shows images as blocked, for instance
  // generation true with search false.
  edit.blockImages = isFalse(features ? features->member("imageGenerationAllowed") : nullptr)
                         ? true
                         : negation("imageSearchAllowed").value_or(false);
  edit.blockCode = negation("codeExecutionAllowed").value_or(false);
  edit.blockMcp = negation("mcpAllowed").value_or(false);
  edit.contextLimit = wholeNumber(restrictions ? restrictions->member("contextLimit") : nullptr);
  edit.sessionLimit = wholeNumber(restrictions ? restrictions->member("sessionLimit") : nullptr);
  return edit;
}

JSONValue encodedHours(const WeeklyHours& hours) {
  JSONValue out = JSONValue::object();
  for (const auto day : accessWeekdays) {
    const auto it = hours.find(day);
    // A day absent from the map is written as 0 to 0, so the stored week has all seven days and
    // decodeHours does not fill the gap with 8 to 20.
    const DayHours pair = it == hours.end() ? DayHours{} : it->second;
    out[day] = JSONValue::object({{"van", JSONValue(pair.van)}, {"tot", JSONValue(pair.tot)}});
  }
  return out;
}

AiPolicy accessPolicyFor(const NativeAiPolicyTarget& target, std::string_view mode, const WeeklyHours& hours) {
  JSONValue policy = target.aiPolicy();
  const JSONValue* stored = mapMember(&policy, "availability");
  JSONValue availability = stored ? *stored : JSONValue::object();
  // Removed for every mode and put back only for "scheduled", because the mere presence of this
  // key makes readAccessEdit and levelAccessAnswer treat the level as scheduled.
  availability.mutableObject()->erase("toegangsuren");
  if (mode == "inherit") {
    availability.mutableObject()->erase("mode");
    policy.mutableObject()->erase("enabled");
  } else if (mode == "disabled") {
    availability["mode"] = "disabled";
    policy["enabled"] = false;
  } else {
    availability["mode"] = "enabled";
    policy["enabled"] = true;
    if (mode == "scheduled") availability["toegangsuren"] = encodedHours(hours);
  }
  // Going from "scheduled" to "inherit" on a level with nothing else in the map leaves it empty,
  // so the key goes too and hasOwnAccessSetting turns false. With an "activeSession" in it, the
  // map stays.
  if (availability.objectValue()->empty())
    policy.mutableObject()->erase("availability");
  else
    policy["availability"] = std::move(availability);
  return policy;
}

// Unlike accessPolicyFor, this writes the hours in every mode. "heeftToegangsuren" alone says
// whether they count, so the tenant's week survives a switch to "always" and back.
JSONValue accessLimitsFields(std::string_view mode, std::string_view timeZone, const WeeklyHours& hours) {
  return JSONValue::object({{"heeftToegangsuren", JSONValue(mode == "scheduled")},
                            {"timeZone", JSONValue(timeZone)},
                            {"toegangsuren", encodedHours(hours)}});
}

DayHours withStart(DayHours shown, int hour) {
  const int h = clampHour(hour);
  // From 8 to 20, a start of 22 gives 22 to 22, an empty range that insideHours treats as closed.
  return {h, std::max(h, clampHour(shown.tot))};
}

DayHours withEnd(DayHours shown, int hour) {
  const int h = clampHour(hour);
  // The mirror case: from 8 to 20, an end of 6 gives 6 to 6.
  return {std::min(h, clampHour(shown.van)), h};
}

JSONValue accessRestrictions(const AccessEdit& edit) {
  JSONValue features = JSONValue::object();
  // Only blocks are written, in the same negated form that readAccessEdit reads back; an unblocked
  // feature leaves no key.
  if (edit.blockInternet) features["internetSearchAllowed"] = false;
  if (edit.blockImages) {
    features["imageGenerationAllowed"] = false;
    features["imageSearchAllowed"] = false;
  }
  if (edit.blockCode) features["codeExecutionAllowed"] = false;
  if (edit.blockMcp) features["mcpAllowed"] = false;
  JSONValue restrictions = JSONValue::object();
  if (!features.objectValue()->empty()) restrictions["features"] = std::move(features);
  // An unset limit writes no key at all, while a set one is pulled into range: 0 becomes 1 and 250
  // becomes 100.
  if (edit.contextLimit) restrictions["contextLimit"] = JSONValue(clampLimit(*edit.contextLimit));
  if (edit.sessionLimit) restrictions["sessionLimit"] = JSONValue(clampLimit(*edit.sessionLimit));
  return restrictions;
}

std::optional<AccessClock::time_point> recordDate(const JSONValue* value) { return recordMoment(value); }

std::string accessTimeText(AccessClock::time_point time) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // Formatted from a UTC date, which is what makes the literal Z in the pattern true.
  return QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc())
      .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
      .toStdString();
}

JSONValue selectedAvailability(const NativeAiPolicyTarget& target) {
  const JSONValue policy = target.aiPolicy();
  const JSONValue* availability = mapMember(&policy, "availability");
  // Returns a copy, since `availability` points into the local `policy` and would dangle after the
  // return.
  return availability ? *availability : JSONValue::object();
}

std::optional<AccessClock::time_point> activeUntil(const NativeAiPolicyTarget& target, AccessClock::time_point now) {
  const JSONValue availability = selectedAvailability(target);
  const JSONValue* session = mapMember(&availability, "activeSession");
  // Only an explicit "enabled" false stops a session; without that key the end time alone decides.
  if (session == nullptr || isFalse(session->member("enabled"))) return std::nullopt;
  const auto end = recordDate(session->member("expiresAt"));
  // An end equal to `now` has already passed.
  if (!end || *end <= now) return std::nullopt;
  return end;
}

std::string expiryCountdown(AccessClock::time_point expiry, AccessClock::time_point now, const std::string& expired) {
  if (expiry <= now) return expired;
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(expiry - now).count();
  // Whole seconds are cut off, so 0.4 seconds left already counts as expired.
  if (left <= 0) return expired;
  char text[48];
  // 3725 seconds gives "1:02:05". Hours are not wrapped into days: 90000 seconds gives "25:00:00".
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(left / 3600),
                static_cast<long long>(left / 60 % 60), static_cast<long long>(left % 60));
  return text;
}

bool hasOwnAccessSetting(const NativeAiPolicyTarget& target) {
  const JSONValue policy = target.aiPolicy();
  return policy.member("availability") != nullptr || policy.member("enabled") != nullptr;
}

std::vector<JSONValue> plannedWindows(const NativeAiPolicyTarget& target) {
  const JSONValue availability = selectedAvailability(target);
  const JSONValue* list = availability.member("plannedWindows");
  if (list == nullptr || !list->isArray()) return {};
  std::vector<JSONValue> out;
  for (const auto& window : *list->arrayValue()) {
    // A single entry that is not a map discards the whole list, so callers can treat each returned
    // window as a map.
    if (!window.isObject()) return {};
    out.push_back(window);
  }
  return out;
}

bool canUpdateLimits(const AdminAudience& audience) {
  // Decided before the permission map is looked at, so "super" passes even without one.
  if (audience.has("super")) return true;
  if (!audience.permission) return false;
  const JSONValue* update = mapMember(mapMember(mapMember(&*audience.permission, "tenant"), "limieten"), "update");
  if (update == nullptr) return false;
  // All records include the tenant's own: either flag set grants it.
  return update->flag("tenantRecords") == std::optional<bool>(true) ||
         update->flag("alleRecords") == std::optional<bool>(true);
}

AccessRights accessRights(const AdminAudience& audience, const std::vector<std::string>& roles, bool isDocent) {
  AccessRights rights;
  rights.isBoardOrSuper = audience.has("badmin") || audience.has("super");
  // The board branch wins when someone holds several roles: "badmin" together with "admin" still
  // needs the limits permission, while "admin" alone does not.
  rights.canEditSettings = rights.isBoardOrSuper ? canUpdateLimits(audience) : audience.has("admin");
  // Being a docent is not enough; the role "medewerker" must be held as well.
  const bool teacher = isDocent && std::find(roles.begin(), roles.end(), "medewerker") != roles.end();
  // Wider than canEditSettings: a "badmin" without the limits permission can't change the settings
  // but can still manage temporary access.
  rights.canManageAccess = rights.canEditSettings || rights.isBoardOrSuper || teacher;
  return rights;
}

std::optional<AccessAnswer> levelAccessAnswer(const AiPolicy& policy) {
  const JSONValue* availability = mapMember(&policy, "availability");
  const JSONValue* mode = availability ? availability->member("mode") : nullptr;
  if (isFalse(policy.member("enabled")) || isText(mode, "disabled")) return AccessAnswer::off;
  // Must come before the test for "enabled": accessPolicyFor stores the mode "enabled" along with
  // the hours, so the other order would read a scheduled level as simply on.
  if (mapMember(availability, "toegangsuren")) return AccessAnswer::scheduled;
  if (isText(mode, "enabled") || isTrue(policy.member("enabled"))) return AccessAnswer::on;
  // No answer means the level inherits, and aiAccessAllowedAt keeps what the wider levels gave.
  return std::nullopt;
}

bool aiAccessAllowedAt(const std::optional<JSONValue>& limits, const std::vector<AiPolicy>& levels,
                       AccessClock::time_point now) {
  if (!levels.empty()) {
    // Wraps the bare policy in a target with blank fields, because activeUntil reads a policy
    // through one. Only the last level is looked at, so a session on a wider level does not count
    // here.
    const NativeAiPolicyTarget last{"", "", "", JSONValue::object({{"aiPolicy", levels.back()}})};
    if (activeUntil(last, now)) return true;
  }
  AccessAnswer answer = isTrue(limitsMember(limits, "heeftToegangsuren")) ? AccessAnswer::scheduled : AccessAnswer::on;
  const JSONValue* hours = limits && limits->isObject() ? mapMember(&*limits, "toegangsuren") : nullptr;
  for (const auto& level : levels) {
    const auto own = levelAccessAnswer(level);
    // The narrowest level with an answer wins: with the school off, the group on and the person
    // silent, the result is on.
    if (!own) continue;
    answer = *own;
    // Hours change only together with a "scheduled" answer and come from the same level. If the
    // tenant has 8 to 20 and the group 9 to 12, 13:00 is refused.
    if (answer == AccessAnswer::scheduled) hours = mapMember(mapMember(&level, "availability"), "toegangsuren");
  }
  switch (answer) {
    case AccessAnswer::off:
      return false;
    case AccessAnswer::on:
      return true;
    case AccessAnswer::scheduled:
      return insideHours(hours, now, timeZoneOf(limits));
  }
  return false;
}

}  // namespace corvane::app::admin
