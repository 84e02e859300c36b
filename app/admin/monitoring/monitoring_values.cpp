/*
 * Holds the stateless rules between backend records and the monitoring screens: who may look, what
 * a request carries, how a reply is split into records, and how a record's fields become ranks,
 * catalogue keys and display text. List replies are read strictly and fail as a whole, while the
 * display functions fall back to an empty text, a dash or a default key.
 */
#include "admin/monitoring/monitoring_values.h"

#include <algorithm>
#include <set>

#include "admin/values/admin_text.h"
#include "admin/values/alert_rules.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::monitoring {
namespace {

using core::JSONValue;

bool hasRole(const std::vector<std::string>& roles, std::string_view role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

std::string text(const JSONValue& record, std::string_view key) { return admin::recordString(key, record); }

constexpr std::string_view kDash = "\u2014";

}  // namespace

bool canViewMonitoring(foundation::DesktopBrand edition, const std::vector<std::string>& roles, bool isDocent) {
  // Tested before the roles, so even "super" sees nothing in another edition.
  if (edition != foundation::DesktopBrand::school) return false;
  if (hasRole(roles, "admin") || hasRole(roles, "badmin") || hasRole(roles, "super")) return true;
  // Both halves are needed: the role without teaching, or teaching without the role, is refused.
  return hasRole(roles, "medewerker") && isDocent;
}

JSONValue monitoringPayload(const JSONValue& data, std::string_view tenant) {
  // Works on a copy, so the caller's data stays as it was; a list, text or null is replaced by an
  // empty map before the keys are set.
  JSONValue payload = data.isObject() ? data : JSONValue::object();
  payload["tenant"] = std::string(tenant);
  payload["env"] = "production";
  return payload;
}

std::vector<AlertRecord> alertRecords(const JSONValue& reply) {
  const JSONValue* alerts = reply.isObject() ? reply.member("alerts") : nullptr;
  if (!alerts || !alerts->isArray())
    throw foundation::FileFailure(foundation::FileFailureCode::unavailable, "the alert list answer has no list");
  std::vector<AlertRecord> out;
  std::set<std::string, std::less<>> seen;
  for (const auto& element : *alerts->arrayValue()) {
    const JSONValue* id = element.isObject() ? element.member("id") : nullptr;
    // The insert comes last, so only non-empty texts enter the set, and its result exposes a
    // duplicate: ids "a", "b", "a" throw at the third element.
    if (id == nullptr || !id->stringValue() || id->stringValue()->empty() || !seen.insert(*id->stringValue()).second)
      throw foundation::FileFailure(foundation::FileFailureCode::unavailable, "an alert of the list has no usable id");
    out.push_back(AlertRecord{*id->stringValue(), element});
  }
  return out;
}

std::int64_t alertSeverityRank(const JSONValue& record) {
  const std::string severity = text(record, "severity");
  // The rank is the position in kAlertSeverities, so reordering that array changes the ranks. The
  // match is exact, including case.
  for (std::size_t i = 0; i < kAlertSeverities.size(); ++i)
    if (severity == kAlertSeverities[i]) return static_cast<std::int64_t>(i);
  return -1;
}

std::string alertStatusKey(std::string_view status) {
  if (status.empty()) return {};
  // The status is not checked against kAlertStatuses; "gezien" gives
  // "ADMIN.AI_ALERTS.STATUS.GEZIEN", and an unknown one gives a key in the same form.
  return "ADMIN.AI_ALERTS.STATUS." + admin::upperCased(status);
}

std::string alertSeverityKey(std::string_view severity) {
  // Unknown and empty severities share the last key with "laag", whereas alertSeverityRank keeps
  // them apart as -1.
  if (severity == "middel") return "ADMIN.AI_POLICY.SEVERITY_MEDIUM";
  if (severity == "hoog") return "ADMIN.AI_POLICY.SEVERITY_HIGH";
  if (severity == "urgent") return "ADMIN.AI_POLICY.SEVERITY_URGENT";
  return "ADMIN.AI_POLICY.SEVERITY_LOW";
}

bool alertsTransitionAllowed(const std::vector<AlertRecord>& alerts, std::string_view status) {
  // One alert that may not take the status refuses the whole selection.
  return std::all_of(alerts.begin(), alerts.end(),
                     [&](const AlertRecord& alert) { return admin::alertStatusTransitionAllowed(alert.data, status); });
}

std::string alertScopeCell(const JSONValue& record) {
  std::string out;
  for (const auto key : {"schoolName", "groepName"}) {
    const std::string part = text(record, key);
    if (part.empty()) continue;
    // Added only once something precedes it, so a record with just a group name shows no leading
    // slash.
    if (!out.empty()) out += " / ";
    out += part;
  }
  return out;
}

std::string alertScopeDetail(const JSONValue& record) {
  // Unlike the table cell, both halves are always present: school id "s1" without a name and no
  // group at all gives "s1 / —".
  const auto part = [&](std::string_view name, std::string_view id) {
    if (std::string value = text(record, name); !value.empty()) return value;
    if (std::string value = text(record, id); !value.empty()) return value;
    return std::string(kDash);
  };
  return part("schoolName", "schoolId") + " / " + part("groepName", "groepId");
}

std::string alertUser(const JSONValue& record) {
  if (std::string email = text(record, "userEmail"); !email.empty()) return email;
  return text(record, "uid");
}

std::string alertMatches(const JSONValue& record) {
  const JSONValue* keywords = record.member("matchedKeywords");
  if (!keywords || !keywords->isArray()) return {};
  std::string out;
  for (const auto& keyword : *keywords->arrayValue()) {
    // A single entry that is no text empties the whole result, including keywords already joined.
    if (!keyword.isString()) return {};
    if (!out.empty()) out += ", ";
    out += *keyword.stringValue();
  }
  return out;
}

std::string alertAnalysis(const JSONValue& record, const std::string& percent) {
  const JSONValue* analysis = record.member("analysis");
  if (!analysis || !analysis->isObject()) return {};
  std::string line = text(*analysis, "reason");
  // The record's confidence only decides whether the bracket appears; the figure shown is the
  // caller's `percent`, which must belong to the same record.
  if (analysis->number("confidence")) line += " (" + percent + ")";
  return line;
}

}  // namespace corvane::app::monitoring
