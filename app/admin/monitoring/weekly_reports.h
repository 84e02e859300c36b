#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app::monitoring {

// The weekly summaries of AI use per group or pupil, as the weekly reports
// screen lists them. Plain C++; any thread.

// One topic or alert theme of a period.
struct WeeklyReportCount {
  std::string name;
  std::int64_t count = 0;
  std::optional<std::int64_t> change;
  friend bool operator==(const WeeklyReportCount&, const WeeklyReportCount&) = default;
};

struct WeeklyReport {
  std::string id;
  std::string scopeID;
  std::string scopeName;
  std::string groupID;
  std::string groupName;
  std::string studentID;
  std::string studentName;
  std::optional<std::chrono::system_clock::time_point> start;
  std::optional<std::chrono::system_clock::time_point> end;
  std::int64_t conversations = 0;
  std::int64_t guided = 0;
  std::int64_t activeStudents = 0;
  std::int64_t alerts = 0;
  std::int64_t conversationChange = 0;
  std::vector<WeeklyReportCount> topics;
  std::vector<WeeklyReportCount> alertThemes;
  core::JSONValue data = core::JSONValue::object();  // the record as the backend gave it
  friend bool operator==(const WeeklyReport&, const WeeklyReport&) = default;
};

// The reports of one group (or pupil), in the order the backend gave them.
struct WeeklyReportSection {
  std::string id;
  std::string name;
  std::vector<WeeklyReport> reports;
  friend bool operator==(const WeeklyReportSection&, const WeeklyReportSection&) = default;
};

// A count from an entry: "name", else "label", not empty; none otherwise.
std::optional<WeeklyReportCount> weeklyReportCount(const core::JSONValue& entry);
// A report from a record with a non-empty text "id"; none otherwise.
// Numbers are cut toward zero; a value of another type counts as missing.
std::optional<WeeklyReport> weeklyReport(const core::JSONValue& record);
// The reports of a "listWeeklyAiReports" reply ("reports", a list of maps).
std::vector<WeeklyReport> weeklyReports(const core::JSONValue& reply);

// The organisation levels the reports of every group of the user may be
// asked at, in the picker's order.
inline constexpr std::array<std::string_view, 3> kWeeklyReportScopes{"school", "groep", "leerling"};

// What the detail of one report shows, read from its record; every value
// missing or of another type has a default (see weeklyReportDetail).
struct WeeklyReportDetail {
  // "periodStart", "periodEnd", "generatedAt" that are ISO date-times.
  std::vector<std::chrono::system_clock::time_point> dates;
  // Catalogue key and count: conversations, then guided conversations,
  // messages and active days (each only when the record has the key), then
  // active students and alerts.
  std::vector<std::pair<std::string, std::int64_t>> metrics;
  std::int64_t conversationChange = 0;
  std::int64_t alertCount = 0;
  std::int64_t alertChange = 0;
  struct Section {
    std::string titleKey;
    std::vector<std::string> rows;  // "name: 3" or "name: 3 (-2)"
  };
  // Topics, features, alert themes; each present, also when empty.
  std::vector<Section> sections;
  // Catalogue key and count of "laag", "middel", "hoog", "urgent"; none when
  // "alertsBySeverity" is no map.
  std::vector<std::pair<std::string, std::int64_t>> severities;
  // Theme and summary of each listed alert, in the record's order.
  std::vector<std::pair<std::string, std::string>> alerts;
};

// The detail of a report record. Counts are numbers cut toward zero, 0
// when missing or not a number; a list counts only when every element is
// a map.
WeeklyReportDetail weeklyReportDetail(const core::JSONValue& data);

// The filters of the request: one pupil or one group (52 reports), else
// the reports at the level `scopeType` (100).
core::JSONValue weeklyReportFilters(const std::optional<std::string>& groupID,
                                    const std::optional<std::string>& studentID,
                                    std::string_view scopeType = "groep");

// The reports grouped by pupil (`byStudent`) or group, the scope standing in
// for a missing id or name; the sections in the order `before` sorts their
// names (stable).
std::vector<WeeklyReportSection> weeklyReportSections(
    const std::vector<WeeklyReport>& reports, bool byStudent,
    const std::function<bool(const std::string&, const std::string&)>& before);

}  // namespace corvane::app::monitoring
