// What every refresh of the administration workspace works out: the coding
// interface and invoice processing panels, which exist only when the
// backend says so, this month's unseen budget alerts on the chats tile, and
// the published record counts of a board administrator's sections. The
// backend functions are scripted on the embedded backend's handler registry
// in the shapes the backend answers; a call nothing serves leaves its panel
// away and no badge.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <mutex>

#include "admin/shell/admin_refresh.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

std::set<std::string> tileRoutes(const QVariantList& sections) {
  std::set<std::string> out;
  for (const auto& section : sections)
    for (const auto& tile : section.toMap().value("panels").toList())
      out.insert(tile.toMap().value("route").toString().toStdString());
  return out;
}

qlonglong tileAlerts(const QVariantList& sections, const char* route) {
  for (const auto& section : sections)
    for (const auto& tile : section.toMap().value("panels").toList())
      if (tile.toMap().value("route").toString() == route) return tile.toMap().value("alerts").toLongLong();
  return -1;
}

class AdminRefreshTest : public ::testing::Test {
 protected:
  AdminRefreshTest() {
    local = fixtures::openSeededBackend(dir.path() / "backend");
    backend::WriteBatch batch;
    batch.set(DocumentPath("scholen/a"), {{"_fl_meta_", fixtures::recordMeta("scholen")}, {"naam", DocumentValue("A")}});
    batch.set(DocumentPath("scholen/b"), {{"_fl_meta_", fixtures::recordMeta("scholen")}, {"naam", DocumentValue("B")}});
    // Not counted: a draft, a record of another tenant and one of another
    // environment.
    batch.set(DocumentPath("scholen/concept"), {{"_fl_meta_", fixtures::recordMeta("scholen", "lokaal", "draft")}});
    batch.set(DocumentPath("scholen/vreemd"), {{"_fl_meta_", fixtures::recordMeta("scholen", "ander")}});
    batch.set(DocumentPath("scholen/test"), {{"_fl_meta_", fixtures::recordMeta("scholen", "lokaal", "publish", "staging")}});
    batch.set(DocumentPath("medewerkers/m1"), {{"_fl_meta_", fixtures::recordMeta("medewerkers")}, {"naam", DocumentValue("Karin")}});
    local->database("lokaal").commit(batch);
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
  }

  // The backend's three answers, as the backend gives them; every call's
  // data is kept.
  void serveBackendChecks(JSONValue allowedSchools, JSONValue available, JSONValue alerts) {
    local->localFunctions().registerHandler("getDireverApiIntegratie", [this, allowedSchools](const JSONValue& data, const backend::CallContext&) {
      record("getDireverApiIntegratie", data);
      return JSONValue::object({{"integratie", JSONValue::object({{"allowedSchoolIds", allowedSchools}})}});
    });
    local->localFunctions().registerHandler("invoiceProcessing", [this, available](const JSONValue& data, const backend::CallContext&) {
      record("invoiceProcessing", data);
      return JSONValue::object({{"available", available}});
    });
    local->localFunctions().registerHandler("getSchoolBudgetReport", [this, alerts](const JSONValue& data, const backend::CallContext&) {
      record("getSchoolBudgetReport", data);
      return JSONValue::object({{"alerts", alerts}});
    });
  }

  void record(const std::string& name, const JSONValue& data) {
    std::lock_guard lock(mutex);
    calls.emplace_back(name, data);
  }

  std::vector<std::pair<std::string, JSONValue>> callsOf(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<std::pair<std::string, JSONValue>> out;
    for (const auto& call : calls)
      if (call.first == name) out.push_back(call);
    return out;
  }

  // Opens the workspace of a user with `claims` in the tenant "lokaal" and
  // waits for its first refresh.
  void open(JSONValue claims, std::vector<std::string> schools,
            foundation::DesktopBrand edition = foundation::DesktopBrand::school) {
    AdminWorkspace::Setup setup = fixtures::signedInSetup(*local, *gateway, claims);
    setup.context.tenant.titel = "Lokale omgeving";
    setup.context.realClaims = claims;
    setup.context.session.allSchoolIDs = std::move(schools);
    // The role may view the schools and the employees.
    setup.context.session.permissions = backend::DocumentData{
        {"tenant", DocumentValue::fromJSON(JSONValue::parse(R"({"scholen": {"view": true}, "medewerkers": {"view": true}})"))}};
    setup.edition = edition;
    workspace = std::make_unique<AdminWorkspace>(std::move(setup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 10000)) << workspace->tenantError().toStdString();
  }

  UiThreadPoster poster;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  std::unique_ptr<AdminWorkspace> workspace;
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
};

TEST_F(AdminRefreshTest, ASchoolAdministratorGetsThePanelsTheBackendAllowsAndTheUnseenAlerts) {
  serveBackendChecks(JSONValue::array({"elders", "b"}), true,
                     JSONValue::array({JSONValue::object({{"seen", true}}), JSONValue::object({{"seen", false}}),
                                       JSONValue::object()}));
  // The main school is not allowed, another of the user's schools is.
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"admin", true}}), {"a", "b"}));
  EXPECT_TRUE(workspace->audience().direverAllowed);
  EXPECT_TRUE(workspace->audience().invoiceAvailable);
  EXPECT_EQ(workspace->budgetAlerts(), 2);
  const auto routes = tileRoutes(workspace->sections());
  EXPECT_TRUE(routes.contains("direver"));
  EXPECT_TRUE(routes.contains("factuurverwerking"));
  EXPECT_EQ(tileAlerts(workspace->sections(), "chats"), 2);
  EXPECT_TRUE(workspace->counts().empty());  // counts are a board administrator's

  ASSERT_EQ(callsOf("getDireverApiIntegratie").size(), 1u);
  EXPECT_EQ(callsOf("getDireverApiIntegratie")[0].second, JSONValue::object({{"tenantId", "lokaal"}}));
  EXPECT_EQ(callsOf("invoiceProcessing")[0].second,
            JSONValue::object({{"action", "availability"}, {"tenant", "lokaal"}}));
  const auto report = callsOf("getSchoolBudgetReport");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].second.string("tenant"), "lokaal");
  EXPECT_EQ(report[0].second.string("part"), "alerts");
  EXPECT_EQ(report[0].second.string("month"), budgetMonth(std::chrono::system_clock::now()));
}

TEST_F(AdminRefreshTest, CallsNothingServesLeaveThePanelsAwayAndNoBadge) {
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"admin", true}}), {"a"}));
  EXPECT_FALSE(workspace->audience().direverAllowed);
  EXPECT_FALSE(workspace->audience().invoiceAvailable);
  EXPECT_EQ(workspace->budgetAlerts(), 0);
  const auto routes = tileRoutes(workspace->sections());
  EXPECT_FALSE(routes.contains("direver"));
  EXPECT_FALSE(routes.contains("factuurverwerking"));
  EXPECT_EQ(tileAlerts(workspace->sections(), "chats"), 0);
  // The route itself keeps its not-available state.
  workspace->select("direver");
  EXPECT_EQ(workspace->screen(), "unavailable");
}

TEST_F(AdminRefreshTest, AnswersOfAnotherShapeAllowNothing) {
  // "available" as text, the allowed schools not all text, an alert list
  // holding something other than alerts.
  serveBackendChecks(JSONValue::array({"a", 3}), "true", JSONValue::array({JSONValue::object(), 1}));
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"admin", true}}), {"a"}));
  EXPECT_FALSE(workspace->audience().direverAllowed);
  EXPECT_FALSE(workspace->audience().invoiceAvailable);
  EXPECT_EQ(workspace->budgetAlerts(), 0);
}

TEST_F(AdminRefreshTest, ASchoolAdministratorWithoutSchoolsCausesNoCall) {
  serveBackendChecks(JSONValue::array({"a"}), true, JSONValue::array());
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"admin", true}}), {}));
  EXPECT_FALSE(workspace->audience().direverAllowed);
  EXPECT_TRUE(callsOf("getDireverApiIntegratie").empty());
}

TEST_F(AdminRefreshTest, ABoardAdministratorHasTheCodingPanelWithoutACallAndCountsOnlyPublishedRecords) {
  serveBackendChecks(JSONValue::array(), false, JSONValue::array());
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"badmin", true}, {"admin", "true"}}), {}));
  EXPECT_TRUE(workspace->audience().direverAllowed);
  EXPECT_TRUE(callsOf("getDireverApiIntegratie").empty());
  ASSERT_TRUE(workspace->counts().contains(AdminRoute::scholen));
  // The seeded local school and the two published ones of this tenant.
  EXPECT_EQ(workspace->counts().at(AdminRoute::scholen), 3);
  EXPECT_EQ(workspace->counts().at(AdminRoute::medewerkers), 1);
  // Only routes of the table, and only sections this audience sees.
  const auto routes = tileRoutes(workspace->sections());
  for (const auto& [route, count] : workspace->counts()) {
    const auto raw = std::string(rawValue(route));
    EXPECT_TRUE(routes.contains(raw)) << raw;
    EXPECT_TRUE(std::any_of(adminCountCollections().begin(), adminCountCollections().end(),
                            [&](const auto& entry) { return entry.first == route; }))
        << raw;
  }
  EXPECT_FALSE(workspace->counts().contains(AdminRoute::chats));
}

TEST_F(AdminRefreshTest, ABoardClaimThatIsNotTrueGetsNoCounts) {
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"admin", true}, {"badmin", "true"}}), {"a"}));
  EXPECT_TRUE(workspace->counts().empty());
}

TEST_F(AdminRefreshTest, OtherEditionsNeverGetTheCodingPanelNorAlerts) {
  serveBackendChecks(JSONValue::array({"a"}), true, JSONValue::array({JSONValue::object()}));
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"badmin", true}}), {"a"}, foundation::DesktopBrand::corporate));
  EXPECT_FALSE(workspace->audience().direverAllowed);
  EXPECT_EQ(workspace->budgetAlerts(), 0);
  EXPECT_TRUE(callsOf("getSchoolBudgetReport").empty());
}

TEST(AdminBudgetMonthTest, IsTheUtcMonth) {
  using namespace std::chrono;
  EXPECT_EQ(budgetMonth(sys_days(2025y / March / 1)), "2025-03");
  EXPECT_EQ(budgetMonth(sys_days(2025y / March / 31) + 23h + 59min), "2025-03");
  EXPECT_EQ(budgetMonth(sys_days(2024y / December / 31) + 23h), "2024-12");
}

}  // namespace
}  // namespace corvane::app::admin
