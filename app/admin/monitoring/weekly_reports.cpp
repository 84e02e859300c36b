#include "admin/monitoring/weekly_reports.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "admin/values/alert_rules.h"
#include "corvane/foundation/backend_values.h"

namespace corvane::app::monitoring {
namespace {

using core::JSONValue;

std::optional<std::int64_t> integer(const JSONValue& record, std::string_view key) {
  const auto value = record.number(key);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const double cut = std::trunc(*value);
  if (cut >= static_cast<double>(std::numeric_limits<std::int64_t>::max()) ||
      cut <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
    return std::nullopt;
  return static_cast<std::int64_t>(cut);
}

std::optional<std::chrono::system_clock::time_point> date(const JSONValue& record, std::string_view key) {
  const JSONValue* value = record.member(key);
  if (!value) return std::nullopt;
  return foundation::backendDate(*value);
}

std::vector<WeeklyReportCount> counts(const JSONValue& record, std::string_view key) {
  std::vector<WeeklyReportCount> out;
  const JSONValue* list = record.member(key);
  if (!list || !list->isArray()) return out;
  for (const auto& entry : *list->arrayValue())
    if (!entry.isObject()) return out;
  for (const auto& entry : *list->arrayValue())
    if (auto count = weeklyReportCount(entry)) out.push_back(std::move(*count));
  return out;
}

}  // namespace

std::optional<WeeklyReportCount> weeklyReportCount(const JSONValue& entry) {
  std::string name;
  if (const JSONValue* value = entry.member("name"); value && value->isString())
    name = *value->stringValue();
  else
    name = admin::recordString("label", entry);
  if (name.empty()) return std::nullopt;
  return WeeklyReportCount{std::move(name), integer(entry, "count").value_or(0), integer(entry, "change")};
}

std::optional<WeeklyReport> weeklyReport(const JSONValue& record) {
  const auto text = [&](std::string_view key) { return admin::recordString(key, record); };
  WeeklyReport report;
  report.id = text("id");
  if (report.id.empty()) return std::nullopt;
  report.scopeID = text("scopeId");
  report.scopeName = text("scopeName");
  report.groupID = text("groepId");
  report.groupName = text("groepName");
  report.studentID = text("leerlingId");
  report.studentName = text("leerlingName");
  report.start = date(record, "periodStart");
  report.end = date(record, "periodEnd");
  report.conversations = integer(record, "conversationCount").value_or(0);
  report.guided = integer(record, "guidedConversationCount").value_or(0);
  report.activeStudents = integer(record, "activeUserCount").value_or(0);
  report.alerts = integer(record, "alertCount").value_or(0);
  report.conversationChange = integer(record, "conversationChange").value_or(0);
  report.topics = counts(record, "topics");
  report.alertThemes = counts(record, "alertThemes");
  return report;
}

std::vector<WeeklyReport> weeklyReports(const JSONValue& reply) {
  std::vector<WeeklyReport> out;
  const JSONValue* reports = reply.member("reports");
  if (!reports || !reports->isArray()) return out;
  for (const auto& record : *reports->arrayValue())
    if (!record.isObject()) return out;
  for (const auto& record : *reports->arrayValue())
    if (auto report = weeklyReport(record)) out.push_back(std::move(*report));
  return out;
}

JSONValue weeklyReportFilters(const std::optional<std::string>& groupID, const std::optional<std::string>& studentID,
                              std::string_view scopeType) {
  if (studentID) return JSONValue::object({{"scopeType", "leerling"}, {"scopeId", *studentID}, {"limit", 52}});
  if (groupID) return JSONValue::object({{"scopeType", "groep"}, {"scopeId", *groupID}, {"limit", 52}});
  return JSONValue::object({{"scopeType", std::string(scopeType)}, {"limit", 100}});
}

std::vector<WeeklyReportSection> weeklyReportSections(
    const std::vector<WeeklyReport>& reports, bool byStudent,
    const std::function<bool(const std::string&, const std::string&)>& before) {
  std::vector<WeeklyReportSection> sections;
  for (const auto& report : reports) {
    std::string key = byStudent ? report.studentID : report.groupID;
    if (key.empty()) key = report.scopeID;
    const auto found =
        std::find_if(sections.begin(), sections.end(), [&](const WeeklyReportSection& s) { return s.id == key; });
    if (found != sections.end()) {
      found->reports.push_back(report);
      continue;
    }
    std::string name = byStudent ? report.studentName : report.groupName;
    if (name.empty()) name = report.scopeName;
    sections.push_back(WeeklyReportSection{std::move(key), std::move(name), {report}});
  }
  std::stable_sort(sections.begin(), sections.end(),
                   [&](const WeeklyReportSection& a, const WeeklyReportSection& b) { return before(a.name, b.name); });
  return sections;
}

}  // namespace corvane::app::monitoring
