// The invoicing of the platform's own staff, offscreen: the administration
// view of a central platform administrator over the embedded backend, with
// the cost, invoice and billing entries callables scripted. The
// administrator opens the invoicing tile, fetches the month's costs and
// draft invoices, selects two subscriptions and pushes their costs into
// the draft invoices (one of them changed meanwhile and is refused, the
// other is sent exactly as confirmed), reads a customer's billing entries,
// switches a subscription off and looks at another environment's
// prepayment through the picker.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "admin/billing/invoice_admin_model.h"
#include "admin/billing/prepayment_screen_model.h"
#include "admin/billing/qml_registration.h"
#include "admin/billing/tests/held_answer.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_directory.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/qml_registration.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/temp_dir.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "ui/web_links.h"

namespace corvane::app::admin::billing {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

DocumentValue meta(const std::string& schema, const std::string& locale = "") {
  DocumentValue::Map map{{"env", DocumentValue("production")},
                         {"schema", DocumentValue(schema)},
                         {"status", DocumentValue("publish")}};
  if (!locale.empty()) map.emplace("locale", DocumentValue(locale));
  return DocumentValue(std::move(map));
}

DocumentValue customerRef(const std::string& id) {
  return DocumentValue(DocumentValue::Array{DocumentValue(
      DocumentValue::Map{{"collection", DocumentValue("klanten")}, {"docId", DocumentValue(id)}})});
}

JSONValue invoice(const std::string& contact, const std::string& id, const std::string& provider) {
  return JSONValue::object({{"contact_id", contact},
                            {"id", id},
                            {"invoice_date", "2026-02-28"},
                            {"state", "draft"},
                            {"updated_at", "2026-03-01T08:00:00Z"},
                            {"total_price_incl_tax", "121.00"},
                            {"url", "https://moneybird.com/1/sales_invoices/" + id},
                            {"details", JSONValue::array({JSONValue::object({{"description", "Verbruikskosten API " + provider}})})}});
}

class InvoiceRoadTest : public ::testing::Test {
 protected:
  InvoiceRoadTest() {
    backend::BackendConfig config;
    config.dataFolder = dir.path() / "backend";
    local = backend::LocalBackend::open(config);
    registerLocalAdminHandlers(*local);
    foundation::LocalSignIn(*local).seed();
    backend::WriteBatch central;
    central.set(DocumentPath("tenants/default"), {{"_fl_meta_", meta("tenant", "default")},
                                                  {"tenant", DocumentValue("default")},
                                                  {"tenantId", DocumentValue("default")},
                                                  {"titel", DocumentValue("Centraal")}});
    central.set(DocumentPath("klanten/k1"), {{"_fl_meta_", meta("klanten")},
                                             {"companyName", DocumentValue("Stichting De Linde")},
                                             {"moneybirdId", DocumentValue("m1")}});
    central.set(DocumentPath("klanten/k2"), {{"_fl_meta_", meta("klanten")},
                                             {"companyName", DocumentValue("Het Baken")},
                                             {"moneybirdId", DocumentValue("m2")}});
    central.set(DocumentPath("abonnementen/s1"), {{"_fl_meta_", meta("abonnementen", "lokaal")},
                                                  {"isActief", DocumentValue(true)},
                                                  {"klant", customerRef("k1")}});
    central.set(DocumentPath("abonnementen/s2"), {{"_fl_meta_", meta("abonnementen", "baken")},
                                                  {"isActief", DocumentValue(true)},
                                                  {"klant", customerRef("k2")}});
    central.set(DocumentPath("abonnementen/s3"), {{"_fl_meta_", meta("abonnementen", "oud")},
                                                  {"isActief", DocumentValue(false)}});
    local->database().commit(central);
    scriptBilling();
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
    workspace = std::make_unique<AdminWorkspace>(
        fixtures::centralAdministratorSetup(*local, *gateway, JSONValue::object({{"super", true}, {"finance", true}})));
  }

  void scriptBilling() {
    auto& functions = local->localFunctions();
    const auto record = [this](const std::string& name, const JSONValue& data) {
      std::lock_guard lock(mutex);
      calls.emplace_back(name, data);
    };
    functions.registerHandler("getAllTenantsCosts", [this, record](const JSONValue& data, const backend::CallContext&) {
      record("getAllTenantsCosts", data);
      heldCosts.waitIfHeld();
      if (failCosts) throw backend::FunctionsError(backend::FunctionsErrorCode::internal, "costs down");
      std::lock_guard lock(mutex);
      return JSONValue::object({{"costs", JSONValue::object({
          {"usdToEurRate", 0.92},
          {"costs", JSONValue::object({
              {"lokaal", JSONValue::object({{"openAI", JSONValue::object({{"cost", 12.5}, {"currency", "USD"}})},
                                            {"providerErrors", JSONValue::object({{"google", "quota"}})}})},
              {"baken", JSONValue::object({{"mistral", JSONValue::object({{"cost", bakenCost}, {"currency", "EUR"}})}})}})}})}});
    });
    functions.registerHandler("getInvoices", [this, record](const JSONValue& data, const backend::CallContext&) {
      record("getInvoices", data);
      JSONValue baken = invoice("m2", "502", "Mistral");
      std::lock_guard lock(mutex);
      if (!bakenInvoiceURL.empty()) baken["url"] = JSONValue(bakenInvoiceURL);
      return JSONValue::object({{"data", JSONValue::array({invoice("m1", "501", "OpenAI"), baken})}});
    });
    functions.registerHandler("updateInvoice", [this, record](const JSONValue& data, const backend::CallContext&) {
      record("updateInvoice", data);
      if (holdCostsAfterUpdate) {
        heldCosts.hold();
        failCosts = true;
      }
      return JSONValue::object({{"success", true}});
    });
    functions.registerHandler("getSubscriptions", [record](const JSONValue& data, const backend::CallContext&) {
      record("getSubscriptions", data);
      return JSONValue::parse(R"({"success": true, "data": {"subscriptions": [
          {"id": "e1", "start_date": "2025-08-01", "end_date": "2026-07-31", "subscription_products": [
             {"product": {"title": "Licentie per leerling", "price": "4.50"}, "amount": "250", "discount": "10"}]},
          {"id": "e2", "reference": "Bestuursbureau", "details": [{"description": "Bestuursbureau"}]}]}})");
    });
    functions.registerHandler("getTenantApiPrepaymentOverview", [record](const JSONValue& data, const backend::CallContext&) {
      record("getTenantApiPrepaymentOverview", data);
      const std::string tenant = data.string("tenant").value_or("");
      if (tenant == "lokaal")
        return JSONValue::parse(R"({"success": true, "linked": true, "klant": {"companyName": "Stichting De Linde"},
            "balance": 250, "ledgerCode": "8020"})");
      return JSONValue::parse(R"({"success": true, "linked": false, "reason": "no-customer"})");
    });
  }

  std::vector<std::pair<std::string, JSONValue>> sent(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<std::pair<std::string, JSONValue>> out;
    for (const auto& call : calls)
      if (call.first == name) out.push_back(call);
    return out;
  }

  QQuickItem* shown(const QString& name, int timeout = 5000) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] {
      found = testing::findItemBelow(harness->window()->contentItem(),
                                     [&](QQuickItem* item) { return item->objectName() == name && item->isVisible(); });
      return found != nullptr;
    }, timeout);
    return found;
  }
  void click(const QString& name) {
    QQuickItem* item = shown(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isEnabled()) << name.toStdString();
    const auto centerOf = [&] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    // An item of the scrolled list that lies outside its viewport is
    // scrolled to first.
    if (QQuickItem* scroll = shown("invoiceScroll", 0); scroll != nullptr && scroll->isAncestorOf(item)) {
      const QRectF viewport = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
      if (!viewport.contains(centerOf())) scrollTo(name);
    }
    const QPointF center = centerOf();
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    harness->settle(100);
  }
  // Waits for the screen's next load, fetch, run or status change to end.
  bool waitFinished(InvoiceAdminModel* screen, const std::function<void()>& action) {
    bool ended = false;
    const auto connection = QObject::connect(screen, &InvoiceAdminModel::finished, [&] { ended = true; });
    action();
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    QObject::disconnect(connection);
    if (harness) harness->settle(150);  // a test of the screen's model alone shows no view
    return waited;
  }
  // The month's costs fetched on `screen`, and a run of Stichting De
  // Linde's invoice asked for, to be confirmed; the fetch after the run is
  // held and fails once let go.
  void askRunWithHeldFailingFetch(InvoiceAdminModel& screen) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.loading(); }, 10000));
    ASSERT_TRUE(waitFinished(&screen, [&] { screen.loadBillingData(); }));
    ASSERT_TRUE(screen.billingData().has_value()) << screen.error().toStdString();
    screen.askRowUpdate("s1");
    ASSERT_TRUE(screen.confirmInvoices());
    holdCostsAfterUpdate = true;
  }
  // The administration view of the workspace, as the window shows it.
  void showAdministration() {
  AdminHub::shared().setWorkspace(workspace.get());
  harness = std::make_unique<testing::ViewHarness>();
  registerAdminQml(harness->engine());
  registerBillingAdminQml(harness->engine());
  ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Admin/AdminView.qml"), {}, {1100, 860}), nullptr)
      << harness->errors().join("\n").toStdString();
  harness->settle(300);
  }
  void scrollTo(const QString& name) {
    QQuickItem* scroll = shown("invoiceScroll");
    QQuickItem* target = shown(name);
    if (scroll == nullptr || target == nullptr) return;
    if (auto* flick = scroll->property("contentItem").value<QQuickItem*>()) {
      auto* content = flick->property("contentItem").value<QQuickItem*>();
      flick->setProperty("contentY", std::max(0.0, target->mapToItem(content, QPointF(0, 0)).y() - 40));
      harness->settle(100);
    }
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  // What the scripted handlers read and write, before the workspace.
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  double bakenCost = 3.5;
  std::string bakenInvoiceURL;  // empty: the bookkeeping service's own
  // The month's costs, held until the test lets them go, and failing.
  HeldAnswer heldCosts;
  std::atomic<bool> failCosts{false};
  // Held and failing from the first invoice update on: the fetch after a run.
  std::atomic<bool> holdCostsAfterUpdate{false};
  void TearDown() override { heldCosts.release(); }
  std::unique_ptr<AdminWorkspace> workspace;
  std::unique_ptr<testing::ViewHarness> harness;
};

TEST_F(InvoiceRoadTest, APlatformAdministratorPushesTheMonthsCostsIntoTheDraftInvoices) {
  ASSERT_NO_FATAL_FAILURE(showAdministration());

  // The tile opens the invoicing with the active subscriptions, by name.
  ASSERT_NO_FATAL_FAILURE(click("adminTile_facturatie"));
  ASSERT_NE(shown("invoiceAdminScreen"), nullptr);
  auto* screen = qobject_cast<InvoiceAdminModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 10000));
  ASSERT_TRUE(screen->error().isEmpty()) << screen->error().toStdString();
  ASSERT_EQ(screen->rowCount(), 2);
  EXPECT_EQ(screen->rows()[0].toMap()["name"].toString(), "Het Baken");
  EXPECT_EQ(screen->rows()[1].toMap()["name"].toString(), "Stichting De Linde");
  EXPECT_TRUE(sent("getAllTenantsCosts").empty());  // nothing fetched before the load button
  EXPECT_EQ(harness->find("invoiceSelect_s1")->property("visible").toBool(), false);
  harness->screenshot("admin-invoice-subscriptions");

  // The previous month's costs and draft invoices of both tenants.
  ASSERT_TRUE(waitFinished(screen, [&] { click("invoiceLoad"); }));
  ASSERT_TRUE(screen->billingData().has_value()) << screen->error().toStdString();
  {
    const auto costs = sent("getAllTenantsCosts");
    ASSERT_EQ(costs.size(), 1u);
    EXPECT_EQ(costs[0].second, JSONValue::parse(R"({"tenantIds": ["baken", "lokaal"], "environment": "production",
        "isPreviousMonth": true})"));
    EXPECT_EQ(sent("getInvoices")[0].second, JSONValue::parse(R"({"isPreviousMonth": true, "environmentTitle": "Velmora"})"));
  }
  EXPECT_TRUE(screen->rateLine().endsWith(": 0.92"));
  const QVariantMap linde = screen->rows()[1].toMap();
  EXPECT_TRUE(linde["updatable"].toBool());
  EXPECT_EQ(linde["invoiceHeadline"].toString(), "501 \u00b7 2026-02-28");
  EXPECT_EQ(linde["invoiceAmount"].toString(), "121.00 EUR");
  const QVariantList costLines = linde["costs"].toList();
  ASSERT_EQ(costLines.size(), 5);
  EXPECT_EQ(costLines[0].toMap()["text"].toString(), "openAI: 12.5 USD");
  EXPECT_EQ(costLines[2].toMap()["text"].toString(), "google: quota");
  EXPECT_TRUE(costLines[2].toMap()["failed"].toBool());
  EXPECT_EQ(costLines[4].toMap()["text"].toString(), "blackForestLabs: \u2014");
  EXPECT_EQ(screen->invoiceAddress("s1"), std::optional<std::string>("https://moneybird.com/1/sales_invoices/501"));
  EXPECT_NE(shown("invoiceOpen_s1"), nullptr);

  // Both selected; the costs of one grow before the run.
  ASSERT_NO_FATAL_FAILURE(click("invoiceSelect_s1"));
  ASSERT_NO_FATAL_FAILURE(click("invoiceSelect_s2"));
  EXPECT_EQ(screen->updatableCount(), 2);
  scrollTo("invoiceRow_s2");
  harness->screenshot("admin-invoice-month-costs");
  {
    std::lock_guard lock(mutex);
    bakenCost = 4.0;
  }
  ASSERT_NO_FATAL_FAILURE(click("invoiceBulkUpdate"));
  ASSERT_TRUE(screen->confirmInvoices());
  ASSERT_NE(shown("invoiceConfirmUpdate"), nullptr);
  harness->screenshot("admin-invoice-confirm");
  ASSERT_TRUE(waitFinished(screen, [&] { click("invoiceConfirmUpdate"); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->processing(); }, 10000));
  {
    // Only Stichting De Linde's invoice, exactly as confirmed.
    const auto updates = sent("updateInvoice");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].second, JSONValue::parse(R"({"invoiceId": "501", "usdToEurRate": 0.92, "openAICost": 12.5,
        "expectedUpdatedAt": "2026-03-01T08:00:00Z"})"));
  }
  EXPECT_EQ(screen->notice(), workspace->text("SHARED.BILLING.MESSAGES.BULK_UPDATE_PARTIAL",
                                              {{"count", "1"}, {"success", "1"}, {"error", "1"}}));
  // The model holds the outcome of the last row: Het Baken first (refused),
  // then Stichting De Linde (updated).
  EXPECT_TRUE(workspace->modelError().isEmpty());
  EXPECT_EQ(workspace->modelNotice(), workspace->text("SHARED.BILLING.MESSAGES.INVOICE_UPDATED_SUCCESS"));
  EXPECT_TRUE(screen->selectedIDs().empty());
  EXPECT_TRUE(screen->billingData().has_value());  // fetched afresh
  harness->screenshot("admin-invoice-run-summary");

  // The billing entries of Stichting De Linde's customer.
  ASSERT_NO_FATAL_FAILURE(click("invoiceEntries_s1"));
  ASSERT_NE(shown("invoiceEntriesClose"), nullptr);  // the sheet is up
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->sheetLoading(); }, 10000));
  ASSERT_TRUE(screen->sheetError().isEmpty()) << screen->sheetError().toStdString();
  EXPECT_EQ(sent("getSubscriptions").back().second, JSONValue::object({{"klantId", "k1"}}));
  const QVariantList entries = screen->sheetEntries();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].toMap()["title"].toString(), "Licentie per leerling");
  EXPECT_EQ(entries[0].toMap()["lines"].toList()[0].toStringList(),
            (QStringList{"Licentie per leerling", "4.50 \u00d7 250", "10%"}));
  EXPECT_NE(shown("invoiceEntry_e2"), nullptr);
  harness->settle(200);
  harness->screenshot("admin-billing-entries");
  ASSERT_NO_FATAL_FAILURE(click("invoiceEntriesClose"));
  EXPECT_FALSE(screen->sheetOpen());

  // Het Baken switched off after the confirmation: the list reloads
  // without it and the stored subscription names its author.
  ASSERT_NO_FATAL_FAILURE(click("invoiceStatus_s2"));
  ASSERT_TRUE(screen->confirmStatus());
  ASSERT_NE(shown("invoiceStatusSave"), nullptr);
  ASSERT_TRUE(waitFinished(screen, [&] { click("invoiceStatusSave"); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && screen->rowCount() == 1; }, 10000));
  const JSONValue stored = backend::documentDataToJSON(*local->database().get(DocumentPath("abonnementen/s2")).data);
  EXPECT_EQ(stored.flag("isActief"), false);
  EXPECT_EQ(stored.member("_fl_meta_")->string("lastModifiedBy"), "platform");
  EXPECT_FALSE(screen->billingData().has_value());
  EXPECT_FALSE(screen->notice().isEmpty());  // the run's summary stays
  // All subscriptions, the inactive ones too.
  ASSERT_TRUE(waitFinished(screen, [&] { click("invoiceActiveOnly"); }));
  EXPECT_EQ(screen->rowCount(), 3);
  harness->screenshot("admin-invoice-all-subscriptions");

  // Another environment's prepayment through the picker.
  workspace->showOverview();
  harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(click("adminTile_api-voorschotten"));
  ASSERT_NE(shown("prepaymentScreen"), nullptr);
  auto* prepayment = qobject_cast<PrepaymentScreenModel*>(workspace->screenModel());
  ASSERT_NE(prepayment, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return prepayment->hasData(); }, 10000)) << prepayment->error().toStdString();
  ASSERT_NE(shown("prepaymentEnvironment"), nullptr);
  EXPECT_EQ(sent("getTenantApiPrepaymentOverview").back().second, JSONValue::object({{"tenant", "default"}}));
  EXPECT_FALSE(prepayment->linked());
  EXPECT_EQ(prepayment->reason(), workspace->text("API_PREPAYMENT.REASONS.NO_CUSTOMER"));
  prepayment->setSelected("lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return prepayment->hasData() && prepayment->linked(); }, 10000));
  EXPECT_EQ(sent("getTenantApiPrepaymentOverview").back().second, JSONValue::object({{"tenant", "lokaal"}}));
  harness->settle(200);
  EXPECT_EQ(shown("prepaymentNegativeHint", 300), nullptr);
  harness->screenshot("admin-billing-prepayment-picker");
  harness.reset();
  AdminHub::shared().setWorkspace(nullptr);
}

// An invoice's address comes from the bookkeeping service's answer: only
// one of the service's own secure pages is taken, and then it is asked
// about (the link question shows it), never opened at once; any other
// address is refused with the screen's error.
TEST_F(InvoiceRoadTest, AnInvoiceAddressFromTheAnswerIsAskedAboutOrRefused) {
  std::vector<QUrl> handedOn;
  app::WebLinks::setOpener([&](const QUrl& url) { handedOn.push_back(url); });
  // However the test ends, no question waits and the opener is the app's.
  struct Restore {
    ~Restore() {
      app::WebLinks::shared().dropPending();
      app::WebLinks::setOpener(nullptr);
    }
  } restore;
  struct Case {
    const char* address;
    bool asked;
  };
  for (const Case& c : {Case{"https://moneybird.com/1/sales_invoices/502", true}, Case{"javascript:alert(1)", false},
                        Case{"file:///etc/passwd", false}, Case{"http://moneybird.com/1/sales_invoices/502", false},
                        Case{"https://moneybird.com.evil.example/502", false}}) {
    SCOPED_TRACE(c.address);
    {
      std::lock_guard lock(mutex);
      bakenInvoiceURL = c.address;
    }
    InvoiceAdminModel screen(*workspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.loading(); }, 10000));
    ASSERT_TRUE(waitFinished(&screen, [&] { screen.loadBillingData(); }));
    ASSERT_TRUE(screen.billingData().has_value()) << screen.error().toStdString();
    EXPECT_EQ(screen.openInvoice("s2"), c.asked);
    EXPECT_EQ(app::WebLinks::shared().pendingAddress().toStdString(), c.asked ? c.address : "");
    EXPECT_EQ(screen.error(), c.asked ? QString() : workspace->text("SHARED.BILLING.MESSAGES.LINK_REFUSED"));
    app::WebLinks::shared().dropPending();
  }
  EXPECT_TRUE(handedOn.empty());
}

// The active switch claims the administration's busy flag when it is
// confirmed, not later on its job: the screen is locked at once, so a
// second operation asked for meanwhile is refused; and while another
// operation holds the flag, a confirmed switch writes nothing.
TEST_F(InvoiceRoadTest, TheActiveSwitchHoldsTheFrameFromItsConfirmation) {
  InvoiceAdminModel screen(*workspace);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.loading(); }, 10000));
  ASSERT_EQ(screen.rowCount(), 2);
  NativeAdminModel& model = workspace->model();
  const auto storedActive = [&] {
    return backend::documentDataToJSON(*local->database().get(DocumentPath("abonnementen/s2")).data).flag("isActief");
  };

  // Another operation runs: the confirmed switch starts nothing.
  screen.askStatusChange("s2");
  ASSERT_TRUE(screen.confirmStatus());
  ASSERT_TRUE(model.claimBusy());
  ASSERT_TRUE(waitFinished(&screen, [&] { screen.confirmStatusChange(); }));
  EXPECT_FALSE(screen.confirmStatus());
  EXPECT_EQ(storedActive(), std::optional<bool>(true));
  EXPECT_FALSE(model.error());
  model.setBusy(false);

  // Confirmed: busy from that moment, a second change asked for at once is
  // refused, and the switch is written with its notice.
  screen.askStatusChange("s2");
  ASSERT_TRUE(screen.confirmStatus());
  bool ended = false;
  const auto connection = QObject::connect(&screen, &InvoiceAdminModel::finished, [&] { ended = true; });
  screen.confirmStatusChange();
  EXPECT_TRUE(screen.busy());
  EXPECT_TRUE(screen.locked());
  screen.askStatusChange("s1");
  EXPECT_FALSE(screen.confirmStatus());
  screen.askRowUpdate("s1");
  EXPECT_FALSE(screen.confirmInvoices());
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
  QObject::disconnect(connection);
  EXPECT_EQ(storedActive(), std::optional<bool>(false));
  EXPECT_EQ(model.notice(), workspace->text("SHARED.BILLING.MESSAGES.SUBSCRIPTION_STATUS_CHANGED").toStdString());
  EXPECT_FALSE(screen.busy());
}

// The month's costs that fail after another month was chosen say nothing:
// the failure was of a month no longer shown. For the month shown, the
// same failure is told.
TEST_F(InvoiceRoadTest, AFetchThatFailsForAMonthNoLongerShownLeavesNoError) {
  InvoiceAdminModel screen(*workspace);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.loading(); }, 10000));
  ASSERT_TRUE(screen.error().isEmpty()) << screen.error().toStdString();
  heldCosts.hold();
  failCosts = true;
  bool ended = false;
  const auto connection = QObject::connect(&screen, &InvoiceAdminModel::finished, [&] { ended = true; });
  screen.loadBillingData();
  ASSERT_TRUE(QTest::qWaitFor([&] { return heldCosts.waiting(); }, 5000));
  screen.setPreviousMonth(false);
  heldCosts.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
  QObject::disconnect(connection);
  EXPECT_FALSE(screen.fetching());
  EXPECT_FALSE(screen.billingData().has_value());
  EXPECT_TRUE(screen.error().isEmpty()) << screen.error().toStdString();

  heldCosts.hold(false);
  ASSERT_TRUE(waitFinished(&screen, [&] { screen.loadBillingData(); }));
  EXPECT_FALSE(screen.error().isEmpty());
  EXPECT_EQ(sent("getAllTenantsCosts").back().second.flag("isPreviousMonth"), std::optional<bool>(false));
}

// A run needs a selected row with a draft invoice among the rows shown:
// with none the update button stays disabled and says why (also when the
// search hides the selected row), and a run confirmed after its selection
// emptied writes nothing and says that nothing was selected, never that
// it succeeded.
TEST_F(InvoiceRoadTest, AnInvoiceRunWithNothingSelectedLeftDoesNotStartAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(showAdministration());
  ASSERT_NO_FATAL_FAILURE(click("adminTile_facturatie"));
  auto* screen = qobject_cast<InvoiceAdminModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 10000));
  ASSERT_TRUE(waitFinished(screen, [&] { click("invoiceLoad"); }));
  ASSERT_TRUE(screen->billingData().has_value()) << screen->error().toStdString();

  const QString blocked = workspace->text("SHARED.BILLING.NOTHING_SELECTED");
  const auto bulkButton = [&] { return shown("invoiceBulkUpdate", 2000); };
  const auto blockedReason = [&] {
    QQuickItem* label = shown("invoiceBulkBlocked", 500);
    return label != nullptr ? label->property("text").toString() : QString();
  };
  ASSERT_NE(bulkButton(), nullptr);
  EXPECT_FALSE(bulkButton()->isEnabled());
  EXPECT_EQ(blockedReason(), blocked);

  // Stichting De Linde selected: the button opens; the search hides the
  // row and the button closes again, with its reason.
  ASSERT_NO_FATAL_FAILURE(click("invoiceSelect_s1"));
  EXPECT_TRUE(bulkButton()->isEnabled());
  EXPECT_EQ(blockedReason(), "");
  ASSERT_NO_FATAL_FAILURE(click("invoiceSearch"));
  for (const char c : std::string("Baken")) QTest::keyClick(harness->window(), c);
  harness->settle(150);
  ASSERT_EQ(screen->rowCount(), 1);
  EXPECT_EQ(screen->updatableCount(), 0);
  EXPECT_FALSE(bulkButton()->isEnabled());
  EXPECT_EQ(blockedReason(), blocked);
  screen->askInvoiceUpdate();  // as a click would, were it enabled
  EXPECT_FALSE(screen->confirmInvoices());
  for (int i = 0; i < 5; ++i) QTest::keyClick(harness->window(), Qt::Key_Backspace);
  harness->settle(150);
  ASSERT_EQ(screen->rowCount(), 2);
  ASSERT_TRUE(bulkButton()->isEnabled());

  // Asked, then the row's check taken away behind the question: the run
  // confirmed writes nothing and says so.
  ASSERT_NO_FATAL_FAILURE(click("invoiceBulkUpdate"));
  ASSERT_TRUE(screen->confirmInvoices());
  ASSERT_NE(shown("invoiceConfirmUpdate"), nullptr);
  screen->toggleSelection("s1");
  ASSERT_TRUE(waitFinished(screen, [&] { click("invoiceConfirmUpdate"); }));
  EXPECT_FALSE(screen->processing());
  EXPECT_TRUE(sent("updateInvoice").empty());
  EXPECT_EQ(screen->notice(), "");
  EXPECT_EQ(screen->error(), workspace->text("SHARED.BILLING.MESSAGES.NOTHING_SELECTED"));
  QQuickItem* error = shown("invoiceError");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->property("text").toString(), workspace->text("SHARED.BILLING.MESSAGES.NOTHING_SELECTED"));
}

// An invoice run holds the screen from its confirmation until the fetch
// after it has ended: a second run asked for meanwhile is refused, and a
// fetch that fails ends the run all the same, its failure told beside the
// run's summary.
TEST_F(InvoiceRoadTest, ARunEndsWithTheFetchAfterItEvenWhenThatFetchFails) {
  InvoiceAdminModel screen(*workspace);
  ASSERT_NO_FATAL_FAILURE(askRunWithHeldFailingFetch(screen));
  bool ended = false;
  const auto connection = QObject::connect(&screen, &InvoiceAdminModel::finished, [&] { ended = true; });
  screen.confirmInvoiceUpdate();
  EXPECT_TRUE(screen.processing());
  EXPECT_TRUE(screen.locked());
  screen.askRowUpdate("s1");
  EXPECT_FALSE(screen.confirmInvoices());
  screen.askInvoiceUpdate();
  EXPECT_FALSE(screen.confirmInvoices());

  // The row is written; the run goes on while its fetch is held.
  ASSERT_TRUE(QTest::qWaitFor([&] { return heldCosts.waiting(); }, 10000));
  EXPECT_EQ(sent("updateInvoice").size(), 1u);
  EXPECT_TRUE(screen.processing());
  EXPECT_TRUE(screen.locked());
  EXPECT_FALSE(ended);
  heldCosts.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
  QObject::disconnect(connection);
  EXPECT_FALSE(screen.processing());
  EXPECT_FALSE(screen.working());
  EXPECT_FALSE(screen.locked());
  EXPECT_EQ(sent("updateInvoice").size(), 1u);
  EXPECT_EQ(screen.notice(), workspace->text("SHARED.BILLING.MESSAGES.BULK_UPDATE_SUCCESS",
                                              {{"count", "1"}, {"success", "1"}, {"error", "0"}}));
  EXPECT_FALSE(screen.error().isEmpty());  // the fetch's failure
  EXPECT_FALSE(screen.billingData().has_value());
}

// The fetch after a run that the rows read again overtake ends the run at
// once: the screen is never left processing, and the fetch's late answer
// (here a failure) changes nothing.
TEST_F(InvoiceRoadTest, ARunWhoseFetchIsOvertakenEndsAtOnce) {
  InvoiceAdminModel screen(*workspace);
  ASSERT_NO_FATAL_FAILURE(askRunWithHeldFailingFetch(screen));
  screen.confirmInvoiceUpdate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return heldCosts.waiting(); }, 10000));
  ASSERT_TRUE(screen.processing());
  bool ended = false;
  const auto connection = QObject::connect(&screen, &InvoiceAdminModel::finished, [&] { ended = true; });
  screen.setActiveOnly(false);
  EXPECT_TRUE(ended);  // the run, at once
  QObject::disconnect(connection);
  EXPECT_FALSE(screen.processing());
  EXPECT_FALSE(screen.fetching());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.loading(); }, 10000));
  EXPECT_EQ(screen.rowCount(), 3);
  heldCosts.release();
  QTest::qWait(300);  // the dropped answer comes meanwhile
  EXPECT_FALSE(screen.processing());
  EXPECT_FALSE(screen.billingData().has_value());
  EXPECT_TRUE(screen.error().isEmpty()) << screen.error().toStdString();
}

}  // namespace
}  // namespace corvane::app::admin::billing
