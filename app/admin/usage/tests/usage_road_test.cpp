// The usage screens in the running application, offscreen, on the embedded
// backend with the budget callables scripted: a board administrator opens
// the school budget page from the administration overview's tile and sees
// the organisation's and the schools' budgets with their status and the
// costs per month as a chart; a budget whose amount is not a number is
// refused in the editor and nothing is sent, a valid change is saved with
// the month and school and the report is loaded again; the history of a
// budget, the people, the alerts (acknowledged) and the chat usage tabs
// each ask for their own section of the report.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <QLocale>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "admin/usage/budget_screen_model.h"
#include "admin/usage/usage_figures.h"
#include "admin/usage/logbook_screen_model.h"
#include "admin/usage/usage_screen_model.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#define emit
#include "workspace/workspace_model.h"
#undef emit
#include "ui/interface_locale.h"
#include "ui/l10n_bridge.h"
#include "ui/screen_models.h"
#include "admin/monitoring/ai_alerts_model.h"
#include "admin/monitoring/weekly_reports_model.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

// The budget report as the backend would answer each section.
JSONValue budgetAnswer(const JSONValue& request, int savedBudgetCents) {
  // The part names the section that is asked for. Without one the answer is the whole report, and
  // a part that is not known here gets the empty object at the end.
  const std::string part = request.string("part").value_or("");
  // The saved amount is spliced into the first school as both budgetCents and setCents, so a
  // report loaded after a save shows the new budget. The second school has no budgetCents at all,
  // which covers the card of a school without a budget.
  if (part.empty())
    return JSONValue::parse(R"({"usageAvailable": true, "showPeople": true, "canEditOrganisation": true,
        "canEdit": true, "measuredAt": "2026-03-14 08:00", "usdToEur": 0.9234, "rateDate": "2026-03-13",
        "organisation": {"measuredEur": 182.5, "requests": 5400, "unpriced": 3, "budgetCents": 20000,
                         "remainingEur": 17.5, "budgetSource": "accounts", "accounts": 400, "version": 4},
        "rows": [{"schoolId": "linde", "schoolName": "De Linde", "measuredEur": 120, "requests": 3000,
                  "budgetCents": )" + std::to_string(savedBudgetCents) + R"(, "setCents": )" +
                            std::to_string(savedBudgetCents) + R"(, "remainingEur": 30, "version": 2},
                 {"schoolId": "baken", "schoolName": "Het Baken", "measuredEur": 62.5, "requests": 2400,
                  "remainingEur": 0, "version": 1}],
        "models": [{"provider": "mistral", "model": "large", "measuredEur": 150, "requests": 5000}]})");
  // The last month is the highest of the three, 182.5, and equals the organisation's measured
  // amount in the report. The chart's maximum is checked against it.
  if (part == "trend")
    return JSONValue::parse(R"({"trend": [{"month": "2026-01", "measuredEur": 140, "requests": 4000},
        {"month": "2026-02", "measuredEur": 95.25, "requests": 3100},
        {"month": "2026-03", "measuredEur": 182.5, "requests": 5400}]})");
  if (part == "modelCosts")
    return JSONValue::parse(R"({"chat": [{"model": "large", "perUseEur": 0.02}]})");
  // The two people differ where the screen has to choose: u7 is a teacher with a name and a
  // budget, u8 a pupil with initials only and no budget. The school's teacher default has version
  // 0 and no amount, so it has to show the organisation's 2500 cents.
  if (part == "people")
    return JSONValue::parse(R"({"people": [{"uid": "u7", "name": "Karin Jansen", "role": "docent",
        "schoolName": "De Linde", "measuredEur": 12.4, "requests": 310, "budgetCents": 1500, "exception": {}},
        {"uid": "u8", "initials": "P.J.", "role": "leerling", "schoolName": "De Linde", "measuredEur": 0.8,
         "requests": 40}], "truncated": false, "canEditOrganisationDefaults": true,
        "roleDefaults": {"organisation": {"docent": {"budgetCents": 2500, "version": 1}},
                         "school": {"schoolId": "linde", "schoolName": "De Linde",
                                    "budgets": {"docent": {"version": 0}}}},
        "deviations": [{"kind": "person", "uid": "u7", "name": "Karin Jansen", "schoolName": "De Linde",
                        "budgetCents": 2500, "reason": "Mentor", "changedBy": "Anna de Vries",
                        "changedAt": "2026-03-02 10:15"}]})");
  // One alert is unseen and one is seen, so the count of unseen alerts must be 1 and an
  // acknowledgement may name a1 but not a2.
  if (part == "alerts")
    return JSONValue::parse(R"({"alerts": [{"id": "a1", "threshold": 90, "scope": "school", "schoolName": "De Linde",
        "measuredCents": 13500, "budgetCents": 15000, "createdAt": "2026-03-12T10:00:00Z", "seen": false},
        {"id": "a2", "threshold": 100, "scope": "organisation", "measuredCents": 20100, "budgetCents": 20000,
         "createdAt": "2026-03-13T10:00:00Z", "seen": true}]})");
  // The first candidate, m1, is a recipient already. A search that also matches this name must not
  // offer it a second time.
  if (part == "recipients")
    return JSONValue::parse(R"({"recipients": [{"id": "m1", "name": "Karin Jansen", "email": "karin@linde.nl"}],
        "candidates": [{"id": "m1", "name": "Karin Jansen", "email": "karin@linde.nl"},
                       {"id": "m2", "name": "Jan de Boer", "email": "jan@linde.nl"},
                       {"id": "m3", "name": "Els Visser", "email": "els@baken.nl"}]})");
  if (part == "settings")
    return JSONValue::parse(R"({"canEdit": true, "showPeople": false, "updatedBy": "Anna de Vries",
        "updatedAt": "2026-03-01T08:00:00Z"})");
  // Three outcomes for the person search: a teacher whose own budget is 2500 cents, a pupil, and
  // for other addresses an object without a person, which the screen has to treat as not found.
  if (part == "findPerson") {
    const std::string email = request.string("email").value_or("");
    if (email == "karin@linde.nl")
      return JSONValue::parse(R"({"person": {"uid": "u7", "name": "Karin Jansen", "role": "docent",
          "exception": {"budgetCents": 2500, "version": 3}}})");
    if (email == "piet@linde.nl")
      return JSONValue::parse(R"({"person": {"uid": "u8", "name": "Piet", "role": "leerling", "exception": {}}})");
    return JSONValue::object();
  }
  if (part == "history")
    return JSONValue::parse(R"({"history": [{"changedAt": "2026-02-01 09:00", "actor": "Anna de Vries",
        "reason": "Nieuw schooljaar", "oldBudgetCents": 10000, "newBudgetCents": 15000, "from": "2026-02"}]})");
  return JSONValue::object();
}

// Runs the whole application against the embedded backend. signInAsBoard prepares the data and the
// handlers and leaves the workspace in admin; the handlers then record each request in requests
// and the tests compare that log with what the screen shows. The handlers and the test share the
// log and the switches below, guarded by mutex.
class UsageRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  // Two databases are in play: schools, permissions and the logbook are written to the tenant's
  // own database, the list of tenants to the default one.
  backend::DocumentDatabase& tenantDb() { return app.local().database("lokaal"); }
  backend::DocumentDatabase& centralDb() { return app.local().database(); }

  // `scripted`: the budget callables answer as scripted here; otherwise
  // the embedded backend's own handlers serve them.
  void signInAsBoard(JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}}),
                     const std::function<void(const std::string&)>& seed = {}, bool scripted = true) {
    // The work folder is chosen before signing in. The callback receives the new account's id and
    // prepares everything that hangs on it: claims, permission, schools, the test's own seed and
    // the scripted handlers. It signs out again only after all of that is in place.
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& accountID) {
      signedInUid = accountID;
      const std::string& uid = accountID;
      fixtures::grantClaims(app.local(), uid, claims);
      backend::WriteBatch batch;
      // The standard permission lets the account view the schools, which are written in the same
      // batch. Their order field puts De Linde first and Het Baken second.
      batch.set(DocumentPath("permissies/standaard"),
                {{"naam", DocumentValue("Standaard")},
                 {"tenant", DocumentValue::fromJSON(JSONValue::parse(R"({"scholen": {"view": true}})"))}});
      batch.set(DocumentPath("scholen/linde"), {{"_fl_meta_", fixtures::recordMeta("scholen")},
                                                {"naam", DocumentValue("De Linde")},
                                                {"order", DocumentValue(1)}});
      batch.set(DocumentPath("scholen/baken"), {{"_fl_meta_", fixtures::recordMeta("scholen")},
                                                {"naam", DocumentValue("Het Baken")},
                                                {"order", DocumentValue(2)}});
      tenantDb().commit(batch);
      if (seed) seed(uid);
      if (scripted) scriptBudgetCalls();
      app.local().auth().signOut();
    });
    // The administration's workspace appears some time after signing in, so the test waits for it
    // before keeping the pointer. The pointer belongs to this workspace; a test that causes a new
    // one to be made has to fetch it again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  void scriptBudgetCalls() {
    auto& functions = app.local().localFunctions();
    // Each handler takes the lock, records the request and then answers. Because the request is
    // logged before the answer goes out, a test that sees the answer on the screen will also find
    // its request in the log.
    functions.registerHandler("getSchoolBudgetReport", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.emplace_back("getSchoolBudgetReport", data);
      // The switch touches the people section alone; other parts, such as the person search, keep
      // their normal answers.
      if (noPeople && data.string("part") == std::optional<std::string>("people"))
        return JSONValue::parse(R"({"people": []})");
      return budgetAnswer(data, savedCents);
    });
    // The chat report has totals and one model with a message count, and no costs. The chat tab is
    // later checked for exactly these numbers.
    functions.registerHandler("getSchoolChatReport", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.emplace_back("getSchoolChatReport", data);
      return JSONValue::parse(R"({"messages": 1200, "images": 35, "activeAccounts": 80,
          "models": [{"identifier": "mistral-large", "messages": 10}]})");
    });
    functions.registerHandler("saveSchoolBudget", [this](const JSONValue& data, const backend::CallContext&) {
      std::unique_lock lock(mutex);
      requests.emplace_back("saveSchoolBudget", data);
      // While holdSave is set the save stays unanswered here. Waiting on the condition gives the
      // mutex back, so the test can still read the log and clear the flag; holding a plain lock
      // instead would block both.
      saveGate.wait(lock, [&] { return !holdSave; });
      // A refused save returns before the amount is stored, so a later report still has the old
      // budget.
      if (refuseSave) return JSONValue::object({{"saved", false}});
      // Only a whole number of cents replaces the stored amount. A request without budgetCents is
      // confirmed too but leaves savedCents as it was.
      if (const auto cents = data.integer("budgetCents")) savedCents = static_cast<int>(*cents);
      return JSONValue::object({{"saved", true}});
    });
    functions.registerHandler("saveBudgetAlertRecipients", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.emplace_back("saveBudgetAlertRecipients", data);
      return JSONValue::object({{"saved", true}});
    });
    // This save is answered with saved false each time, so the settings tab can be checked for
    // keeping the stored value.
    functions.registerHandler("saveCostSettings", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.emplace_back("saveCostSettings", data);
      return JSONValue::object({{"saved", false}});
    });
    functions.registerHandler("acknowledgeBudgetAlerts", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.emplace_back("acknowledgeBudgetAlerts", data);
      return JSONValue::object({{"seen", true}});
    });
  }

  // Returns a copy made under the lock. Callers can search it and keep iterators into it while
  // handlers go on adding requests, as long as they keep the copy in a variable.
  std::vector<std::pair<std::string, JSONValue>> sent() {
    std::lock_guard lock(mutex);
    return requests;
  }
  std::size_t sentCount() { return sent().size(); }
  // The requests of the budget screen: without the administration
  // overview's own count of unseen alerts.
  std::vector<std::pair<std::string, JSONValue>> screenCalls() {
    // The overview asks for the alerts on its own account, and where that request lands among the
    // others is not fixed. Leaving it out keeps the positions of the screen's own requests
    // predictable. Once a test opens the alerts tab it sets alertsTabShown, and those requests
    // count again.
    auto calls = sent();
    std::erase_if(calls, [&](const auto& call) { return call.second.string("part") == "alerts" && !alertsTabShown; });
    return calls;
  }

  // The cast gives null when another screen's model is current, so tests check the result once
  // after opening the page.
  BudgetScreenModel* budget() const { return qobject_cast<BudgetScreenModel*>(admin->screenModel()); }

  // Waits for the page's next load, save or history request to end.
  bool waitFinished(const std::function<void()>& action) {
    // The connection is made before the action runs, because finished can come during the action
    // itself, as with a save refused without a request. Connecting afterwards would miss that and
    // wait the full ten seconds.
    bool ended = false;
    const auto connection = QObject::connect(budget(), &BudgetScreenModel::finished, [&](bool) { ended = true; });
    action();
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    // The lambda writes to a local variable of this call. It has to be disconnected before
    // returning, or a later finished would write to a variable that is gone.
    QObject::disconnect(connection);
    app.harness->settle(100);
    return waited;
  }

  void typeInto(const QString& name, const QString& text) {
    // Replaces the content of a field by real key presses: focus by a click, select all, delete,
    // then one key per character. Characters go through toLatin1, which gives 0 for those outside
    // Latin-1, so the texts have to stay within it. The assertions end only this helper, which is
    // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    QQuickItem* field = app.waitShown(name, 5000);
    ASSERT_NE(field, nullptr) << name.toStdString();
    ASSERT_NO_FATAL_FAILURE(app.click(field));
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(100);
  }

  void screenshot(const QString& name) {
    // The extra wait lets the view come to rest before the picture is taken.
    app.harness->settle(300);
    (void)app.harness->screenshot(name);
  }

  testing::ViewFaultWatch faults;
  // The application below is built from this folder's path and the model server's address, so both
  // have to be declared before it. Members are destroyed in reverse order, which also keeps them
  // alive until the application has closed.
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // What the scripted handlers record, declared before the application: a
  // handler still answering while it closes reaches them.
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> requests;
  // 15000 cents, which the editor shows as 150 before the first change.
  int savedCents = 15000;
  bool alertsTabShown = false;
  std::condition_variable gateOpened;
  // Closed by a test to hold back the answer for one tenant. Like the save switches it is changed
  // under mutex, and gateOpened is notified after it opens.
  bool gateOpen = true;
  // The budget save: refused ("saved" false), or held until released.
  std::condition_variable saveGate;
  bool holdSave = false;
  bool refuseSave = false;
  bool noPeople = false;  // the people part answers an empty list
  std::string signedInUid;
  // Declared after what its handlers use, and before admin, which points into the running
  // application.
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

// The installation's administrator on the embedded backend's own report:
// the model requests it answered this month, at no cost, and nothing to
// edit.
TEST_F(UsageRoadTest, TheInstallationsAdministratorReadsTheUsageTheEmbeddedBackendRecorded) {
  // The model server answers the chat route with one line, so the requests below succeed without a
  // real model.
  modelServer.route("POST", "/api/chat", corvane::testing::LoopbackServer::ndjson({testing::modelAnswerLine("Ja.")}));
  // These claims have admin in place of badmin, and scripted is false: the report comes from the
  // embedded backend's own handlers, and the log in requests stays out of it.
  ASSERT_NO_FATAL_FAILURE(signInAsBoard(JSONValue::object({{"medewerker", true}, {"admin", true}}), {}, false));
  auto& functions = app.local().localFunctions();
  // Two model requests are made before the screen opens. The organisation's card must then have a
  // line with a 2 in it.
  for (int i = 0; i < 2; ++i)
    functions.call("generateAIResponse", JSONValue::object({{"prompt", "Hoi"}, {"locale", "lokaal"}}));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_chats", 10000)));
  ASSERT_NE(app.waitShown("budgetScreen"), nullptr);
  ASSERT_NE(budget(), nullptr);
  // Not loading is not enough, since that can also hold before the first load begins. The cards
  // have to be there as well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !budget()->loading() && !budget()->cards().isEmpty(); }, 10000))
      << budget()->error().toStdString();
  EXPECT_TRUE(budget()->error().isEmpty()) << budget()->error().toStdString();
  const QVariantMap organisation = budget()->cards()[0].toMap();
  EXPECT_EQ(organisation["key"].toString(), "organisation");
  bool counted = false;
  for (const auto& line : organisation["lines"].toList()) counted = counted || line.toString().contains(QLatin1Char('2'));
  EXPECT_TRUE(counted) << organisation["lines"].toStringList().join(" | ").toStdString();
  // The edit button has to be absent altogether, not just disabled.
  EXPECT_EQ(app.shown("budgetEdit_organisation"), nullptr);
  // The embedded backend's trend also spans three months, as the scripted one does.
  ASSERT_EQ(budget()->trend().size(), 3);
  screenshot("admin-budget-embedded-backend");
}

TEST_F(UsageRoadTest, ABoardAdministratorReadsTheBudgetReportAndChangesASchoolsBudget) {
  // One long walk through all tabs of the page with the scripted answers. The steps build on each
  // other: the saved amount, the chosen school and the log of requests carry over from one to the
  // next, so moving a step changes what later ones find.
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_chats", 10000)));
  ASSERT_NE(app.waitShown("budgetScreen"), nullptr);
  ASSERT_NE(budget(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !budget()->loading() && !budget()->cards().isEmpty(); }, 10000))
      << budget()->error().toStdString();
  app.harness->settle(200);

  // A board administrator starts with the school chosen in the
  // administration: the report, then its trend and model costs, for it.
  const std::string firstSchool = budget()->school().toStdString();
  EXPECT_EQ(firstSchool, admin->model().schoolID());
  {
    const auto calls = screenCalls();
    // At least three, as further requests may follow. The first three have a fixed order, and the
    // first is compared as a whole object, which also proves that it has no part.
    ASSERT_GE(calls.size(), 3u);
    const std::string month = budget()->month().toStdString();
    EXPECT_EQ(calls[0].second, JSONValue::object({{"tenant", "lokaal"}, {"month", month}, {"schoolId", firstSchool}}));
    EXPECT_EQ(calls[1].second.string("part"), "trend");
    EXPECT_EQ(calls[2].second.string("part"), "modelCosts");
    for (const auto& [name, data] : calls) EXPECT_EQ(data.string("month"), month);
  }
  // All schools: the same requests without a school.
  const std::size_t firstCalls = screenCalls().size();
  ASSERT_TRUE(waitFinished([&] { budget()->setSchool(""); }));
  {
    const auto calls = screenCalls();
    // Changing the school repeats the same three requests and no more, the report first and
    // without a part. Without a school the key is left out entirely rather than sent empty.
    ASSERT_EQ(calls.size(), firstCalls + 3);
    for (std::size_t i = firstCalls; i < calls.size(); ++i) EXPECT_EQ(calls[i].second.member("schoolId"), nullptr);
    EXPECT_EQ(calls[firstCalls].second.member("part"), nullptr);
  }
  // Three cards: the organisation first, then one for each of the two schools in the report.
  ASSERT_EQ(budget()->cards().size(), 3);
  const QVariantMap organisation = budget()->cards()[0].toMap();
  EXPECT_EQ(organisation["key"].toString(), "organisation");
  EXPECT_FALSE(organisation["status"].toString().isEmpty());  // 182.50 of 200.00: past 90 per cent
  // 182.50 of 200.00 is 91.25 per cent: enough for a status, but the budget is not exceeded.
  EXPECT_FALSE(organisation["exceeded"].toBool());
  EXPECT_FALSE(organisation["basis"].toString().isEmpty());
  // Card names are made of the section and the position in it counted from 0, so rows-1 is the
  // second school. The trend bars count the same way, and bar 2 is the third month.
  EXPECT_NE(app.waitShown("budgetCard_rows-1"), nullptr);
  EXPECT_NE(app.waitShown("budgetTrendChart"), nullptr);
  EXPECT_NE(app.waitShown("budgetTrendBar_2"), nullptr);
  ASSERT_EQ(budget()->trend().size(), 3);
  EXPECT_EQ(budget()->trendMaximum(), 182.5);
  EXPECT_FALSE(budget()->rateLine().isEmpty());
  // The rate is shown with all four decimals and a point, as the report gives it.
  EXPECT_TRUE(budget()->rateLine().contains("0.9234"));
  EXPECT_EQ(budget()->perUseRows().size(), 1);
  screenshot("admin-budget-overview");
  // The costs per month, scrolled into view.
  if (auto* flick = app.shown("budgetScroll")->property("contentItem").value<QQuickItem*>()) {
    QQuickItem* chart = app.shown("budgetTrendChart");
    // The scroll view's content item is the flickable, and that one's content item holds the page.
    // Mapping the chart into the latter gives its place on the page whatever the current scroll
    // position, and the 80 subtracted leaves some room above it.
    flick->setProperty("contentY", chart->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y() - 80);
    screenshot("admin-budget-trend");
    flick->setProperty("contentY", 0);
    app.harness->settle(100);
  }

  // A budget that is not an amount is refused in the editor: nothing is
  // sent and what was typed stays.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("budgetEdit_rows-0")));
  ASSERT_NE(app.waitShown("budgetEditor"), nullptr);
  // 15000 cents are offered for editing as 150, without decimals for a whole amount.
  EXPECT_EQ(budget()->editorAmount(), "150");
  ASSERT_NO_FATAL_FAILURE(typeInto("budgetEditorAmount", "veel"));
  ASSERT_NO_FATAL_FAILURE(typeInto("budgetEditorReason", "Meer leerlingen"));
  // Counted after typing and before the attempt, so any request the save might send would show as
  // a difference.
  const std::size_t before = sentCount();
  // The button is disabled and cannot be clicked, so the save is called on the model directly.
  // That shows that the model refuses the text by itself and does not lean on the button.
  EXPECT_FALSE(app.waitShown("budgetEditorSave")->isEnabled());
  ASSERT_TRUE(waitFinished([&] { budget()->saveBudget(); }));
  EXPECT_EQ(sentCount(), before);
  EXPECT_TRUE(budget()->editing());
  EXPECT_FALSE(budget()->editorError().isEmpty());
  EXPECT_EQ(budget()->editorAmount(), "veel");
  EXPECT_EQ(budget()->editorReason(), "Meer leerlingen");
  screenshot("admin-budget-editor-refused");

  // The editor says from when the budget applies; Close with changed input
  // asks first; keeping editing goes back to it.
  EXPECT_NE(app.shown("budgetEditorAppliesNote"), nullptr);
  // The button named Cancel is labelled Close. The expected text is looked up by its key, so the
  // check follows the interface language.
  EXPECT_EQ(app.shown("budgetEditorCancel")->property("text").toString(), admin->text("COMMON.CLOSE"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("budgetEditorCancel")));
  QQuickItem* leaveTitle = app.waitShown("budgetLeaveTitle");
  ASSERT_NE(leaveTitle, nullptr);
  EXPECT_EQ(leaveTitle->property("text").toString(), admin->text("SHARED.WORKFLOW.UNSAVED_EDITOR_CHANGES_TITLE"));
  screenshot("admin-budget-leave-question");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("budgetLeaveKeep")));
  // The question has to be gone before the editor is used again. Only then are the kept amount and
  // reason compared with what was typed earlier.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("budgetLeaveQuestion") == nullptr; }, 5000));
  EXPECT_TRUE(budget()->editing());
  EXPECT_EQ(budget()->editorAmount(), "veel");
  EXPECT_EQ(budget()->editorReason(), "Meer leerlingen");

  // A save the backend does not confirm keeps the input with an error;
  // the next attempt keeps that error shown and the fields locked until it
  // ends.
  ASSERT_NO_FATAL_FAILURE(typeInto("budgetEditorAmount", "175,50"));
  refuseSave = true;
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetEditorSave")); }));
  // The answer did arrive, but with saved false. That has to count as a failure: the editor stays
  // open, shows the error and keeps 175,50 just as it was typed.
  EXPECT_TRUE(budget()->editing());
  EXPECT_EQ(budget()->editorError(), admin->text("FILE.UNAVAILABLE"));
  EXPECT_EQ(budget()->editorAmount(), "175,50");
  {
    // Both switches change under one lock, so the next save cannot see a half-made change: it is
    // no longer refused, but held in the handler until released below.
    std::lock_guard lock(mutex);
    refuseSave = false;
    holdSave = true;
  }
  // waitFinished would only return after the save has ended. Here the state in the middle of the
  // save is checked, so the test keeps its own flag and connection, made before the click.
  bool saveEnded = false;
  const auto saveConnection = QObject::connect(budget(), &BudgetScreenModel::finished, [&](bool) { saveEnded = true; });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("budgetEditorSave")));
  // From here until the release the handler is waiting, which gives a steady moment in which the
  // old error and the locked fields can be checked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return budget()->editorSaving(); }, 5000));
  app.harness->settle(50);
  EXPECT_EQ(budget()->editorError(), admin->text("FILE.UNAVAILABLE"));
  EXPECT_FALSE(app.shown("budgetEditorAmount")->isEnabled());
  EXPECT_FALSE(app.shown("budgetEditorReason")->isEnabled());
  EXPECT_FALSE(app.shown("budgetEditorCancel")->isEnabled());
  {
    // The flag is cleared under the lock and the waiting handler is woken afterwards. On waking it
    // looks at the flag again, finds it cleared and answers.
    std::lock_guard lock(mutex);
    holdSave = false;
  }
  saveGate.notify_all();
  // The saved amount: the report is loaded again and shows it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return saveEnded; }, 10000));
  QObject::disconnect(saveConnection);
  // A confirmed save closes the editor and loads the report again. Waiting for both, and then for
  // the three cards, makes sure the checks below see the new report.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !budget()->loading() && !budget()->editing(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return budget()->cards().size() == 3; }, 10000));
  {
    const auto calls = sent();
    // Finds the first of the two save requests. Both were sent from the same unchanged input, so
    // the values hold for either one: 175,50 became 17550 cents, and version 2 is the one the
    // report gave for this school.
    const auto save = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "saveSchoolBudget"; });
    ASSERT_NE(save, calls.end());
    EXPECT_EQ(save->second.string("schoolId"), "linde");
    EXPECT_EQ(save->second.string("scope"), "school");
    EXPECT_EQ(save->second.integer("budgetCents"), 17550);
    EXPECT_EQ(save->second.integer("version"), 2);
    EXPECT_EQ(save->second.string("reason"), "Meer leerlingen");
    EXPECT_EQ(save->second.string("month"), budget()->month().toStdString());
    EXPECT_NE(std::find_if(save, calls.end(), [](const auto& c) { return c.second.member("part") == nullptr; }),
              calls.end());
  }
  // The confirmed save stored 17550 in savedCents, and the report loaded after it carries that
  // amount. So this value came back from the backend and is not just what the editor held.
  EXPECT_EQ(budget()->report().member("rows")->arrayValue()->at(0).integer("budgetCents"), 17550);

  // The history of that school's budget.
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetHistory_rows-0")); }));
  ASSERT_NE(app.waitShown("budgetHistoryEntry_history-0"), nullptr);
  // budgetSchoolId says whose budget the history is about, schoolId for which school the request
  // is made. For a school's card both are that school.
  EXPECT_EQ(sent().back().second.string("budgetSchoolId"), "linde");
  EXPECT_EQ(sent().back().second.string("scope"), "school");
  // Seen under all schools, the card's history is asked of its own school.
  EXPECT_EQ(budget()->school(), "");
  EXPECT_EQ(sent().back().second.string("schoolId"), "linde");
  screenshot("admin-budget-history");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("budgetHistoryClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !budget()->historyOpen(); }, 5000));
  app.harness->settle(200);

  // The people of the report.
  ASSERT_TRUE(waitFinished([&] { budget()->setPage("people"); }));
  // Opening a tab asks for that tab's section alone, and the last request in the log shows which.
  EXPECT_EQ(sent().back().second.string("part"), "people");
  ASSERT_NE(app.waitShown("budgetPerson_people-1"), nullptr);
  // The second person has no name in the answer, so the initials stand in for it.
  EXPECT_EQ(budget()->people()[1].toMap()["name"].toString(), "P.J.");
  EXPECT_TRUE(budget()->people()[0].toMap()["hasButtons"].toBool());
  EXPECT_FALSE(budget()->people()[1].toMap()["hasButtons"].toBool());  // a pupil has no budget of their own
  // The roles in words.
  EXPECT_TRUE(budget()->people()[0].toMap()["lines"].toList().contains(QStringLiteral("Rol: Docent")));
  EXPECT_TRUE(budget()->people()[1].toMap()["lines"].toList().contains(QStringLiteral("Rol: Leerling")));
  // The teachers' default of the organisation, and the school's that
  // follows it.
  const QVariantList roles = budget()->roleRows();
  // Two rows from the two levels of roleDefaults, the organisation's first and then the school's.
  ASSERT_EQ(roles.size(), 2);
  EXPECT_EQ(roles[0].toMap()["key"].toString(), "role-docent");
  EXPECT_EQ(roles[1].toMap()["key"].toString(), "schoolRole-docent");
  // The school has no amount of its own for teachers, so its row must name the organisation's 2500
  // cents. The expected text is formatted by the same function as the screen uses, so the check
  // does not depend on how amounts are written.
  EXPECT_TRUE(roles[1].toMap()["text"].toString().contains(QString::fromStdString(
      budgetCentsText(JSONValue(2500.0), ""))));
  ASSERT_NE(app.waitShown("budgetRole_schoolRole-docent"), nullptr);
  // School edition: the organisation's defaults say pupils have none.
  EXPECT_NE(app.waitShown("budgetPupilsHint"), nullptr);
  // A role default's history: the organisation's is asked of no school,
  // the school's of that school.
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetHistory_role-docent")); }));
  // For the organisation's default the two keys behave differently: schoolId is left out, while
  // budgetSchoolId is sent as an empty text.
  EXPECT_EQ(sent().back().second.member("schoolId"), nullptr);
  EXPECT_EQ(sent().back().second.string("budgetSchoolId"), "");
  EXPECT_EQ(sent().back().second.string("role"), "docent");
  // The history is closed before the next one is opened, so that the button below it can be
  // clicked.
  budget()->closeHistory();
  app.harness->settle(100);
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetHistory_schoolRole-docent")); }));
  EXPECT_EQ(sent().back().second.string("schoolId"), "linde");
  EXPECT_EQ(sent().back().second.string("scope"), "schoolRole");
  budget()->closeHistory();
  app.harness->settle(100);
  // A deviation is a person's own budget that departs from the default. Its row shows the moment
  // of the change as the report wrote it, and its history is asked by person, not by school.
  ASSERT_EQ(budget()->deviations().size(), 1);
  QQuickItem* changedAt = app.waitShown("budgetDeviationChangedAt_deviations-0");
  ASSERT_NE(changedAt, nullptr);
  EXPECT_EQ(changedAt->property("text").toString(), "2026-03-02 10:15");
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetHistory_deviations-0")); }));
  EXPECT_EQ(sent().back().second.string("scope"), "person");
  EXPECT_EQ(sent().back().second.string("uid"), "u7");
  ASSERT_TRUE(budget()->historyOpen());
  budget()->closeHistory();
  app.harness->settle(200);
  screenshot("admin-budget-people");

  // The person search: a pupil is refused, a teacher's own budget opens in
  // the editor.
  ASSERT_NO_FATAL_FAILURE(typeInto("budgetPersonEmail", "piet@linde.nl"));
  // The pupil is found, and yet no editor opens. The refusal comes as an error on the page.
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetFindPerson")); }));
  EXPECT_FALSE(budget()->editing());
  EXPECT_FALSE(budget()->error().isEmpty());
  // The blanks around the address are typed on purpose: the request must carry it without them. A
  // search that succeeds also clears the error of the one before.
  ASSERT_NO_FATAL_FAILURE(typeInto("budgetPersonEmail", " karin@linde.nl "));
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetFindPerson")); }));
  EXPECT_EQ(sent().back().second.string("email"), "karin@linde.nl");
  EXPECT_EQ(sent().back().second.string("part"), "findPerson");
  ASSERT_TRUE(budget()->editing());
  EXPECT_TRUE(budget()->error().isEmpty());
  EXPECT_EQ(budget()->editorTitle(), "Karin Jansen");
  // The 2500 cents of the teacher's own budget, taken from the answer's exception and shown in
  // euros.
  EXPECT_EQ(budget()->editorAmount(), "25");
  ASSERT_NE(app.waitShown("budgetEditor"), nullptr);
  // Changed and then dropped after the question: nothing is sent.
  ASSERT_NO_FATAL_FAILURE(typeInto("budgetEditorAmount", "30"));
  // Opening the editor sends nothing more, so the count taken here must still hold after the
  // changed amount is dropped.
  const std::size_t beforeDiscard = sentCount();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("budgetEditorCancel")));
  ASSERT_NE(app.waitShown("budgetLeaveQuestion"), nullptr);
  EXPECT_TRUE(budget()->editing());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("budgetLeaveDiscard")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !budget()->editing(); }, 5000));
  EXPECT_EQ(sentCount(), beforeDiscard);
  app.harness->settle(200);

  // A month without people says so, but not beside an error.
  {
    // From now on the people section answers an empty list. The page is then loaded again, because
    // the list already shown would not change by itself.
    std::lock_guard lock(mutex);
    noPeople = true;
  }
  ASSERT_TRUE(waitFinished([&] { budget()->load(); }));
  ASSERT_TRUE(budget()->people().isEmpty());
  EXPECT_NE(app.waitShown("budgetNoPeople"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeInto("budgetPersonEmail", "niemand@linde.nl"));
  // An unknown address gives an answer without a person and so an error. The list is still empty,
  // but the hint about a month without people has to make way for that error.
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetFindPerson")); }));
  EXPECT_FALSE(budget()->error().isEmpty());
  EXPECT_EQ(app.shown("budgetNoPeople"), nullptr);
  {
    std::lock_guard lock(mutex);
    // Put back so that later requests for the people get the full list again.
    noPeople = false;
  }

  // The alerts, of which the unseen one is acknowledged.
  alertsTabShown = true;
  ASSERT_TRUE(waitFinished([&] { budget()->setPage("alerts"); }));
  // finished may be followed by another load, as the tab also needs its recipients. The counts are
  // read once the page is at rest.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !budget()->loading(); }, 10000));
  EXPECT_EQ(budget()->alerts().size(), 2);
  EXPECT_EQ(budget()->unseenAlerts(), 1);
  ASSERT_NE(app.waitShown("budgetAlert_alerts-1"), nullptr);
  screenshot("admin-budget-alerts");
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetAcknowledge")); }));
  {
    const auto calls = sent();
    // Searched by name, because the acknowledgement is followed by further requests and need not
    // be the last in the log. Its ids hold a1 and leave out a2, which was seen already.
    const auto ack = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "acknowledgeBudgetAlerts"; });
    ASSERT_NE(ack, calls.end());
    EXPECT_EQ(*ack->second.member("ids"), JSONValue::array({JSONValue("a1")}));
  }

  // The recipients of the alerts: one more staff member found by name
  // and saved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !budget()->loading() && budget()->recipientsShown(); }, 10000));
  // The stored recipients are the starting point, and as long as nothing differs from them there
  // is nothing to save.
  EXPECT_EQ(budget()->chosen().size(), 1);
  EXPECT_FALSE(budget()->recipientsEdited());
  ASSERT_NO_FATAL_FAILURE(typeInto("budgetRecipientSearch", "jan"));
  // Karin is chosen already: only Jan de Boer is offered.
  ASSERT_EQ(budget()->candidates().size(), 1);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("budgetCandidate_0")));
  // Choosing a candidate moves it to the chosen recipients, marks the list as edited and empties
  // the search field for the next name.
  EXPECT_EQ(budget()->chosen().size(), 2);
  EXPECT_TRUE(budget()->recipientsEdited());
  EXPECT_TRUE(budget()->recipientSearch().isEmpty());
  app.harness->settle(100);
  screenshot("admin-budget-recipients");
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetRecipientsSave")); }));
  {
    const auto calls = sent();
    const auto save = std::find_if(calls.begin(), calls.end(),
                                   [](const auto& c) { return c.first == "saveBudgetAlertRecipients"; });
    ASSERT_NE(save, calls.end());
    // The complete list is sent, not just the addition: the recipient that was there first, then
    // the new one. Leaving m1 out would ask the backend for a list without it.
    EXPECT_EQ(*save->second.member("staffIds"), JSONValue::array({JSONValue("m1"), JSONValue("m2")}));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !budget()->loading() && budget()->recipientsSaved(); }, 10000));

  // The cost setting: a save the backend does not confirm leaves the
  // stored value and says so.
  ASSERT_TRUE(waitFinished([&] { budget()->setPage("settings"); }));
  EXPECT_EQ(sent().back().second.string("part"), "settings");
  // May the setting be changed, and what is it now, are two separate answers: it can be edited,
  // and showing people is off.
  EXPECT_TRUE(budget()->canEditSettings());
  EXPECT_FALSE(budget()->showPeople());
  ASSERT_TRUE(waitFinished([&] { app.click(app.waitShown("budgetShowPeople")); }));
  EXPECT_EQ(sent().back().first, "saveCostSettings");
  // The click asks for the opposite of the stored value. As the handler does not confirm it, the
  // model has to stay at off.
  EXPECT_EQ(sent().back().second.flag("showPeople"), true);
  EXPECT_FALSE(budget()->error().isEmpty());
  EXPECT_FALSE(budget()->showPeople());
  // The box itself is checked too. A click can tick a checkbox on its own, so it has to be set
  // back to the model's value after the refused save.
  EXPECT_FALSE(app.shown("budgetShowPeople")->property("checked").toBool());
  screenshot("admin-budget-settings");

  // The chat usage: counts only.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !budget()->loading(); }, 10000));
  ASSERT_TRUE(waitFinished([&] { budget()->setPage("chat"); }));
  EXPECT_EQ(sent().back().first, "getSchoolChatReport");
  // The chat usage comes from a callable of its own and not from a section of the budget report,
  // hence no part.
  EXPECT_EQ(sent().back().second.member("part"), nullptr);
  ASSERT_EQ(budget()->chatFigures().size(), 3);
  EXPECT_EQ(budget()->chatFigures()[0].toMap()["value"].toString(), "1200");
  // The model has 10 messages and the answer gives no second figure for it, so a dash takes that
  // place instead of a 0.
  EXPECT_EQ(budget()->chatModels()[0].toMap()["value"].toString(), "10 \u00b7 \u2014");
  screenshot("admin-budget-chat");
}

// --- the AI usage page

DocumentValue tenantMeta() {
  // The record metadata that marks a document as a published tenant in the production environment.
  // Both tenants added below carry it, so the one that is left out is left out for its key and not
  // for its metadata.
  return DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                          {"schema", DocumentValue("tenant")},
                                          {"status", DocumentValue("publish")}});
}

JSONValue usageRows(const std::string& tenant) {
  // The second tenant has one row and the other four, so the number of rows alone already tells
  // whose answer is on the screen.
  if (tenant == "tweede")
    return JSONValue::parse(R"([{"tenant": "tweede", "provider": "openai", "model": "gpt", "requests": 1,
        "amount": "9.99", "currency": "eur"}])");
  // Amounts are texts so that all their decimals survive. The rows cover a long fraction, a very
  // small amount, a second currency and a row with neither amount nor currency, whose requests are
  // all unpriced.
  return JSONValue::parse(R"([
      {"tenant": "lokaal", "schoolName": "De Linde", "provider": "mistral", "model": "large", "requests": 1200,
       "unpriced": 0, "input": 250000, "output": 0, "amount": "12.345678901234", "currency": "eur"},
      {"tenant": "lokaal", "provider": "mistral", "model": "small", "requests": 300, "unpriced": 2,
       "input": 1000, "amount": "0.004", "currency": "eur"},
      {"tenant": "lokaal", "schoolName": "Het Baken", "provider": "openai", "model": "whisper", "requests": 5,
       "seconds": 620, "amount": "1.5", "currency": "usd"},
      {"tenant": "lokaal", "schoolName": "", "provider": "google", "model": "vision", "requests": 0, "unpriced": 7}])");
}

TEST_F(UsageRoadTest, ASuperAdministratorReadsTheUsageOfATenantAndTheNewestTenantsRowsWin) {
  // Covers the usage page from month figures to a saved price. The seed adds tenants and three
  // handlers to the budget ones, because this page asks callables of its own.
  ASSERT_NO_FATAL_FAILURE(signInAsBoard(
      JSONValue::object({{"medewerker", true}, {"badmin", true}, {"super", true}}), [&](const std::string&) {
        // The tenant lokaal has a record already, so only its title is updated; the others are new
        // records and are written whole. The titles are numbered 2 and 10 to test the sorting, and
        // the key a/b with its slash is one the page must refuse.
        backend::WriteBatch tenants;
        tenants.update(DocumentPath("tenants/lokaal"), {{FieldPath("titel"), DocumentValue("Tenant 2")}});
        tenants.set(DocumentPath("tenants/t-tweede"), {{"_fl_meta_", tenantMeta()},
                                                       {"tenant", DocumentValue("tweede")},
                                                       {"titel", DocumentValue("Tenant 10")}});
        tenants.set(DocumentPath("tenants/t-kapot"), {{"_fl_meta_", tenantMeta()},
                                                      {"tenant", DocumentValue("a/b")}});
        centralDb().commit(tenants);
        app.local().localFunctions().registerHandler(
            "getUsageComparison", [this](const JSONValue& data, const backend::CallContext&) {
              // The request is logged before the gate, so a test can see that it has arrived while
              // its answer is still held back. Only the second tenant waits, and waiting gives the
              // mutex back, so the other tenant is answered in the meantime.
              const std::string tenant = data.string("tenant").value_or("");
              std::unique_lock lock(mutex);
              requests.emplace_back("getUsageComparison", data);
              if (tenant == "tweede") gateOpened.wait(lock, [&] { return gateOpen; });
              return JSONValue::object({{"measurements", usageRows(tenant)}, {"invoiceSource", false}});
            });
        // Confirms each price without storing it. What was saved is therefore checked in the
        // request, not in the list that follows.
        app.local().localFunctions().registerHandler(
            "saveUsagePrice", [this](const JSONValue& data, const backend::CallContext&) {
              std::lock_guard lock(mutex);
              requests.emplace_back("saveUsagePrice", data);
              return JSONValue::object({{"saved", true}});
            });
        // The list is the same before and after a save, so only the repeated request shows that
        // the prices were loaded again.
        app.local().localFunctions().registerHandler(
            "listUsagePrices", [this](const JSONValue& data, const backend::CallContext&) {
              std::lock_guard lock(mutex);
              requests.emplace_back("listUsagePrices", data);
              return JSONValue::parse(R"({"prices": [{"provider": "mistral", "model": "large",
                  "effective_from": "2026-01-01", "pricing": {"unit": "tokens", "currency": "eur", "per": 1000000,
                  "input": "2", "output": "6"}}]})");
            });
      }));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  // The page is opened by its section name here, without clicking a tile.
  admin->select("verbruik");
  ASSERT_NE(app.waitShown("usageScreen"), nullptr);
  auto* usage = qobject_cast<UsageScreenModel*>(admin->screenModel());
  ASSERT_NE(usage, nullptr);
  // Four rows are the sign that the answer for the own tenant has come in; not loading by itself
  // would also be true before the first request.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !usage->loading() && usage->rawRows().size() == 4; }, 10000))
      << usage->error().toStdString();
  app.harness->settle(200);

  // Tenant 2 before Tenant 10, the record with a bad key left out; the
  // own tenant is chosen.
  ASSERT_EQ(usage->tenants().size(), 2);
  // Sorted by the number in the title. Compared letter by letter, Tenant 10 would come first. Two
  // tenants in the list also means the record with the slash in its key is gone.
  EXPECT_EQ(usage->tenants()[0].toMap()["label"].toString(), "Tenant 2");
  EXPECT_EQ(usage->tenant(), "lokaal");
  EXPECT_EQ(sent().back().second, JSONValue::object({{"month", usage->month().toStdString()},
                                                      {"tenant", "lokaal"},
                                                      {"environment", "production"}}));
  // Totals: the requests and unpriced requests, and the exact sums per
  // currency (12.345678901234 + 0.004 = 12.349678901234 euros).
  const QVariantList totals = usage->totals();
  // Requests, unpriced requests, and one sum for each of the two currencies. The requests are 1200
  // + 300 + 5 + 0 = 1505 and the unpriced ones 0 + 2 + 0 + 7 = 9. Euros and dollars are not added
  // together.
  ASSERT_EQ(totals.size(), 4);
  EXPECT_EQ(totals[0].toMap()["value"].toString(), interfaceLocale().toString(qlonglong(1505)));
  EXPECT_EQ(totals[1].toMap()["value"].toString(), interfaceLocale().toString(qlonglong(9)));
  EXPECT_EQ(totals[2].toMap()["label"].toString(), "EUR");
  // The exact sum is rounded for display only, from 12.349678901234 to two decimals.
  EXPECT_EQ(totals[2].toMap()["value"].toString(), "€ 12,35");
  EXPECT_EQ(totals[3].toMap()["value"].toString(), "$ 1,50");
  const QVariantList rows = usage->rows();
  ASSERT_EQ(rows.size(), 4);
  // An amount this small gets four decimals, since 0.004 with two would show as nothing.
  EXPECT_EQ(rows[1].toMap()["amount"].toString(), "€ 0,0040");
  EXPECT_FALSE(rows[3].toMap()["priced"].toBool());
  // The school name of this row is an empty text, so after the separator nothing follows. It is
  // not replaced by another name.
  EXPECT_EQ(rows[3].toMap()["subtitle"].toString(), "lokaal \u00b7 ");
  EXPECT_NE(app.waitShown("usageChart"), nullptr);
  EXPECT_NE(app.waitShown("usageBar_2"), nullptr);
  EXPECT_EQ(usage->chart().size(), 3);
  screenshot("admin-usage-month");

  // The search filters the rows, not the totals, and loads nothing.
  const std::size_t before = sentCount();
  // Typed in capitals while the model is written in small letters, so the search has to ignore
  // case. The totals stay at four entries because they are made from the unfiltered rows.
  usage->setSearch("WHISPER");
  EXPECT_EQ(usage->rows().size(), 1);
  EXPECT_EQ(usage->totals().size(), 4);
  usage->setSearch("");
  EXPECT_EQ(sentCount(), before);

  // Two quick tenant changes: the answer for the first arrives last and is
  // dropped; loading ends with the second.
  {
    std::lock_guard lock(mutex);
    // Closed before the tenant is changed, so the answer for the first change cannot slip through.
    gateOpen = false;
  }
  usage->setTenant("tweede");
  // The second tenant's request must really be on its way before the next change. Without this
  // wait the two changes could come so close together that there is no late answer to drop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent().back().second.string("tenant") == "tweede"; }, 5000));
  usage->setTenant("lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return usage->rawRows().size() == 4; }, 10000));
  // The first request is still held at this point, and yet the page is done: loading belongs to
  // the newest request and not to the number of open ones.
  EXPECT_FALSE(usage->loading());
  {
    std::lock_guard lock(mutex);
    // Now the old answer is let go. The half second gives it time to arrive, after which the four
    // rows of lokaal must still be there and loading must not have started or ended anew.
    gateOpen = true;
  }
  gateOpened.notify_all();
  app.harness->settle(500);
  EXPECT_EQ(usage->rawRows().size(), 4u);
  EXPECT_EQ(usage->rawRows().front().string("tenant"), "lokaal");
  EXPECT_FALSE(usage->loading());

  // The prices.
  bool loaded = false;
  // Connected before the click, so a list that arrives quickly is not missed.
  const auto connection = QObject::connect(usage, &UsageScreenModel::finished, [&](bool) { loaded = true; });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePrices")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && usage->prices(); }, 10000));
  QObject::disconnect(connection);
  EXPECT_EQ(sent().back().first, "listUsagePrices");
  // The same rows property now holds the prices instead of the usage, so its length is 1 where it
  // was 4.
  ASSERT_EQ(usage->rows().size(), 1);
  EXPECT_EQ(usage->rows()[0].toMap()["unit"].toString(), "tokens \u00b7 EUR");
  app.harness->settle(200);
  screenshot("admin-usage-prices");

  // The price editor: unedited it closes at once; a date that is no day
  // cannot be saved; a comma in a price is a point; closing with changes
  // asks first; saving asks, sends and loads the prices again.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usageRow_price-0")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return usage->editing(); }, 5000));
  ASSERT_NE(app.waitShown("usagePriceEditor"), nullptr);
  // The listed price is valid as it stands, but without an edit there is nothing to save and the
  // button stays off.
  EXPECT_TRUE(usage->priceValid());
  EXPECT_FALSE(app.waitShown("usagePriceSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePriceClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !usage->editing(); }, 5000));
  // After closing, the test waits for the list to be back and at rest, so the next click finds its
  // row.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !usage->loading() && usage->rows().size() == 1; }, 10000));
  app.harness->settle(200);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usageRow_price-0")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return usage->editing(); }, 5000));
  // The date has the right form but February has no 30th day. The check has to know the calendar
  // and not only the pattern.
  ASSERT_NO_FATAL_FAILURE(typeInto("usagePriceField_effectiveFrom", "2026-02-30"));
  EXPECT_FALSE(usage->priceValid());
  EXPECT_FALSE(app.waitShown("usagePriceSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("usagePriceField_effectiveFrom", "2026-02-01"));
  ASSERT_NO_FATAL_FAILURE(typeInto("usagePriceField_input", "2,5"));
  // The comma is replaced in the stored value and also in the field itself, so what the
  // administrator sees is what will be sent.
  EXPECT_EQ(usage->priceValues()["input"].toString(), "2.5");
  EXPECT_EQ(app.waitShown("usagePriceField_input")->property("text").toString(), "2.5");
  EXPECT_NE(app.waitShown("usagePriceField_longContextAbove"), nullptr);
  EXPECT_NE(app.waitShown("usagePriceField_outputAudio"), nullptr);
  EXPECT_TRUE(app.waitShown("usagePriceSave")->isEnabled());
  screenshot("admin-usage-price-editor");
  // Megapixels: only the two megapixel prices, no "per".
  usage->setPriceField("unit", "megapixels");
  app.harness->settle(100);
  EXPECT_EQ(app.shown("usagePriceField_per"), nullptr);
  EXPECT_NE(app.waitShown("usagePriceField_firstMegapixel"), nullptr);
  // The token prices are still stored but do not count for this unit, and neither megapixel price
  // is filled in. Going back to tokens below makes the form valid again with the values typed
  // before.
  EXPECT_FALSE(app.waitShown("usagePriceSave")->isEnabled());
  usage->setPriceField("unit", "tokens");
  app.harness->settle(100);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePriceClose")));
  ASSERT_NE(app.waitShown("usagePriceLeaveCancel"), nullptr);
  screenshot("admin-usage-price-unsaved");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePriceLeaveCancel")));
  // Cancelling answers the question with staying: the question goes away and the editor remains
  // open with its changes, which the save below depends on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !usage->askingLeave(); }, 5000));
  EXPECT_TRUE(usage->editing());

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePriceSave")));
  ASSERT_NE(app.waitShown("usagePriceSaveConfirm"), nullptr);
  {
    const auto calls = sent();
    // The first click on save only opens the question. The log must not have a save yet, or the
    // question would come too late.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "saveUsagePrice"; }), 0);
  }
  // The flag is still true from loading the list, so it is cleared before a new connection is
  // made. Otherwise the wait after confirming would pass on the old value.
  loaded = false;
  const auto saved = QObject::connect(usage, &UsageScreenModel::finished, [&](bool) { loaded = true; });
  screenshot("admin-usage-price-save-question");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePriceSaveConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && !usage->editing(); }, 10000))
      << "asking " << usage->askingSave() << " can save " << usage->priceCanSave() << " error "
      << admin->model().error().value_or("") << " calls " << sent().size();
  QObject::disconnect(saved);
  {
    const auto calls = sent();
    const auto save = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "saveUsagePrice"; });
    ASSERT_NE(save, calls.end());
    EXPECT_EQ(save->second.string("provider"), "mistral");
    EXPECT_EQ(save->second.string("model"), "large");
    ASSERT_NE(save->second.member("pricing"), nullptr);
    // Day and price come from the fields typed above: 2026-02-01 is sent as midnight UTC, and 2,5
    // as 2.5.
    EXPECT_EQ(save->second.member("pricing")->string("effectiveFrom"), "2026-02-01T00:00:00Z");
    EXPECT_EQ(save->second.member("pricing")->string("input"), "2.5");
  }
  // After the save the prices are asked for again, which makes the list request the last one in
  // the log.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent().back().first == "listUsagePrices"; }, 10000));
  // The notice in words, not its key.
  const auto noticeText = [&] {
    // The notice may not be on the screen yet or may have gone again. An empty text in that case
    // lets the wait go on instead of reading from a null pointer.
    QQuickItem* notice = app.shown("adminNotice");
    return notice != nullptr ? notice->property("text").toString() : QString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return noticeText() == QStringLiteral("Prijs opgeslagen"); }, 5000))
      << noticeText().toStdString();
  screenshot("admin-usage-price-saved-nl");

}

// The same notice in English for an administrator whose interface is English.
TEST_F(UsageRoadTest, ASavedPriceIsAnnouncedInTheInterfaceLanguage) {
  // Set before signing in, so that the administration is made in English from the start and not
  // switched afterwards.
  ASSERT_TRUE(app->l10n().setLanguage("en").changed);
  // The usage comparison is empty and the price list has one price. This test is about the notice
  // after a save, so nothing else has to be on the page.
  ASSERT_NO_FATAL_FAILURE(signInAsBoard(
      JSONValue::object({{"medewerker", true}, {"badmin", true}, {"super", true}}), [&](const std::string&) {
        app.local().localFunctions().registerHandler(
            "getUsageComparison", [](const JSONValue&, const backend::CallContext&) {
              return JSONValue::object({{"measurements", JSONValue::array()}, {"invoiceSource", false}});
            });
        app.local().localFunctions().registerHandler(
            "saveUsagePrice", [this](const JSONValue& data, const backend::CallContext&) {
              std::lock_guard lock(mutex);
              requests.emplace_back("saveUsagePrice", data);
              return JSONValue::object({{"saved", true}});
            });
        app.local().localFunctions().registerHandler(
            "listUsagePrices", [](const JSONValue&, const backend::CallContext&) {
              return JSONValue::parse(R"({"prices": [{"provider": "mistral", "model": "large",
                  "effective_from": "2026-01-01", "pricing": {"unit": "tokens", "currency": "eur", "per": 1000000,
                  "input": "2", "output": "6"}}]})");
            });
      }));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  admin->select("verbruik");
  ASSERT_NE(app.waitShown("usageScreen"), nullptr);
  auto* usage = qobject_cast<UsageScreenModel*>(admin->screenModel());
  ASSERT_NE(usage, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !usage->loading(); }, 10000));
  bool loaded = false;
  const auto listed = QObject::connect(usage, &UsageScreenModel::finished, [&](bool) { loaded = true; });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePrices")));
  // The one row has to be there as well, because it is clicked next.
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && usage->prices() && usage->rows().size() == 1; }, 10000));
  QObject::disconnect(listed);
  app.harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usageRow_price-0")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return usage->editing(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(typeInto("usagePriceField_input", "3"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePriceSave")));
  // Cleared again, as loading the list has already set it. The connection for the save is a new
  // one that writes to the same flag.
  loaded = false;
  const auto saved = QObject::connect(usage, &UsageScreenModel::finished, [&](bool) { loaded = true; });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePriceSaveConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && !usage->editing(); }, 10000));
  QObject::disconnect(saved);
  const auto noticeText = [&] {
    QQuickItem* notice = app.shown("adminNotice");
    return notice != nullptr ? notice->property("text").toString() : QString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return noticeText() == QStringLiteral("Price saved"); }, 5000))
      << noticeText().toStdString();
  screenshot("admin-usage-price-saved-en");

  // After a switch to Dutch the administration is made anew and speaks Dutch.
  QSignalSpy switched(L10nBridge::instance(), &L10nBridge::languageChanged);
  // The result says whether the language really changed. The spy was made before this line, so the
  // signal is counted even when it comes during the call.
  ASSERT_TRUE(app->l10n().setLanguage("nl").changed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return switched.count() > 0; }, 10000));
  app.harness->settle(300);
  ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  // The switch makes a new administration, so the pointer kept since signing in belongs to the old
  // one. The page's model has to be fetched again below for the same reason.
  admin = AdminHub::shared().adminWorkspace();
  // After the switch the window may or may not show the administration. The navigation is clicked
  // only when neither of its two pages is there.
  if (app.shown("adminOverview") == nullptr && app.shown("usageScreen") == nullptr) {
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  }
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  admin->select("verbruik");
  ASSERT_NE(app.waitShown("usageScreen"), nullptr);
  usage = qobject_cast<UsageScreenModel*>(admin->screenModel());
  ASSERT_NE(usage, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !usage->loading(); }, 10000));
  // Shared with the earlier steps and still true, so it has to be cleared before each wait.
  loaded = false;
  const auto listedAgain = QObject::connect(usage, &UsageScreenModel::finished, [&](bool) { loaded = true; });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePrices")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && usage->prices() && usage->rows().size() == 1; }, 10000));
  QObject::disconnect(listedAgain);
  app.harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usageRow_price-0")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return usage->editing(); }, 5000));
  // A different amount from the one before. It makes the form edited, without which the save
  // button would stay off.
  ASSERT_NO_FATAL_FAILURE(typeInto("usagePriceField_input", "4"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePriceSave")));
  loaded = false;
  const auto savedAgain = QObject::connect(usage, &UsageScreenModel::finished, [&](bool) { loaded = true; });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("usagePriceSaveConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && !usage->editing(); }, 10000));
  QObject::disconnect(savedAgain);
  // noticeText looks the notice up anew at each call, so it also works with the new
  // administration's view.
  ASSERT_TRUE(QTest::qWaitFor([&] { return noticeText() == QStringLiteral("Prijs opgeslagen"); }, 5000))
      << noticeText().toStdString();
}

// --- the own logbook

TEST_F(UsageRoadTest, TheLogbookShowsTheAdministratorsOwnRecentCallsAndFiltersThemLocally) {
  // The seed needs the id of the signed-in account, because the logbook shows the entries that
  // account created.
  ASSERT_NO_FATAL_FAILURE(signInAsBoard(JSONValue::object({{"medewerker", true}, {"badmin", true}}),
                                        [&](const std::string& uid) {
    const auto now = std::chrono::system_clock::now();
    // Makes an entry of the given age, counted back from one shared moment so that the distances
    // between entries are exact. With a null name the function's name is left out, which gives an
    // entry that has to be called something else.
    const auto entry = [&](const char* name, std::chrono::minutes ago, const std::string& createdBy) {
      DocumentValue::Map meta{{"env", DocumentValue("production")},
                              {"schema", DocumentValue("logboeken")},
                              {"locale", DocumentValue("lokaal")},
                              {"createdBy", DocumentValue(createdBy)},
                              {"createdDate", DocumentValue(backend::Timestamp::fromTimePoint(now - ago))}};
      backend::DocumentData data{{"_fl_meta_", DocumentValue(std::move(meta))}, {"email", DocumentValue("anna@example.org")}};
      if (name) data["functieNaam"] = DocumentValue(name);
      return data;
    };
    backend::WriteBatch batch;
    // The ages are chosen around the periods: 30 and 50 minutes fall within the first two hours,
    // 200 minutes do not but do fall within four hours.
    auto recent = entry("getSchoolBudgetReport", std::chrono::minutes(30), uid);
    recent["bericht"] = DocumentValue("Rapport opgehaald");
    batch.set(DocumentPath("logboeken/l1"), recent);
    auto failed = entry("saveSchoolBudget", std::chrono::minutes(50), uid);
    failed["bericht"] = DocumentValue("Opslaan mislukt");
    failed["error"] = DocumentValue("Versie verouderd");
    batch.set(DocumentPath("logboeken/l2"), failed);
    batch.set(DocumentPath("logboeken/l3"), entry(nullptr, std::chrono::minutes(200), uid));
    // The newest entry of all, but created by another account. If the list did not look at the
    // creator, this one would be at the top.
    batch.set(DocumentPath("logboeken/l4"), entry("vanIemandAnders", std::chrono::minutes(10), "someone-else"));
    tenantDb().commit(batch);
  }));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  admin->select("logboek");
  ASSERT_NE(app.waitShown("logbookScreen"), nullptr);
  auto* logbook = qobject_cast<LogbookScreenModel*>(admin->screenModel());
  ASSERT_NE(logbook, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !logbook->loading(); }, 10000));
  ASSERT_TRUE(logbook->error().isEmpty()) << logbook->error().toStdString();

  // The last two hours, newest first, only the own calls.
  ASSERT_EQ(logbook->records().size(), 2u);
  // 30 minutes ago comes before 50 minutes ago. The entry of 200 minutes is outside the 120 that
  // the page starts with.
  EXPECT_EQ(logbook->records()[0].id, "l1");
  EXPECT_EQ(logbook->records()[1].id, "l2");
  ASSERT_NE(app.waitShown("logbookRow_l2"), nullptr);

  // A longer period also shows the older entry, named by its id.
  bool loaded = false;
  const auto connection = QObject::connect(logbook, &LogbookScreenModel::finished, [&](bool) { loaded = true; });
  // Four hours are 240 minutes, which now takes in the entry of 200 minutes. A change of period
  // loads again, so the test waits for finished.
  logbook->setHours(4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
  QObject::disconnect(connection);
  ASSERT_EQ(logbook->records().size(), 3u);
  EXPECT_EQ(logbook->rows()[2].toMap()["name"].toString(), "l3");
  // Too long a period is cut to 168 hours, which is seven days, and not refused.
  logbook->setHours(500);
  EXPECT_EQ(logbook->hours(), 168);

  // The search looks in the name, the message and the error, in any case.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !logbook->loading(); }, 10000));
  // The word occurs in the error of l2 and nowhere else, so this one row proves both that errors
  // are searched and that case does not matter.
  logbook->setSearch("VERSIE");
  ASSERT_EQ(logbook->rows().size(), 1);
  EXPECT_EQ(logbook->rows()[0].toMap()["id"].toString(), "l2");
  // A search of blanks alone counts as no search, so all three rows come back.
  logbook->setSearch("   ");
  EXPECT_EQ(logbook->rows().size(), 3);
  logbook->setSearch("");
  app.harness->settle(200);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("logbookRow_l2")));
  ASSERT_NE(app.waitShown("logbookDetail"), nullptr);
  // The detail has the error and the address of the entry that was clicked, as they were stored.
  EXPECT_EQ(logbook->detail()["error"].toString(), "Versie verouderd");
  EXPECT_EQ(logbook->detail()["email"].toString(), "anna@example.org");
  screenshot("admin-logbook-entries");
}

// --- the AI insights of the tenant

TEST_F(UsageRoadTest, TheAlertsTileShowsTheTenantsAiAlertsAndAnAlertsDetail) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard(JSONValue::object({{"medewerker", true}, {"badmin", true}}),
                                        [&](const std::string& uid) {
    // The chat the alert a1 names: published, of its user, with one answer.
    foundation::FlamelinkStore records(app.local(), uid, "lokaal");
    // The databases are asked from the store by schema, and the message refers to its chat with
    // that database's name. Chat, message and alert have to agree on chat-9 and the user
    // leerling-9 for the chat to open from the alert.
    backend::DocumentDatabase& chats = records.database("chats");
    const DocumentValue::Map chatMeta{{"locale", "lokaal"}, {"env", "production"}, {"schema", "chats"},
                                      {"status", "publish"}, {"createdBy", "leerling-9"}};
    chats.commit(backend::WriteBatch().set(DocumentPath("chats/chat-9"), {{"_fl_meta_", chatMeta}}));
    records.database("chatberichten")
        .commit(backend::WriteBatch().set(
            DocumentPath("chatberichten/m9"),
            {{"_fl_meta_", DocumentValue::Map{{"locale", "lokaal"}, {"env", "production"}, {"schema", "chatberichten"},
                                              {"status", "publish"}, {"createdBy", "leerling-9"},
                                              {"createdDate", DocumentValue(std::int64_t{1})}}},
             {"chat", DocumentValue(backend::DocumentReference{chats.name(), "chats/chat-9"})},
             {"prompt", "Ze pesten me"},
             {"response", "Wat naar. Vertel het je mentor."}}));
    auto& functions = app.local().localFunctions();
    // The same two open alerts come back each time, also after a bulk change. What such a change
    // did is read from the notice and the error, not from the list.
    functions.registerHandler("listAiAlerts", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.emplace_back("listAiAlerts", data);
      return JSONValue::parse(R"({"alerts": [
          {"id": "a1", "status": "open", "severity": "hoog", "themeName": "Pesten",
           "summary": "Een leerling schrijft gepest te worden", "schoolName": "De Linde",
           "createdAt": "2026-03-03T09:15:00Z", "updatedAt": "2026-03-03T09:15:00Z"},
          {"id": "a2", "status": "open", "severity": "urgent", "themeName": "Zelfbeschadiging",
           "summary": "Zorgelijke uitspraken", "createdAt": "2026-03-04T11:00:00Z", "updatedAt": "2026-03-04T11:00:00Z"}]})");
    });
    functions.registerHandler("listWeeklyAiReports", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.emplace_back("listWeeklyAiReports", data);
      return JSONValue::parse(R"({"reports": [
          {"id": "r1", "groepId": "3b", "groepName": "Groep 3B", "schoolName": "De Linde",
           "periodStart": "2026-03-02T00:00:00Z", "periodEnd": "2026-03-08T00:00:00Z", "conversationCount": 42,
           "activeUserCount": 18, "alertCount": 1, "conversationChange": 7,
           "topics": [{"label": "Breuken", "count": 3}], "alertThemes": [{"name": "Pesten", "count": 1, "change": 1}]}]})");
    });
    // The first bulk change is counted, the second answer has no count.
    functions.registerHandler("bulkUpdateAiAlerts", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.emplace_back("bulkUpdateAiAlerts", data);
      // The current request is already in the log when it is counted, so a count of 1 means this
      // is the first. Later ones get an empty object without updatedCount.
      const bool first =
          std::count_if(requests.begin(), requests.end(), [](const auto& c) { return c.first == "bulkUpdateAiAlerts"; }) == 1;
      return first ? JSONValue::object({{"updatedCount", 2}}) : JSONValue::object();
    });
    // Whatever is asked, the answer is the alert a1.
    functions.registerHandler("getAiAlert", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.emplace_back("getAiAlert", data);
      return JSONValue::parse(R"({"alert": {"id": "a1", "status": "open", "severity": "hoog", "themeName": "Pesten",
          "summary": "Een leerling schrijft gepest te worden", "schoolName": "De Linde",
          "createdAt": "2026-03-03T09:15:00Z", "updatedAt": "2026-03-03T09:15:00Z", "chatId": "chat-9",
          "uid": "leerling-9", "analysis": {"reason": "Herhaalde meldingen", "confidence": 0.87}}})");
    });
  }));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_themawaarschuwingen", 10000)));
  ASSERT_NE(app.waitShown("insightsScreen"), nullptr);
  ASSERT_NE(app.waitShown("aiAlertsScreen"), nullptr);
  // The administration's alerts are made for the tenant it works on.
  monitoring::AiAlertsModel* alerts = app::ScreenModels::shared().lastMade<monitoring::AiAlertsModel>("administrationAlerts");
  ASSERT_NE(alerts, nullptr);
  // Waits for both alerts. On failure it prints whether the model may view them and its error,
  // which tells a missing right from a failed request.
  ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->loaded() && alerts->alertCount() == 2; }, 10000))
      << "may view: " << alerts->canView() << ", error: " << alerts->error().toStdString();
  ASSERT_NE(app.waitShown("aiAlertsRow_a1"), nullptr);
  {
    const auto calls = sent();
    const auto list = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "listAiAlerts"; });
    ASSERT_NE(list, calls.end());
    EXPECT_EQ(list->second.string("tenant"), "lokaal");
  }
  screenshot("admin-insights-alerts");

  // Typed in the search field, the text narrows the rows and asks nothing.
  {
    // Counts the list requests made so far. Taken before and after typing, the two numbers must be
    // equal, since the search works on the alerts already loaded.
    const auto listsBefore = [&] {
      const auto calls = sent();
      return std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "listAiAlerts"; });
    };
    const auto before = listsBefore();
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsSearch")));
    // Occurs in the summary of a2 and not in a1, so one row stays.
    for (const char c : std::string("zorg")) QTest::keyClick(app.harness->window(), c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->visibleCount() == 1; }, 5000)) << alerts->search().toStdString();
    app.harness->settle(200);
    EXPECT_NE(app.shown("aiAlertsRow_a2"), nullptr);
    EXPECT_EQ(app.shown("aiAlertsRow_a1"), nullptr);
    screenshot("admin-insights-alerts-search");
    // Four backspaces for the four letters typed, after which both alerts show again and the bulk
    // changes below can select two.
    for (int i = 0; i < 4; ++i) QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->visibleCount() == 2; }, 5000));
    EXPECT_EQ(listsBefore(), before);
    ASSERT_NE(app.waitShown("aiAlertsRow_a1"), nullptr);
  }

  // A bulk change the backend counts goes to the window's notice; the next
  // one, whose answer has no count, is an error and no "0 updated".
  const auto bulkChange = [&](const QString& status) {
    // The menu is opened twice: once to select all, and again to choose the status after the
    // selection has been made. Applying is followed by a new load, so the end of both the save and
    // the load is awaited. The assertions end only this lambda, so its calls are wrapped.
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsBulkMenu")));
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsSelectAll")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->selectedCount() == 2; }, 5000));
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsBulkMenu")));
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsBulk_" + status)));
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsBulkApply")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->bulkSaving() && !alerts->loading(); }, 10000));
  };
  // Built from the same text key as the notice, with the 2 that the first answer reports.
  const QString counted = admin->text("ADMIN.AI_ALERTS.BULK_UPDATED", {{"count", "2"}});
  ASSERT_NO_FATAL_FAILURE(bulkChange("gezien"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.workspace->noticeText() == counted; }, 5000))
      << app.workspace->noticeText().toStdString();
  ASSERT_NO_FATAL_FAILURE(bulkChange("in_behandeling"));
  const QString unavailable = QString::fromStdString(foundation::L10n::localized("FILE.UNAVAILABLE"));
  QQuickItem* errorText = app.waitShown("aiAlertsErrorText");
  ASSERT_NE(errorText, nullptr);
  // The missing count is shown as an error on the alerts page itself, not in the window's notice.
  EXPECT_EQ(errorText->property("text").toString(), unavailable);
  EXPECT_NE(app.workspace->noticeText(), admin->text("ADMIN.AI_ALERTS.BULK_UPDATED", {{"count", "0"}}));
  // Both changes ran under the administration's busy flag and gave it back.
  EXPECT_FALSE(admin->model().busy());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsErrorClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->error().isEmpty(); }, 5000));

  // An alert whose answer names another alert shows that, never silence.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsRow_a2")));
  // a2 was clicked but the answer is about a1. The screen must not show the wrong alert's detail
  // under it and reports the error instead.
  errorText = app.waitShown("aiAlertsErrorText");
  ASSERT_NE(errorText, nullptr);
  EXPECT_EQ(errorText->property("text").toString(), unavailable);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsErrorClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->error().isEmpty(); }, 5000));

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("aiAlertsRow_a1")));
  // For a1 the same answer does fit the row that was clicked, so the detail opens.
  ASSERT_TRUE(QTest::qWaitFor([&] { return alerts->hasDetail(); }, 10000));
  app.harness->settle(300);
  screenshot("admin-insights-alert-detail");
  // The alerted chat: the alert is read again before its chat.
  const auto alertReads = [&] {
    const auto calls = sent();
    return std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "getAiAlert"; });
  };
  // Counted after the detail is open, so the reads for a2 and a1 are in it already. Opening the
  // chat must add exactly one.
  const auto readsBefore = alertReads();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("alertOpenChat")));
  ASSERT_NE(app.waitShown("alertChatSheet"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->chatLoading(); }, 10000));
  EXPECT_FALSE(alerts->chatFailed());
  // The one message seeded for chat-9, with its answer as stored. An empty list without a failure
  // would mean the message was not matched to the chat.
  ASSERT_EQ(alerts->chatMessages().size(), 1);
  EXPECT_EQ(alerts->chatMessages()[0].toMap()["response"].toString(), "Wat naar. Vertel het je mentor.");
  EXPECT_EQ(alertReads(), readsBefore + 1);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("alertChatClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->chatOpen(); }, 5000));
  // Back to the overview: the screen and its model go.
  admin->back();
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);

  // The weekly reports entry of the sidebar opens the reports inside the
  // administration, asked through its model for the administered tenant at
  // the schools' level, with the report of the group opened.
  ASSERT_NE(app.waitShown("adminTile_wekelijkse-rapporten", 10000), nullptr);
  // The tile and the entry in the sidebar are different items. The tile is only waited for; the
  // entry is the one clicked.
  QQuickItem* reportsEntry = app.waitShown("adminSection_wekelijkse-rapporten", 10000);
  ASSERT_NE(reportsEntry, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(reportsEntry));
  ASSERT_NE(app.waitShown("adminWeeklyReports", 10000), nullptr)
      << admin->selection().toStdString() << " " << admin->screen().toStdString();
  ASSERT_NE(app.waitShown("weeklyReportsScreen", 10000), nullptr);
  EXPECT_EQ(admin->screen(), "registered");
  // The model is taken from the administration's current screen. The one kept by the shared models
  // for the window is another object, and it is not the one that should be asked here.
  auto* reports = qobject_cast<monitoring::WeeklyReportsModel*>(admin->screenModel());
  ASSERT_NE(reports, nullptr);
  EXPECT_NE(reports, app::ScreenModels::shared().lastMade<monitoring::WeeklyReportsModel>("weeklyReports")) << "not the window's reports";
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports->loaded() && !reports->loading(); }, 10000));
  EXPECT_EQ(reports->scopeType(), "school");
  {
    std::lock_guard lock(mutex);
    // Searched from the end to find the newest request. The lock is held for the whole block
    // because the iterator points into the shared log and not into a copy.
    const auto asked = std::find_if(requests.rbegin(), requests.rend(),
                                    [](const auto& c) { return c.first == "listWeeklyAiReports"; });
    ASSERT_NE(asked, requests.rend());
    EXPECT_EQ(asked->second.string("tenant"), std::optional<std::string>(admin->model().tenantKey()));
    const auto* filters = asked->second.member("filters");
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(filters->string("scopeType"), std::optional<std::string>("school"));
  }
  // The group's id, 3b, is part of the row's name. Its report is open without a click, as it is
  // the first in the list.
  ASSERT_NE(app.waitShown("weeklyReportsGroup_3b"), nullptr);
  ASSERT_NE(app.waitShown("weeklyReportDetail"), nullptr) << "the first report is open";
  QQuickItem* level = app.waitShown("weeklyReportsHierarchy");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->property("currentText").toString(), admin->text("ADMIN.POLICY_COMMON.SCHOOL")) << "the picker names the level";
  EXPECT_EQ(app->workspaceObject()->property("destination").toString(), "admin") << "the window stays in the administration";
  screenshot("admin-insights-weekly-report");
}

}  // namespace
}  // namespace corvane::app::admin
