#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QTimeZone>

#include "corvane/backend/document_value.h"

// A group's AI policy as a teacher sets it, and whether the group's
// students may use the AI at a moment: policy levels, access hours, the
// temporary session and the planned windows.
namespace corvane::groups {

using Policy = backend::DocumentData;
using Moment = std::chrono::system_clock::time_point;

// A whole-number limit from 1 to 100: numbers and numeric texts (trimmed of
// spaces and tabs), rounded down and clamped; none for no number, zero,
// negatives and non-finite values.
std::optional<int> limitValue(const backend::DocumentValue* value);
std::optional<int> limitValue(std::string_view text);

// The teacher-level AI policy of a group or a student.
struct TeacherPolicyForm {
  bool blockAccess = false;
  bool closedMode = false;
  bool blockInternet = false;
  bool blockImages = false;
  bool blockCode = false;
  bool blockConnectors = false;
  std::optional<int> contextLimit;
  std::optional<int> sessionLimit;

  static TeacherPolicyForm from(const Policy* policy);
  static TeacherPolicyForm from(const backend::DocumentValue* policy);
  // Only the blocked features (each false) and the limits that hold.
  Policy restrictionsMap() const;
  // The restrictions plus "enabled" false and "geslotenModus" true when set.
  Policy policyMap() const;
  bool configured() const;

  friend bool operator==(const TeacherPolicyForm&, const TeacherPolicyForm&) = default;
};

// Every policy level that decides one group's AI access.
struct GroupAccessContext {
  Policy groupPolicy;
  Policy teacherPolicy;
  std::optional<Policy> tenantPolicy;
  std::optional<Policy> schoolPolicy;
  bool limitHasAccessHours = false;
  std::optional<Policy> limitAccessHours;
};

struct PlannedAccessWindow {
  std::string id;
  Moment start;
  Moment end;
  bool contains(Moment moment) const { return start <= moment && moment < end; }
  static std::optional<PlannedAccessWindow> from(const backend::DocumentValue& entry);
  friend bool operator==(const PlannedAccessWindow&, const PlannedAccessWindow&) = default;
};

enum class AccessMode { alwaysOn, scheduled, alwaysOff };

struct AccessEvaluation {
  bool allowed = true;
  AccessMode mode = AccessMode::alwaysOn;
  friend bool operator==(const AccessEvaluation&, const AccessEvaluation&) = default;
};

// The pure rules; none reads the clock: callers pass the moment.
namespace access {

// The readable "availability"."plannedWindows", earliest start first.
std::vector<PlannedAccessWindow> plannedWindows(const Policy& policy);
// The expiry of an enabled "activeSession" that lies after `now`.
std::optional<Moment> activeSessionEnd(const Policy& policy, Moment now);
// The running session's end, else the end of the first window holding now.
std::optional<Moment> accessEnd(const Policy& policy, Moment now);
// Access hours by Dutch weekday name in `zone`; no map means no limit.
bool withinAccessHours(const Policy* hours, Moment moment, const QTimeZone& zone);
// One level's decision (none when it decides nothing) and mode.
std::pair<std::optional<bool>, AccessMode> levelDecision(const Policy* policy, Moment moment, const QTimeZone& zone);
// The tenant limit, then tenant, school, group and teacher levels; a running
// session or window of the group opens access whatever they say.
AccessEvaluation evaluate(const GroupAccessContext& context, Moment moment, const QTimeZone& zone);
bool temporaryAccessRelevant(const GroupAccessContext& context, Moment now, const QTimeZone& zone);
// "ADMIN.TOEGANGSTIJDEN.ACTIVE_ACCESS", ".ALWAYS_ON", ".SCHEDULED", ".ALWAYS_OFF".
std::string_view statusKey(const GroupAccessContext& context, Moment now, const QTimeZone& zone);
// "m:ss" below an hour, "h:mm:ss" from an hour on, seconds rounded up; none
// when the end is not after now.
std::optional<std::string> remainingTimeText(Moment end, Moment now);
// "2025-3-7 09": the date and hour of the moment in Europe/Amsterdam.
std::string accessCodeHour(Moment moment);
// The six hexadecimal digits students type to join a lesson group this hour:
// the start of a name-based UUID in the access-code namespace, which the
// build's configuration gives (CORVANE_ACCESS_CODE_NAMESPACE).
std::string accessCode(std::string_view groupID, Moment moment);

}  // namespace access
}  // namespace corvane::groups
