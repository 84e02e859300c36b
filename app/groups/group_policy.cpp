/*
 * Translates stored policy documents into the teacher's form and back, and works out whether a
 * group has AI access at a given moment. `evaluate` combines the levels through `levelDecision`,
 * which in turn asks `withinAccessHours`; `accessEnd` then puts a running session or planned
 * window on top. `statusKey` and `temporaryAccessRelevant` build on those same results. Nothing
 * here keeps state between calls: the caller passes in the moment and, where opening hours matter,
 * the time zone, so one screen update should use a single moment throughout.
 */
#include "groups/group_policy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <QDateTime>

#include "corvane/core/uuid.h"
#include "corvane/foundation/backend_values.h"
#include "groups/access_code_namespace.h"
#include "groups/record_fields.h"

namespace corvane::groups {
namespace {

using backend::DocumentValue;

// The result points into `data`, so it is valid only as long as that policy is. An absent member
// and one that isn't a map both give null.
const Policy* mapMember(const Policy& data, std::string_view key) {
  const auto* value = member(data, key);
  return value == nullptr ? nullptr : value->mapValue();
}

// A missing value is neither true nor false here, so callers can tell "not set" from an explicit
// choice.
bool isFalse(const DocumentValue* value) { return value != nullptr && value->boolValue() == false; }
bool isTrue(const DocumentValue* value) { return value != nullptr && value->boolValue() == true; }

const std::string* text(const DocumentValue* value) { return value == nullptr ? nullptr : value->stringValue(); }

std::optional<int> clampedLimit(double value) {
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  const double floored = std::floor(value);
  if (floored >= 100) return 100;
  return std::max(1, static_cast<int>(floored));
}

// Lives at namespace scope so that references bound to it for a missing map stay valid.
const Policy empty;

QDateTime localTime(Moment moment, const QTimeZone& zone) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(millis, zone);
}

}  // namespace

std::optional<int> limitValue(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() && error != std::errc::result_out_of_range) return std::nullopt;
  // The whole text has to be a number: "12" passes, "12abc" gives no limit.
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) return std::nullopt;
  return clampedLimit(value);
}

std::optional<int> limitValue(const DocumentValue* value) {
  if (value == nullptr) return std::nullopt;
  if (value->isNumber()) return clampedLimit(*value->numberValue());
  if (const auto* s = value->stringValue()) return limitValue(std::string_view(*s));
  return std::nullopt;
}

// A null policy reads as a form without restrictions. Only explicit false values in the features
// block something; an absent feature counts as not blocked.
TeacherPolicyForm TeacherPolicyForm::from(const Policy* policy) {
  const Policy& p = policy == nullptr ? empty : *policy;
  const Policy* featuresMap = mapMember(p, "features");
  const Policy& features = featuresMap == nullptr ? empty : *featuresMap;
  const Policy* availabilityMap = mapMember(p, "availability");
  TeacherPolicyForm form;
  const auto* mode = availabilityMap == nullptr ? nullptr : text(member(*availabilityMap, "mode"));
  form.blockAccess = isFalse(member(p, "enabled")) || (mode != nullptr && *mode == "disabled");
  form.closedMode = isTrue(member(p, "geslotenModus"));
  form.blockInternet = isFalse(member(features, "internetSearchAllowed"));
  // One checkbox covers two stored features. Either being false ticks it, and `restrictionsMap`
  // writes both as false, so saving a policy that blocked only one ends up blocking both.
  form.blockImages = isFalse(member(features, "imageGenerationAllowed")) || isFalse(member(features, "imageSearchAllowed"));
  form.blockCode = isFalse(member(features, "codeExecutionAllowed"));
  form.blockConnectors = isFalse(member(features, "mcpAllowed"));
  form.contextLimit = limitValue(member(p, "contextLimit"));
  form.sessionLimit = limitValue(member(p, "sessionLimit"));
  return form;
}

TeacherPolicyForm TeacherPolicyForm::from(const DocumentValue* policy) {
  return from(policy == nullptr ? nullptr : policy->mapValue());
}

// Writes only what is restricted: an unticked box leaves its key out instead of storing true, and
// "features" is absent when nothing in it is blocked. Blocked access and closed mode are added by
// `policyMap` alone.
Policy TeacherPolicyForm::restrictionsMap() const {
  Policy features;
  if (blockInternet) features.emplace("internetSearchAllowed", false);
  if (blockImages) {
    features.emplace("imageGenerationAllowed", false);
    features.emplace("imageSearchAllowed", false);
  }
  if (blockCode) features.emplace("codeExecutionAllowed", false);
  if (blockConnectors) features.emplace("mcpAllowed", false);
  Policy result;
  if (!features.empty()) result.emplace("features", std::move(features));
  // The form's limit is clamped again on the way out: 150 is stored as 100, and 0 leaves the key
  // out.
  if (contextLimit) {
    if (const auto limit = clampedLimit(*contextLimit)) result.emplace("contextLimit", *limit);
  }
  if (sessionLimit) {
    if (const auto limit = clampedLimit(*sessionLimit)) result.emplace("sessionLimit", *limit);
  }
  return result;
}

Policy TeacherPolicyForm::policyMap() const {
  Policy result = restrictionsMap();
  if (blockAccess) result.emplace("enabled", false);
  if (closedMode) result.emplace("geslotenModus", true);
  return result;
}

bool TeacherPolicyForm::configured() const {
  return blockAccess || closedMode || blockInternet || blockImages || blockCode || blockConnectors || contextLimit ||
         sessionLimit;
}

// An entry needs an id and two readable dates; otherwise it is dropped as a whole.
std::optional<PlannedAccessWindow> PlannedAccessWindow::from(const DocumentValue& entry) {
  const auto* map = entry.mapValue();
  if (map == nullptr) return std::nullopt;
  const auto* id = text(member(*map, "id"));
  const auto start = foundation::backendDate(member(*map, "startAt"));
  const auto end = foundation::backendDate(member(*map, "endAt"));
  if (id == nullptr || !start || !end) return std::nullopt;
  return PlannedAccessWindow{*id, *start, *end};
}

namespace access {

// Unreadable entries are skipped without affecting the others. The result is ordered by start, and
// windows with the same start keep their stored order.
std::vector<PlannedAccessWindow> plannedWindows(const Policy& policy) {
  std::vector<PlannedAccessWindow> windows;
  const Policy* availability = mapMember(policy, "availability");
  if (availability == nullptr) return windows;
  const auto* list = member(*availability, "plannedWindows");
  if (list == nullptr || list->arrayValue() == nullptr) return windows;
  for (const auto& entry : *list->arrayValue()) {
    if (auto window = PlannedAccessWindow::from(entry)) windows.push_back(std::move(*window));
  }
  std::stable_sort(windows.begin(), windows.end(),
                   [](const PlannedAccessWindow& a, const PlannedAccessWindow& b) { return a.start < b.start; });
  return windows;
}

// A session whose expiry equals `now` has already ended.
std::optional<Moment> activeSessionEnd(const Policy& policy, Moment now) {
  const Policy* availability = mapMember(policy, "availability");
  if (availability == nullptr) return std::nullopt;
  const Policy* session = mapMember(*availability, "activeSession");
  if (session == nullptr || !isTrue(member(*session, "enabled"))) return std::nullopt;
  const auto expires = foundation::backendDate(member(*session, "expiresAt"));
  if (!expires || *expires <= now) return std::nullopt;
  return expires;
}

// A running session takes precedence, even if a planned window ends later. Among overlapping
// windows the earliest start decides: with 9:00-10:00 and 9:30-11:00, the answer at 9:45 is 10:00.
std::optional<Moment> accessEnd(const Policy& policy, Moment now) {
  if (auto end = activeSessionEnd(policy, now)) return end;
  for (const auto& window : plannedWindows(policy)) {
    if (window.contains(now)) return window.end;
  }
  return std::nullopt;
}

// No hours at all means open, but a day missing from the hours means closed, as does a day with
// both ends zero or absent. Hours are decimal and the end is exclusive: with 8.5 to 12.25, access
// opens at 8:30 and is closed from 12:15.
bool withinAccessHours(const Policy* hours, Moment moment, const QTimeZone& zone) {
  if (hours == nullptr) return true;
  static constexpr std::string_view kDays[] = {"zondag",    "maandag", "dinsdag", "woensdag",
                                               "donderdag", "vrijdag", "zaterdag"};
  const QDateTime local = localTime(moment, zone);
  // Qt numbers Monday 1 to Sunday 7; the remainder moves Sunday to index 0, where `kDays` starts.
  const int weekday = local.date().dayOfWeek() % 7;  // Sunday 0 .. Saturday 6
  const Policy* day = mapMember(*hours, kDays[weekday]);
  if (day == nullptr) return false;
  const auto* from = member(*day, "van");
  const auto* to = member(*day, "tot");
  const double start = from != nullptr && from->numberValue() ? *from->numberValue() : 0;
  const double end = to != nullptr && to->numberValue() ? *to->numberValue() : 0;
  if (start == 0 && end == 0) return false;
  const double h = local.time().hour() + local.time().minute() / 60.0;
  return start <= h && h < end;
}

// An empty decision means this level has no opinion and leaves the earlier outcome standing. The
// order of the checks is the precedence: an explicit off beats opening hours, and opening hours
// beat "enabled", so an enabled policy with hours is still closed outside them.
std::pair<std::optional<bool>, AccessMode> levelDecision(const Policy* policy, Moment moment, const QTimeZone& zone) {
  if (policy == nullptr) return {std::nullopt, AccessMode::alwaysOn};
  const Policy* availabilityMap = mapMember(*policy, "availability");
  const Policy& availability = availabilityMap == nullptr ? empty : *availabilityMap;
  const auto* mode = text(member(availability, "mode"));
  if (isFalse(member(*policy, "enabled"))) return {false, AccessMode::alwaysOff};
  if (mode != nullptr && *mode == "disabled") return {false, AccessMode::alwaysOff};
  if (const Policy* hours = mapMember(availability, "toegangsuren"))
    return {withinAccessHours(hours, moment, zone), AccessMode::scheduled};
  if (mode != nullptr && *mode == "enabled") return {true, AccessMode::alwaysOn};
  if (isTrue(member(*policy, "enabled"))) return {true, AccessMode::alwaysOn};
  return {std::nullopt, AccessMode::alwaysOn};
}

AccessEvaluation evaluate(const GroupAccessContext& context, Moment moment, const QTimeZone& zone) {
  AccessEvaluation result;
  if (context.limitHasAccessHours) {
    result.allowed = withinAccessHours(context.limitAccessHours ? &*context.limitAccessHours : nullptr, moment, zone);
    result.mode = AccessMode::scheduled;
  }
  const Policy* levels[] = {context.tenantPolicy ? &*context.tenantPolicy : nullptr,
                            context.schoolPolicy ? &*context.schoolPolicy : nullptr, &context.groupPolicy,
                            &context.teacherPolicy};
  // Later levels override earlier ones, from tenant to teacher. If the tenant switches access off
  // and the teacher policy switches it on, the result is on.
  for (const Policy* level : levels) {
    const auto [decision, mode] = levelDecision(level, moment, zone);
    if (decision) {
      result.allowed = *decision;
      result.mode = mode;
    }
  }
  // Changes only `allowed`; the mode still describes the regular policy, which is why `statusKey`
  // checks `accessEnd` before looking at the mode.
  if (accessEnd(context.groupPolicy, moment)) result.allowed = true;
  return result;
}

bool temporaryAccessRelevant(const GroupAccessContext& context, Moment now, const QTimeZone& zone) {
  // A running session makes `evaluate` report access as allowed, so without this check the answer
  // would turn false as soon as the session started.
  if (activeSessionEnd(context.groupPolicy, now)) return true;
  return !evaluate(context, now, zone).allowed;
}

std::string_view statusKey(const GroupAccessContext& context, Moment now, const QTimeZone& zone) {
  if (accessEnd(context.groupPolicy, now)) return "ADMIN.TOEGANGSTIJDEN.ACTIVE_ACCESS";
  switch (evaluate(context, now, zone).mode) {
    case AccessMode::alwaysOn: return "ADMIN.TOEGANGSTIJDEN.ALWAYS_ON";
    case AccessMode::scheduled: return "ADMIN.TOEGANGSTIJDEN.SCHEDULED";
    case AccessMode::alwaysOff: return "ADMIN.TOEGANGSTIJDEN.ALWAYS_OFF";
  }
  return "ADMIN.TOEGANGSTIJDEN.ALWAYS_ON";
}

std::optional<std::string> remainingTimeText(Moment end, Moment now) {
  if (end <= now) return std::nullopt;
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(end - now).count();
  // Rounds up to whole seconds, so the countdown never shows 0:00 while time is left. 59.2 seconds
  // shows as 1:00, and 3599.5 seconds as 1:00:00.
  const long long s = (nanos + 999'999'999) / 1'000'000'000;
  char buffer[32];
  if (s < 3600) {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
  }
  return std::string(buffer);
}

// The zone is fixed so the text doesn't depend on the computer's own time zone. Month and day are
// unpadded but the hour has two digits, as in "2025-3-5 09". This text feeds the access code, so
// any change of format changes the codes.
std::string accessCodeHour(Moment moment) {
  static const QTimeZone amsterdam(QByteArrayLiteral("Europe/Amsterdam"));
  const QDateTime local = localTime(moment, amsterdam);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%d-%d-%d %02d", local.date().year(), local.date().month(), local.date().day(),
                local.time().hour());
  return std::string(buffer);
}

// The code is derived, not stored: the same group and Amsterdam clock hour give the same six
// characters, and a new hour gives a new name to hash. If no UUID can be made, the result is six
// zeros.
std::string accessCode(std::string_view groupID, Moment moment) {
  const std::string name = accessCodeHour(moment) + std::string(groupID);
  return core::nameBasedUuid(kAccessCodeNamespace, name).value_or(std::string(6, '0')).substr(0, 6);
}

}  // namespace access
}  // namespace corvane::groups
