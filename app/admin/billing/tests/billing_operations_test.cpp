// The billing operations over the administration model, on the embedded
// backend's database with the callables scripted: which subscriptions are
// listed and how they join their customers, what is refused before
// anything is sent, that an invoice is only updated with exactly the
// confirmed payload, and that the active switch is refused when someone
// changed the subscription meanwhile.
#include "admin/billing/billing_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_services.h"
#include "admin/model/native_admin_model.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::app::admin::billing {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;

class LocalServices final : public AdminServices {
 public:
  explicit LocalServices(backend::LocalBackend& local) : local_(local) {}
  backend::DocumentDatabase& database(std::optional<std::string_view> name) override {
    return name ? local_.database(*name) : local_.database();
  }
  std::optional<AdminAuthUser> currentUser() const override { return user; }
  JSONValue call(const std::string& name, const JSONValue& data, std::optional<double> timeout,
                 std::stop_token) override {
    std::lock_guard lock(mutex);
    calls.push_back({name, data});
    timeouts.push_back(timeout);
    return answer ? answer(name, data) : JSONValue::object();
  }
  std::string language() const override { return "nl"; }
  std::string edition() const override { return editionValue; }

  std::optional<AdminAuthUser> user = AdminAuthUser{"staff", std::nullopt};
  std::string editionValue = "corporate";
  std::function<JSONValue(const std::string&, const JSONValue&)> answer;
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  std::vector<std::optional<double>> timeouts;

 private:
  backend::LocalBackend& local_;
};

DocumentValue meta(const std::string& schema, const std::string& locale = "", const std::string& status = "publish") {
  DocumentValue::Map map{{"env", DocumentValue("production")},
                         {"schema", DocumentValue(schema)},
                         {"status", DocumentValue(status)}};
  if (!locale.empty()) map.emplace("locale", DocumentValue(locale));
  return DocumentValue(std::move(map));
}

DocumentValue customerRef(const std::string& id) {
  return DocumentValue(DocumentValue::Array{DocumentValue(
      DocumentValue::Map{{"collection", DocumentValue("klanten")}, {"docId", DocumentValue(id)}})});
}

bool refused(const std::function<void()>& action) {
  try {
    action();
  } catch (const foundation::FileFailure& failure) {
    return failure.code() == foundation::FileFailureCode::unavailable;
  } catch (...) {
    return false;
  }
  return false;
}

class BillingOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir.path() / "backend";
    local = backend::LocalBackend::open(config);
    services = std::make_unique<LocalServices>(*local);
    backend::WriteBatch batch;
    batch.set(DocumentPath("klanten/k1"), {{"_fl_meta_", meta("klanten")},
                                           {"companyName", DocumentValue("ACME School")},
                                           {"moneybirdId", DocumentValue("m1")}});
    batch.set(DocumentPath("klanten/k2"), {{"_fl_meta_", meta("klanten", "", "draft")},
                                           {"companyName", DocumentValue("Concept")}});
    batch.set(DocumentPath("klanten/k3"), {{"_fl_meta_", meta("klanten")}, {"moneybirdId", DocumentValue("")}});
    batch.set(DocumentPath("abonnementen/s1"), {{"_fl_meta_", meta("abonnementen", "acme")},
                                                {"isActief", DocumentValue(true)},
                                                {"klant", customerRef("k1")}});
    batch.set(DocumentPath("abonnementen/s2"), {{"_fl_meta_", meta("abonnementen", "beta")},
                                                {"isActief", DocumentValue(false)},
                                                {"scopeName", DocumentValue("Bewaard")},
                                                {"klant", customerRef("k2")}});
    batch.set(DocumentPath("abonnementen/s3"), {{"_fl_meta_", meta("abonnementen", "a/b")},
                                                {"isActief", DocumentValue(true)}});
    batch.set(DocumentPath("abonnementen/s4"), {{"_fl_meta_", meta("abonnementen", "cees")},
                                                {"klant", customerRef("k3")}});
    batch.set(DocumentPath("abonnementen/s5"), {{"_fl_meta_", meta("abonnementen", "delta", "draft")},
                                                {"isActief", DocumentValue(true)}});
    local->database().commit(batch);
    makeModel({"super"});
  }

  void makeModel(std::vector<std::string> roles) {
    session::LoginTenant tenant;
    tenant.tenant = "default";
    tenant.tenantId = "default";
    session::LoginIdentity identity;
    identity.roles = std::move(roles);
    model = std::make_unique<NativeAdminModel>(*services, tenant, identity, session::SchoolSession{}, "default");
  }

  std::vector<std::string> callNames() {
    std::lock_guard lock(services->mutex);
    std::vector<std::string> names;
    for (const auto& call : services->calls) names.push_back(call.first);
    return names;
  }

  // The costs and invoices of one month, with the customer's draft invoice.
  void scriptMonth(double openAICost) {
    services->answer = [openAICost](const std::string& name, const JSONValue&) {
      if (name == "getAllTenantsCosts")
        return JSONValue::object(
            {{"costs", JSONValue::object(
                           {{"usdToEurRate", 0.9},
                            {"costs", JSONValue::object({{"acme", JSONValue::object({{"openAI", JSONValue::object(
                                                                     {{"cost", openAICost}, {"currency", "USD"}})}})}})}})}});
      if (name == "getInvoices")
        return JSONValue::parse(R"({"data": [{"contact_id": "m1", "id": "77", "state": "draft",
            "updated_at": "2026-01-02T10:00:00Z", "details": [{"description": "Verbruikskosten API OpenAI"}]}]})");
      return JSONValue::object();
    };
  }

  // The active switch and an invoice update as the invoicing screen runs
  // them: each in the operation frame, the switch with its notice.
  bool switchActive(const std::string& id, const JSONValue& shown, bool active) {
    return runClaimedFrame(*model, [&] { writeSubscriptionActive(*model, id, shown, active); }, "switched");
  }
  bool framedUpdate(const std::string& id, const JSONValue& shown, const JSONValue& payload) {
    return runInFrame(*model, [&] { updateInvoice(*model, id, shown, true, payload); });
  }

  JSONValue row(const std::string& id) {
    for (const auto& r : loadSubscriptions(*model, false)) if (r.id == id) return r.data;
    ADD_FAILURE() << "no row " << id;
    return JSONValue::object();
  }

  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<LocalServices> services;
  std::unique_ptr<NativeAdminModel> model;
};

TEST_F(BillingOperationsTest, PublishedSubscriptionsAreListedWithTheirPublishedCustomers) {
  const auto all = loadSubscriptions(*model, false);
  std::vector<std::string> names;
  for (const auto& r : all) names.push_back(insightDisplayName(r.id, r.data));
  // ACME School (customer), beta (unpublished customer: the tenant, the
  // stored name replaced), cees (a customer without a name); no bad locale,
  // no draft.
  EXPECT_EQ(names, (std::vector<std::string>{"ACME School", "beta", "cees"}));
  EXPECT_EQ(all[0].data.string("_nativeCustomerID"), "k1");
  EXPECT_EQ(all[1].data.member("_nativeCustomer"), nullptr);
  const auto active = loadSubscriptions(*model, true);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].id, "s1");
  // One read afresh keeps the stored name of a subscription without customer.
  EXPECT_EQ(loadSubscription(*model, "s2")->string("scopeName"), "Bewaard");
  EXPECT_FALSE(loadSubscription(*model, "s3"));
  EXPECT_FALSE(loadSubscription(*model, "s5"));
  EXPECT_FALSE(loadSubscription(*model, "weg"));
  EXPECT_TRUE(refused([&] { (void)loadSubscription(*model, "a/b"); }));
}

TEST_F(BillingOperationsTest, OnlyCentralSuperAdministratorsReachTheBilling) {
  // A board administrator of the central tenant may not even open it: the
  // guard's own refusal.
  makeModel({"badmin"});
  EXPECT_ANY_THROW((void)loadSubscriptions(*model, true));
  EXPECT_ANY_THROW((void)loadTenantCosts(*model, {{"s1", JSONValue::object({{"_nativeTenant", "acme"}})}}, true));
  EXPECT_FALSE(switchActive("s1", JSONValue::object({{"_nativeTenant", "acme"}}), false));
  EXPECT_TRUE(model->error());  // the refusal is told
  EXPECT_FALSE(model->busy());
  EXPECT_TRUE(callNames().empty());
}

TEST_F(BillingOperationsTest, TheMonthsCostsAskEachTenantOnceAndAddTheInvoices) {
  EXPECT_TRUE(refused([&] { (void)loadTenantCosts(*model, {{"x", JSONValue::object()}}, true); }));
  EXPECT_TRUE(callNames().empty());
  scriptMonth(12.5);
  const std::vector<NativeInsightRecord> rows{{"a", JSONValue::object({{"_nativeTenant", "zeta"}})},
                                              {"b", JSONValue::object({{"_nativeTenant", "acme"}})},
                                              {"c", JSONValue::object({{"_nativeTenant", "zeta"}})}};
  const JSONValue costs = loadTenantCosts(*model, rows, false);
  EXPECT_EQ(services->calls[0].second, JSONValue::parse(R"({"tenantIds": ["acme", "zeta"], "environment": "production",
      "isPreviousMonth": false})"));
  EXPECT_EQ(services->timeouts[0], std::optional<double>(600));
  EXPECT_EQ(services->calls[1].second, JSONValue::parse(R"({"isPreviousMonth": false, "environmentTitle": "Brixhold"})"));
  EXPECT_EQ(costs.member("invoices")->arrayValue()->size(), 1u);
  EXPECT_EQ(costs.number("usdToEurRate"), 0.9);
  services->answer = [](const std::string&, const JSONValue&) { return JSONValue::object({{"data", JSONValue::array()}}); };
  EXPECT_TRUE(refused([&] { (void)loadTenantCosts(*model, rows, false); }));
}

TEST_F(BillingOperationsTest, TheInvoiceIsUpdatedOnlyWithTheConfirmedPayload) {
  scriptMonth(12.5);
  const JSONValue acme = row("s1");
  const JSONValue billing = loadTenantCosts(*model, {{"s1", acme}}, true);
  const auto payload = invoiceUpdateForRow(acme, &billing);
  ASSERT_TRUE(payload);
  // The costs grew since they were shown: nothing is sent.
  scriptMonth(13);
  services->calls.clear();
  EXPECT_FALSE(framedUpdate("s1", acme, *payload));
  EXPECT_EQ(callNames(), (std::vector<std::string>{"getAllTenantsCosts", "getInvoices"}));
  EXPECT_TRUE(model->error());
  EXPECT_FALSE(model->busy());
  // As confirmed: sent, and the notice.
  scriptMonth(12.5);
  services->calls.clear();
  EXPECT_TRUE(framedUpdate("s1", acme, *payload)) << model->error().value_or("");
  EXPECT_EQ(callNames().back(), "updateInvoice");
  EXPECT_EQ(services->calls.back().second, *payload);
  EXPECT_TRUE(model->notice());
  EXPECT_FALSE(model->error());
  // A customer without a bookkeeping contact is refused before any call;
  // so is a row whose tenant is another than the stored one.
  services->calls.clear();
  EXPECT_TRUE(refused([&] { updateInvoice(*model, "s4", row("s4"), true, *payload); }));
  JSONValue moved = acme;
  moved["_nativeTenant"] = JSONValue("ander");
  EXPECT_TRUE(refused([&] { updateInvoice(*model, "s1", moved, true, *payload); }));
  EXPECT_TRUE(callNames().empty());
  // Without the role at the time of the run: no call, and the refusal told.
  makeModel({"admin"});
  EXPECT_FALSE(framedUpdate("s1", acme, *payload));
  EXPECT_TRUE(model->error());
  EXPECT_FALSE(model->busy());
  EXPECT_TRUE(callNames().empty());
}

TEST_F(BillingOperationsTest, BillingEntriesOnlyForTheCustomerTheRowShows) {
  services->answer = [](const std::string&, const JSONValue&) {
    return JSONValue::parse(R"({"success": true, "data": {"subscriptions": [{"id": "e1"}, {"id": "e1"}, {"id": "e2"}]}})");
  };
  const JSONValue acme = row("s1");
  const auto entries = loadBillingEntries(*model, "s1", acme);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(services->calls.back().second, JSONValue::object({{"klantId", "k1"}}));
  JSONValue other = acme;
  other["_nativeCustomerID"] = JSONValue("k9");
  EXPECT_TRUE(refused([&] { (void)loadBillingEntries(*model, "s1", other); }));
  EXPECT_TRUE(refused([&] { (void)loadBillingEntries(*model, "s2", row("s2")); }));  // no customer on either
  JSONValue claimed = row("s2");
  claimed["_nativeCustomerID"] = JSONValue("k2");
  EXPECT_TRUE(refused([&] { (void)loadBillingEntries(*model, "s2", claimed); }));
  services->answer = [](const std::string&, const JSONValue&) { return JSONValue::object({{"success", false}}); };
  EXPECT_TRUE(refused([&] { (void)loadBillingEntries(*model, "s1", acme); }));
}

TEST_F(BillingOperationsTest, TheActiveSwitchIsRefusedWhenTheSubscriptionChangedMeanwhile) {
  const JSONValue acme = row("s1");
  // A malformed id is refused before anything is read.
  EXPECT_FALSE(switchActive("a/b", acme, false));
  EXPECT_TRUE(model->error());
  // While another operation holds busy: nothing runs, the messages stay.
  model->setError(std::nullopt);
  model->setBusy(true);
  EXPECT_FALSE(switchActive("s1", acme, false));
  EXPECT_FALSE(model->error());
  model->setBusy(false);
  // Someone switched it off after the row was loaded.
  backend::WriteBatch batch;
  batch.update(DocumentPath("abonnementen/s1"), {{backend::FieldPath("isActief"), DocumentValue(false)}});
  local->database().commit(batch);
  EXPECT_FALSE(switchActive("s1", acme, false));
  EXPECT_TRUE(model->error());
  EXPECT_FALSE(model->busy());
  // The row as it now is: switched on, with the author.
  EXPECT_TRUE(switchActive("s1", row("s1"), true));
  EXPECT_EQ(model->notice(), std::optional<std::string>("switched"));
  const JSONValue stored = backend::documentDataToJSON(*local->database().get(DocumentPath("abonnementen/s1")).data);
  EXPECT_EQ(stored.flag("isActief"), true);
  EXPECT_EQ(stored.member("_fl_meta_")->string("lastModifiedBy"), "staff");
  EXPECT_EQ(stored.member("_fl_meta_")->string("locale"), "acme");
  EXPECT_NE(stored.member("_fl_meta_")->member("lastModifiedDate"), nullptr);
  // A row of another tenant than the stored one.
  JSONValue moved = row("s1");
  moved["_nativeTenant"] = JSONValue("ander");
  EXPECT_FALSE(switchActive("s1", moved, false));
}

TEST_F(BillingOperationsTest, ThePrepaymentOverviewOfAnotherEnvironmentNeedsSuper) {
  services->answer = [](const std::string&, const JSONValue& data) {
    return JSONValue::object({{"success", data.string("tenant") != "kapot"}, {"linked", true}});
  };
  EXPECT_EQ(loadPrepaymentOverview(*model, std::string("acme")).flag("linked"), true);
  EXPECT_EQ(services->calls.back().second, JSONValue::object({{"tenant", "acme"}}));
  EXPECT_EQ(loadPrepaymentOverview(*model, std::nullopt).flag("linked"), true);
  EXPECT_EQ(services->calls.back().second, JSONValue::object({{"tenant", "default"}}));
  EXPECT_TRUE(refused([&] { (void)loadPrepaymentOverview(*model, std::string("kapot")); }));
  EXPECT_TRUE(refused([&] { (void)loadPrepaymentOverview(*model, std::string("a/b")); }));
}

}  // namespace
}  // namespace corvane::app::admin::billing
