/*
 * Reads weekly report records from backend JSON, builds the request filters, and arranges the
 * results for display. Replies pass through weeklyReports into typed reports, which
 * weeklyReportSections then groups and sorts, while weeklyReportDetail works from a raw record and
 * produces labelled rows. Reading is lenient and does not report errors: unusable numbers become 0
 * or stay unset, and a list holding anything but maps counts as empty. The functions keep no state
 * between calls, and the caller supplies the name ordering.
 */
#include "admin/monitoring/weekly_reports.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "admin/values/alert_rules.h"
#include "corvane/foundation/backend_values.h"

namespace corvane::app::monitoring {
namespace {

using core::JSONValue;

// Gives the number cut toward zero, or nothing when it is absent, not finite or too large. Callers
// choose what nothing means: most counts take 0, while the change of a topic stays unset.
std::optional<std::int64_t> integer(const JSONValue& record, std::string_view key) {
  const auto value = record.number(key);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const double cut = std::trunc(*value);
  // The range is checked before the cast, because converting a double that does not fit is
  // undefined behaviour. The largest int64 rounds up to 2^63 as a double, which no longer fits, so
  // the comparison must include equality.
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
  // The whole list is checked before anything is added, so a bad last entry can't leave a
  // half-filled result. For [{"name": "Pesten"}, "x"] the result is empty.
  for (const auto& entry : *list->arrayValue())
    if (!entry.isObject()) return out;
  for (const auto& entry : *list->arrayValue())
    if (auto count = weeklyReportCount(entry)) out.push_back(std::move(*count));
  return out;
}

}  // namespace

std::optional<WeeklyReportCount> weeklyReportCount(const JSONValue& entry) {
  std::string name;
  // A name that is text decides, even when empty; the label is read only if name is absent or of
  // another type. An entry {"name": "", "label": "Leeg"} therefore ends with no name and is
  // dropped below.
  if (const JSONValue* value = entry.member("name"); value && value->isString())
    name = *value->stringValue();
  else
    name = admin::recordString("label", entry);
  if (name.empty()) return std::nullopt;
  // A missing count becomes 0, but a missing change stays unset so that it can be told apart from
  // a change of 0.
  return WeeklyReportCount{std::move(name), integer(entry, "count").value_or(0), integer(entry, "change")};
}

std::optional<WeeklyReport> weeklyReport(const JSONValue& record) {
  const auto text = [&](std::string_view key) { return admin::recordString(key, record); };
  WeeklyReport report;
  report.id = text("id");
  // The id is the one required field. Other missing fields leave empty texts, zeros or unset
  // dates.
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
  // The record is kept whole because it can hold fields that have no member filled here, such as
  // messageCount and features, which weeklyReportDetail reads from a raw record.
  report.data = record;
  return report;
}

std::vector<WeeklyReport> weeklyReports(const JSONValue& reply) {
  std::vector<WeeklyReport> out;
  const JSONValue* reports = reply.member("reports");
  if (!reports || !reports->isArray()) return out;
  // As in counts, one element that is no map empties the result before any report is read. Maps
  // without an id are skipped one by one in the next loop.
  for (const auto& record : *reports->arrayValue())
    if (!record.isObject()) return out;
  for (const auto& record : *reports->arrayValue())
    if (auto report = weeklyReport(record)) out.push_back(std::move(*report));
  return out;
}

WeeklyReportDetail weeklyReportDetail(const JSONValue& data) {
  WeeklyReportDetail detail;
  const auto count = [&](const JSONValue& record, std::string_view key) { return integer(record, key).value_or(0); };
  // Returns null when the key is absent, is no array or holds anything but maps. The pointer leads
  // into data, so it is valid only while data lives and is unchanged.
  const auto maps = [&](std::string_view key) -> const std::vector<JSONValue>* {
    const JSONValue* list = data.member(key);
    if (!list || !list->isArray()) return nullptr;
    for (const auto& element : *list->arrayValue())
      if (!element.isObject()) return nullptr;
    return list->arrayValue();
  };
  // Dates that can't be parsed are skipped without leaving a gap. With just periodEnd and
  // generatedAt present, periodEnd moves to index 0, so a position does not tell which date it
  // holds.
  for (const char* key : {"periodStart", "periodEnd", "generatedAt"})
    if (auto instant = admin::parseISODate(admin::recordString(key, data))) detail.dates.push_back(*instant);
  detail.metrics.emplace_back("ADMIN.WEEKLY_REPORTS.CONVERSATIONS", count(data, "conversationCount"));
  // These rows depend on the key being present, not on its value, so a report that lacks the
  // figure shows no row instead of a misleading 0. The metrics around them are always added.
  for (const auto& [label, key] : {std::pair{"GROUPS_DASHBOARD.GUIDED_CONVERSATIONS", "guidedConversationCount"},
                                   std::pair{"CHATBERICHTEN.CHAT_MESSAGES_COUNT", "messageCount"},
                                   std::pair{"NATIVE.REPORT_ACTIVE_DAYS", "activeDayCount"}})
    if (data.member(key) != nullptr) detail.metrics.emplace_back(label, count(data, key));
  detail.metrics.emplace_back("ADMIN.WEEKLY_REPORTS.ACTIVE_STUDENTS", count(data, "activeUserCount"));
  detail.metrics.emplace_back("ADMIN.WEEKLY_REPORTS.ALERTS", count(data, "alertCount"));
  detail.conversationChange = count(data, "conversationChange");
  detail.alertCount = count(data, "alertCount");
  detail.alertChange = count(data, "alertChange");
  for (const auto& [title, key] : {std::pair{"ADMIN.WEEKLY_REPORTS.TOPICS", "topics"},
                                   std::pair{"ADMIN.FEATURES.TITLE", "features"},
                                   std::pair{"ADMIN.WEEKLY_REPORTS.ALERT_SECTION", "alertThemes"}}) {
    // The section is added even when it gets no rows, which keeps topics, features and alert
    // themes at indexes 0, 1 and 2.
    WeeklyReportDetail::Section section{title, {}};
    if (const auto* items = maps(key)) {
      for (const auto& item : *items) {
        // An item names itself by "name", as the counts of the list do, else "label".
        std::string name = admin::recordString("name", item);
        // Here an empty name does fall back to the label, unlike in weeklyReportCount. An item
        // with neither is kept and gives a row such as ": 2".
        if (name.empty()) name = admin::recordString("label", item);
        std::string row = name + ": " + std::to_string(count(item, "count"));
        if (const auto change = integer(item, "change")) row += " (" + std::to_string(*change) + ")";
        section.rows.push_back(std::move(row));
      }
    }
    detail.sections.push_back(std::move(section));
  }
  // The loop runs over the known words and not over the map, which fixes the order and leaves out
  // unknown words. A map with just "hoog" at 2 gives 0, 0, 2, 0.
  if (const JSONValue* severities = data.member("alertsBySeverity"); severities && severities->isObject()) {
    for (const auto& [word, suffix] : {std::pair{"laag", "LOW"}, std::pair{"middel", "MEDIUM"}, std::pair{"hoog", "HIGH"},
                                       std::pair{"urgent", "URGENT"}})
      detail.severities.emplace_back(std::string("ADMIN.AI_POLICY.SEVERITY_") + suffix, count(*severities, word));
  }
  if (const auto* alerts = maps("alerts"))
    for (const auto& alert : *alerts)
      detail.alerts.emplace_back(admin::recordString("themeName", alert), admin::recordString("summary", alert));
  return detail;
}

JSONValue weeklyReportFilters(const std::optional<std::string>& groupID, const std::optional<std::string>& studentID,
                              std::string_view scopeType) {
  // The order of the tests is the precedence: student, then group, then the chosen level. The
  // scopeType argument has no effect once an id is given.
  if (studentID) return JSONValue::object({{"scopeType", "leerling"}, {"scopeId", *studentID}, {"limit", 52}});
  if (groupID) return JSONValue::object({{"scopeType", "groep"}, {"scopeId", *groupID}, {"limit", 52}});
  return JSONValue::object({{"scopeType", std::string(scopeType)}, {"limit", 100}});
}

std::vector<WeeklyReportSection> weeklyReportSections(
    const std::vector<WeeklyReport>& reports, bool byStudent,
    const std::function<bool(const std::string&, const std::string&)>& before) {
  std::vector<WeeklyReportSection> sections;
  for (const auto& report : reports) {
    // The scope id stands in when a report lacks the id it is grouped by. Reports that lack both
    // share one section with an empty id.
    std::string key = byStudent ? report.studentID : report.groupID;
    if (key.empty()) key = report.scopeID;
    const auto found =
        std::find_if(sections.begin(), sections.end(), [&](const WeeklyReportSection& s) { return s.id == key; });
    if (found != sections.end()) {
      found->reports.push_back(report);
      continue;
    }
    // The first report with a key names the section, and later reports with that key only add
    // themselves.
    std::string name = byStudent ? report.studentName : report.groupName;
    if (name.empty()) name = report.scopeName;
    sections.push_back(WeeklyReportSection{std::move(key), std::move(name), {report}});
  }
  // The stable sort leaves sections with equal names in the order they first appeared, and reports
  // within a section keep their input order. The before function must be a strict ordering that
  // returns false for equal names, or the sort is undefined.
  std::stable_sort(sections.begin(), sections.end(),
                   [&](const WeeklyReportSection& a, const WeeklyReportSection& b) { return before(a.name, b.name); });
  return sections;
}

}  // namespace corvane::app::monitoring
