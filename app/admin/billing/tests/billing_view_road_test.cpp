// A tenant's billing page in the running application, offscreen, on the
// embedded backend with the bookkeeping callables scripted: a platform
// administrator edits a tenant, opens its billing page above the editor,
// reads the CRM details with their issues, the subscriptions and recurring
// invoices, opens one subscription with its lines, and asks for portal
// links: an address outside the bookkeeping service is refused and never
// opened, a trusted one is asked about first (the link question over the
// window shows it in full) and opens in the browser on Open.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <QQuickItem>
#include <QTest>

#include "admin/billing/billing_view_model.h"
#include "admin/billing/tests/held_answer.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "admin/tenants/tenants_screen_model.h"
#include "ui/web_links.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"

namespace corvane::app::admin::billing {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

class BillingViewRoadTest : public ::testing::Test {
 protected:
  BillingViewRoadTest() {
    testing::addLocalModelRoutes(modelServer);
    app.chooseWorkFolder(temp.path() / "work");
  }

  void scriptBookkeeping() {
    auto& functions = app.local().localFunctions();
    functions.registerHandler("getSubscriptions", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      requests.push_back(JSONValue::object({{"name", "getSubscriptions"}, {"data", data}}));
      return JSONValue::parse(R"({"success": true, "data": {
          "subscriptions": [
            {"id": "sub1", "currency": "EUR", "paused": true, "start_date": "2025-08-01", "next_date": "2026-04-01",
             "subscription_products": [
               {"product": {"title": "Licenties Velmora", "price": "10"}, "amount": "3", "discount": "5"},
               {"description": "Implementatie", "amount": "1"}]},
            {"id": "sub1", "reference": "dubbel"},
            {"id": ""}],
          "recurringInvoices": [{"id": "ri1", "reference": "Jaarfactuur", "total_price_incl_tax": "121.00",
                                 "paused": "true"}]}})");
    });
    functions.registerHandler("getCustomerPortalUrl", [this](const JSONValue& data, const backend::CallContext&) {
      if (holdPortal) {
        // Held until the test lets it go, then refused by the service.
        HeldAnswer& held = heldPortal[std::min(heldCalls++, 1)];
        held.hold();
        held.waitIfHeld();
        return JSONValue::object({{"success", false}});
      }
      std::lock_guard lock(mutex);
      requests.push_back(JSONValue::object({{"name", "getCustomerPortalUrl"}, {"data", data}}));
      return JSONValue::object({{"success", true}, {"url", portalAnswers.at(portalCalls++ % portalAnswers.size())}});
    });
  }

  void signInAsPlatformAdministrator() {
    app.signIn(
        [&](const std::string& uid) {
          fixtures::grantClaims(app.local(), uid, JSONValue::object({{"medewerker", true}, {"super", true}}));
          backend::WriteBatch batch;
          batch.set(DocumentPath("abonnementen/a1"),
                    {{"_fl_meta_", fixtures::recordMeta("abonnementen")},
                     {"klant", DocumentValue::fromJSON(JSONValue::parse(R"([{"collection": "klanten", "docId": "k1"}])"))}});
          batch.set(DocumentPath("klanten/k1"), {{"companyName", DocumentValue("Stichting De Linde")}});
          // The CRM snapshot of the tenant.
          batch.set(DocumentPath("abonnementsgegevens/lokaal"),
                    {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("lokaal")}})},
                     {"soort", DocumentValue(" Jaar ")},
                     {"seats", DocumentValue(120.0)},
                     {"sector", DocumentValue("PO")},
                     {"startdatum", DocumentValue("2025-08-01")},
                     {"einddatum", DocumentValue("2026-7-31")},
                     {"opgehaaldOp", DocumentValue(backend::Timestamp::fromUnixMillis(1'772'352'000'000))},
                     {"meldingen", DocumentValue::fromJSON(JSONValue::parse(R"(["geen-afspraak", "onbekend"])"))},
                     {"nietInCrm", DocumentValue(true)}});
          app.local().database().commit(batch);
          app.local().auth().signOut();
        },
        {1280, 1900});
    ASSERT_NE(app.waitShown("nav-admin"), nullptr);
    app.click(app.waitShown("nav-admin"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    workspace = AdminHub::shared().adminWorkspace();
  }

  // The editor of the tenant "lokaal" open on the environments screen.
  void openTenantEditor() {
    workspace->select("omgeving");
    ASSERT_NE(app.waitShown("adminTenants", 15000), nullptr);
    auto* tenants = qobject_cast<TenantsScreenModel*>(workspace->screenModel());
    ASSERT_NE(tenants, nullptr);
    ASSERT_NE(app.waitShown("adminTenant_lokaal", 15000), nullptr);
    app.harness->settle(200);
    ASSERT_NO_FATAL_FAILURE(click("adminTenantEdit_lokaal"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tenants->editing() && !tenants->editorLoading(); }, 10000));
  }
  // The billing page's model once the page shows.
  BillingViewModel* shownBillingModel() {
    QQuickItem* page = app.waitShown("billingView", 10000);
    if (page == nullptr) return nullptr;
    return qobject_cast<BillingViewModel*>(page->property("model").value<QObject*>());
  }

  void click(const QString& name) {
    QQuickItem* item = app.waitShown(name, 10000);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isEnabled()) << name.toStdString();
    app.click(item);
    app.harness->settle(150);
  }
  bool waitFinished(BillingViewModel* model, const std::function<void()>& action) {
    bool ended = false;
    const auto connection = QObject::connect(model, &BillingViewModel::finished, [&] { ended = true; });
    action();
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    QObject::disconnect(connection);
    app.harness->settle(150);
    return waited;
  }
  // The link question over the window shows `address` in full and opens
  // nothing before its Open is clicked; then it has gone.
  void answerLinkQuestion(const std::string& address) {
    QQuickItem* shown = app.waitShown("linkQuestionAddress", 5000);
    ASSERT_NE(shown, nullptr) << "no link question for " << address;
    EXPECT_EQ(shown->property("text").toString().toStdString(), address);
    const std::size_t before = openedURLs().size();
    ASSERT_NO_FATAL_FAILURE(click("linkQuestionOpen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openedURLs().size() == before + 1; }, 5000));
    EXPECT_EQ(openedURLs().back(), address);
    EXPECT_TRUE(app::WebLinks::shared().pendingAddress().isEmpty());
  }
  std::vector<JSONValue> sent(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& request : requests)
      if (request.string("name") == name) out.push_back(*request.member("data"));
    return out;
  }
  std::vector<std::string> openedURLs() {
    std::lock_guard lock(mutex);
    return opened;
  }

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // Written by the scripted functions on the backend's threads and by the
  // application's address opener.
  std::mutex mutex;
  std::vector<JSONValue> requests;
  std::vector<std::string> portalAnswers{"https://moneybird.com.evil.example/portal", "https://moneybird.com/portal/k1",
                                         "https://billing.moneybird.com/subscriptions/sub1"};
  std::size_t portalCalls = 0;
  std::atomic<bool> holdPortal{false};
  std::atomic<int> heldCalls{0};
  HeldAnswer heldPortal[2];
  void TearDown() override {
    for (auto& held : heldPortal) held.release();
  }
  std::vector<std::string> opened;
  testing::RoadApp app{temp.path(), modelServer.baseUrl(), [this](CorvaneApplication::Options& options) {
                         options.openURL = [this](const std::string& url) {
                           std::lock_guard lock(mutex);
                           opened.push_back(url);
                           return true;
                         };
                       }};
  AdminWorkspace* workspace = nullptr;
};

TEST_F(BillingViewRoadTest, APlatformAdministratorReadsATenantsBillingAndOpensOnlyTrustedPortalLinks) {
  scriptBookkeeping();
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  ASSERT_NO_FATAL_FAILURE(openTenantEditor());

  // The tenant's billing, as a page above its editor, from its button.
  ASSERT_NO_FATAL_FAILURE(click("tenantBilling"));
  BillingViewModel* model = shownBillingModel();
  ASSERT_NE(model, nullptr) << "no billing model for the tenant";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
  EXPECT_EQ(model->error(), "");
  EXPECT_EQ(model->crmError(), "");
  EXPECT_EQ(sent("getSubscriptions"), std::vector<JSONValue>{JSONValue::object({{"klantId", "k1"}})});

  // The CRM details: the kind by its text, the end date that is no full
  // date as "-", the known issue and "not in the CRM" for the platform staff.
  const QVariantList crm = model->crmRows();
  ASSERT_EQ(crm.size(), 5);  // the school edition shows the sector
  EXPECT_EQ(crm[0].toMap()["value"].toString(), workspace->text("API_PREPAYMENT.SUBSCRIPTION_KIND.JAAR"));
  EXPECT_EQ(crm[1].toMap()["value"].toString(), "120");
  EXPECT_EQ(crm[2].toMap()["value"].toString(), "PO");
  EXPECT_NE(crm[3].toMap()["value"].toString(), "-");
  EXPECT_EQ(crm[4].toMap()["value"].toString(), "-");
  EXPECT_EQ(model->crmIssues(), (QStringList{workspace->text("NATIVE_BILLING.CRM_ISSUES.GEEN_AFSPRAAK"),
                                             workspace->text("NATIVE_BILLING.CRM_ISSUES.NIET_IN_CRM")}));
  EXPECT_TRUE(model->crmFetchedOn().contains("lokaal")) << model->crmFetchedOn().toStdString();
  EXPECT_EQ(app.shown("billingCrmNone"), nullptr);

  // One subscription (the repeated and the empty id left out), paused,
  // with the sum of its lines; the recurring invoice by its stated total.
  ASSERT_EQ(model->subscriptions().size(), 1);
  const QVariantMap subscription = model->subscriptions()[0].toMap();
  EXPECT_EQ(subscription["title"].toString(), "Licenties Velmora");
  EXPECT_TRUE(subscription["amount"].toString().contains("25")) << subscription["amount"].toString().toStdString();
  EXPECT_TRUE(subscription["paused"].toBool());
  ASSERT_EQ(model->invoices().size(), 1);
  EXPECT_EQ(model->invoices()[0].toMap()["title"].toString(), "Jaarfactuur");
  EXPECT_FALSE(model->invoices()[0].toMap()["paused"].toBool());  // a text is no flag
  EXPECT_FALSE(model->noSubscriptions());
  ASSERT_NE(app.waitShown("billingInvoice_0"), nullptr);
  app.harness->settle(150);
  (void)app.harness->screenshot("admin-billing-tenant");

  // A portal link outside the bookkeeping service is refused, not opened.
  ASSERT_TRUE(waitFinished(model, [&] { click("billingPortal"); }));
  EXPECT_EQ(model->error().toStdString(), foundation::nativeErrorMessage(std::make_exception_ptr(unavailable("x"))));
  EXPECT_TRUE(openedURLs().empty());
  ASSERT_NE(app.waitShown("billingError"), nullptr);
  EXPECT_TRUE(app::WebLinks::shared().pendingAddress().isEmpty());
  // The invoices page is one of its own: asked about, then opened on Open.
  ASSERT_TRUE(waitFinished(model, [&] { click("billingPortalInvoices"); }));
  EXPECT_EQ(model->error(), "");
  EXPECT_TRUE(openedURLs().empty());  // not before the answer
  ASSERT_NO_FATAL_FAILURE(answerLinkQuestion("https://moneybird.com/portal/k1"));
  EXPECT_EQ(openedURLs(), std::vector<std::string>{"https://moneybird.com/portal/k1"});
  EXPECT_EQ(sent("getCustomerPortalUrl").back(), JSONValue::object({{"klantId", "k1"}, {"type", "invoices"}}));

  // A subscription's detail: its lines and dates, and its own portal page.
  ASSERT_NO_FATAL_FAILURE(click("billingSubscription_0"));
  ASSERT_TRUE(model->entryOpen());
  ASSERT_NE(app.waitShown("billingEntryLine_1"), nullptr);
  const QVariantList lines = model->entry()["lines"].toList();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].toMap()["name"].toString(), "Licenties Velmora");
  EXPECT_EQ(lines[0].toMap()["amount"].toString(), "3");
  EXPECT_EQ(lines[1].toMap()["name"].toString(), "Implementatie");
  EXPECT_EQ(app.waitShown("billingEntryNext")->property("text").toString(), "2026-04-01");
  app.harness->settle(150);
  (void)app.harness->screenshot("admin-billing-entry");
  ASSERT_TRUE(waitFinished(model, [&] { click("billingEntryPortal"); }));
  EXPECT_EQ(sent("getCustomerPortalUrl").back(),
            JSONValue::object({{"klantId", "k1"}, {"type", "subscriptions"}, {"subscriptionId", "sub1"}}));
  ASSERT_NO_FATAL_FAILURE(answerLinkQuestion("https://billing.moneybird.com/subscriptions/sub1"));
  EXPECT_EQ(openedURLs().back(), "https://billing.moneybird.com/subscriptions/sub1");
  ASSERT_NO_FATAL_FAILURE(click("billingEntryClose"));
  EXPECT_FALSE(model->entryOpen());

  // Back to the tenant's editor.
  ASSERT_NO_FATAL_FAILURE(click("billingBack"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return app.shown("billingView") == nullptr; }, 5000));
}

// The billing page opened while another administration operation holds the
// frame waits for it, shown loading (not as a customer without
// subscriptions), and fills once the frame is free, read once.
TEST_F(BillingViewRoadTest, ThePageOpenedWhileTheFrameIsHeldFillsOnceItIsFree) {
  scriptBookkeeping();
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  ASSERT_NO_FATAL_FAILURE(openTenantEditor());
  NativeAdminModel& admin = workspace->model();
  ASSERT_TRUE(admin.claimBusy());  // as another operation of the administration
  ASSERT_NO_FATAL_FAILURE(click("tenantBilling"));
  BillingViewModel* model = shownBillingModel();
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->loading());
  EXPECT_NE(app.waitShown("billingBusy", 2000), nullptr);
  app.harness->settle(200);
  EXPECT_EQ(app.shown("billingNoSubscriptions"), nullptr);
  EXPECT_TRUE(sent("getSubscriptions").empty());
  EXPECT_EQ(model->error(), "");

  admin.setBusy(false);
  ASSERT_NE(app.waitShown("billingSubscription_0", 10000), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
  EXPECT_NE(app.waitShown("billingInvoice_0"), nullptr);
  EXPECT_EQ(app.shown("billingBusy"), nullptr);
  app.harness->settle(200);
  EXPECT_EQ(sent("getSubscriptions").size(), 1u);
  EXPECT_FALSE(admin.busy());
}

// A portal request the user dropped fails nowhere to be seen: the detail it
// was for closed before the refusal came, or the page left while it ran;
// the administration's message bar stays clear and the frame free.
TEST_F(BillingViewRoadTest, TheFailureOfADroppedPortalRequestLeavesNoMessage) {
  scriptBookkeeping();
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  ASSERT_NO_FATAL_FAILURE(openTenantEditor());
  ASSERT_NO_FATAL_FAILURE(click("tenantBilling"));
  QPointer<BillingViewModel> model = shownBillingModel();
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
  holdPortal = true;

  // The subscription's own portal page asked for, then its detail closed.
  ASSERT_NO_FATAL_FAILURE(click("billingSubscription_0"));
  ASSERT_NO_FATAL_FAILURE(click("billingEntryPortal"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return heldPortal[0].waiting(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(click("billingEntryClose"));
  heldPortal[0].release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->model().busy(); }, 10000));
  app.harness->settle(300);
  EXPECT_EQ(model->error(), "");
  EXPECT_TRUE(workspace->modelError().isEmpty()) << workspace->modelError().toStdString();
  EXPECT_EQ(app.shown("billingError"), nullptr);

  // The customer portal asked for, then the page left before the answer:
  // the refusal comes while the page goes.
  ASSERT_NO_FATAL_FAILURE(click("billingPortal"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return heldPortal[1].waiting(); }, 10000));
  std::thread answer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    heldPortal[1].release();
  });
  click("billingBack");
  answer.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.isNull() && !workspace->model().busy(); }, 10000));
  app.harness->settle(300);
  EXPECT_TRUE(workspace->modelError().isEmpty()) << workspace->modelError().toStdString();
  EXPECT_TRUE(openedURLs().empty());
}

}  // namespace
}  // namespace corvane::app::admin::billing
