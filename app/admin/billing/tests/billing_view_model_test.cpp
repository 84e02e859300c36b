// The billing page's model over scripted services in the administration's
// operation frame: a failed CRM read still loads the lists, a failed list
// read empties both, a portal request while a load runs is refused, a
// detail asks for its own portal page, and nothing starts while another
// administration operation holds the frame.
#include "admin/billing/billing_view_model.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

#include <QTest>

#include "admin/model/native_admin_model.h"
#include "admin_fixture.h"

namespace corvane::app::admin::billing {
namespace {

class BillingViewModelTest : public testing::AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    admin = makeModel();
  }

  std::unique_ptr<NativeAdminModel> admin;
  std::mutex mutex;  // the job threads write below
  std::vector<std::string> portalRequests;
  std::vector<std::string> opened;
  bool crmFails = false;
  bool listsFail = false;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  bool holdLists = false;
  bool holdPortal = false;
  bool portalFails = false;
  int listReads = 0;
  // Each portal request held (holdPortal) waits for its own release, or
  // for the stop of its job (the page went).
  std::condition_variable_any portalGate;
  int portalReleases = 0;
  int portalWaits = 0;

  void releasePortal() {
    std::lock_guard lock(mutex);
    ++portalReleases;
    portalGate.notify_all();
  }

  std::unique_ptr<BillingViewModel> make(bool isSuper = false, bool school = true) {
    BillingViewModel::Services services;
    services.crm = [this](std::stop_token) -> std::optional<SubscriptionDetails> {
      if (crmFails) throw std::runtime_error("crm down");
      return SubscriptionDetails::fromSnapshot(JSONValue::parse(
          R"({"soort": "maand", "seats": 12, "startdatum": "2024-1-5", "meldingen": ["geen-klant"], "nietInCrm": true})"));
    };
    services.lists = [this](std::stop_token) {
      {
        std::lock_guard lock(mutex);
        ++listReads;
      }
      if (holdLists) gate.wait();
      if (listsFail) throw std::runtime_error("billing down");
      return std::pair{parseBillingEntries(&subscriptions), parseBillingEntries(&invoices)};
    };
    services.portalURL = [this](const std::string& type, const std::optional<std::string>& id, std::stop_token) {
      std::lock_guard lock(mutex);
      portalRequests.push_back(type + ":" + id.value_or("-"));
      return std::string("https://moneybird.com/") + type;
    };
    services.portalURL = [this, portal = services.portalURL](const std::string& type, const std::optional<std::string>& id,
                                                              std::stop_token stop) {
      if (holdPortal) {
        std::unique_lock lock(mutex);
        const int turn = ++portalWaits;
        if (!portalGate.wait(lock, stop, [&] { return portalReleases >= turn; }))
          throw std::runtime_error("portal cut short");
      }
      if (portalFails) throw std::runtime_error("portal down");
      return portal(type, id, stop);
    };
    services.admin = admin.get();
    services.openURL = [this](const std::string& url) { opened.push_back(url); };
    services.text = [](const std::string& key, const foundation::TextParams&) { return key; };
    services.isSuper = isSuper;
    services.schoolEdition = school;
    return std::make_unique<BillingViewModel>(std::move(services));
  }
  // The page shows nothing running and the frame is free again.
  bool idle(BillingViewModel& model) {
    return QTest::qWaitFor([&] { return !model.loading() && !model.opening() && !admin->busy(); }, 5000);
  }

  // The frame's message of a read that failed with `what`.
  QString readFailure(const char* what) const {
    return QString::fromStdString(admin->errorMessage(std::make_exception_ptr(std::runtime_error(what))));
  }

  JSONValue subscriptions = JSONValue::parse(R"([{"id": "s1", "reference": "Abonnement"}])");
  JSONValue invoices = JSONValue::parse(R"([{"id": "r1", "reference": "Periodiek", "total_price_incl_tax": "12.50"}])");
};

TEST_P(BillingViewModelTest, AFailedCrmReadStillLoadsTheLists) {
  crmFails = true;
  auto model = make();
  EXPECT_FALSE(model->crmLoaded());
  model->load();
  ASSERT_TRUE(idle(*model));
  EXPECT_TRUE(model->crmLoaded());
  EXPECT_FALSE(model->hasCrm());
  EXPECT_EQ(model->crmError(), readFailure("crm down"));
  EXPECT_EQ(model->error(), "");
  ASSERT_EQ(model->subscriptions().size(), 1);
  ASSERT_EQ(model->invoices().size(), 1);
  EXPECT_FALSE(model->invoices()[0].toMap()["amount"].toString().isEmpty());
  EXPECT_TRUE(model->subscriptions()[0].toMap()["amount"].toString().isEmpty());  // no total, no amount
}

TEST_P(BillingViewModelTest, AFailedListReadEmptiesBothAndShowsNoData) {
  auto model = make();
  model->load();
  ASSERT_TRUE(idle(*model));
  ASSERT_EQ(model->subscriptions().size(), 1);
  listsFail = true;
  model->load();
  ASSERT_TRUE(idle(*model));
  EXPECT_EQ(model->error(), readFailure("billing down"));
  EXPECT_TRUE(model->subscriptions().isEmpty());
  EXPECT_TRUE(model->invoices().isEmpty());
  EXPECT_TRUE(model->noSubscriptions());
  EXPECT_TRUE(model->hasCrm());  // the CRM read went through
}

TEST_P(BillingViewModelTest, TheCrmRowsFollowTheEditionAndTheIssuesTheRole) {
  const std::vector<std::tuple<bool, bool, int, int>> cases{
      // isSuper, school edition, rows, issues
      {false, true, 5, 0},
      {true, true, 5, 2},
      {true, false, 4, 2}};
  for (const auto& [isSuper, school, rows, issues] : cases) {
    auto model = make(isSuper, school);
    model->load();
    ASSERT_TRUE(idle(*model));
    const QVariantList crm = model->crmRows();
    ASSERT_EQ(crm.size(), rows);
    EXPECT_EQ(crm[0].toMap()["value"].toString(), "API_PREPAYMENT.SUBSCRIPTION_KIND.MAAND");
    EXPECT_EQ(crm[1].toMap()["value"].toString(), "12");
    // The start date is no full date, the end date and sector are missing.
    for (int i = 2; i < rows; ++i) EXPECT_EQ(crm[i].toMap()["value"].toString(), "-") << i;
    EXPECT_EQ(model->crmIssues().size(), issues);
  }
}

TEST_P(BillingViewModelTest, APortalRequestDuringALoadIsDroppedAndADetailAsksForItsOwnPage) {
  holdLists = true;
  auto model = make();
  model->load();
  model->openPortal("portal");  // dropped: the load runs
  release.set_value();
  ASSERT_TRUE(idle(*model));
  EXPECT_TRUE(portalRequests.empty());

  model->openPortal("invoices");
  ASSERT_TRUE(idle(*model));
  model->openEntry("subscriptions", 0);
  ASSERT_TRUE(model->entryOpen());
  model->openEntryPortal();
  ASSERT_TRUE(idle(*model));
  model->openEntry("invoices", 0);
  model->openEntryPortal();
  ASSERT_TRUE(idle(*model));
  model->openEntry("invoices", 5);  // no such row: the shown one stays
  EXPECT_EQ(model->entry()["title"].toString(), "Periodiek");
  std::lock_guard lock(mutex);
  EXPECT_EQ(portalRequests, (std::vector<std::string>{"invoices:-", "subscriptions:s1", "invoices:-"}));
  EXPECT_EQ(opened.size(), 3u);
}

// The address of a detail's own portal page that comes after the detail
// was closed or another one opened is dropped: no question for a page the
// user left, and the page shows no opening at once (the request keeps the
// frame until it ends). A page-wide portal link is not the detail's and is
// still asked about.
TEST_P(BillingViewModelTest, ADetailsPortalAddressThatComesAfterTheDetailWasLeftIsDropped) {
  auto model = make();
  model->load();
  ASSERT_TRUE(idle(*model));
  holdPortal = true;
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "closed" : "another opened");
    model->openEntry("subscriptions", 0);
    model->openEntryPortal();
    ASSERT_TRUE(model->opening());
    if (close) model->closeEntry();
    else model->openEntry("invoices", 0);
    EXPECT_FALSE(model->opening());
    // The left request still holds the frame until its answer is in.
    model->openPortal("portal");
    EXPECT_FALSE(model->opening());
    releasePortal();
    ASSERT_TRUE(idle(*model));
  }
  model->closeEntry();
  model->openPortal("invoices");
  ASSERT_TRUE(model->opening());
  model->openEntry("subscriptions", 0);
  EXPECT_TRUE(model->opening());
  releasePortal();
  ASSERT_TRUE(idle(*model));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return portalRequests.size() == 3u;
  }, 5000));
  QTest::qWait(100);  // the answers of the dropped ones reach the page too
  std::lock_guard lock(mutex);
  EXPECT_EQ(opened, std::vector<std::string>{"https://moneybird.com/invoices"});
  EXPECT_EQ(model->error(), "");
}

// While another administration operation holds the frame, the page's load
// waits (shown loading, asked for again it is still one load) and runs once
// the frame is free; a portal request then is refused without a word. A
// failed read or portal request leaves the page and the frame free, its
// failure in the frame's message.
TEST_P(BillingViewModelTest, WhileAnotherOperationHoldsTheFrameTheLoadWaitsAndAFailureNeverLeavesItBusy) {
  auto model = make();
  ASSERT_TRUE(admin->claimBusy());
  model->load();
  model->openPortal("portal");
  EXPECT_TRUE(model->loading());
  EXPECT_FALSE(model->noSubscriptions());
  EXPECT_FALSE(model->opening());
  EXPECT_EQ(model->error(), "");
  model->load();
  QTest::qWait(50);
  EXPECT_FALSE(model->crmLoaded());
  EXPECT_EQ(listReads, 0);
  EXPECT_TRUE(portalRequests.empty());
  admin->setBusy(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->crmLoaded(); }, 5000));
  ASSERT_TRUE(idle(*model));
  EXPECT_EQ(model->subscriptions().size(), 1);
  QTest::qWait(50);
  EXPECT_EQ(listReads, 1);
  EXPECT_TRUE(portalRequests.empty());

  // Closed while its load waits: nothing is read.
  {
    auto left = make();
    ASSERT_TRUE(admin->claimBusy());
    left->load();
  }
  admin->setBusy(false);
  QTest::qWait(50);
  EXPECT_EQ(listReads, 1);

  listsFail = true;
  holdLists = true;
  model->load();
  EXPECT_TRUE(model->loading());
  model->openPortal("portal");  // its own load holds the frame
  release.set_value();
  ASSERT_TRUE(idle(*model));
  EXPECT_EQ(model->error(), readFailure("billing down"));
  EXPECT_TRUE(portalRequests.empty());

  portalFails = true;
  model->openPortal("invoices");
  EXPECT_EQ(model->error(), "");  // cleared as it starts
  ASSERT_TRUE(idle(*model));
  EXPECT_EQ(model->error(), readFailure("portal down"));
  EXPECT_TRUE(opened.empty());

  // Access lost meanwhile: the frame's access message, and free again.
  portalFails = false;
  services_->signOut();
  model->openPortal("invoices");
  ASSERT_TRUE(idle(*model));
  EXPECT_EQ(model->error().toStdString(), admin->adminText("ADMIN.ERRORS.ACCESS_DENIED"));
  EXPECT_TRUE(opened.empty());
}

// A portal request the user dropped fails nowhere to be seen: neither on
// the page nor in the administration's messages, whether its detail was
// left or the page itself went before the answer came.
TEST_P(BillingViewModelTest, TheFailureOfAPortalRequestTheUserDroppedShowsNowhere) {
  auto model = make();
  model->load();
  ASSERT_TRUE(idle(*model));
  holdPortal = true;
  portalFails = true;
  model->openEntry("subscriptions", 0);
  model->openEntryPortal();
  ASSERT_TRUE(model->opening());
  model->closeEntry();
  releasePortal();
  ASSERT_TRUE(idle(*model));
  QTest::qWait(50);
  EXPECT_EQ(model->error(), "");
  EXPECT_EQ(admin->error(), std::nullopt);

  // One still wanted shows its failure in both places.
  model->openPortal("invoices");
  releasePortal();
  ASSERT_TRUE(idle(*model));
  EXPECT_EQ(model->error(), readFailure("portal down"));
  EXPECT_EQ(admin->error(), std::optional<std::string>(readFailure("portal down").toStdString()));

  // The page left while its request runs: the request is cut short and its
  // failure is not left behind in the administration.
  model->openPortal("portal");
  ASSERT_TRUE(model->opening());
  EXPECT_EQ(admin->error(), std::nullopt);  // cleared as it started
  model.reset();
  EXPECT_FALSE(admin->busy());
  QTest::qWait(50);
  EXPECT_EQ(admin->error(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Local, BillingViewModelTest, ::testing::Values(foundation::testing::localStoreBackend()),
                         testing::backendName);

}  // namespace
}  // namespace corvane::app::admin::billing
