// The logbook of central platform staff, offscreen: the administration view
// of a central administrator over the embedded backend with the system
// logbook's callable scripted. The administrator opens the logbook tile
// (the own calls), switches to the system logbook, searches, reads a next
// page and an entry's detail, and sets an until day before the from day,
// which asks the backend nothing.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "admin/shell/admin_workspace.h"
#include "admin/shell/qml_registration.h"
#include "admin/usage/logbook_screen_model.h"
#include "admin/usage/qml_registration.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Runs the real workspace over a seeded local backend whose logbook callable is scripted, and
// drives the view by mouse and key events. The helpers find items by object name and wait for
// them, because loads end some time after the event that began them.
class SystemLogbookRoadTest : public ::testing::Test {
 protected:
  SystemLogbookRoadTest() {
    local = fixtures::openSeededBackend(dir.path() / "backend");
    local->localFunctions().registerHandler("listAdminLogbook", [this](const JSONValue& data, const backend::CallContext&) {
      // The handler may run on another thread than the test, which reads the calls in the
      // meantime, so both sides take the mutex.
      std::lock_guard lock(mutex);
      calls.push_back(data);
      // An object as cursor asks for the next page. The first request has the key too, with a null
      // value, so the key's presence alone would not tell the pages apart.
      if (data.member("cursor") && data.member("cursor")->isObject())
        return JSONValue::parse(R"({"entries": [{"id": "e3", "functieNaam": "listUsagePrices",
            "bericht": "Prijzen opgehaald", "datum": "2026-03-03T07:40:00Z", "email": "piet@example.org",
            "tenant": "baken"}], "hasMore": false})");
      // Sent for each request without a cursor, whatever its search or days. The test therefore
      // checks which filters are sent, not how the backend applies them.
      return JSONValue::parse(R"({"entries": [
          {"id": "e1", "functieNaam": "saveSchoolBudget", "bericht": "Budget niet opgeslagen",
           "error": "Versie verouderd", "datum": "2026-03-03T09:15:00Z", "email": "anna@example.org", "tenant": "lokaal"},
          {"id": "e2", "functieNaam": "getUsageComparison", "bericht": "Verbruik opgehaald",
           "datum": "2026-03-03T09:00:00Z", "email": "anna@example.org", "tenant": "lokaal"}],
          "cursor": {"after": "e2"}, "hasMore": true})");
    });
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
    workspace = std::make_unique<AdminWorkspace>(
        fixtures::centralAdministratorSetup(*local, *gateway, JSONValue::object({{"super", true}})));
  }
  ~SystemLogbookRoadTest() override {
    // The view goes first, as its items may still use the workspace's models. The shared hub then
    // lets go of the workspace, which is destroyed with the members after this body.
    harness.reset();
    AdminHub::shared().setWorkspace(nullptr);
  }

  std::size_t sentCount() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
  // Returns a copy made under the lock, or a null value when nothing has been sent yet.
  JSONValue lastSent() {
    std::lock_guard lock(mutex);
    return calls.empty() ? JSONValue() : calls.back();
  }

  // Gives nullptr when no visible item of that name turns up in time. With a timeout of 0 it looks
  // at the present state, which suits a check that something is gone.
  QQuickItem* shown(const QString& name, int timeout = 5000) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] {
      found = testing::findItemBelow(harness->window()->contentItem(),
                                     [&](QQuickItem* item) { return item->objectName() == name && item->isVisible(); });
      return found != nullptr;
    }, timeout);
    return found;
  }
  // A failed ASSERT leaves only this helper, so a caller that has to stop as well wraps the call
  // in ASSERT_NO_FATAL_FAILURE.
  void click(const QString& name) {
    QQuickItem* item = shown(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isEnabled()) << name.toStdString();
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    harness->settle(100);
  }
  void type(const QString& name, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(click(name));
    // Selects and deletes what the field holds, so the new text replaces the old one instead of
    // being added to it.
    QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(harness->window(), Qt::Key_Backspace);
    // Keys are sent as Latin-1 characters, so the text has to stay within that set.
    for (const QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
    QTest::keyClick(harness->window(), Qt::Key_Return);
    harness->settle(100);
  }
  bool waitFinished(LogbookScreenModel* logbook, const std::function<void()>& action) {
    bool ended = false;
    // Connected before the action runs, so that a load which ends at once is not missed. The flag
    // is also set by finished(false), so a true result means that a load ended, not that it
    // succeeded.
    const auto connection = QObject::connect(logbook, &LogbookScreenModel::finished, [&](bool) { ended = true; });
    action();
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    // The lambda refers to a local variable, so it must not be called after this function returns.
    QObject::disconnect(connection);
    harness->settle(150);
    return waited;
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  // What the scripted handler writes, before the workspace.
  std::mutex mutex;
  std::vector<JSONValue> calls;
  std::unique_ptr<AdminWorkspace> workspace;
  std::unique_ptr<testing::ViewHarness> harness;
};

TEST_F(SystemLogbookRoadTest, CentralStaffSearchAndPageTheSystemLogbook) {
  AdminHub::shared().setWorkspace(workspace.get());
  harness = std::make_unique<testing::ViewHarness>();
  registerAdminQml(harness->engine());
  registerUsageAdminQml(harness->engine());
  ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Admin/AdminView.qml"), {}, {1100, 800}), nullptr)
      << harness->errors().join("\n").toStdString();
  harness->settle(300);

  // The tile opens the own logbook; nothing is asked of the system logbook.
  ASSERT_NO_FATAL_FAILURE(click("adminTile_logboek"));
  ASSERT_NE(shown("logbookScreen"), nullptr);
  auto* logbook = qobject_cast<LogbookScreenModel*>(workspace->screenModel());
  ASSERT_NE(logbook, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !logbook->loading(); }, 10000));
  EXPECT_NE(shown("logbookHours"), nullptr);
  EXPECT_EQ(sentCount(), 0u);

  // The system logbook: its filters, its first page.
  ASSERT_TRUE(waitFinished(logbook, [&] { click("logbookSystem"); }));
  ASSERT_TRUE(logbook->system());
  ASSERT_NE(shown("logbookSystemFilters"), nullptr);
  EXPECT_EQ(shown("logbookHours", 0), nullptr);
  // The search is empty and neither day is in use, so no day keys are sent; the tenant and the
  // null cursor are added on top of the page's own filters.
  EXPECT_EQ(lastSent(), JSONValue::object({{"search", ""}, {"type", "all"}, {"tenant", "default"}, {"cursor", JSONValue()}}));
  ASSERT_NE(shown("logbookRow_e2"), nullptr);

  // The search goes to the backend once typing pauses.
  ASSERT_NO_FATAL_FAILURE(type("logbookSearch", "budget"));
  // Waits for the sent search instead of the next finished signal, because a slow run of key
  // presses may already have sent a part such as "bud".
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastSent().string("search") == "budget" && !logbook->loading(); }, 10000));
  // Longer than the 350 ms wait, so a load that is still due begins before the next page is asked
  // for and can't empty the list afterwards.
  harness->settle(500);

  // The next page adds its entry.
  ASSERT_NE(shown("logbookMore"), nullptr);
  ASSERT_TRUE(waitFinished(logbook, [&] { click("logbookMore"); }));
  // The cursor goes back as the first page gave it.
  EXPECT_EQ(lastSent().member("cursor")->string("after"), "e2");
  ASSERT_NE(shown("logbookRow_e3"), nullptr);
  // The second page says there is no more, so the button must stay away for the whole 300 ms.
  EXPECT_EQ(shown("logbookMore", 300), nullptr);

  ASSERT_NO_FATAL_FAILURE(click("logbookRow_e1"));
  ASSERT_NE(shown("logbookDetail"), nullptr);
  EXPECT_EQ(shown("logbookDetailError")->property("text").toString(), "Versie verouderd");
  harness->settle(200);
  harness->screenshot("admin-logbook-system");

  // An until day before the from day: marked, the load button off, nothing asked.
  ASSERT_NO_FATAL_FAILURE(click("logbookUseFrom"));
  ASSERT_NO_FATAL_FAILURE(type("logbookFromDay", "2026-03-05"));
  // Computed in the time zone of the machine, as the model does. One hour ahead of UTC this is
  // 2026-03-04T23:00:00Z.
  const std::string from = QDate(2026, 3, 5).startOfDay().toUTC().toString(Qt::ISODate).toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastSent().string("from") == from && !logbook->loading(); }, 10000));
  EXPECT_EQ(lastSent().string("search"), "budget");
  ASSERT_NO_FATAL_FAILURE(click("logbookUseUntil"));
  ASSERT_NO_FATAL_FAILURE(type("logbookUntilDay", "2026-03-01"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !logbook->datesValid() && !logbook->loading(); }, 10000));
  // Switching until on may itself have asked for a page with the day the field opened with. The
  // count is taken after 600 ms, when the 350 ms wait is over.
  harness->settle(600);
  const std::size_t asked = sentCount();
  ASSERT_NE(shown("logbookInvalidDates"), nullptr);
  EXPECT_FALSE(shown("logbookLoad")->isEnabled());
  // The list is emptied although nothing is asked, so no entries of the earlier filter stay under
  // the invalid days.
  EXPECT_TRUE(logbook->records().empty());
  // A sent range would carry the start of 2 March, the day after the chosen until day.
  EXPECT_NE(lastSent().string("until"), QDate(2026, 3, 2).startOfDay().toUTC().toString(Qt::ISODate).toStdString());
  harness->settle(500);
  EXPECT_EQ(sentCount(), asked);
  harness->screenshot("admin-logbook-invalid-dates");

  // Reset: every outcome, no search, no days; loaded again.
  ASSERT_TRUE(waitFinished(logbook, [&] { click("logbookReset"); }));
  // The chosen days stay in the model but are switched off, so the request equals the very first
  // one.
  EXPECT_EQ(lastSent(), JSONValue::object({{"search", ""}, {"type", "all"}, {"tenant", "default"}, {"cursor", JSONValue()}}));
  EXPECT_EQ(shown("logbookInvalidDates", 0), nullptr);
}

}  // namespace
}  // namespace corvane::app::admin
