// The tenant list and switch, the tenant record's write permission, the
// organisation records and the welcome-mail history.

#include <gtest/gtest.h>

#include "admin/model/native_admin_model.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Adds six tenant records to the seeded data, chosen to test the sorting and the filtering of the
// tenant list. Tests of the central administration use central(); the others build a model for a
// role inside the tenant.
class TenantOperationsTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    // Writes one tenant record to the default database. Without a title the titel field is left
    // out altogether, not stored empty.
    const auto tenantRecord = [&](const std::string& id, const std::string& key, const std::string& tenantId,
                                  std::optional<std::string> title, std::string status = "publish") {
      DocumentData meta = cmsMeta("tenant", status, key);
      DocumentData data{{"tenant", DocumentValue(key)}, {"tenantId", DocumentValue(tenantId)},
                        {"_fl_meta_", DocumentValue(meta)}};
      if (title) data["titel"] = DocumentValue(*title);
      put(defaultDb(), "tenants/" + id, std::move(data));
    };
    // These two titles differ in case and in number length. Plain text order would put "Tenant 10"
    // first; the list must put 2 before 10.
    tenantRecord("t10", "school10", "id-10", std::string("Tenant 10"));
    tenantRecord("t2", "school2", "id-2", std::string("tenant 2"));
    tenantRecord("t1", "school1", "id-1", std::nullopt);
    tenantRecord("ta", kTenant, kAuthTenant, std::string("School A"));
    // This record is published, but its key contains a slash, and the list must leave it out.
    tenantRecord("bad", "a/b", "id-x", std::string("Broken"));
    tenantRecord("draft", "school3", "id-3", std::string("Concept"), "draft");
  }
  // The sign-in carries no tenant and the model works on "default" for both of its tenant values.
  // Both are needed for the central role, so tests that sign in otherwise must come back to this
  // state before using the model again.
  std::unique_ptr<NativeAdminModel> central() {
    services_->signIn(kAdminUid, std::nullopt);
    return makeModel({"super"}, "default", "default");
  }
};

TEST_P(TenantOperationsTest, ACentralSuperUserListsThePublishedTenantsByTitle) {
  auto model = central();
  model->loadAdminTenants();
  std::vector<std::string> keys;
  for (const auto& t : model->adminTenants()) keys.push_back(t.tenant);
  // The own tenant ("default") is not published: it stands first.
  // "School A", then "school1" (a title-less record shows its key), then
  // "tenant 2" before "Tenant 10".
  EXPECT_EQ(keys, (std::vector<std::string>{"default", kTenant, "school1", "school2", "school10"}));
  EXPECT_EQ(model->adminTenants()[2].titel, "school1");

  // Anybody else reads nothing and keeps the list.
  auto admin = makeModel({"admin"});
  // central() left the sign-in without a tenant, so it is moved to the tenant of this
  // administrator before the list is asked for.
  services_->signIn(kAdminUid, std::string(kAuthTenant));
  admin->loadAdminTenants();
  EXPECT_TRUE(admin->adminTenants().empty());
}

TEST_P(TenantOperationsTest, ASwitchOpensOnlyAPublishedTenant) {
  auto model = central();
  session::LoginTenant wanted;
  wanted.tenant = "school2";
  wanted.tenantId = "id-2";
  // The result is a separate model for the other tenant. It starts without schools and not loaded,
  // so the caller has to load it before use.
  const auto opened = model->open(wanted);
  EXPECT_EQ(opened->tenantKey(), "school2");
  EXPECT_EQ(opened->tenant().titel, "tenant 2");  // the listed entry, not the request
  EXPECT_TRUE(opened->canOpen());
  EXPECT_TRUE(opened->schools().empty());
  EXPECT_FALSE(opened->loaded());

  // Key and id must belong to the same record: school2 with another id is refused, although the
  // key itself is published.
  wanted.tenantId = "id-other";
  EXPECT_THROW(model->open(wanted), foundation::FileFailure);
  // Here key and id do match, so it is the draft status that refuses the switch.
  wanted.tenant = "school3";
  wanted.tenantId = "id-3";
  EXPECT_THROW(model->open(wanted), foundation::FileFailure);
  model->setBusy(true);
  // The values that worked at the start are put back, which leaves busy as the only reason for
  // this refusal.
  wanted.tenant = "school2";
  wanted.tenantId = "id-2";
  EXPECT_THROW(model->open(wanted), foundation::FileFailure);
}

TEST_P(TenantOperationsTest, TheTenantRecordCarriesItsWritePermission) {
  auto admin = makeModel({"admin"});
  // The flag is present with the value false when no permission is stored; value() would throw if
  // it were absent.
  EXPECT_FALSE(admin->canWriteModels().data.flag("_nativeCanWriteModels").value());
  // The grant is stored under gast, while the model has the role admin: it counts for this
  // administrator too. The same model sees it on the next call, so the permission is not
  // remembered from the first one.
  put(defaultDb(), "permissies/gast",
      {{"default", DocumentValue(DocumentData{
                       {"tenants", DocumentValue(DocumentData{
                                       {"update", DocumentValue(DocumentData{{"alleRecords", DocumentValue(true)}})}})}})}});
  const auto target = admin->canWriteModels();
  EXPECT_EQ(target.scope, "tenant");
  // The source is the id of the record in tenants, "ta", and not the tenant key.
  EXPECT_EQ(target.sourceID, "ta");
  EXPECT_EQ(target.title, "School A");
  EXPECT_TRUE(target.data.flag("_nativeCanWriteModels").value());
}

TEST_P(TenantOperationsTest, OrganisationRecordsOfTheAdministratorsSchools) {
  auto admin = makeModel({"admin"});
  admin->loadScope();
  const auto schools = admin->organisationRecords("scholen");
  ASSERT_EQ(schools.size(), 1u);
  EXPECT_EQ(schools.front().id, "s1");
  // A collection outside the organisation records is an error, not an empty list.
  EXPECT_THROW(admin->organisationRecords("leerlingen"), foundation::FileFailure);
  put(tenantDb(), "vakken/v1",
      {{"naam", DocumentValue("Wiskunde")}, {"order", DocumentValue(1)}, {"schoolRef", ref(kTenant, "scholen/s1")},
       {"_fl_meta_", DocumentValue(cmsMeta("vakken"))}});
  // The subject refers to s1, the school selected by loadScope. Selecting s2 below hides the same
  // record.
  EXPECT_EQ(admin->organisationRecords("vakken").size(), 1u);
  admin->setSchoolID("s2");
  EXPECT_TRUE(admin->organisationRecords("vakken").empty());
}

TEST_P(TenantOperationsTest, TheWelcomeMailHistoryOfAPersonOfTheSchool) {
  // The callable is replaced by a fixed answer with one mail, and the fixture's services keep the
  // requests, so the test can inspect what was sent.
  registerCallable("welkomMail", [](const JSONValue&) {
    return JSONValue::object({{"mails", JSONValue::array({JSONValue::object({{"subject", "Welkom"}})})}});
  });
  auto admin = makeModel({"admin"});
  admin->loadScope();
  EXPECT_EQ(admin->welcomeMailHistory("leerlingen", "l-bob").size(), 1u);
  const auto request = services_->requests().back().second;
  // The collection decides both the action and the name of the id field: leerlingen gives
  // geschiedenisLeerling with leerlingId.
  EXPECT_EQ(request.string("action"), "geschiedenisLeerling");
  EXPECT_EQ(request.string("leerlingId"), "l-bob");
  // The count is taken before the two refused calls. If it is still the same afterwards, both were
  // stopped before a request went out.
  const auto calls = services_->requests().size();
  EXPECT_THROW(admin->welcomeMailHistory("medewerkers", "m-eve"), foundation::FileFailure);
  EXPECT_THROW(admin->welcomeMailHistory("groepen", "g1"), foundation::FileFailure);
  EXPECT_EQ(services_->requests().size(), calls);
}

TEST_P(TenantOperationsTest, NewsActionsApplyOnlyToTheItemAsLoaded) {
  auto model = central();
  DocumentData meta = cmsMeta("nieuws", "draft", "default");
  put(defaultDb(), "nieuws/n1", {{"titel", DocumentValue("Nieuw")}, {"_fl_meta_", DocumentValue(meta)}});
  // Reads the item again at each use, so that every action gets its current state. The steps about
  // a stale item use a saved copy instead.
  const auto loaded = [&] { return read(defaultDb(), "nieuws/n1").value(); };
  const auto status = [&] { return *loaded().at("_fl_meta_").member("status"); };

  // Mails only for published items.
  EXPECT_THROW(model->applyNewsAction("n1", loaded(), "testen"), foundation::FileFailure);
  // Publishing changes the status and records who did it, but keeps the other fields such as the
  // title.
  model->applyNewsAction("n1", loaded(), "publish");
  EXPECT_EQ(status(), DocumentValue("publish"));
  EXPECT_EQ(*loaded().at("_fl_meta_").member("lastModifiedBy"), DocumentValue(kAdminUid));
  EXPECT_EQ(loaded().at("titel"), DocumentValue("Nieuw"));

  // A mail action only marks the item: the action's name is stored in emails and the status stays
  // published. That mark is the pending run that blocks the actions below.
  model->applyNewsAction("n1", loaded(), "testen");
  EXPECT_EQ(loaded().at("emails"), DocumentValue("testen"));
  EXPECT_EQ(status(), DocumentValue("publish"));
  // A pending mail run refuses everything, delete included.
  for (const std::string action : {"delete", "draft", "verzenden"}) {
    EXPECT_THROW(model->applyNewsAction("n1", loaded(), action), foundation::FileFailure) << action;
  }
  EXPECT_TRUE(read(defaultDb(), "nieuws/n1").has_value());

  // Edited by someone else after loading.
  put(defaultDb(), "nieuws/n2", {{"titel", DocumentValue("Oud")}, {"_fl_meta_", DocumentValue(cmsMeta("nieuws", "publish", "default"))}});
  // This copy is kept while the record is overwritten with another title. An action on the copy
  // would otherwise act on text its user never saw.
  const auto shown = read(defaultDb(), "nieuws/n2").value();
  put(defaultDb(), "nieuws/n2", {{"titel", DocumentValue("Anders")}, {"_fl_meta_", DocumentValue(cmsMeta("nieuws", "publish", "default"))}});
  EXPECT_THROW(model->applyNewsAction("n2", shown, "draft"), foundation::FileFailure);
  EXPECT_EQ(read(defaultDb(), "nieuws/n2")->at("titel"), DocumentValue("Anders"));
  // Bad input and the wrong administrator are refused before any read.
  EXPECT_THROW(model->applyNewsAction("n/2", shown, "draft"), foundation::FileFailure);
  EXPECT_THROW(model->applyNewsAction("n2", shown, "archive"), foundation::FileFailure);
  services_->signIn(kAdminUid, std::string(kAuthTenant));
  EXPECT_THROW(makeModel({"admin"})->applyNewsAction("n2", loaded(), "delete"), foundation::FileFailure);
  // The central sign-in is restored, so that the next refusal comes from the item's own tenant and
  // the final delete can succeed.
  services_->signIn(kAdminUid, std::nullopt);
  // Another tenant's item.
  put(defaultDb(), "nieuws/n3", {{"_fl_meta_", DocumentValue(cmsMeta("nieuws", "publish", kTenant))}});
  EXPECT_THROW(model->applyNewsAction("n3", read(defaultDb(), "nieuws/n3").value(), "delete"), foundation::FileFailure);
  // A published item without a pending mail is deleted.
  model->applyNewsAction("n2", read(defaultDb(), "nieuws/n2").value(), "delete");
  EXPECT_FALSE(read(defaultDb(), "nieuws/n2").has_value());
}

TEST_P(TenantOperationsTest, TheEntreeSignInLinkOfASchool) {
  auto admin = makeModel({"admin"});
  // An empty id and a missing one are treated alike: the school gets no link.
  EXPECT_FALSE(admin->entreeLoginURL({{"entreeIdpId", DocumentValue("")}}, "https://app.example"));
  EXPECT_FALSE(admin->entreeLoginURL({}, "https://app.example"));
  // The id is percent-encoded: the space becomes %20, & becomes %26 and = becomes %3D. Unencoded,
  // the & would end the entree value at "idp 1" and add a parameter x.
  EXPECT_EQ(admin->entreeLoginURL({{"entreeIdpId", DocumentValue("idp 1&x=2")}}, "https://app.example"),
            "https://app.example/login?tenant=schoola&entree=idp%201%26x%3D2");
}

TEST_P(TenantOperationsTest, ACreatedRecordCarriesItsCmsMapAndExpiryAndIsWrittenOnce) {
  services_->signIn(kAdminUid, std::string(kAuthTenant));
  auto model = makeModel({"badmin"});
  // Only chats has a usable period. "nonsense" is not a number and counts as no choice, just like
  // vakken, which has no entry.
  model->setRetention({{"chats", "3"}, {"groepen", "nonsense"}});
  struct Case {
    const char* collection;
    bool expires;
  };
  for (const Case& c : {Case{"chats", true}, Case{"groepen", false}, Case{"vakken", false}}) {
    const std::string path = std::string(c.collection) + "/r1";
    // What the caller put under the CMS names is replaced.
    model->createRecord(backend::DocumentPath(path), c.collection,
                        {{"naam", DocumentValue("Een")},
                         {"_fl_meta_", DocumentValue("mine")},
                         {"vervaltOp", DocumentValue("never")}},
                        "publish");
    const auto stored = read(tenantDb(), path);
    ASSERT_TRUE(stored) << path;
    EXPECT_EQ(*stored->at("naam").stringValue(), "Een");
    const auto& meta = *stored->at("_fl_meta_").mapValue();
    EXPECT_EQ(*meta.at("locale").stringValue(), kTenant);
    EXPECT_EQ(*meta.at("schema").stringValue(), c.collection);
    EXPECT_EQ(*meta.at("status").stringValue(), "publish");
    // The document id is taken from the last part of the path: chats/r1 gives r1.
    EXPECT_EQ(*meta.at("docId").stringValue(), "r1");
    EXPECT_EQ(*meta.at("createdBy").stringValue(), kAdminUid);
    // The expiry is a timestamp for chats. For the other two it is stored as null, which also
    // shows that the caller's "never" is gone.
    EXPECT_EQ(stored->at("vervaltOp").timestampValue().has_value(), c.expires) << path;
    if (!c.expires) {
      EXPECT_TRUE(stored->at("vervaltOp").isNull()) << path;
    }
    // A second create at the same place is refused and changes nothing.
    EXPECT_THROW(model->createRecord(backend::DocumentPath(path), c.collection, {{"naam", DocumentValue("Twee")}}),
                 foundation::FileFailure);
    EXPECT_EQ(*read(tenantDb(), path)->at("naam").stringValue(), "Een");
  }
  // Signed out: the guard stops it before anything is written.
  services_->signOut();
  // Any exception will do here: the test fixes that the call fails, not the type of the failure.
  EXPECT_ANY_THROW(model->createRecord(backend::DocumentPath("chats/r2"), "chats", {}));
  services_->signIn(kAdminUid, std::string(kAuthTenant));
  EXPECT_FALSE(read(tenantDb(), "chats/r2"));
}

INSTANTIATE_TEST_SUITE_P(Backends, TenantOperationsTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
