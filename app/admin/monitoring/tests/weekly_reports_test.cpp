// The weekly reports: reading report records, grouping them by group, the
// request's filters, and the model's first selection and summary line.
#include "admin/monitoring/weekly_reports.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QTest>

#include <atomic>
#include <mutex>

#include "admin/monitoring/weekly_reports_model.h"
#include "corvane/backend/functions.h"

namespace corvane::app::monitoring {
namespace {

using core::JSONValue;

// Fills just the five texts and leaves counts, dates, lists and data at their defaults. A
// comparison with a report that was read must therefore set data first.
WeeklyReport reportOf(std::string id, std::string scopeID, std::string scopeName, std::string groupID,
                      std::string groupName) {
  WeeklyReport report;
  report.id = std::move(id);
  report.scopeID = std::move(scopeID);
  report.scopeName = std::move(scopeName);
  report.groupID = std::move(groupID);
  report.groupName = std::move(groupName);
  return report;
}

TEST(WeeklyReportsTest, ReadingReports) {
  // A report needs a non-empty text id. A number is not converted to text.
  EXPECT_FALSE(weeklyReport(JSONValue::parse(R"({"id": ""})")));
  EXPECT_FALSE(weeklyReport(JSONValue::parse(R"({"id": 4})")));
  const auto bare = weeklyReport(JSONValue::parse(R"({"id": "r"})"));
  ASSERT_TRUE(bare);
  // Comparing whole reports also pins the defaults: with just an id present, the counts are 0, the
  // dates are unset and the lists are empty.
  WeeklyReport expected = reportOf("r", "", "", "", "");
  expected.data = JSONValue::parse(R"({"id": "r"})");  // the record kept whole
  EXPECT_EQ(*bare, expected);
  // Fractions are cut toward zero, so 12.9 gives 12 and -2.7 gives -2, and the text "5" is not
  // read as a number. Among the topics, an empty text name still counts as the name, so "Leeg" is
  // dropped, while the number 4 is no name and lets "Procenten" stand in.
  const auto report = weeklyReport(JSONValue::parse(R"({"id": "r1", "conversationCount": 12.9, "guidedConversationCount": "5",
      "alertCount": -2.7, "periodStart": "2025-03-03T00:00:00Z",
      "topics": [{"label": "Breuken", "count": 3}, {"name": "", "label": "Leeg"}, {"name": 4, "label": "Procenten", "change": -1}],
      "alertThemes": [{"name": "Pesten"}, "x"]})"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->conversations, 12);
  EXPECT_EQ(report->guided, 0);
  EXPECT_EQ(report->alerts, -2);
  EXPECT_TRUE(report->start);
  EXPECT_FALSE(report->end);
  EXPECT_EQ(report->topics, (std::vector<WeeklyReportCount>{{"Breuken", 3, std::nullopt}, {"Procenten", 0, -1}}));
  EXPECT_TRUE(report->alertThemes.empty());  // one entry that is no map empties the list
  // Two kinds of bad entry are treated differently: one that is no map discards the whole reply,
  // while a map without an id is skipped and its neighbours stay.
  EXPECT_TRUE(weeklyReports(JSONValue::parse(R"({"reports": [{"id": "a"}, 3]})")).empty());
  EXPECT_EQ(weeklyReports(JSONValue::parse(R"({"reports": [{"id": "a"}, {"name": "x"}, {"id": "b"}]})")).size(), 2u);
}

TEST(WeeklyReportsTest, Filters) {
  // Without a group or student the request spans many scopes and asks for up to 100 reports. A
  // single scope asks for 52.
  EXPECT_EQ(weeklyReportFilters(std::nullopt, std::nullopt), JSONValue::parse(R"({"scopeType": "groep", "limit": 100})"));
  EXPECT_EQ(weeklyReportFilters(std::string("g1"), std::nullopt),
            JSONValue::parse(R"({"scopeType": "groep", "scopeId": "g1", "limit": 52})"));
  // An empty group id still counts as a chosen group, because the presence of the optional decides
  // and not its text.
  EXPECT_EQ(weeklyReportFilters(std::string(""), std::nullopt), JSONValue::parse(R"({"scopeType": "groep", "scopeId": "", "limit": 52})"));
  // When both are given, the student wins and the group id is left out of the filters.
  EXPECT_EQ(weeklyReportFilters(std::string("g1"), std::string("s1")),
            JSONValue::parse(R"({"scopeType": "leerling", "scopeId": "s1", "limit": 52})"));
  // Every group's reports at a chosen level; a group keeps its own.
  EXPECT_EQ(weeklyReportFilters(std::nullopt, std::nullopt, "school"),
            JSONValue::parse(R"({"scopeType": "school", "limit": 100})"));
  EXPECT_EQ(weeklyReportFilters(std::string("g1"), std::nullopt, "school"),
            JSONValue::parse(R"({"scopeType": "groep", "scopeId": "g1", "limit": 52})"));
}

TEST(WeeklyReportsTest, DetailOfAnEmptyRecord) {
  // Even an empty record gives the three fixed metrics at 0 and three sections without rows, so
  // those positions can be relied on. Severities stay empty because the record has no map for
  // them.
  const WeeklyReportDetail detail = weeklyReportDetail(JSONValue::object());
  EXPECT_TRUE(detail.dates.empty());
  const std::vector<std::pair<std::string, std::int64_t>> metrics{
      {"ADMIN.WEEKLY_REPORTS.CONVERSATIONS", 0}, {"ADMIN.WEEKLY_REPORTS.ACTIVE_STUDENTS", 0}, {"ADMIN.WEEKLY_REPORTS.ALERTS", 0}};
  EXPECT_EQ(detail.metrics, metrics);
  EXPECT_EQ(detail.conversationChange, 0);
  EXPECT_EQ(detail.alertChange, 0);
  ASSERT_EQ(detail.sections.size(), 3u);
  EXPECT_EQ(detail.sections[1].titleKey, "ADMIN.FEATURES.TITLE");
  for (const auto& section : detail.sections) EXPECT_TRUE(section.rows.empty());
  EXPECT_TRUE(detail.severities.empty());
  EXPECT_TRUE(detail.alerts.empty());
}

TEST(WeeklyReportsTest, DetailRowsCountsAndDates) {
  // This record mixes good and unusable values. An optional metric gets its row when the key is
  // present, whatever its value: "veel" for guided conversations still gives a row with 0, while
  // the absent activeDayCount gives none.
  const WeeklyReportDetail detail = weeklyReportDetail(JSONValue::parse(R"({
      "periodStart": "2025-03-03T00:00:00.250Z", "periodEnd": "2025-03-09T23:59:59Z", "generatedAt": "2025-03-10",
      "conversationCount": 2.9, "guidedConversationCount": "veel", "messageCount": -2.9, "activeUserCount": "3",
      "alertCount": 4, "alertChange": -1, "conversationChange": 7,
      "topics": [{"name": "x", "count": 3, "change": -2}, {"name": "x", "count": 3, "change": 5},
                 {"name": "x", "count": 3, "change": 0}, {"name": "x", "count": 3, "change": "veel"}, {"name": "x", "count": 3}],
      "features": [{"name": "f", "count": 1}, 4],
      "alertThemes": [{"count": 2}],
      "alertsBySeverity": {"hoog": 2, "anders": 9},
      "alerts": [{"themeName": "Pesten"}, {"summary": "Zorg", "themeName": 3}]})"));
  EXPECT_EQ(detail.dates.size(), 2u);  // a date without a time of day has no row
  const std::vector<std::pair<std::string, std::int64_t>> metrics{
      {"ADMIN.WEEKLY_REPORTS.CONVERSATIONS", 2},      {"GROUPS_DASHBOARD.GUIDED_CONVERSATIONS", 0},
      {"CHATBERICHTEN.CHAT_MESSAGES_COUNT", -2},      {"ADMIN.WEEKLY_REPORTS.ACTIVE_STUDENTS", 0},
      {"ADMIN.WEEKLY_REPORTS.ALERTS", 4}};
  EXPECT_EQ(detail.metrics, metrics);
  EXPECT_EQ(detail.alertCount, 4);
  EXPECT_EQ(detail.alertChange, -1);
  EXPECT_EQ(detail.conversationChange, 7);
  // The change is shown whenever it is a number, including 0. Text such as "veel" is treated like
  // an absent change, so the last two rows look the same.
  EXPECT_EQ(detail.sections[0].rows, (std::vector<std::string>{"x: 3 (-2)", "x: 3 (5)", "x: 3 (0)", "x: 3", "x: 3"}));
  EXPECT_TRUE(detail.sections[1].rows.empty());  // one element is no map
  // A theme without a name or label keeps its row, unlike in weeklyReport, where such an entry is
  // dropped.
  EXPECT_EQ(detail.sections[2].rows, std::vector<std::string>{": 2"});
  // The known severities appear in a fixed order, with 0 for those the record lacks. The unknown
  // word "anders" adds no row, so its 9 is not shown.
  const std::vector<std::pair<std::string, std::int64_t>> severities{{"ADMIN.AI_POLICY.SEVERITY_LOW", 0},
                                                                     {"ADMIN.AI_POLICY.SEVERITY_MEDIUM", 0},
                                                                     {"ADMIN.AI_POLICY.SEVERITY_HIGH", 2},
                                                                     {"ADMIN.AI_POLICY.SEVERITY_URGENT", 0}};
  EXPECT_EQ(detail.severities, severities);
  // An alert with one unusable text is kept with that text empty.
  const std::vector<std::pair<std::string, std::string>> alerts{{"Pesten", ""}, {"", "Zorg"}};
  EXPECT_EQ(detail.alerts, alerts);
}

TEST(WeeklyReportsTest, SectionsByGroupWithTheScopeStandingIn) {
  // Reports 1 and 3 have no group id and meet under scope id "sc1". The group name of report 3
  // comes too late to rename the section that report 1 opened.
  const std::vector<WeeklyReport> reports{
      reportOf("1", "sc1", "Groep 10", "", ""),
      reportOf("2", "", "", "g9", "Groep 9"),
      reportOf("3", "sc1", "", "", "Later naam"),
  };
  QCollator collator{QLocale("nl")};
  // Numeric mode compares runs of digits as numbers and puts "Groep 9" before "Groep 10". A plain
  // text comparison would put 10 first, since the character 1 comes before 9.
  collator.setNumericMode(true);
  const auto sections = weeklyReportSections(reports, false, [&](const std::string& a, const std::string& b) {
    return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
  });
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].name, "Groep 9");
  EXPECT_EQ(sections[1].id, "sc1");
  EXPECT_EQ(sections[1].name, "Groep 10");  // the first report's scope name stays
  EXPECT_EQ(sections[1].reports.size(), 2u);
}

TEST(WeeklyReportsModelTest, TheFirstLoadSelectsTheFirstGroupAndOpensItsFirstReport) {
  // The lambda copies the shared pointers, so the list and its mutex live as long as the service
  // that uses them. The mutex guards the list in case the call runs on another thread than the
  // test.
  auto mutex = std::make_shared<std::mutex>();
  auto requests = std::make_shared<std::vector<JSONValue>>();
  MonitoringServices services;
  services.call = [mutex, requests](const std::string&, const JSONValue& request, std::stop_token) {
    std::lock_guard lock(*mutex);
    requests->push_back(request);
    return JSONValue::parse(R"({"reports": [
      {"id": "b1", "groepId": "b", "groepName": "Groep 9", "conversationCount": 5},
      {"id": "a1", "groepId": "a", "groepName": "Groep 10", "conversationCount": 7, "guidedConversationCount": 2, "alertCount": 1},
      {"id": "b2", "groepId": "b", "groepName": "Groep 9"}]})");
  };
  WeeklyReportsModel model({"u", "lokaal", {"medewerker"}, true, foundation::DesktopBrand::school}, std::move(services),
                           std::nullopt);
  model.load();
  // The result arrives after load() has returned. qWaitFor processes Qt events while it waits, so
  // work queued for this thread can be delivered, which a blocking wait would prevent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.loaded() && !model.loading(); }));
  {
    // The lock is held just for this check and released before the test goes on to use the model.
    std::lock_guard lock(*mutex);
    EXPECT_EQ(requests->front(),
              JSONValue::parse(R"({"filters": {"scopeType": "groep", "limit": 100}, "tenant": "lokaal", "env": "production"})"));
  }
  ASSERT_EQ(model.reportSections().size(), 2u);
  EXPECT_EQ(model.reportSections()[0].name, "Groep 9");  // 9 before 10
  EXPECT_EQ(model.selection(), "b");
  // Group b has two reports, b1 and b2, and just the first one is opened.
  EXPECT_EQ(model.expanded(), QStringList{"b1"});
  // Zero counts are written out: b1 has 5 conversations and neither a guided nor an alert count.
  EXPECT_NE(model.summary(model.reportSections()[0].reports[0]).find(" \u00b7 0 "), std::string::npos);
  model.setSelection("a");
  // Choosing another group opens its first report without closing the one already open in b. The
  // toggle below then closes a1 alone.
  EXPECT_EQ(model.expanded(), (QStringList{"a1", "b1"}));
  const std::string summary = model.summary(model.reportSections()[1].reports[0]);
  // The middle dot is the two bytes C2 B7 in UTF-8, so counting B7 counts the separators. Two
  // separators stand between three parts.
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\xb7'), 2);  // conversations, guided, alerts
  model.toggle("a1");
  EXPECT_EQ(model.expanded(), QStringList{"b1"});
}

// Every group's reports at another level: asked again at that level, one
// section per pupil for "leerling", the first selected; a group's reports
// have no level to choose.
TEST(WeeklyReportsModelTest, AnotherLevelAsksAgainAndSectionsByIt) {
  auto mutex = std::make_shared<std::mutex>();
  auto requests = std::make_shared<std::vector<JSONValue>>();
  MonitoringServices services;
  services.call = [mutex, requests](const std::string&, const JSONValue& request, std::stop_token) {
    std::lock_guard lock(*mutex);
    requests->push_back(request);
    // The fake answers by the level asked for. Both pupils belong to group "g", so two sections
    // can come only from sectioning by pupil, and Bram comes before Anna so that the sort is
    // visible.
    if (request.member("filters")->string("scopeType") == "leerling")
      return JSONValue::parse(R"({"reports": [
        {"id": "p1", "groepId": "g", "groepName": "3B", "leerlingId": "s2", "leerlingName": "Bram"},
        {"id": "p2", "groepId": "g", "groepName": "3B", "leerlingId": "s1", "leerlingName": "Anna"}]})");
    return JSONValue::parse(R"({"reports": [{"id": "r", "groepId": "g", "groepName": "3B"}]})");
  };
  WeeklyReportsModel model({"u", "lokaal", {"admin"}, false, foundation::DesktopBrand::school}, std::move(services),
                           std::nullopt);
  EXPECT_TRUE(model.showsHierarchy());
  ASSERT_EQ(model.scopeOptions().size(), 3);
  EXPECT_EQ(model.scopeOptions()[0].toMap()["value"].toString(), "school");
  model.load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.loaded() && !model.loading(); }));
  model.setScopeType("klas");  // no level: nothing asked
  model.setScopeType("leerling");
  // Waiting for two sections ties the wait to the new reply, because the "groep" reply gives just
  // one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading() && model.reportSections().size() == 2; }));
  {
    std::lock_guard lock(*mutex);
    // One request came from load() and one from the switch to "leerling". A request for "klas"
    // would have made it three.
    ASSERT_EQ(requests->size(), 2u);
    EXPECT_EQ(*requests->back().member("filters"), JSONValue::parse(R"({"scopeType": "leerling", "limit": 100})"));
  }
  EXPECT_EQ(model.scopeType(), "leerling");
  EXPECT_EQ(model.reportSections()[0].name, "Anna");
  EXPECT_EQ(model.selection(), "s1");

  // No call is set here, which works because this model is never loaded. With a group given at
  // construction, setScopeType("school") leaves the level at "groep".
  MonitoringServices none;
  WeeklyReportsModel group({"u", "lokaal", {"admin"}, false, foundation::DesktopBrand::school}, std::move(none),
                           std::string("g"));
  EXPECT_FALSE(group.showsHierarchy());
  group.setScopeType("school");
  EXPECT_EQ(group.scopeType(), "groep");
}

TEST(WeeklyReportsModelTest, AFailedReloadKeepsTheSections) {
  // The flag is shared with the fake call so the test can switch it to failing between two loads.
  // It is atomic because the call may read it from another thread.
  auto fail = std::make_shared<std::atomic<bool>>(false);
  MonitoringServices services;
  services.call = [fail](const std::string&, const JSONValue&, std::stop_token) {
    if (fail->load()) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "down");
    return JSONValue::parse(R"({"reports": [{"id": "r", "groepId": "g", "groepName": "3B"}]})");
  };
  WeeklyReportsModel model({"u", "lokaal", {"admin"}, false, foundation::DesktopBrand::school}, std::move(services),
                           std::string("g"));
  model.load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.loaded() && !model.loading(); }));
  fail->store(true);
  model.load();
  // The wait asks for failed(), since loaded() was already true after the first load and would not
  // show that the second one has ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.failed() && !model.loading(); }));
  // The section from the first load is still there after the error, so the screen keeps its
  // content.
  EXPECT_EQ(model.reportSections().size(), 1u);
  EXPECT_FALSE(model.showsGroupsBack());
}

}  // namespace
}  // namespace corvane::app::monitoring
