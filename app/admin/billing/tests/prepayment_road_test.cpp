// The API prepayment overview in the running application, offscreen, on
// the embedded backend with the overview callable scripted: a board
// administrator opens the tile from the administration overview and reads
// the own environment's balance (negative, with its hint), codes,
// subscription details, discounts and open invoice lines; the search
// filters the lines on the device, and only the bookkeeping service's
// secure invoice pages get a link, which asks before it opens. A failing load shows its message and
// keeps nothing of the old overview.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QQuickItem>
#include <QTest>

#include "admin/billing/prepayment_screen_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/functions.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "ui/web_links.h"

namespace corvane::app::admin::billing {
namespace {

using core::JSONValue;

JSONValue overviewAnswer() {
  return JSONValue::parse(R"({"success": true, "linked": true, "klant": {"companyName": "Stichting De Linde",
      "customerId": "K-1042"}, "tenant": {"title": "Lokale omgeving"}, "balance": -12.5, "ledgerCode": "8020",
      "subscriptionDetails": {"subscriptionStartDate": "2025-08-01", "subscriptionForm": "yearly",
        "velmoraSeats": 250, "boardOffice": {"meegeteld": true, "betaald": false}, "educationSector": "PO"},
      "largeSchoolCount": 3, "discounts": [{"description": "Bestuurskorting", "percentage": 10}],
      "lines": [{"invoiceNumber": "2026-0012", "invoiceDate": "2026-02-01", "description": "API-verbruik januari",
                 "invoiceState": "open", "amountExclTax": 84.2,
                 "url": "https://moneybird.com/123/sales_invoices/12"},
                {"invoiceNumber": "2025-0190", "invoiceDate": "2025-12-01", "description": "API-verbruik november",
                 "invoiceState": "paid", "amountExclTax": 40, "url": "https://evil.example/moneybird.com"}]})");
}

class PrepaymentRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  void signInAsBoard() {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      fixtures::grantClaims(app.local(), uid, JSONValue::object({{"medewerker", true}, {"badmin", true}}));
      app.local().localFunctions().registerHandler(
          "getTenantApiPrepaymentOverview", [this](const JSONValue& data, const backend::CallContext&) {
            std::lock_guard lock(mutex);
            requests.push_back(data);
            if (failNext) throw backend::FunctionsError(backend::FunctionsErrorCode::internal, "no overview");
            return overviewAnswer();
          });
      app.local().auth().signOut();
    }, {1280, 1900});
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  PrepaymentScreenModel* screen() const { return qobject_cast<PrepaymentScreenModel*>(admin->screenModel()); }
  QString textOf(const QString& name) {
    QQuickItem* item = app.waitShown(name, 5000);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
  }

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  std::mutex mutex;
  std::vector<JSONValue> requests;
  bool failNext = false;
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

TEST_F(PrepaymentRoadTest, ABoardAdministratorReadsTheOwnEnvironmentsPrepayment) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_api-voorschot", 10000)));
  ASSERT_NE(app.waitShown("prepaymentScreen"), nullptr);
  ASSERT_NE(screen(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->hasData(); }, 10000)) << screen()->error().toStdString();
  app.harness->settle(200);

  // The own environment only: no picker, the tenant key sent.
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], JSONValue::object({{"tenant", "lokaal"}}));
  }
  EXPECT_EQ(app.shown("prepaymentEnvironment"), nullptr);
  EXPECT_EQ(textOf("prepaymentTitle"), "Stichting De Linde");
  EXPECT_NE(app.waitShown("prepaymentNegativeHint"), nullptr);
  EXPECT_TRUE(textOf("prepaymentBalance").contains("12,50") || textOf("prepaymentBalance").contains("12.50"));
  EXPECT_TRUE(textOf("prepaymentLedger").endsWith(": 8020"));
  EXPECT_TRUE(textOf("prepaymentCustomer").endsWith(": K-1042"));
  EXPECT_EQ(textOf("prepaymentLargeSchools"), "3");
  EXPECT_EQ(textOf("prepaymentDiscount_0"), "Bestuurskorting \u00b7 10%");
  const QVariantList details = screen()->details();
  ASSERT_EQ(details.size(), 6);
  EXPECT_EQ(details[1].toMap()["value"].toString(), admin->text("API_PREPAYMENT.SUBSCRIPTION_KIND.YEARLY"));
  EXPECT_EQ(details[3].toMap()["value"].toString(), "250");
  EXPECT_EQ(details[4].toMap()["value"].toString(), admin->text("API_PREPAYMENT.BOARD_OFFICE.INCLUDED_UNPAID"));
  // Two lines; only the bookkeeping service's page is linked.
  EXPECT_NE(app.waitShown("prepaymentLine_1"), nullptr);
  EXPECT_NE(app.waitShown("prepaymentOpenInvoice_0"), nullptr);
  EXPECT_EQ(app.shown("prepaymentOpenInvoice_1"), nullptr);
  EXPECT_EQ(screen()->invoiceAddress(0), std::optional<std::string>("https://moneybird.com/123/sales_invoices/12"));
  EXPECT_FALSE(screen()->invoiceAddress(1));
  // The invoice's address comes from the record: its button asks first,
  // the question over the window showing the address in full; Cancel opens
  // nothing. The line whose address is another host's is refused.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("prepaymentOpenInvoice_0")));
  QQuickItem* asked = app.waitShown("linkQuestionAddress", 5000);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->property("text").toString(), "https://moneybird.com/123/sales_invoices/12");
  (void)app.harness->screenshot("admin-billing-prepayment-link-question");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("linkQuestionCancel")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("linkQuestionAddress") == nullptr; }, 5000));
  EXPECT_TRUE(app::WebLinks::shared().pendingAddress().isEmpty());
  EXPECT_FALSE(screen()->openInvoice(1));
  EXPECT_TRUE(app::WebLinks::shared().pendingAddress().isEmpty());
  EXPECT_EQ(textOf("prepaymentError"), admin->text("SHARED.BILLING.MESSAGES.LINK_REFUSED"));
  (void)app.harness->screenshot("admin-billing-prepayment");

  // The search keeps the lines of 2025 and loads nothing.
  QQuickItem* search = app.waitShown("prepaymentSearch");
  ASSERT_NO_FATAL_FAILURE(app.click(search));
  for (const QChar c : QStringLiteral("2025")) QTest::keyClick(app.harness->window(), c.toLatin1());
  app.harness->settle(150);
  ASSERT_EQ(screen()->lines().size(), 1);
  EXPECT_EQ(screen()->lines()[0].toMap()["headline"].toString(), "2025-0190 \u00b7 2025-12-01");
  EXPECT_EQ(app.shown("prepaymentLine_1"), nullptr);
  EXPECT_NE(app.waitShown("prepaymentDiscount_0"), nullptr);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(requests.size(), 1u);
  }

  // A failing load: the message, and no overview left from before.
  {
    std::lock_guard lock(mutex);
    failNext = true;
  }
  bool ended = false;
  const auto connection = QObject::connect(screen(), &PrepaymentScreenModel::finished, [&](bool) { ended = true; });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("prepaymentLoad")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
  QObject::disconnect(connection);
  app.harness->settle(150);
  EXPECT_FALSE(screen()->hasData());
  EXPECT_FALSE(textOf("prepaymentError").isEmpty());
  EXPECT_NE(textOf("prepaymentError"), admin->text("SHARED.BILLING.MESSAGES.LINK_REFUSED"));  // the load's own
  EXPECT_EQ(app.shown("prepaymentOverview"), nullptr);
  (void)app.harness->screenshot("admin-billing-prepayment-failed");
}

}  // namespace
}  // namespace corvane::app::admin::billing
