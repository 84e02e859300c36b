// The tenant administration model: who may open it, the list a board or
// platform administrator sees, a form's record and a tenant's customer, and
// switching a tenant between active and inactive in one transaction.

#include <gtest/gtest.h>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/native_tenant_model.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Runs the tenant model on two kinds of document store, with five tenant records written before
// each test. A test signs a user in through services_, builds a model, loads the list, picks a
// record from it with listed, and then checks the model's answer and the stored document. The
// signed-in user is shared by all models of a test, so signing in for one can shut out another
// that was built earlier. Refusals take different forms that callers must tell apart: an exception
// for lost access, a conflict or bad values, and a plain false where the action is not the user's
// or nothing has to change.
constexpr const char* kForms = R"([
  {"id": "tenants", "title": "T", "schema": "tenant", "database": "default", "superOnly": true, "fields": []},
  {"id": "abonnementen", "title": "A", "schema": "abonnementen", "database": "default", "superOnly": false, "fields": []},
  {"id": "dataRetentie", "title": "R", "schema": "dataRetentie", "database": "tenant", "superOnly": false, "fields": []}
])";

class NativeTenantModelTest : public AdminFixture {
 protected:
  // The base class goes first because it prepares the databases that tenantRecord writes to.
  // Document id, tenant key and tenant id differ in each record, so code that mixes them up finds
  // nothing.
  void SetUp() override {
    AdminFixture::SetUp();
    // The titles serve the sorting test: 10 against 2 and capital against small letters give
    // another order under a plain text comparison.
    tenantRecord("t10", "school10", "id-10", std::string("Tenant 10"));
    tenantRecord("t2", "school2", "id-2", std::string("tenant 2"), "review");
    // No title, so the list has to fall back on the key school1.
    tenantRecord("t1", "school1", "id-1", std::nullopt);
    tenantRecord("ta", kTenant, kAuthTenant, std::string("School A"));
    tenantRecord("draft", "school3", "id-3", std::string("Concept"), "draft");
  }

  // The key is stored in the record and also handed to its metadata. Calling this again with the
  // same id replaces the record, which a later test uses to play a second writer.
  void tenantRecord(const std::string& id, const std::string& key, const std::string& tenantId,
                    std::optional<std::string> title, std::string status = "publish") {
    DocumentData data{{"tenant", DocumentValue(key)}, {"tenantId", DocumentValue(tenantId)},
                      {"_fl_meta_", DocumentValue(cmsMeta("tenant", status, key))}};
    // Without a title the field is absent rather than empty.
    if (title) data["titel"] = DocumentValue(*title);
    put(defaultDb(), "tenants/" + id, std::move(data));
  }

  // Signs nobody in: the caller must have the right user in place first. The tenant key is kTenant
  // for every model, also for a platform administrator, where only the tenant id becomes
  // "default". A nullopt for forms means that there is no forms resource.
  std::unique_ptr<NativeTenantModel> model(std::vector<std::string> roles, std::string tenantId = kAuthTenant,
                                           std::optional<std::string_view> forms = kForms) {
    session::LoginIdentity identity;
    identity.roles = std::move(roles);
    session::LoginTenant tenant;
    tenant.tenant = kTenant;
    tenant.tenantId = std::move(tenantId);
    return std::make_unique<NativeTenantModel>(*services_, tenant, identity, forms);
  }

  // Signs in before building, as the model takes its user at construction. The sign-in stays in
  // force afterwards, so a board model needs a new sign-in with kAuthTenant before it is used
  // again.
  std::unique_ptr<NativeTenantModel> platform() {
    services_->signIn(kAdminUid, std::nullopt);
    return model({"super"}, "default");
  }

  static std::vector<std::string> ids(const std::vector<NativeTenantRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.id);
    return out;
  }

  // Returns a copy from the last loadTenants, which must have run. A missing id marks the test as
  // failed but goes on with an empty record.
  NativeTenantRecord listed(NativeTenantModel& m, const std::string& id) {
    for (const auto& r : m.tenants())
      if (r.id == id) return r;
    ADD_FAILURE() << "not listed: " << id;
    return {};
  }

  // Reads the database, not the model's list, so it shows what was really written. A missing
  // document gives empty text and a failed comparison instead of a crash.
  std::string storedStatus(const std::string& id) {
    const auto data = read(defaultDb(), "tenants/" + id);
    return data ? *data->at("_fl_meta_").mapValue()->at("status").stringValue() : "";
  }
};

TEST_P(NativeTenantModelTest, WhoMayOpenIt) {
  const auto board = model({"badmin"});
  EXPECT_TRUE(board->canOpen());
  EXPECT_FALSE(board->isSuper());
  EXPECT_EQ(board->owner(), kAdminUid);
  EXPECT_NO_THROW(board->ensureAccess());
  // The form marked superOnly is in the list too, even for a board administrator; the refusal
  // comes when its record is loaded.
  EXPECT_EQ(board->forms().size(), 3u);
  // The plain administrator role is not enough for this model, although the same user is signed
  // in.
  const auto admin = model({"admin"});
  EXPECT_FALSE(admin->canOpen());
  EXPECT_THROW(admin->ensureAccess(), AccountLoadFailure);
  // Another user signed in meanwhile, or the same user in another tenant.
  services_->signIn("someone-else", std::string(kAuthTenant));
  // The guard looks at the present user on each call, so a model that passed a moment ago is
  // refused now.
  EXPECT_THROW(board->ensureAccess(), AccountLoadFailure);
  services_->signIn(kAdminUid, std::nullopt);
  EXPECT_THROW(board->ensureAccess(), AccountLoadFailure);
  // A user without an authentication tenant passes only for "default".
  EXPECT_NO_THROW(model({"super"}, "default")->ensureAccess());
  // A malformed forms resource leaves no forms, and says nothing.
  EXPECT_TRUE(model({"badmin"}, kAuthTenant, R"([{"id": "tenants"}])")->forms().empty());
  EXPECT_TRUE(model({"badmin"}, kAuthTenant, std::nullopt)->forms().empty());
}

TEST_P(NativeTenantModelTest, ABoardAdministratorSeesTheOwnTenantAndAPlatformAdministratorEveryOne) {
  const auto board = model({"badmin"});
  board->loadTenants();
  // Five tenants are stored, and the board administrator's own is the one returned.
  EXPECT_EQ(ids(board->tenants()), std::vector<std::string>{"ta"});
  EXPECT_EQ(board->screenTitle(), (std::pair<std::string, std::string>{"ADMIN.POLICY_COMMON.ENVIRONMENT", "Admin"}));

  const auto central = platform();
  const auto loaded = central->loadTenants();
  // Active and inactive, by title: "School A", "school1" (the key of a
  // record without title), "tenant 2" before "Tenant 10"; no draft.
  EXPECT_EQ(ids(loaded), (std::vector<std::string>{"ta", "t1", "t2", "t10"}));
  // What the load returns is also what the model keeps.
  EXPECT_EQ(central->tenants(), loaded);
  EXPECT_EQ(central->screenTitle(), (std::pair<std::string, std::string>{"PANELS.OMGEVINGEN", "Tenant"}));

  // Signed out: the load fails and the list empties.
  services_->signOut();
  EXPECT_THROW(central->loadTenants(), AccountLoadFailure);
  EXPECT_TRUE(central->tenants().empty());
}

TEST_P(NativeTenantModelTest, AFormsRecordIsTheOnePublishedRecordOfTheTenant) {
  const auto central = platform();
  central->loadTenants();
  const auto own = listed(*central, "ta");
  const auto forms = central->forms();
  // Forms are addressed by their position in kForms: 0 is the tenant form in the default database,
  // 2 the retention form in the tenant's own database.
  const auto record = central->loadRecord(forms[0], own);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->data.string("titel"), "School A");

  EXPECT_FALSE(central->loadRecord(forms[2], own));  // none yet
  // Stored in the tenant database because that is where the form says its records live.
  put(tenantDb(), "dataRetentie/r1", {{"_fl_meta_", DocumentValue(cmsMeta("dataRetentie"))}, {"chats", DocumentValue("1jaar")}});
  EXPECT_EQ(central->loadRecord(forms[2], own)->data.string("chats"), "1jaar");
  // A second published record for the same tenant makes the answer ambiguous, and the load then
  // fails rather than picking one.
  put(tenantDb(), "dataRetentie/r2", {{"_fl_meta_", DocumentValue(cmsMeta("dataRetentie"))}});
  EXPECT_THROW(central->loadRecord(forms[2], own), foundation::FileFailure);  // two: none is chosen

  // A board administrator may not read a platform-only form.
  services_->signIn(kAdminUid, std::string(kAuthTenant));
  // An access failure, unlike the file failure for two records above: the form is superOnly, so
  // the role decides and not the data.
  EXPECT_THROW(model({"badmin"})->loadRecord(forms[0], own), AccountLoadFailure);
}

TEST_P(NativeTenantModelTest, ATenantsCustomerComesFromItsSubscription) {
  // The metadata ties this subscription to the tenant, and its klant list points to the customer.
  // That is the path customerId follows: tenant, subscription, reference, k1.
  put(defaultDb(), "abonnementen/a1",
      {{"_fl_meta_", DocumentValue(cmsMeta("abonnementen"))},
       {"klant", DocumentValue::fromJSON(JSONValue::parse(R"([{"collection": "klanten", "docId": "k1"}])"))}});
  put(defaultDb(), "klanten/k1", {{"companyName", DocumentValue("Stichting Noord")}});
  // No subscription refers to k0, so the board administrator must not get it, while the platform
  // administrator below gets both.
  put(defaultDb(), "klanten/k0", {{"companyName", DocumentValue("Advies BV")}});
  const auto board = model({"badmin"});
  board->loadTenants();
  const auto own = listed(*board, "ta");
  EXPECT_EQ(board->customerId(own), "k1");
  const auto customers = board->loadCustomers(own);
  ASSERT_EQ(customers.size(), 1u);
  EXPECT_EQ(customers[0].name, "Stichting Noord");
  // Another tenant's customer is not a board administrator's to read.
  NativeTenantRecord other{"t10", JSONValue::object({{"tenant", "school10"}})};
  EXPECT_THROW(board->customerId(other), foundation::FileFailure);

  const auto central = platform();
  const auto all = central->loadCustomers(own);
  // The same tenant is passed as before, but for a platform administrator it does not narrow the
  // customers.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "Advies BV");

  // The reference counts only when there is exactly one, it points into klanten and its id is
  // valid. The three texts break one of these each: a slash in the id, another collection, two
  // references.
  EXPECT_EQ(subscriptionCustomerId(JSONValue::parse(R"({"klant": [{"collection": "klanten", "docId": "a/b"}]})")), std::nullopt);
  EXPECT_EQ(subscriptionCustomerId(JSONValue::parse(R"({"klant": [{"collection": "x", "docId": "k"}]})")), std::nullopt);
  EXPECT_EQ(subscriptionCustomerId(JSONValue::parse(
                R"({"klant": [{"collection": "klanten", "docId": "k"}, {"collection": "klanten", "docId": "l"}]})")),
            std::nullopt);
}

TEST_P(NativeTenantModelTest, APlatformAdministratorSwitchesATenantOffAndOnAgain) {
  const auto central = platform();
  central->loadTenants();
  // True means that something was written: the status goes from publish to review, which stands
  // for inactive.
  EXPECT_TRUE(central->setTenantActive(listed(*central, "t10"), false));
  EXPECT_EQ(storedStatus("t10"), "review");
  // Already in that state: nothing happens.
  central->loadTenants();
  // The list was loaded again, so the record already shows review. False then means there was
  // nothing to do, not that something failed.
  EXPECT_FALSE(central->setTenantActive(listed(*central, "t10"), false));
  // The list from the previous load can be used here, because the call in between changed nothing.
  EXPECT_TRUE(central->setTenantActive(listed(*central, "t10"), true));
  EXPECT_EQ(storedStatus("t10"), "publish");

  // A board administrator never switches.
  services_->signIn(kAdminUid, std::string(kAuthTenant));
  const auto board = model({"badmin"});
  board->loadTenants();
  // A board administrator gets false rather than an exception, the same answer as for an unchanged
  // state, so the stored status is checked as well.
  EXPECT_FALSE(board->setTenantActive(listed(*board, "ta"), false));
  EXPECT_EQ(storedStatus("ta"), "publish");
}

TEST_P(NativeTenantModelTest, NoSecondSwitchWhileASwitchRunsInTheAdministrationsFrame) {
  const auto central = platform();
  // A separate administration model that holds the busy flag. platform() has signed the user in
  // before, so this model is built for the same user.
  const auto frame = makeModel({"super"}, "default", "default");
  central->loadTenants();
  // Runs the switch while the frame is held. The record is looked up inside, so it comes from the
  // list as it is at that moment.
  const auto switchOff = [&](const std::string& id) {
    return runHeld(*frame, [&] { return central->setTenantActive(listed(*central, id), false); });
  };
  bool nestedRefused = false;
  // The callback runs while the outer switch is under way, which lets one thread play two
  // overlapping actions. It fires once, so the nested attempt does not set off another.
  services_->interfering().interfereOnce([&](backend::DocumentDatabase&) {
    EXPECT_TRUE(frame->busy());
    try {
      // Another tenant than the outer one, so the refusal comes from the busy frame and not from a
      // conflict over one record.
      switchOff("ta");
    } catch (const foundation::FileFailure&) {
      // The failure is caught inside the callback; if it got out it would break off the outer
      // switch.
      nestedRefused = true;
    }
  });
  EXPECT_TRUE(switchOff("t10"));
  EXPECT_TRUE(nestedRefused);
  // The frame must be free again after the outer switch, or each later action would be refused.
  EXPECT_FALSE(frame->busy());
  EXPECT_EQ(storedStatus("ta"), "publish");
  EXPECT_EQ(storedStatus("t10"), "review");
}

TEST_P(NativeTenantModelTest, ATenantChangedMeanwhileIsNotSwitched) {
  const auto central = platform();
  central->loadTenants();
  // The copy on screen, taken before the record is replaced.
  const auto shown = listed(*central, "t10");
  // Someone else switched it off and on with another tenant id meanwhile.
  tenantRecord("t10", "school10", "id-10b", std::string("Tenant 10"));
  // Old and new record are both published, so comparing the status alone would miss the change.
  // The tenant id gives it away, id-10 in the copy and id-10b in the store.
  EXPECT_THROW(central->setTenantActive(shown, false), foundation::FileFailure);
  EXPECT_EQ(storedStatus("t10"), "publish");
  // The other writer's value survives the refused switch.
  EXPECT_EQ(read(defaultDb(), "tenants/t10")->at("tenantId").stringValue()->c_str(), std::string("id-10b"));
}

TEST_P(NativeTenantModelTest, CountsArePublishedRecordsOfTheTenant) {
  seedTenant();
  // A draft of this tenant, and on the next line a published school of another tenant. Each misses
  // one condition, so the count of schools stays at two.
  put(tenantDb(), "scholen/concept", {{"_fl_meta_", DocumentValue(cmsMeta("scholen", "draft"))}});
  put(tenantDb(), "scholen/vreemd", {{"_fl_meta_", DocumentValue(cmsMeta("scholen", "publish", "ander"))}});
  const auto board = model({"badmin"});
  // The counts need no more of a tenant's record than its key.
  const auto own = JSONValue::object({{"tenant", kTenant}});
  const auto counts = board->loadCounts(own);
  EXPECT_EQ(counts, (NativeTenantCounts{2, 2, 1}));  // two schools, ann and eve, bob
  // Another tenant's figures are a platform administrator's only.
  EXPECT_THROW(board->loadCounts(JSONValue::object({{"tenant", "school10"}})), foundation::FileFailure);
  // A key that is no valid identifier is refused even for a platform administrator, who may
  // otherwise read each tenant.
  EXPECT_THROW(platform()->loadCounts(JSONValue::object({{"tenant", "a/b"}})), foundation::FileFailure);
  EXPECT_EQ(platform()->loadCounts(own), counts);
  services_->signOut();
  // The board model's own tenant, but nobody signed in: this is the access failure, not the file
  // failure that a foreign tenant gives.
  EXPECT_THROW(board->loadCounts(own), AccountLoadFailure);
}

// Forms with fields, as the editor writes them.
constexpr const char* kEditForms = R"([
  {"id": "tenants", "title": "T", "schema": "tenant", "database": "default", "superOnly": false, "fields": [
    {"key": "titel", "label": "L", "kind": "text", "required": true, "immutable": false},
    {"key": "tenant", "label": "L", "kind": "text", "required": true, "immutable": true},
    {"key": "tenantId", "label": "L", "kind": "text", "required": true, "immutable": true},
    {"key": "entree", "label": "L", "kind": "provider", "required": false, "immutable": false}]},
  {"id": "abonnementen", "title": "A", "schema": "abonnementen", "database": "default", "superOnly": false, "fields": [
    {"key": "klant", "label": "L", "kind": "list", "required": false, "immutable": false}]},
  {"id": "dataRetentie", "title": "R", "schema": "dataRetentie", "database": "tenant", "superOnly": false, "fields": []}
])";

TEST_P(NativeTenantModelTest, ASaveWritesOnlyTheFormsKeysOfARecordNobodyChangedMeanwhile) {
  const auto board = model({"badmin"}, kAuthTenant, kEditForms);
  board->loadTenants();
  const auto own = listed(*board, "ta");
  const auto tenants = *formWithID(board->forms(), "tenants");
  // Keys the form does not write in a change: nothing is stored.
  struct Refused {
    const char* values;
    const char* why;
  };
  // The rows are refused for different reasons, and the record is read after each, so a row that
  // wrote something before it failed would show.
  for (const Refused& c : {Refused{R"({"tenantId": "other"})", "a fixed field"},
                           Refused{R"({"entree": true})", "a provider field's own key"},
                           Refused{R"({"bewaartermijn": "12"})", "the retention of another form"},
                           Refused{R"({"rol": "super"})", "no field of the form"}}) {
    // The record is passed twice: first as the tenant the save is for, then as the copy that was
    // loaded and is compared with the store.
    EXPECT_THROW(board->save(tenants, own, own, JSONValue::parse(c.values)), std::exception) << c.why;
    EXPECT_EQ(*read(defaultDb(), "tenants/ta")->at("tenantId").stringValue(), std::string(kAuthTenant)) << c.why;
  }
  // domeinen and inlogMethodes are accepted although no field of the form has these keys, while
  // the provider field's own key entree was refused above.
  EXPECT_TRUE(board->save(tenants, own, own,
                          JSONValue::parse(R"({"titel": "School B", "domeinen": ["b.nl"], "inlogMethodes": ["entree"]})")));
  const auto stored = read(defaultDb(), "tenants/ta");
  EXPECT_EQ(*stored->at("titel").stringValue(), "School B");
  EXPECT_EQ(stored->at("domeinen").toJSON(), JSONValue::parse(R"(["b.nl"])"));
  EXPECT_EQ(*stored->at("_fl_meta_").mapValue()->at("status").stringValue(), "publish");  // the rest stays

  // Saved again from the same (now stale) copy: the title changed since it
  // was loaded, so the second writer is refused and the stored title stays.
  EXPECT_THROW(board->save(tenants, own, own, JSONValue::parse(R"({"titel": "School C"})")), std::exception);
  EXPECT_EQ(*read(defaultDb(), "tenants/ta")->at("titel").stringValue(), "School B");
  // A stored value other than the loaded one is a change too, also for a list.
  NativeTenantRecord copy = own;
  // The title and domains now match the store, so the only difference left is inlogMethodes, ["x"]
  // here against the stored ["entree"]. The refusal must come from comparing that list.
  copy.data = JSONValue::parse(R"({"tenant": ")" + std::string(kTenant) + R"(", "titel": "School B", "domeinen": ["b.nl"], "inlogMethodes": ["x"]})");
  EXPECT_THROW(board->save(tenants, own, copy, JSONValue::parse(R"({"inlogMethodes": []})")), std::exception);
  // Another tenant's record is not a board administrator's.
  const NativeTenantRecord other{"t10", JSONValue::object({{"tenant", "school10"}, {"titel", "Tenant 10"}})};
  EXPECT_THROW(board->save(tenants, other, other, JSONValue::parse(R"({"titel": "X"})")), std::exception);
  EXPECT_EQ(*read(defaultDb(), "tenants/t10")->at("titel").stringValue(), "Tenant 10");
  // The subscription form is a platform administrator's: refused without a
  // failure of its own (the screen says it is not allowed) and without a
  // write.
  const auto subscriptions = *formWithID(board->forms(), "abonnementen");
  EXPECT_FALSE(board->save(subscriptions, own, std::nullopt, JSONValue::parse(R"({"klant": []})")));
  // The board administrator's save had no earlier record, so a write would have created a
  // document. None may exist.
  EXPECT_EQ(defaultDb().count(backend::Query(backend::CollectionPath("abonnementen"))), 0);
}

TEST_P(NativeTenantModelTest, ANewTenantLandsOnTheDocumentOfItsKeyOnce) {
  services_->signIn(kAdminUid, std::nullopt);
  // platform() is not used because it builds its model with kForms, whose tenant form has no
  // fields to save.
  const auto central2 = model({"super"}, "default", kEditForms);
  const auto tenants = *formWithID(central2->forms(), "tenants");
  // An empty id and no earlier record mark the save as a creation. The key is given twice, in the
  // record and among the values.
  const auto create = [&](const std::string& json) {
    const auto values = JSONValue::parse(json);
    // A missing key becomes empty text, so the refusal is left to the save.
    const NativeTenantRecord fresh{"", JSONValue::object({{"tenant", values.string("tenant").value_or("")}})};
    return central2->save(tenants, fresh, std::nullopt, values);
  };
  // Keys and ids that do not make a tenant: nothing is written.
  for (const char* bad : {R"({"tenant": "abc", "tenantId": "T-1", "titel": "Three"})",
                          R"({"tenant": "-abc", "tenantId": "T-1", "titel": "Hyphen"})",
                          R"({"tenant": "abc-", "tenantId": "T-1", "titel": "Hyphen"})",
                          R"({"tenant": "Abcd", "tenantId": "T-1", "titel": "Capital"})",
                          R"({"tenant": "default", "tenantId": "T-1", "titel": "Central"})",
                          R"({"tenant": "ab-c", "tenantId": "T 1", "titel": "Space"})",
                          R"({"tenant": "ab-c", "tenantId": "T-1", "titel": "  "})",
                          R"({"tenant": "school10", "tenantId": "T-1", "titel": "Taken key"})",
                          R"({"tenant": "ab-c", "tenantId": "id-10", "titel": "Taken id"})"}) {
    // Three characters are too few for a key, while ab-c with four is accepted below. The taken
    // key school10 lives in document t10, not under an id derived from the key, so the save has to
    // look for the key itself and cannot rely on a collision of document ids.
    EXPECT_THROW(create(bad), std::exception) << bad;
  }
  // Three of the refused rows used the key ab-c, so this document would exist if one of them had
  // been written.
  EXPECT_FALSE(read(defaultDb(), "tenants/" + newTenantDocumentID("ab-c")));
  ASSERT_TRUE(create(R"({"tenant": "ab-c", "tenantId": "T-1", "titel": "Nieuw"})"));
  // The document id comes from the key alone. Creating the same key again therefore meets the same
  // document, whatever tenant id and title it brings.
  EXPECT_EQ(newTenantDocumentID("ab-c").size(), 64u);
  const auto stored = read(defaultDb(), "tenants/" + newTenantDocumentID("ab-c"));
  ASSERT_TRUE(stored);
  // Refers into stored, which must stay alive as long as this is used.
  const auto& meta = *stored->at("_fl_meta_").mapValue();
  EXPECT_EQ(*meta.at("status").stringValue(), "publish");
  // The metadata carries the new tenant's own key, not that of the tenant the administrator's
  // model was built with.
  EXPECT_EQ(*meta.at("locale").stringValue(), "ab-c");
  EXPECT_EQ(*meta.at("schema").stringValue(), "tenant");
  EXPECT_EQ(*meta.at("createdBy").stringValue(), kAdminUid);
  // The same key again (another id): refused, the first stays.
  EXPECT_THROW(create(R"({"tenant": "ab-c", "tenantId": "T-2", "titel": "Twee"})"), std::exception);
  EXPECT_EQ(*read(defaultDb(), "tenants/" + newTenantDocumentID("ab-c"))->at("titel").stringValue(), "Nieuw");
  // A board administrator creates no tenant.
  services_->signIn(kAdminUid, std::string(kAuthTenant));
  const auto board = model({"badmin"}, kAuthTenant, kEditForms);
  // The key, id and title would pass for a platform administrator, so it is the role that is
  // refused.
  EXPECT_THROW(board->save(tenants, NativeTenantRecord{"", JSONValue::object({{"tenant", "zz-top"}})}, std::nullopt,
                           JSONValue::parse(R"({"tenant": "zz-top", "tenantId": "Z", "titel": "Z"})")),
               std::exception);
  EXPECT_FALSE(read(defaultDb(), "tenants/" + newTenantDocumentID("zz-top")));
}

TEST_P(NativeTenantModelTest, ASubscriptionMovesFromOneCustomerToAnotherInOneSave) {
  // The old customer holds two subscriptions, so the test can tell removing s1 from clearing the
  // list.
  put(defaultDb(), "klanten/ka", {{"abonnementen", DocumentValue::fromJSON(JSONValue::parse(
                                                       R"([{"docId": "s1", "collection": "abonnementen"}, {"docId": "s9", "collection": "abonnementen"}])"))}});
  // The new customer has no subscription list at all, so the save has to create one.
  put(defaultDb(), "klanten/kb", {{"companyName", DocumentValue("B")}});
  DocumentData meta = cmsMeta("abonnementen", "publish", kTenant);
  put(defaultDb(), "abonnementen/s1",
      {{"_fl_meta_", DocumentValue(meta)},
       {"klant", DocumentValue::fromJSON(JSONValue::parse(R"([{"collection": "klanten", "docId": "ka"}])"))}});
  services_->signIn(kAdminUid, std::nullopt);
  const auto editor = model({"super"}, "default", kEditForms);
  const auto form = *formWithID(editor->forms(), "abonnementen");
  const NativeTenantRecord tenant{"ta", JSONValue::object({{"tenant", kTenant}})};
  // The loaded copy goes back into each save for the comparison with the store. The refused saves
  // leave the record as it was, so the same copy still serves for the one that succeeds.
  const auto previous = editor->loadRecord(form, tenant);
  ASSERT_TRUE(previous);
  // Not one customer: refused, nothing moves.
  for (const char* bad : {R"([{"collection": "scholen", "docId": "kb"}])",
                          R"([{"collection": "klanten", "docId": "ka"}, {"collection": "klanten", "docId": "kb"}])",
                          R"([{"collection": "klanten", "docId": "k/b"}])", R"(["kb"])",
                          R"([{"collection": "klanten", "docId": "gone"}])"}) {
    // The bad values are another collection, two customers, an invalid id, a bare text instead of
    // a reference, and a customer that does not exist.
    EXPECT_THROW(editor->save(form, tenant, previous, JSONValue::object({{"klant", JSONValue::parse(bad)}})),
                 std::exception)
        << bad;
    // Still two entries: a refused save must not have taken s1 from the old customer already.
    EXPECT_EQ(read(defaultDb(), "klanten/ka")->at("abonnementen").toJSON().arrayValue()->size(), 2u) << bad;
  }
  ASSERT_TRUE(editor->save(form, tenant, previous,
                           JSONValue::parse(R"({"klant": [{"collection": "klanten", "docId": "kb"}]})")));
  // Three documents have to agree after the save: the subscription names kb, ka goes from s1 and
  // s9 to s9 alone, and kb gains s1. The lists are compared whole, so a lost or doubled entry
  // fails.
  EXPECT_EQ(read(defaultDb(), "klanten/ka")->at("abonnementen").toJSON(),
            JSONValue::parse(R"([{"docId": "s9", "collection": "abonnementen"}])"));
  EXPECT_EQ(read(defaultDb(), "klanten/kb")->at("abonnementen").toJSON(),
            JSONValue::parse(R"([{"docId": "s1", "collection": "abonnementen"}])"));
}

TEST_P(NativeTenantModelTest, TheOpenAIKeyIsRotatedByTheDigestOfTheCurrentKeyNeverTheKey) {
  std::vector<JSONValue> requests;
  JSONValue answer = JSONValue::object({{"persisted", true}});
  // The handler holds both variables by reference: it records each request, and assigning to
  // answer later changes the reply without registering again.
  registerCallable("rotateOpenAIApiKey", [&](const JSONValue& data) {
    requests.push_back(data);
    return answer;
  });
  const JSONValue config = JSONValue::parse(R"({"openAi": "sk-secret-123", "openAiProjectId": "proj_9"})");
  const JSONValue tenant = JSONValue::parse(R"({"tenant": "noord"})");
  // A board administrator: refused without a call and without a failure.
  services_->signIn(kAdminUid, std::string(kAuthTenant));
  const auto board = model({"badmin"});
  // False without a request is the whole refusal, so the caller has to tell the user itself.
  EXPECT_FALSE(board->rotateOpenAIKey("cfg1", config, tenant));
  EXPECT_TRUE(requests.empty());

  const auto central = platform();
  ASSERT_TRUE(central->rotateOpenAIKey("cfg1", config, tenant));
  // Fatal on another count, since the first request is read next.
  ASSERT_EQ(requests.size(), 1u);
  const auto& sent = requests[0];
  EXPECT_EQ(sent.flag("persistToConfig"), std::optional<bool>(true));
  EXPECT_EQ(sent.string("apiConfigId"), std::optional<std::string>("cfg1"));
  EXPECT_EQ(sent.string("tenant"), std::optional<std::string>("noord"));
  EXPECT_EQ(sent.string("projectId"), std::optional<std::string>("proj_9"));
  // The digest says which key is to be replaced, so a key that was changed in the meantime can be
  // noticed without the key being sent.
  EXPECT_EQ(sent.string("expectedKeyDigest"), std::optional<std::string>(lowerHexDigest("sk-secret-123")));
  // Searches the whole request as text, so the key would be found under any field name.
  EXPECT_EQ(sent.jsonString().find("sk-secret"), std::string::npos);  // the key is not sent
  // No key yet: the digest of the empty text.
  EXPECT_TRUE(central->rotateOpenAIKey("cfg1", JSONValue::object(), tenant));
  EXPECT_EQ(requests.back().string("expectedKeyDigest"),
            std::optional<std::string>("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  // An answer that does not say the key was stored is a failure.
  for (const char* reply : {R"({"persisted": false})", R"({})", R"({"persisted": "true"})"}) {
    // The request goes out in each round and just the reply differs. The last one has "true" as
    // text, which does not count as the boolean.
    answer = JSONValue::parse(reply);
    EXPECT_THROW(central->rotateOpenAIKey("cfg1", config, tenant), foundation::FileFailure) << reply;
  }
}

// Each test above runs once per store, so a rule that holds on one of them only shows up as a
// failure under the other's name.
INSTANTIATE_TEST_SUITE_P(Backends, NativeTenantModelTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
