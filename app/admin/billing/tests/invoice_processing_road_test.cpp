// The invoice processing in the running application, offscreen, on the
// embedded backend with "invoiceProcessing" scripted: a board
// administrator finds the tile once the service says it is available,
// reads the administrations, adds one through the editor (Save waits for a
// valid address), filters the work queue, opens an invoice's detail with
// its warnings, history and document, saves the document to a file and
// reviews the invoice with a reason; a refused review keeps the reason.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <QUrl>

#include "admin/billing/invoice_processing_model.h"
#include "admin/billing/tests/held_answer.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/functions.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"

namespace corvane::app::admin::billing {
namespace {

using core::JSONValue;

// Runs the whole application against the scripted service. The handler runs on the backend's
// thread and works on the members below, while the test drives the window and reads the recorded
// requests. Members are destroyed in reverse order, so app goes first, while the mutex, the
// scripted data and firstDetail that the handler uses still exist. A new member the handler needs
// belongs above app, as do temp and modelServer, which app is built from.
class InvoiceProcessingRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  // Records the request before choosing an answer, so a review that is then refused still counts
  // in sent(). The lock is held for the whole call; sent() must not be called from here, since it
  // takes the same non-recursive mutex.
  JSONValue answer(const JSONValue& data) {
    std::lock_guard lock(mutex);
    requests.push_back(data);
    const std::string action = data.string("action").value_or("");
    if (action == "availability") return JSONValue::object({{"available", true}});
    if (action == "bootstrap")
      return JSONValue::parse(R"({"environment": {"enabled": true},
          "capabilities": {"read": true, "create": true, "update": true}})");
    if (action == "administrations") return administrations;
    // The config sent is appended to the scripted list, so a later "administrations" answer has
    // it: the two at the start become the three the test counts.
    if (action == "saveAdministration") {
      JSONValue list = administrations;
      list.push_back(*data.member("config"));
      administrations = list;
      return JSONValue::object({{"saved", true}});
    }
    // A missing or empty state selects everything. With the work items below, "" gives k1 and k2,
    // and "failed" gives k2 alone.
    if (action == "workItems") {
      const std::string state = data.string("state").value_or("");
      JSONValue out = JSONValue::array();
      for (const auto& item : *work.arrayValue())
        if (state.empty() || item.string("state") == state) out.push_back(item);
      return out;
    }
    // The answer is the same for both rows apart from the key, and it has no subject. The titles
    // the tests expect therefore come from the work row, and the key tells whose answer the sheet
    // shows.
    if (action == "workDetail") {
      JSONValue detail = JSONValue::parse(R"({"state": "ready", "delivery": "not_sent", "accountingReady": true, "version": 3,
          "reason": "Nieuwe leverancier", "warnings": ["Leverancier onbekend"],
          "artifacts": [{"name": "factuur-2026-031.pdf"}],
          "history": [{"createdAt": "2026-03-02 09:12", "actor": "systeem", "reason": "Ontvangen"}]})");
      detail["key"] = JSONValue(data.string("key").value_or(""));
      return detail;
    }
    if (action == "workArtifact")
      return JSONValue::object({{"base64", "JVBERi0xLjQK"}, {"name", "factuur-2026-031.pdf"}});
    if (action == "reviewWork") {
      if (refuseReview) throw backend::FunctionsError(backend::FunctionsErrorCode::aborted, "the record changed");
      return JSONValue::parse(R"({"state": "approved", "delivery": "sent", "version": 4,
          "history": [{"createdAt": "2026-03-02 09:12", "actor": "systeem", "reason": "Ontvangen"},
                      {"createdAt": "2026-03-03 11:00", "actor": "Anna de Vries", "reason": "Akkoord"}]})");
    }
    return JSONValue::object();
  }

  // Sets admin, which screen() needs. The claims and the scripted handler are set up in the
  // callback, ahead of the wait for the workspace. A failed ASSERT only returns from this helper,
  // hence the ASSERT_NO_FATAL_FAILURE around its calls.
  void signInAsBoard() {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      fixtures::grantClaims(app.local(), uid, JSONValue::object({{"medewerker", true}, {"badmin", true}}));
      app.local().localFunctions().registerHandler(
          "invoiceProcessing", [this](const JSONValue& data, const backend::CallContext&) {
            const bool detail = data.string("action") == "workDetail";
            // The wait comes before answer(), thus without the mutex. Were the mutex held here,
            // the answer for k2 and sent() would block until k1 is released. It also means that a
            // held request is not recorded until it is let go.
            if (detail && data.string("key") == "k1") firstDetail.waitIfHeld();
            JSONValue reply = answer(data);
            if (detail) ++detailAnswers;
            return reply;
          });
      app.local().auth().signOut();
    }, {1280, 1900});
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  // Copies the matching requests in the order they were recorded, so back() is the latest one and
  // the caller needs no lock to read them.
  std::vector<JSONValue> sent(const std::string& action) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& request : requests)
      if (request.string("action") == action) out.push_back(request);
    return out;
  }
  InvoiceProcessingModel* screen() const { return qobject_cast<InvoiceProcessingModel*>(admin->screenModel()); }
  // Runs the action and waits up to ten seconds for the model's finished signal. The connection is
  // made first, so a signal sent during the action itself counts too, and it is cut before
  // returning because the lambda writes to a local variable. The signal does not say which
  // operation ended, so no other one should be under way.
  bool waitFinished(const std::function<void()>& action) {
    bool ended = false;
    const auto connection = QObject::connect(screen(), &InvoiceProcessingModel::finished, [&] { ended = true; });
    action();
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    QObject::disconnect(connection);
    app.harness->settle(150);
    return waited;
  }
  void click(const QString& name) {
    QQuickItem* item = app.waitShown(name, 5000);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isEnabled()) << name.toStdString();
    app.click(item);
    app.harness->settle(120);
  }
  // The click gives the field the keyboard focus. The text is added to what the field holds, which
  // the destination typed in two parts relies on. Characters outside Latin-1 would be turned into
  // a zero character, so the text must stay within it.
  void typeInto(const QString& name, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(click(name));
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(80);
  }

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // Guards requests, administrations, work and refuseReview, which the handler uses on its own
  // thread.
  std::mutex mutex;
  std::vector<JSONValue> requests;
  // "Archief" has its active as the text "true", not as a boolean, and the screen is expected to
  // show it as inactive.
  JSONValue administrations = JSONValue::parse(R"([{"id": "po", "name": "Primair onderwijs", "mailboxId": "po-in",
      "destination": "boekhouding@linde.nl", "active": true}, {"id": "oud", "name": "Archief", "active": "true"}])");
  JSONValue work = JSONValue::parse(R"([
      {"administrationId": "po", "mailboxId": "po-in", "key": "k1", "subject": "Factuur 2026-031",
       "sender": "leverancier@voorbeeld.nl", "state": "ready", "delivery": "not_sent"},
      {"administrationId": "po", "mailboxId": "po-in", "key": "k2", "subject": "Herinnering", "sender": "x@y.nl",
       "state": "failed", "delivery": "sent"}])");
  bool refuseReview = true;
  // The first work item's detail, held until the test lets it go.
  HeldAnswer firstDetail;
  std::atomic<int> detailAnswers{0};
  // app is destroyed before firstDetail, so the release in HeldAnswer's destructor would come only
  // after app is gone; releasing here frees a waiting handler before that.
  void TearDown() override { firstDetail.release(); }
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

TEST_F(InvoiceProcessingRoadTest, ABoardAdministratorAddsAnAdministrationAndReviewsAnInvoice) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_factuurverwerking", 15000)));
  ASSERT_NE(app.waitShown("invoiceProcessingScreen"), nullptr);
  ASSERT_NE(screen(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->hasEnvironment() && !screen()->busy(); }, 10000));
  EXPECT_TRUE(screen()->error().isEmpty()) << screen()->error().toStdString();
  ASSERT_EQ(screen()->administrations().size(), 2);
  EXPECT_EQ(screen()->administrations()[1].toMap()["active"].toString(), admin->text("INVOICE.INACTIVE"));
  EXPECT_EQ(sent("bootstrap").back(), JSONValue::object({{"action", "bootstrap"}, {"tenant", "lokaal"}}));
  EXPECT_NE(app.waitShown("invoiceAdministration_1"), nullptr);
  app.harness->settle(150);
  (void)app.harness->screenshot("admin-invoice-processing-administrations");

  // A new administration: Save only once the address is one.
  ASSERT_NO_FATAL_FAILURE(click("invoiceProcessingNew"));
  ASSERT_NE(app.waitShown("invoiceEditorSave"), nullptr);
  EXPECT_EQ(screen()->editorTitle(), admin->text("INVOICE.NEW"));
  ASSERT_NO_FATAL_FAILURE(typeInto("invoiceEditorID", "vo"));
  ASSERT_NO_FATAL_FAILURE(typeInto("invoiceEditorName", "Voortgezet"));
  ASSERT_NO_FATAL_FAILURE(typeInto("invoiceEditorMailbox", "vo-in"));
  ASSERT_NO_FATAL_FAILURE(typeInto("invoiceEditorDestination", "boekhouding"));
  EXPECT_FALSE(app.waitShown("invoiceEditorSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("invoiceEditorDestination", "@linde.nl"));
  EXPECT_EQ(screen()->editorTitle(), "Voortgezet");
  (void)app.harness->screenshot("admin-invoice-processing-editor");
  ASSERT_TRUE(waitFinished([&] { click("invoiceEditorSave"); }));
  EXPECT_FALSE(screen()->editorOpen());
  {
    const auto saves = sent("saveAdministration");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].integer("expectedVersion"), 0);
    const JSONValue* config = saves[0].member("config");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->string("destination"), "boekhouding@linde.nl");
    EXPECT_EQ(config->integer("version"), 0);
    EXPECT_EQ(config->member("policy")->string("lineMode"), "single");
  }
  EXPECT_EQ(screen()->administrations().size(), 3);

  // The work queue, all states, then the failed ones only.
  ASSERT_TRUE(waitFinished([&] { click("invoiceProcessingTabWork"); }));
  ASSERT_EQ(screen()->work().size(), 2);
  EXPECT_EQ(sent("workItems").back().string("state"), "");
  EXPECT_EQ(screen()->work()[0].toMap()["delivery"].toString(), admin->text("INVOICE.WORK_DELIVERY_not_sent"));
  ASSERT_TRUE(waitFinished([&] { screen()->setState("failed"); }));
  EXPECT_EQ(screen()->work().size(), 1);
  ASSERT_TRUE(waitFinished([&] { screen()->setState(""); }));
  ASSERT_EQ(screen()->work().size(), 2);
  ASSERT_NE(app.waitShown("invoiceWork_1"), nullptr);
  (void)app.harness->screenshot("admin-invoice-processing-work");

  // The detail of the first invoice.
  QQuickItem* row = app.waitShown("invoiceWork_0");
  ASSERT_NE(row, nullptr);
  const QPointF center = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
  ASSERT_TRUE(waitFinished([&] { QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, center.toPoint()); }));
  ASSERT_TRUE(screen()->detailOpen());
  ASSERT_NE(app.waitShown("invoiceWorkDetailClose"), nullptr);
  EXPECT_EQ(screen()->detailTitle(), "Factuur 2026-031");
  EXPECT_EQ(sent("workDetail").back(), JSONValue::parse(R"({"administrationId": "po", "mailboxId": "po-in",
      "key": "k1", "action": "workDetail", "tenant": "lokaal"})"));
  EXPECT_EQ(screen()->warnings(), QStringList{"Leverancier onbekend"});
  EXPECT_EQ(screen()->history(), QStringList{"2026-03-02 09:12 \u2014 systeem \u2014 Ontvangen"});
  EXPECT_TRUE(screen()->approveAllowed());
  // No reason, no review.
  EXPECT_FALSE(app.waitShown("invoiceWorkApprove")->isEnabled() && screen()->reasonGiven());
  app.harness->settle(150);
  (void)app.harness->screenshot("admin-invoice-processing-detail");

  // The document, saved to a file.
  ASSERT_TRUE(waitFinished([&] { screen()->fetchArtifact(0); }));
  EXPECT_EQ(screen()->pendingArtifact(), "factuur-2026-031.pdf");
  const auto target = temp.path() / "factuur.pdf";
  screen()->saveArtifact(QUrl::fromLocalFile(QString::fromStdString(target.string())).toString());
  app.harness->settle(100);
  QFile saved(QString::fromStdString(target.string()));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1.4\n"));
  EXPECT_TRUE(screen()->detailFailure().isEmpty());

  // A refused review keeps the reason; the next one goes through.
  ASSERT_NO_FATAL_FAILURE(typeInto("invoiceWorkReasonField", "Akkoord"));
  EXPECT_EQ(screen()->reason(), "Akkoord");
  // A refusal ends with the finished signal as well, so waitFinished() returns true here and the
  // refusal shows in detailFailure() instead.
  ASSERT_TRUE(waitFinished([&] { click("invoiceWorkApprove"); }));
  EXPECT_FALSE(screen()->detailFailure().isEmpty());
  EXPECT_EQ(screen()->reason(), "Akkoord");
  // While another operation of the administration holds its busy flag, a
  // review is dropped: nothing is sent and the reason stays.
  ASSERT_TRUE(admin->model().claimBusy());
  screen()->review("approve");
  // busy() is true through the claimed flag while reviewBusy() stays false, which shows that the
  // review did not start.
  EXPECT_FALSE(screen()->reviewBusy());
  EXPECT_TRUE(screen()->busy());
  // Given back before the next review, which would otherwise be dropped too. The one request
  // counted below is the refused review from before.
  admin->model().setBusy(false);
  EXPECT_EQ(sent("reviewWork").size(), 1u);
  EXPECT_EQ(screen()->reason(), "Akkoord");
  {
    std::lock_guard lock(mutex);
    refuseReview = false;
  }
  ASSERT_TRUE(waitFinished([&] { click("invoiceWorkApprove"); }));
  // The detail began with one history entry and the approval's answer has two, so the second entry
  // marks that the answer has reached the sheet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->history().size() == 2; }, 5000));
  const auto reviews = sent("reviewWork");
  ASSERT_EQ(reviews.size(), 2u);
  EXPECT_EQ(reviews[1].string("decision"), "approve");
  EXPECT_EQ(reviews[1].string("reason"), "Akkoord");
  // The version is the 3 that the detail was read with; the refusal did not change it, and the 4
  // comes only in the answer to this review.
  EXPECT_EQ(reviews[1].number("expectedVersion"), 3);
  EXPECT_TRUE(screen()->reason().isEmpty());
  EXPECT_TRUE(screen()->detailFailure().isEmpty());
  EXPECT_FALSE(screen()->deliveryOpen());  // sent: only the dry run is left
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-invoice-processing-reviewed");
  ASSERT_NO_FATAL_FAILURE(click("invoiceWorkDetailClose"));
  EXPECT_FALSE(screen()->detailOpen());
}

// A detail's answer that comes after another row's detail was opened is
// dropped: the sheet shows the row opened last, never the one before it.
TEST_F(InvoiceProcessingRoadTest, ALateDetailOfTheRowOpenedBeforeIsDropped) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_factuurverwerking", 15000)));
  ASSERT_NE(app.waitShown("invoiceProcessingScreen"), nullptr);
  ASSERT_NE(screen(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->hasEnvironment() && !screen()->busy(); }, 10000));
  ASSERT_TRUE(waitFinished([&] { click("invoiceProcessingTabWork"); }));
  ASSERT_EQ(screen()->work().size(), 2);

  firstDetail.hold();
  screen()->openDetail("po/po-in/k1");
  // Without this wait k2 could be opened before k1's request reached the handler, and the order
  // under test would not be certain.
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstDetail.waiting(); }, 5000));
  // Only k1 is held, so k2 can be answered while the first request still waits; this needs a
  // backend that runs both handlers at once.
  ASSERT_TRUE(waitFinished([&] { screen()->openDetail("po/po-in/k2"); }));
  EXPECT_EQ(screen()->detailTitle(), "Herinnering");
  EXPECT_EQ(screen()->detail().string("key"), "k2");

  firstDetail.release();
  // k2's answer made the count 1 and k1's late one makes it 2. The handler counts before its reply
  // leaves, so the settling below gives that reply time to reach the screen; without it the checks
  // could pass before the late answer was handled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return detailAnswers == 2; }, 5000));
  app.harness->settle(200);
  EXPECT_EQ(screen()->detail().string("key"), "k2");
  EXPECT_EQ(screen()->detailTitle(), "Herinnering");
  EXPECT_TRUE(screen()->detailFailure().isEmpty());
}

}  // namespace
}  // namespace corvane::app::admin::billing
