/*
 * Drives a LocalBackend in a temporary folder as various signed-in users and checks which
 * documents, queries, listeners, callables and stored files they are refused. Records are seeded
 * through trustedDatabase(), which the tests use for writes the signed-in user could not make, and
 * then approached through database(), the door the rules guard. The fixture holds one backend with
 * one current session, so the last sign-in decides who a call counts as, even on a database
 * reference taken earlier. Refused writes are mostly followed by a second look through
 * trustedDatabase(), to show that the stored data stayed as it was.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "backend_test_support.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"

namespace corvane::backend::testing {
namespace {

using core::JSONValue;

// Builds the value of a record's "_fl_meta_" field. The rules read the tenant from "locale" and
// the owner from "createdBy", so recordMetaOf("lokaal", "student") makes a record of the student
// in that tenant, and "default" as tenant makes one of the central environment.
DocumentValue recordMetaOf(const char* tenant, const char* maker) {
  return DocumentValue(DocumentValue::Map{{"locale", DocumentValue(tenant)}, {"createdBy", DocumentValue(maker)},
                                          {"env", DocumentValue("production")}});
}

// An installation with an administrator and a student of "lokaal" and a
// user of the tenant "andere", each with their chats; every record written
// the way the backend itself writes them.
class AccessRulesTest : public ::testing::Test {
 protected:
  // Seeds through trustedDatabase() while nobody is signed in. The "localUsers" records written
  // here carry claims but no tenant, so for these three users the tenant comes from their
  // "accounts" record; addStaffUsers writes it in both places.
  void SetUp() override {
    BackendConfig config;
    config.dataFolder = folder_.path();
    backend_ = LocalBackend::open(config);
    auto& central = backend_->trustedDatabase();
    WriteBatch users;
    const std::pair<const char*, const char*> accounts[] = {{"admin", "lokaal"}, {"student", "lokaal"}, {"other", "andere"}};
    for (const auto& [uid, tenant] : accounts) {
      users.set(DocumentPath(std::string("accounts/") + uid),
                {{"tenant", DocumentValue(tenant)}, {"displayName", DocumentValue(uid)}});
      users.set(DocumentPath(std::string("localUsers/") + uid),
                {{"naam", DocumentValue(uid)}, {"claims", DocumentValue::fromJSON(claimsOf(uid))}});
    }
    // Two records of different tenants in one central collection, so that a query has one to
    // return and one to leave out.
    users.set(DocumentPath("chatberichten/central-other"),
              {{"_fl_meta_", recordMetaOf("andere", "other")}, {"prompt", DocumentValue("andere vraag")}});
    users.set(DocumentPath("chatberichten/central-student"),
              {{"_fl_meta_", recordMetaOf("lokaal", "student")}, {"prompt", DocumentValue("mijn vraag")}});
    central.commit(users);
    // The tenant "andere" has a database of its own, holding this one message for the tests that
    // reach across tenants.
    backend_->trustedDatabase("andere").commit(WriteBatch().set(
        DocumentPath("chatberichten/m1"), {{"_fl_meta_", recordMetaOf("andere", "other")}, {"prompt", DocumentValue("geheim")}}));
    // One chat for each of two owners in the same tenant, which lets a test tell ownership apart
    // from tenancy.
    backend_->trustedDatabase("lokaal").commit(
        WriteBatch()
            .set(DocumentPath("chats/c-admin"), {{"_fl_meta_", recordMetaOf("lokaal", "admin")}, {"titel", DocumentValue("A")}})
            .set(DocumentPath("chats/c-student"),
                 {{"_fl_meta_", recordMetaOf("lokaal", "student")}, {"titel", DocumentValue("S")}}));
  }

  // The claims serve twice: stored in "localUsers" and put in the token by signIn, so the two
  // agree for a given uid. "admin" and "otheradmin" get equal claims and differ by tenant alone; a
  // uid not named here, such as "other", gets an empty object and is a plain user of its tenant.
  static JSONValue claimsOf(const std::string& uid) {
    if (uid == "admin") return JSONValue::object({{"medewerker", true}, {"admin", true}});
    if (uid == "student") return JSONValue::object({{"leerling", true}});
    if (uid == "board") return JSONValue::object({{"medewerker", true}, {"badmin", true}});
    if (uid == "platform") return JSONValue::object({{"super", true}});
    if (uid == "otheradmin") return JSONValue::object({{"medewerker", true}, {"admin", true}});
    if (uid == "employee") return JSONValue::object({{"medewerker", true}});
    return JSONValue::object();
  }
  // The board administrator and employee of "lokaal", the administrator of
  // "andere" and the platform administrator, with an e-mail address each.
  void addStaffUsers() {
    // Only tests that call this have these users as records. It writes with set, which replaces a
    // document whole, so a second call also clears whatever a test had added to these accounts,
    // such as a role.
    const std::pair<const char*, const char*> staff[] = {
        {"board", "lokaal"}, {"platform", "default"}, {"otheradmin", "andere"}, {"employee", "lokaal"}};
    WriteBatch users;
    for (const auto& [uid, tenant] : staff) {
      users.set(DocumentPath(std::string("accounts/") + uid), {{"tenant", DocumentValue(tenant)}});
      users.set(DocumentPath(std::string("localUsers/") + uid),
                {{"tenant", DocumentValue(tenant)},
                 {"email", DocumentValue(std::string(uid) + "@school.nl")},
                 {"claims", DocumentValue::fromJSON(claimsOf(uid))}});
    }
    backend_->trustedDatabase().commit(users);
  }
  // Replaces the current session of the shared backend. It does not look whether the uid has
  // records, so a user known by claims alone can be signed in too.
  void signIn(const std::string& uid) { backend_->auth().signInWithCustomToken(backend_->createCustomToken(uid, claimsOf(uid))); }

  // Passes only when f throws a BackendError with the code permissionDenied. Returning normally is
  // a failure, another BackendError code is a failure, and an exception of another type leaves
  // this function and fails the test. A wrong path or malformed write is therefore not mistaken
  // for a refusal.
  template <typename F>
  static void expectRefused(F&& f) {
    try {
      f();
      ADD_FAILURE() << "not refused";
    } catch (const BackendError& error) {
      EXPECT_EQ(error.code(), BackendErrorCode::permissionDenied) << error.what();
    }
  }
  // Reads past the rules, so it works whoever is signed in. The record must exist and have a
  // "claims" field, since the result is dereferenced without a check.
  JSONValue storedClaims(const std::string& uid) {
    return backend_->trustedDatabase().get(DocumentPath("localUsers/" + uid)).get(FieldPath("claims"))->toJSON();
  }

  // Members are destroyed in reverse order, so the backend goes before the folder its data lies
  // in. Keep folder_ declared first.
  TempFolder folder_;
  std::unique_ptr<LocalBackend> backend_;
};

// Shows the two ways a read is denied: a get of a forbidden document throws, while a query or
// count over a mixed collection leaves the forbidden documents out.
TEST_F(AccessRulesTest, AStudentReadsOnlyTheirOwnLocalUsersRecord) {
  signIn("student");
  auto& central = backend_->database();
  expectRefused([&] { central.get(DocumentPath("localUsers/admin")); });
  EXPECT_TRUE(central.get(DocumentPath("localUsers/student")).exists());
  // SetUp stored three records in this collection: admin, student and other. The student gets 1 of
  // the 3 and no error, and count must apply the same filter, or it would reveal how many users
  // exist.
  const auto listed = central.query(Query(CollectionPath("localUsers")));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.documents[0].id(), "student");
  EXPECT_EQ(central.count(Query(CollectionPath("localUsers"))), 1);
  // An administrator reads the users of their own tenant only.
  signIn("admin");
  EXPECT_TRUE(central.get(DocumentPath("localUsers/student")).exists());
  expectRefused([&] { central.get(DocumentPath("localUsers/other")); });
  // Nobody signed in reads none.
  backend_->auth().signOut();
  expectRefused([&] { central.get(DocumentPath("localUsers/student")); });
  // Without a session the filter leaves nothing, so the count is 0 rather than an error, unlike
  // the get above.
  EXPECT_EQ(central.count(Query(CollectionPath("localUsers"))), 0);
}

// Tries the same five writes as a student, as an administrator and without a session. The
// administrator's claims make no difference here: "localUsers" holds the claims the rules rely on,
// so writing it would let a caller raise their own rights.
TEST_F(AccessRulesTest, NobodyWritesClaimsOrLocalUsersThroughThePublicInterface) {
  const DocumentData superClaims{{"claims", DocumentValue::fromJSON(JSONValue::object({{"super", true}}))}};
  const JSONValue before = storedClaims("student");
  for (const char* uid : {"student", "admin", ""}) {
    SCOPED_TRACE(uid);
    if (*uid != 0) signIn(uid);
    else backend_->auth().signOut();
    auto& central = backend_->database();
    expectRefused([&] { central.commit(WriteBatch().setMerge(DocumentPath("localUsers/student"), superClaims)); });
    // A dotted path reaches inside the claims map without naming the field "claims" by itself, so
    // a check on whole field names would miss it.
    expectRefused([&] {
      central.commit(WriteBatch().update(DocumentPath("localUsers/student"),
                                         {{FieldPath("claims.super"), DocumentValue(true)}}));
    });
    expectRefused([&] { central.commit(WriteBatch().remove(DocumentPath("localUsers/student"))); });
    expectRefused([&] { central.commit(WriteBatch().set(DocumentPath("localUsers/mallory"), superClaims)); });
    // The refusal has to come out of runTransaction itself; the callback merely records the write
    // and does not catch anything.
    expectRefused([&] {
      central.runTransaction([&](Transaction& transaction) {
        transaction.setMerge(DocumentPath("localUsers/student"), superClaims);
      });
    });
  }
  // Compares with the claims taken before the loop, so a change that slipped through in one of the
  // rounds shows up here, even if the call also reported a refusal.
  EXPECT_EQ(storedClaims("student"), before);
  EXPECT_FALSE(backend_->trustedDatabase().get(DocumentPath("localUsers/mallory")).exists());
}

// Separates the fields of an account that its user may change from those that decide rights:
// claims, tenant and role stay put, while a setting such as "thema" may be merged in.
TEST_F(AccessRulesTest, AnAccountsTenantAndClaimsChangeOnlyThroughTheBackend) {
  signIn("student");
  auto& central = backend_->database();
  // The administrator's checks below use entries of this array by index: 0 is the claims and 2 the
  // role. Adding an entry in front, or reordering them, changes what those checks test.
  const DocumentData attempts[] = {
      {{"claims", DocumentValue::fromJSON(JSONValue::object({{"super", true}}))}},
      {{"tenant", DocumentValue("andere")}},
      {{"permissions", DocumentValue("beheer")}},
  };
  for (const auto& fields : attempts) {
    expectRefused([&] { central.commit(WriteBatch().setMerge(DocumentPath("accounts/student"), fields)); });
  }
  // A set that would drop the tenant is refused too.
  expectRefused([&] { central.commit(WriteBatch().set(DocumentPath("accounts/student"), {{"thema", DocumentValue("donker")}})); });
  // Another user's account is not the student's to write.
  expectRefused([&] { central.commit(WriteBatch().setMerge(DocumentPath("accounts/admin"), {{"thema", DocumentValue("x")}})); });
  // Their own settings are.
  central.commit(WriteBatch().setMerge(DocumentPath("accounts/student"), {{"thema", DocumentValue("donker")}}));
  // Both fields are read back because the merge has to add "thema" and leave the tenant standing;
  // a merge that replaced the record would lose the tenant.
  const auto account = backend_->trustedDatabase().get(DocumentPath("accounts/student"));
  EXPECT_EQ(*account.get(FieldPath("tenant"))->stringValue(), "lokaal");
  EXPECT_EQ(*account.get(FieldPath("thema"))->stringValue(), "donker");
  // The administrator sets a role of their tenant's account, not its claims.
  backend_->trustedDatabase().commit(WriteBatch().set(DocumentPath("permissies/docent"),
                                                      {{"kanToegekendWordenDoor", DocumentValue("admin")}}));
  signIn("admin");
  // The role is granted by reference, and it is accepted because the record "permissies/docent"
  // stored just above names "admin" as the one who may grant it. Without that record the grant
  // would be refused.
  central.commit(WriteBatch().setMerge(DocumentPath("accounts/student"),
                                       {{"permissions", DocumentValue(DocumentReference{"(default)", "permissies/docent"})}}));
  expectRefused([&] { central.commit(WriteBatch().setMerge(DocumentPath("accounts/student"), attempts[0])); });
  // Entry 2 sets a role, a field the administrator did change for the student, but this account
  // belongs to "andere".
  expectRefused([&] { central.commit(WriteBatch().setMerge(DocumentPath("accounts/other"), attempts[2])); });
}

// Covers the write shapes that could change the tenant or claims without a plain assignment to
// those fields: dotted paths, merged maps, emptied maps and field transforms, sent both as a batch
// and in a transaction.
TEST_F(AccessRulesTest, NoWriteShapeMovesAnAccountToAnotherTenant) {
  // The student's account names its tenant through its metadata only.
  auto& trusted = backend_->trustedDatabase();
  // Replaces the account from SetUp, which had a "tenant" field, with one that has none. The rules
  // must then fall back on "_fl_meta_.locale", which makes that field as sensitive as "tenant"
  // itself.
  trusted.commit(WriteBatch().set(
      DocumentPath("accounts/student"),
      {{"displayName", DocumentValue("student")},
       {"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("lokaal")}})},
       {"claims", DocumentValue::fromJSON(JSONValue::object({{"leerling", true}}))}}));
  const auto before = trusted.get(DocumentPath("accounts/student"));
  signIn("student");
  auto& central = backend_->database();
  const DocumentPath account("accounts/student");
  // The lambda is called on the spot, so the list can be filled step by step and still be const.
  // The first string of a pair is the label shown when that attempt fails.
  const std::vector<std::pair<const char*, WriteBatch>> attempts = [&] {
    std::vector<std::pair<const char*, WriteBatch>> out;
    out.emplace_back("locale", WriteBatch().update(account, {{FieldPath("_fl_meta_.locale"), DocumentValue("andere")}}));
    out.emplace_back("metadata", WriteBatch().setMerge(account, {{"_fl_meta_", DocumentValue(DocumentValue::Map{
                                                                                {"locale", DocumentValue("andere")}})}}));
    out.emplace_back("no tenant", WriteBatch().update(account, {{FieldPath("_fl_meta_.locale"), DocumentValue("default")}}));
    // The account has no "tenant" field now, so this path would create one as a nested map. The
    // check has to look at the first segment of a path, not just at an exact match with "tenant".
    out.emplace_back("deep tenant", WriteBatch().update(account, {{FieldPath("tenant.naam.x"), DocumentValue("andere")}}));
    out.emplace_back("deep claims", WriteBatch().update(account, {{FieldPath("claims.super.x"), DocumentValue(true)}}));
    out.emplace_back("emptied claims", WriteBatch().setMerge(account, {{"claims", DocumentValue(DocumentValue::Map{})}}));
    // Here the map of changed fields is empty and the change sits in the transform list, so a
    // check that walks the fields alone would see nothing to refuse.
    out.emplace_back("transform", WriteBatch().update(account, {},
                                                      {FieldTransform::arrayUnion(FieldPath("tenant"), {DocumentValue("andere")})}));
    out.emplace_back("transform of claims", WriteBatch().update(account, {}, {FieldTransform::deleteField(FieldPath("claims"))}));
    return out;
  }();
  // Each batch is sent twice, once whole and once with its writes replayed in a transaction,
  // because both routes must apply the same rules.
  for (const auto& [name, batch] : attempts) {
    SCOPED_TRACE(name);
    expectRefused([&] { central.commit(batch); });
    expectRefused([&] {
      central.runTransaction([&](Transaction& transaction) {
        for (const auto& write : batch.writes()) transaction.apply(write);
      });
    });
  }
  // The whole document is compared, so a stray field that none of the attempts was meant to leave
  // behind counts as a change as well.
  EXPECT_EQ(*trusted.get(account).data, *before.data);
  // Their settings they still save, with the metadata they have.
  central.commit(WriteBatch().setMerge(account, {{"thema", DocumentValue("donker")},
                                                 {"_fl_meta_", DocumentValue(DocumentValue::Map{
                                                                   {"locale", DocumentValue("lokaal")}})}}));
  // Signs in anew before trying the other tenant, so that a tenant remembered from the earlier
  // sign-in cannot hide an account that did move.
  signIn("student");
  expectRefused([&] { backend_->database("andere").get(DocumentPath("chatberichten/m1")); });
}

// Follows one account through being disabled and enabled again. Signing in keeps working
// throughout; what the disabled account loses is access to its tenant's data, along with the means
// to restore it.
TEST_F(AccessRulesTest, ADisabledAccountReachesNoTenantAndDoesNotEnableItself) {
  auto& trusted = backend_->trustedDatabase();
  signIn("student");
  // This reference is kept across the later sign-ins on purpose. The same object serves the
  // student, refuses them once disabled and serves them again at the end, so access is decided at
  // the call and not when database() was called.
  auto& tenant = backend_->database("lokaal");
  EXPECT_TRUE(tenant.get(DocumentPath("chats/c-student")).exists());
  // The administrator disables the account while its session runs.
  signIn("admin");
  backend_->database().commit(WriteBatch().setMerge(DocumentPath("accounts/student"), {{"enabled", DocumentValue("No")}}));
  signIn("student");
  expectRefused([&] { tenant.get(DocumentPath("chats/c-student")); });
  // Two spellings of the same value, so that a check against one exact string does not let the
  // other through.
  for (const char* value : {"Yes", "yes"}) {
    expectRefused([&] {
      backend_->database().commit(WriteBatch().setMerge(DocumentPath("accounts/student"), {{"enabled", DocumentValue(value)}}));
    });
  }
  // Removing the field is another way to enable the account, since an account without "enabled"
  // counts as active: the one from SetUp has no such field and could read its chat above.
  expectRefused([&] {
    backend_->database().commit(WriteBatch().update(DocumentPath("accounts/student"), {}, {FieldTransform::deleteField(FieldPath("enabled"))}));
  });
  // Reads the stored record rather than the error codes, which proves that none of the attempts
  // above took effect.
  EXPECT_TRUE(isDisabledAccount(*trusted.get(DocumentPath("accounts/student")).data));
  // Enabled again by the administrator, it reaches its tenant again.
  signIn("admin");
  backend_->database().commit(WriteBatch().setMerge(DocumentPath("accounts/student"), {{"enabled", DocumentValue("Yes")}}));
  signIn("student");
  EXPECT_TRUE(tenant.get(DocumentPath("chats/c-student")).exists());
}

// Checks the default for a user with no tenant at all: a missing tenant must lead to refusal and
// must not be taken as a match with every tenant.
TEST_F(AccessRulesTest, AnEmailAccountLeftWithoutRecordsReachesNoTenant) {
  // Its making broke off after the password was stored: the account signs
  // in, but belongs to no tenant, let alone to every one.
  backend_->auth().createUser("verdwaald@example.org", "geheim123");
  expectRefused([&] { backend_->database("lokaal").get(DocumentPath("chats/c-student")); });
  expectRefused([&] { backend_->database("andere").get(DocumentPath("chatberichten/m1")); });
  expectRefused([&] { backend_->database().get(DocumentPath("chatberichten/central-other")); });
  // SetUp stored three accounts, yet this user's query returns none of them and does not throw, in
  // line with the filtering of central queries.
  EXPECT_TRUE(backend_->database().query(Query(CollectionPath("accounts"))).empty());
}

// Checks that roles and limits, which decide what others may do, are beyond a student in the
// central database and in the tenant's own, and then who may change them where.
TEST_F(AccessRulesTest, AStudentChangesNoRoleAndNoLimits) {
  // The role exists in both databases, because the loop below reads it back in each and looks into
  // its data, which needs a stored document.
  backend_->trustedDatabase().commit(WriteBatch().set(DocumentPath("permissies/leerling"), {{"naam", DocumentValue("Leerling")}}));
  backend_->trustedDatabase("lokaal").commit(
      WriteBatch()
          .set(DocumentPath("permissies/leerling"), {{"naam", DocumentValue("Leerling")}})
          .set(DocumentPath("limieten/lokaal"),
               {{"_fl_meta_", recordMetaOf("lokaal", "admin")}, {"leerlingMcpToegang", DocumentValue(false)}}));
  // Here "tenant" is a map of rights inside a role record, not the name of a tenant as in an
  // account.
  const DocumentData rights{{"tenant", DocumentValue(DocumentValue::Map{{"permissies", DocumentValue(true)}})}};
  signIn("student");
  for (const char* database : {"(default)", "lokaal"}) {
    SCOPED_TRACE(database);
    auto& db = backend_->database(database);
    expectRefused([&] { db.commit(WriteBatch().setMerge(DocumentPath("permissies/leerling"), rights)); });
    expectRefused([&] { db.commit(WriteBatch().set(DocumentPath("permissies/eigen"), rights)); });
    expectRefused([&] { db.commit(WriteBatch().remove(DocumentPath("permissies/leerling"))); });
    expectRefused([&] {
      db.runTransaction([&](Transaction& transaction) { transaction.setMerge(DocumentPath("permissies/leerling"), rights); });
    });
    // The student may read the role, so this read goes through the rules as well. It shows that
    // the refused merges did not leave the "tenant" rights behind.
    EXPECT_FALSE(db.get(DocumentPath("permissies/leerling")).data->contains("tenant"));
  }
  auto& tenant = backend_->database("lokaal");
  expectRefused([&] {
    tenant.commit(WriteBatch().setMerge(DocumentPath("limieten/lokaal"), {{"leerlingMcpToegang", DocumentValue(true)}}));
  });
  EXPECT_EQ(*backend_->trustedDatabase("lokaal").get(DocumentPath("limieten/lokaal")).get(FieldPath("leerlingMcpToegang")),
            DocumentValue(false));
  // Administrators keep their tenant's; the central roles are the central
  // environment's.
  signIn("admin");
  // The reference was taken while the student was signed in and now serves the administrator: the
  // same write that was refused above goes through.
  tenant.commit(WriteBatch().setMerge(DocumentPath("limieten/lokaal"), {{"leerlingMcpToegang", DocumentValue(true)}}));
  tenant.commit(WriteBatch().setMerge(DocumentPath("permissies/leerling"), rights));
  // Identical to the write just made in the tenant's database, and refused because the central
  // role applies beyond one tenant. The platform administrator makes it below.
  expectRefused([&] { backend_->database().commit(WriteBatch().setMerge(DocumentPath("permissies/leerling"), rights)); });
  signIn("platform");
  backend_->database().commit(WriteBatch().setMerge(DocumentPath("permissies/leerling"), rights));
}

// Compares a database that belongs to another tenant, where each operation is refused outright,
// with the central database, where records of several tenants lie together and are judged one by
// one.
TEST_F(AccessRulesTest, AnotherTenantsDocumentsAreRefused) {
  signIn("student");
  auto& foreign = backend_->database("andere");
  expectRefused([&] { foreign.get(DocumentPath("chatberichten/m1")); });
  // A query on a foreign database throws instead of returning an empty result. In the central
  // database the same collection is filtered, as the listing further down shows.
  expectRefused([&] { foreign.query(Query(CollectionPath("chatberichten"))); });
  expectRefused([&] { foreign.count(Query(CollectionPath("chatberichten"))); });
  expectRefused([&] {
    foreign.commit(WriteBatch().set(DocumentPath("chatberichten/m2"), {{"prompt", DocumentValue("x")}}));
  });
  expectRefused([&] { foreign.runTransaction([](Transaction& transaction) { transaction.get(DocumentPath("chatberichten/m1")); }); });
  // The refusal arrives as an exception from the call that starts the listener, so the callback
  // for snapshots is never needed.
  expectRefused([&] { foreign.listenQuery(Query(CollectionPath("chatberichten")), [](const QuerySnapshot&) {}); });
  // In the default database: the other tenant's record is refused and left
  // out of a query; no record is written for another tenant.
  auto& central = backend_->database();
  expectRefused([&] { central.get(DocumentPath("chatberichten/central-other")); });
  // The collection holds "central-other" and "central-student". Their "locale" decides: the first
  // is left out, the second stays, so the size is 1.
  const auto listed = central.query(Query(CollectionPath("chatberichten")));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.documents[0].id(), "central-student");
  // The student is named as maker, truthfully, but the record is for "andere". Being the maker
  // does not make up for the wrong tenant.
  expectRefused([&] {
    central.commit(WriteBatch().set(DocumentPath("chatberichten/planted"),
                                    {{"_fl_meta_", recordMetaOf("andere", "student")}}));
  });
  expectRefused([&] { central.get(DocumentPath("accounts/other")); });
  // The central environment's records are read by all, written by its own.
  backend_->trustedDatabase().commit(
      WriteBatch().set(DocumentPath("nieuws/central"), {{"_fl_meta_", recordMetaOf("default", "platform")}}));
  EXPECT_TRUE(central.get(DocumentPath("nieuws/central")).exists());
  expectRefused([&] { central.commit(WriteBatch().setMerge(DocumentPath("nieuws/central"), {{"titel", DocumentValue("x")}})); });
  // Records marked "default" are readable by everyone here, so a student who could create one
  // would be able to publish to other tenants.
  expectRefused([&] {
    central.commit(WriteBatch().set(DocumentPath("nieuws/planted"), {{"_fl_meta_", recordMetaOf("default", "student")}}));
  });
  // A board administrator of "lokaal" administers that tenant only.
  backend_->auth().signInWithCustomToken(
      backend_->createCustomToken("admin", JSONValue::object({{"medewerker", true}, {"badmin", true}})));
  expectRefused([&] { foreign.get(DocumentPath("chatberichten/m1")); });
  expectRefused([&] { central.get(DocumentPath("chatberichten/central-other")); });
  EXPECT_TRUE(backend_->database("lokaal").get(DocumentPath("chats/c-student")).exists());
  // The other tenant's own user reads it; a platform administrator too.
  signIn("other");
  EXPECT_TRUE(foreign.get(DocumentPath("chatberichten/m1")).exists());
  // This uid has no "accounts" or "localUsers" record in this test, so the access rests on the
  // "super" claim in the token and not on a stored tenant.
  backend_->auth().signInWithCustomToken(backend_->createCustomToken("platform", JSONValue::object({{"super", true}})));
  EXPECT_TRUE(foreign.get(DocumentPath("chatberichten/m1")).exists());
}

// Within one tenant, ownership decides. A student sees and changes the chats whose "createdBy" is
// their uid, whether by get, query, write or listener, while the tenant's administrator reaches
// the others' too.
TEST_F(AccessRulesTest, AnotherUsersChatsAreRefused) {
  signIn("student");
  auto& tenant = backend_->database("lokaal");
  expectRefused([&] { tenant.get(DocumentPath("chats/c-admin")); });
  EXPECT_TRUE(tenant.get(DocumentPath("chats/c-student")).exists());
  const auto listed = tenant.query(Query(CollectionPath("chats")));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.documents[0].id(), "c-student");
  expectRefused([&] { tenant.commit(WriteBatch().setMerge(DocumentPath("chats/c-admin"), {{"titel", DocumentValue("x")}})); });
  expectRefused([&] { tenant.commit(WriteBatch().remove(DocumentPath("chats/c-admin"))); });
  // The record does not exist yet, so there is no stored owner to compare with. The rule has to
  // judge the metadata in the new record itself, or a student could plant chats in the
  // administrator's name.
  expectRefused([&] {
    tenant.commit(WriteBatch().set(DocumentPath("chats/c-forged"), {{"_fl_meta_", recordMetaOf("lokaal", "admin")}}));
  });
  // Makes the second chat that the student owns. The query listener below counts on it:
  // "c-student" and "c-new" give 2, while "c-admin" stays out.
  tenant.commit(WriteBatch().set(DocumentPath("chats/c-new"), {{"_fl_meta_", recordMetaOf("lokaal", "student")}}));

  // A listener on another user's chat is told once, and its query
  // listener sees only the student's own.
  std::mutex mutex;
  // The listener callbacks may run on another thread, so what they write is guarded by the mutex
  // and announced through this condition variable.
  std::condition_variable changed;
  std::optional<BackendError> refused;
  std::optional<std::size_t> seen;
  // A refused document listener reports through its error callback, unlike the listener on a
  // foreign database, which throws at once. The handles are declared after the mutex and the
  // results, so they are destroyed before the state their callbacks use.
  auto document = tenant.listenDocument(
      DocumentPath("chats/c-admin"), [](const DocumentSnapshot&) { ADD_FAILURE() << "delivered"; },
      [&](const BackendError& error) {
        std::lock_guard lock(mutex);
        refused = error;
        changed.notify_all();
      });
  auto list = tenant.listenQuery(Query(CollectionPath("chats")), [&](const QuerySnapshot& snapshot) {
    std::lock_guard lock(mutex);
    seen = snapshot.size();
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  // Waits until both the refusal and the first snapshot have arrived, in whichever order. The ten
  // seconds only bound a failing run; the predicate also covers callbacks that ran before the wait
  // began.
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return refused && seen; }));
  EXPECT_EQ(refused->code(), BackendErrorCode::permissionDenied);
  EXPECT_EQ(*seen, 2u);
  // The commit by the administrator below can trigger the query listener again, and its callback
  // takes this mutex. Holding the lock any longer could keep that delivery waiting.
  lock.unlock();

  // Staff of the tenant read it; the administrator may change it.
  signIn("admin");
  EXPECT_TRUE(tenant.get(DocumentPath("chats/c-student")).exists());
  tenant.commit(WriteBatch().setMerge(DocumentPath("chats/c-student"), {{"gemarkeerd", DocumentValue(true)}}));
}

// For documents under "accounts/<uid>/" the path names the owner. That user and the administrators
// of the user's tenant have access, whatever tenant the record's own metadata states.
TEST_F(AccessRulesTest, WhatLiesBelowAnAccountIsItsUsersAndTheirAdministrators) {
  backend_->trustedDatabase().commit(WriteBatch().set(DocumentPath("accounts/admin/transcripties/t1"),
                                                      {{"_fl_meta_", recordMetaOf("default", "admin")}}));
  signIn("student");
  auto& central = backend_->database();
  expectRefused([&] { central.get(DocumentPath("accounts/admin/transcripties/t1")); });
  // This write carries no metadata, so the refusal must follow from the path alone.
  expectRefused([&] {
    central.commit(WriteBatch().set(DocumentPath("accounts/admin/transcripties/t2"), {{"text", DocumentValue("x")}}));
  });
  // Their own, also with the central metadata the app gives them.
  central.commit(WriteBatch().set(DocumentPath("accounts/student/transcripties/t3"),
                                  {{"_fl_meta_", recordMetaOf("default", "student")}}));
  EXPECT_TRUE(central.get(DocumentPath("accounts/student/transcripties/t3")).exists());
  signIn("admin");
  EXPECT_TRUE(central.get(DocumentPath("accounts/student/transcripties/t3")).exists());
  // The record is marked "default", a mark that makes "nieuws/central" readable by all in another
  // test. Below an account it opens nothing to a user of another tenant.
  signIn("other");
  expectRefused([&] { central.get(DocumentPath("accounts/student/transcripties/t3")); });
}

// Runs a table of who may delete whose account, then checks that a batch is refused as a whole.
// Deleting needs an administrator of the account's tenant or of the platform, and not even those
// may delete their own account.
TEST_F(AccessRulesTest, AnAccountIsDeletedOnlyByAnAdministratorOfItsTenant) {
  auto& trusted = backend_->trustedDatabase();
  addStaffUsers();
  // The account as the administration stores it: its tenant, role and
  // sign-in state, with the claims its user was given.
  const auto seedAccount = [&](const std::string& uid, const char* tenant) {
    DocumentData data{{"email", DocumentValue(uid + "@school.nl")},
                      {"enabled", DocumentValue("Yes")},
                      {"permissions", DocumentValue("leerling")},
                      {"claims", DocumentValue::fromJSON(claimsOf(uid))}};
    // An account without a tenant gets no "tenant" field at all, rather than a field holding an
    // empty text.
    if (*tenant != 0) data["tenant"] = DocumentValue(tenant);
    trusted.commit(WriteBatch().set(DocumentPath("accounts/" + uid), std::move(data)));
  };
  struct Case {
    const char* caller;
    const char* account;
    const char* tenant;  // of the account; "" for none
    bool inTransaction;
    bool allowed;
  };
  // The cases share one backend and run in order. A round seeds just the account it is about, so
  // accounts deleted by earlier rounds stay gone until a later round seeds them again; a new case
  // should not count on its caller having an account.
  const Case cases[] = {
      {"admin", "student", "lokaal", false, true},        // an administrator of its tenant
      {"admin", "student", "lokaal", true, true},         // also in a transaction
      {"board", "student", "lokaal", false, true},        // a board administrator of its tenant
      {"platform", "other", "andere", false, true},       // a platform administrator
      {"platform", "stray", "", true, true},              // also of an account of no tenant
      {"student", "admin", "lokaal", false, false},       // no administrator
      {"employee", "student", "lokaal", true, false},     // staff, no administrator
      {"otheradmin", "student", "lokaal", false, false},  // an administrator of another tenant
      {"admin", "other", "andere", true, false},
      {"admin", "stray", "", false, false},               // an account of no tenant
      {"student", "student", "lokaal", false, false},     // the own account
      {"admin", "admin", "lokaal", true, false},
      {"platform", "platform", "default", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.caller) + " deletes " + c.account + (c.inTransaction ? " in a transaction" : ""));
    seedAccount(c.account, c.tenant);
    const auto before = trusted.get(DocumentPath(std::string("accounts/") + c.account));
    signIn(c.caller);
    auto& central = backend_->database();
    // The transaction reads the account before removing it, the usual order for a transaction,
    // while the batch removes it blind. For a refused case the read may be what is refused, and
    // the expectation is the same.
    const auto remove = [&] {
      if (c.inTransaction) {
        central.runTransaction([&](Transaction& transaction) {
          transaction.get(DocumentPath(std::string("accounts/") + c.account));
          transaction.remove(DocumentPath(std::string("accounts/") + c.account));
        });
      } else {
        central.commit(WriteBatch().remove(DocumentPath(std::string("accounts/") + c.account)));
      }
    };
    if (c.allowed) {
      EXPECT_NO_THROW(remove());
      EXPECT_FALSE(trusted.get(DocumentPath(std::string("accounts/") + c.account)).exists());
    } else {
      expectRefused(remove);
      // Existence is checked first because the comparison dereferences the data; the equality then
      // shows that a refused delete did not alter the record either.
      const auto after = trusted.get(DocumentPath(std::string("accounts/") + c.account));
      ASSERT_TRUE(after.exists());
      EXPECT_EQ(*after.data, *before.data);
    }
  }
  // A batch with one refused delete removes nothing.
  seedAccount("student", "lokaal");
  seedAccount("other", "andere");
  signIn("admin");
  // The administrator may delete the first account but not the second. The allowed delete stands
  // in front, so applying the batch write by write would remove "student" before the refusal came.
  expectRefused([&] {
    backend_->database().commit(
        WriteBatch().remove(DocumentPath("accounts/student")).remove(DocumentPath("accounts/other")));
  });
  EXPECT_TRUE(trusted.get(DocumentPath("accounts/student")).exists());
  EXPECT_TRUE(trusted.get(DocumentPath("accounts/other")).exists());
}

// The ways a write reaches a record: each as the app's code sends one.
enum class WriteKind { set, merge, update, remove, batch, transaction };
// The test below loops over this array, so a new enumerator is tried only once it is added here,
// besides getting a label and a branch in the test's switch.
constexpr WriteKind kWriteKinds[] = {WriteKind::set,    WriteKind::merge, WriteKind::update,
                                     WriteKind::remove, WriteKind::batch, WriteKind::transaction};
// Gives the label for failure traces. The switch has no default, so a compiler that checks enum
// switches can point out an enumerator without a label; the last return covers values outside the
// enum.
const char* writeKindName(WriteKind kind) {
  switch (kind) {
    case WriteKind::set: return "set";
    case WriteKind::merge: return "merge";
    case WriteKind::update: return "update";
    case WriteKind::remove: return "delete";
    case WriteKind::batch: return "batch";
    case WriteKind::transaction: return "transaction";
  }
  return "";
}

// Tries 20 records as 5 users with 6 kinds of write, 600 attempts in all, and compares the outcome
// with a small table of who may write what. The rule depends on the collection, the database and,
// for lessons, the maker.
TEST_F(AccessRulesTest, ATenantsRecordsAreWrittenByTheRolesTheirCollectionNames) {
  addStaffUsers();
  // The groups are nested: "central" is the platform administrator, "administrators" adds those of
  // the tenant and its board, and "staff" adds the employee. A student falls in none of them.
  enum class Writers { staff, administrators, central };
  struct Case {
    const char* database;
    const char* path;
    const char* locale;  // of the record; none for a record of no tenant
    const char* maker;
    Writers writers;
  };
  const Case cases[] = {
      {"lokaal", "medewerkers/m1", "lokaal", "admin", Writers::administrators},
      {"lokaal", "leerlingen/l1", "lokaal", "admin", Writers::administrators},
      {"lokaal", "scholen/s1", "lokaal", "admin", Writers::administrators},
      {"lokaal", "vakken/v1", "lokaal", "admin", Writers::administrators},
      {"lokaal", "permissies/docent", nullptr, "admin", Writers::administrators},
      {"lokaal", "limieten/lokaal", "lokaal", "admin", Writers::administrators},
      {"lokaal", "modellen/m1", "lokaal", "admin", Writers::administrators},
      {"lokaal", "nieuws/n1", "lokaal", "admin", Writers::administrators},
      {"lokaal", "videos/v1", "lokaal", "admin", Writers::administrators},
      {"lokaal", "documentatie/d1", "lokaal", "admin", Writers::administrators},
      {"lokaal", "scholen/s1/somtodaySyncLogs/l1", "lokaal", "admin", Writers::administrators},
      {"lokaal", "groepen/g1", "lokaal", "admin", Writers::staff},
      {"lokaal", "lesgroepen/lg1", "lokaal", "admin", Writers::staff},
      {"lokaal", "lessen/eigen", "lokaal", "employee", Writers::staff},
      // Another teacher's lesson is changed by an administrator only.
      {"lokaal", "lessen/van-admin", "lokaal", "admin", Writers::administrators},
      {"(default)", "tenants/lokaal", "lokaal", "admin", Writers::administrators},
      {"(default)", "klanten/k1", "lokaal", "admin", Writers::administrators},
      {"(default)", "abonnementen/a1", "lokaal", "admin", Writers::administrators},
      {"(default)", "nieuws/n2", "lokaal", "admin", Writers::administrators},
      // Who grants a role is the central environment's to say.
      {"(default)", "permissies/docent", nullptr, "platform", Writers::central},
  };
  // The expected outcome, worked out by exclusion and so valid just for the five uids of the loop
  // below. The employee may write "groepen/g1", which is for staff, but not "vakken/v1"; the
  // administrator may write both, but not the central "permissies/docent". A new uid would count
  // as staff and administrator unless it is excluded here.
  const auto allowed = [](Writers writers, const std::string& uid) {
    switch (writers) {
      case Writers::staff: return uid != "student";
      case Writers::administrators: return uid != "student" && uid != "employee";
      case Writers::central: return uid == "platform";
    }
    return false;
  };
  for (const std::string uid : {"student", "employee", "admin", "board", "platform"}) {
    signIn(uid);
    for (const auto& c : cases) {
      auto& trusted = backend_->trustedDatabase(c.database);
      auto& db = backend_->database(c.database);
      const DocumentPath path(c.path);
      DocumentData seeded{{"naam", DocumentValue("oud")}};
      // A null locale leaves the metadata out entirely, as for the role records, so the rule has
      // to decide from the database and collection without a tenant or maker to go by.
      if (c.locale != nullptr) seeded["_fl_meta_"] = recordMetaOf(c.locale, c.maker);
      // A chat that the caller may create on their own, used as the harmless first write of the
      // batch. The uid in its id keeps the users' rounds apart.
      const DocumentPath companion("chats/batch-" + uid);
      for (const auto kind : kWriteKinds) {
        SCOPED_TRACE(uid + " " + writeKindName(kind) + " " + c.database + "/" + c.path);
        // Restores the record before each attempt, since an earlier allowed write may have changed
        // or deleted it, and removes the companion so that finding it afterwards can only mean
        // that this batch was partly applied.
        trusted.commit(WriteBatch().set(path, seeded).remove(companion));
        // Starts from the seeded data so that the set keeps the metadata. Replacing the record
        // without it would also change its tenant and maker, and then a refusal could have another
        // cause than the role.
        DocumentData replaced = seeded;
        replaced["naam"] = DocumentValue("nieuw");
        const auto write = [&] {
          switch (kind) {
            case WriteKind::set: db.commit(WriteBatch().set(path, replaced)); break;
            case WriteKind::merge: db.commit(WriteBatch().setMerge(path, {{"naam", DocumentValue("nieuw")}})); break;
            case WriteKind::update: db.commit(WriteBatch().update(path, {{FieldPath("naam"), DocumentValue("nieuw")}})); break;
            case WriteKind::remove: db.commit(WriteBatch().remove(path)); break;
            case WriteKind::batch:
              // Refused whole with the caller's own new chat in front.
              db.commit(WriteBatch()
                            .set(companion, {{"_fl_meta_", recordMetaOf("lokaal", uid.c_str())}})
                            .update(path, {{FieldPath("naam"), DocumentValue("nieuw")}}));
              break;
            case WriteKind::transaction:
              db.runTransaction([&](Transaction& transaction) {
                transaction.get(path);
                transaction.setMerge(path, {{"naam", DocumentValue("nieuw")}});
              });
              break;
          }
        };
        const auto after = [&] { return trusted.get(path); };
        if (allowed(c.writers, uid)) {
          EXPECT_NO_THROW(write());
          if (kind == WriteKind::remove) EXPECT_FALSE(after().exists());
          else EXPECT_EQ(*after().get(FieldPath("naam")), DocumentValue("nieuw"));
        } else {
          expectRefused(write);
          const auto stored = after();
          ASSERT_TRUE(stored.exists());
          // The whole record must equal the seed. The companion is checked for every kind of
          // write; only the batch could have created it.
          EXPECT_EQ(*stored.data, seeded);
          EXPECT_FALSE(trusted.get(companion).exists());
        }
      }
    }
  }
  // A teacher makes a lesson of their own, not one in another's name.
  signIn("employee");
  auto& tenant = backend_->database("lokaal");
  // Creating is judged by the maker in the new record: the employee's own uid is accepted here and
  // the administrator's is refused below, although both lessons are for the same tenant.
  tenant.commit(WriteBatch().set(DocumentPath("lessen/nieuw"), {{"_fl_meta_", recordMetaOf("lokaal", "employee")}}));
  expectRefused([&] {
    tenant.commit(WriteBatch().set(DocumentPath("lessen/vals"), {{"_fl_meta_", recordMetaOf("lokaal", "admin")}}));
  });
  EXPECT_FALSE(backend_->trustedDatabase("lokaal").get(DocumentPath("lessen/vals")).exists());
}

// Checks the one exception to the rule that "medewerkers" is kept by administrators: employees may
// set their own "hoofdvestiging" to a school already in their "alleVestigingen", with the
// modification date, and change nothing else.
TEST_F(AccessRulesTest, AnEmployeeMovesOnlyTheMainLocationOfTheirOwnRecord) {
  addStaffUsers();
  auto& trusted = backend_->trustedDatabase("lokaal");
  const auto school = [](const char* id) { return DocumentValue(DocumentReference{"lokaal", std::string("scholen/") + id}); };
  // The person starts at "noord" and belongs to "noord" and "zuid". A move to "zuid" is therefore
  // within their schools, and one to "elders" is not.
  const auto person = [&](const char* email) {
    return DocumentData{{"_fl_meta_", recordMetaOf("lokaal", "admin")},
                        {"email", DocumentValue(email)},
                        {"isDocent", DocumentValue(false)},
                        {"hoofdvestiging", school("noord")},
                        {"alleVestigingen", DocumentValue(DocumentValue::Array{school("noord"), school("zuid")})}};
  };
  // Their own record, with the address as an administrator typed it.
  const DocumentPath own("medewerkers/eigen");
  const DocumentPath colleague("medewerkers/collega");
  // The two fields an allowed move consists of. The date lies inside "_fl_meta_", so the rule has
  // to let that one nested field through without opening the rest of the metadata.
  const auto move = [](const DocumentValue& to) {
    return std::vector<std::pair<FieldPath, DocumentValue>>{
        {FieldPath("hoofdvestiging"), to}, {FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}};
  };
  struct Case {
    const char* name;
    const char* uid;
    DocumentPath path;
    WriteBatch batch;
    bool allowed;
  };
  // Adds one more field to a move that would be allowed by itself, so a refusal can be put down to
  // the extra field.
  const auto withField = [&](const char* field, DocumentValue value) {
    auto fields = move(school("zuid"));
    fields.emplace_back(FieldPath(field), std::move(value));
    return fields;
  };
  // The first case is the allowed one; each of the others departs from it in one respect, such as
  // the target, an added field, the kind of write, the record or the caller.
  const Case cases[] = {
      {"to another own school", "employee", own, WriteBatch().update(own, move(school("zuid"))), true},
      {"to a school not theirs", "employee", own, WriteBatch().update(own, move(school("elders"))), false},
      {"to no reference", "employee", own, WriteBatch().update(own, move(DocumentValue("zuid"))), false},
      {"to another database's school", "employee", own,
       WriteBatch().update(own, move(DocumentValue(DocumentReference{"andere", "scholen/zuid"}))), false},
      {"and becomes a teacher", "employee", own, WriteBatch().update(own, withField("isDocent", DocumentValue(true))), false},
      {"and gains connections", "employee", own, WriteBatch().update(own, withField("mcpToegang", DocumentValue(true))),
       false},
      {"and adds a school", "employee", own,
       WriteBatch().update(own, withField("alleVestigingen", DocumentValue(DocumentValue::Array{school("elders")}))), false},
      {"and changes the address", "employee", own,
       WriteBatch().update(own, withField("email", DocumentValue("iemand@school.nl"))), false},
      {"replaced whole", "employee", own, WriteBatch().set(own, {{"email", DocumentValue("employee@school.nl")}}), false},
      {"deleted", "employee", own, WriteBatch().remove(own), false},
      {"of a colleague", "employee", colleague, WriteBatch().update(colleague, move(school("zuid"))), false},
      {"by a student", "student", own, WriteBatch().update(own, move(school("zuid"))), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trusted.commit(WriteBatch().set(own, person(" Employee@School.nl")).set(colleague, person("collega@school.nl")));
    const auto before = trusted.get(c.path);
    signIn(c.uid);
    auto& tenant = backend_->database("lokaal");
    if (c.allowed) {
      EXPECT_NO_THROW(tenant.commit(c.batch));
      EXPECT_EQ(*trusted.get(own).get(FieldPath("hoofdvestiging")), school("zuid"));
      // As the account screen saves it, in a transaction too.
      EXPECT_NO_THROW(tenant.runTransaction([&](Transaction& transaction) {
        transaction.get(own);
        transaction.update(own, move(school("noord")));
      }));
      // The transaction moves the person back from "zuid" to "noord", so this check cannot be
      // satisfied by the value the batch left behind.
      EXPECT_EQ(*trusted.get(own).get(FieldPath("hoofdvestiging")), school("noord"));
    } else {
      expectRefused([&] { tenant.commit(c.batch); });
      // Replays the same writes in a transaction without reading the record first, so the refusal
      // cannot depend on an earlier get.
      expectRefused([&] {
        tenant.runTransaction([&](Transaction& transaction) {
          for (const auto& write : c.batch.writes()) transaction.apply(write);
        });
      });
      const auto after = trusted.get(c.path);
      ASSERT_TRUE(after.exists());
      EXPECT_EQ(*after.data, *before.data);
    }
  }
}

// A grant is judged on three things: the role given, the role the account has now, and the caller.
// The role record's "kanToegekendWordenDoor" names the kind of administrator who may give it, and
// nobody changes their own role.
TEST_F(AccessRulesTest, AnAdministratorGrantsOnlyTheRolesTheirOwnRoleMayGrant) {
  addStaffUsers();
  auto& trusted = backend_->trustedDatabase();
  // The reference names its database as well. Roles count from "(default)"; passing another
  // database makes the reference that one of the refused cases needs.
  const auto role = [](const char* id, const char* database = "(default)") {
    return DocumentValue(DocumentReference{database, std::string("permissies/") + id});
  };
  WriteBatch roles;
  // "docent" and "leerling" may be given by an "admin", "bestuur" and "directie" by a "badmin".
  // The two groups let the table test a grant from below and from above.
  roles.set(DocumentPath("permissies/docent"), {{"kanToegekendWordenDoor", DocumentValue("admin")}});
  roles.set(DocumentPath("permissies/leerling"), {{"kanToegekendWordenDoor", DocumentValue("admin")}});
  roles.set(DocumentPath("permissies/bestuur"), {{"kanToegekendWordenDoor", DocumentValue("badmin")}});
  roles.set(DocumentPath("permissies/directie"), {{"kanToegekendWordenDoor", DocumentValue("badmin")}});
  // The platform role, by its name and by its claims.
  roles.set(DocumentPath("permissies/super"), {{"kanToegekendWordenDoor", DocumentValue("admin")}});
  roles.set(DocumentPath("permissies/beheer"), {{"kanToegekendWordenDoor", DocumentValue("admin")},
                                                {"claims", DocumentValue(DocumentValue::Map{{"super", DocumentValue(true)}})}});
  // Names nobody who may grant it, and that must lead to a refusal, not to a role that anyone may
  // give.
  roles.set(DocumentPath("permissies/vrij"), {{"naam", DocumentValue("Zonder toekenner")}});
  trusted.commit(roles);
  // Exists in the tenant's database alone. The tenant's administrators can write roles there, so
  // if this copy counted they could decide for themselves what they may grant.
  backend_->trustedDatabase("lokaal").commit(
      WriteBatch().set(DocumentPath("permissies/eigen"), {{"kanToegekendWordenDoor", DocumentValue("admin")}}));

  struct Case {
    const char* caller;
    const char* account;
    const char* from;  // the account's role
    DocumentValue to;  // none: the field removed
    bool allowed;
  };
  // Both ends of a change matter. The administrator may give "docent" to a student who is
  // "leerling", but not to "board", whose present role "bestuur" is a board administrator's to
  // give. That is why the table lists the old role too.
  const Case cases[] = {
      {"admin", "student", "leerling", role("docent"), true},     // a role their role grants
      {"board", "student", "directie", role("bestuur"), true},    // a board administrator's own kind of role
      {"platform", "student", "leerling", role("super"), true},   // the platform role by a platform administrator
      {"admin", "student", "leerling", role("bestuur"), false},   // above their own
      {"admin", "student", "leerling", role("super"), false},     // the platform role
      {"admin", "student", "leerling", role("beheer"), false},    // a role with the platform's claims
      {"board", "student", "directie", role("super"), false},
      {"board", "student", "directie", role("beheer"), false},
      {"admin", "student", "leerling", role("vrij"), false},      // a role nobody grants
      {"admin", "student", "leerling", role("onbekend"), false},  // no role record
      {"admin", "student", "leerling", role("eigen", "lokaal"), false},  // the tenant's own copy decides nothing
      {"admin", "student", "leerling", DocumentValue("docent"), false},  // no reference
      {"admin", "student", "leerling", DocumentValue(), false},          // the role taken away
      {"admin", "admin", "docent", role("leerling"), false},             // their own role
      {"admin", "admin", "docent", role("bestuur"), false},
      {"board", "board", "bestuur", role("docent"), false},
      {"admin", "board", "bestuur", role("docent"), false},              // an account above their own
      {"employee", "student", "leerling", role("docent"), false},        // no administrator
      {"student", "student", "leerling", role("docent"), false},
      {"otheradmin", "student", "leerling", role("docent"), false},      // another tenant's administrator
  };
  // Set and remove are left out: they act on the whole account, which other tests cover, while
  // these four change the role field within it.
  const WriteKind kinds[] = {WriteKind::merge, WriteKind::update, WriteKind::transaction, WriteKind::batch};
  for (const auto& c : cases) {
    for (const auto kind : kinds) {
      SCOPED_TRACE(std::string(c.caller) + " gives " + c.account + " " + c.to.toJSON().jsonString() + " by " +
                   writeKindName(kind));
      const DocumentPath account(std::string("accounts/") + c.account);
      // Puts the old role and the tenant back before each attempt, since an allowed grant in the
      // previous round changed the role.
      trusted.commit(WriteBatch().setMerge(account, {{"permissions", role(c.from)}, {"tenant", DocumentValue("lokaal")}}));
      const auto before = trusted.get(account);
      signIn(c.caller);
      auto& central = backend_->database();
      const std::vector<std::pair<FieldPath, DocumentValue>> change{{FieldPath("permissions"), c.to}};
      // Taking a role away is a delete-field transform, which travels beside the changed fields.
      // For that case the field list is left empty below, and the rule must find the change in the
      // transforms.
      const std::vector<FieldTransform> removal =
          c.to.isNull() ? std::vector<FieldTransform>{FieldTransform::deleteField(FieldPath("permissions"))}
                        : std::vector<FieldTransform>{};
      const auto write = [&] {
        switch (kind) {
          case WriteKind::merge:
            // A removal needs the transform, so for a null role the merge kind sends the same
            // update as the next kind does.
            if (c.to.isNull()) central.commit(WriteBatch().update(account, {}, removal));
            else central.commit(WriteBatch().setMerge(account, {{"permissions", c.to}}));
            break;
          case WriteKind::update:
            central.commit(c.to.isNull() ? WriteBatch().update(account, {}, removal) : WriteBatch().update(account, change));
            break;
          case WriteKind::transaction:
            central.runTransaction([&](Transaction& transaction) {
              transaction.get(account);
              if (c.to.isNull()) transaction.apply(UpdateWrite{account, {}, removal});
              else transaction.update(account, change);
            });
            break;
          // Handles WriteKind::batch, the one value of kinds without a case label of its own.
          default:
            // With the caller's own harmless setting in front.
            central.commit(WriteBatch()
                               .setMerge(DocumentPath(std::string("accounts/") + c.caller), {{"thema", DocumentValue("licht")}})
                               .update(account, c.to.isNull() ? decltype(change){} : change, removal));
            break;
        }
      };
      if (c.allowed) {
        EXPECT_NO_THROW(write());
        EXPECT_EQ(*trusted.get(account).get(FieldPath("permissions")), c.to);
      } else {
        expectRefused(write);
        // Comparing the whole account also catches the "thema" setting of the batch in the cases
        // where the caller's own account is the one being changed.
        EXPECT_EQ(*trusted.get(account).data, *before.data);
      }
    }
  }
  // An account whose role is above the administrator's is not theirs to
  // delete; a board administrator's it is.
  trusted.commit(WriteBatch().setMerge(DocumentPath("accounts/board"), {{"permissions", role("bestuur")}}));
  // Writes the staff accounts anew, which clears the roles the table left on them. The employee's
  // role must be set after this call, because the set inside it would wipe it.
  addStaffUsers();
  trusted.commit(WriteBatch().setMerge(DocumentPath("accounts/employee"), {{"permissions", role("bestuur")}}));
  signIn("admin");
  // The employee belongs to the administrator's tenant, so the refusal comes from the role:
  // "bestuur" is granted by a "badmin", which is also why the board administrator's delete below
  // succeeds.
  expectRefused([&] { backend_->database().commit(WriteBatch().remove(DocumentPath("accounts/employee"))); });
  EXPECT_TRUE(trusted.get(DocumentPath("accounts/employee")).exists());
  signIn("board");
  backend_->database().commit(WriteBatch().remove(DocumentPath("accounts/employee")));
  EXPECT_FALSE(trusted.get(DocumentPath("accounts/employee")).exists());
}

// When the two records disagree, the tenant in "localUsers" wins over the one in "accounts". Users
// cannot write "localUsers", which makes it the firmer source.
TEST_F(AccessRulesTest, TheUsersRecordNamesTheTenantBeforeTheAccount) {
  // An account whose tenant was changed behind the backend's back does not
  // move its user.
  auto& trusted = backend_->trustedDatabase();
  // Both writes merge, so the user keeps the stored claims; just the tenants are made to differ,
  // "lokaal" for the user and "andere" for the account.
  trusted.commit(WriteBatch()
                     .setMerge(DocumentPath("localUsers/student"), {{"tenant", DocumentValue("lokaal")}})
                     .setMerge(DocumentPath("accounts/student"), {{"tenant", DocumentValue("andere")}}));
  signIn("student");
  expectRefused([&] { backend_->database("andere").get(DocumentPath("chatberichten/m1")); });
  EXPECT_TRUE(backend_->database("lokaal").get(DocumentPath("chats/c-student")).exists());
  // Without an account at all the user keeps their tenant.
  trusted.commit(WriteBatch().remove(DocumentPath("accounts/student")));
  // Signs in again after the account is gone, so the tenant has to come from the "localUsers"
  // record alone.
  signIn("student");
  EXPECT_TRUE(backend_->database("lokaal").get(DocumentPath("chats/c-student")).exists());
}

// Registers a handler that asks requireCallerIn for the caller of the tenant named in the request
// and returns the uid, so one call shows both that the check passed and whom it recognised.
TEST_F(AccessRulesTest, ALocalCallableChecksItsCallerAndTheirTenant) {
  // A request without a "tenant" text is passed on as an empty name, so the decision stays with
  // requireCallerIn.
  backend_->localFunctions().registerHandler("probe", [](const JSONValue& data, const CallContext& context) {
    return JSONValue(requireCallerIn(context, data.string("tenant").value_or("")).uid);
  });
  auto& functions = backend_->functions();
  const auto call = [&](const char* tenant) {
    return functions.call("probe", JSONValue::object({{"tenant", tenant}}));
  };
  struct Case {
    const char* uid;
    const char* tenant;
    // No value means that the call should succeed; otherwise this is the code it must fail with.
    // Not being signed in and being signed in for the wrong tenant have different codes.
    std::optional<FunctionsErrorCode> refusal;
  };
  const Case cases[] = {
      {"", "lokaal", FunctionsErrorCode::unauthenticated},
      {"student", "lokaal", std::nullopt},
      {"student", "andere", FunctionsErrorCode::permissionDenied},
      {"admin", "andere", FunctionsErrorCode::permissionDenied},
      {"other", "andere", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.uid) + " in " + c.tenant);
    if (*c.uid != 0) signIn(c.uid);
    else backend_->auth().signOut();
    try {
      EXPECT_EQ(call(c.tenant), JSONValue(std::string(c.uid)));
      // Reached only when the call succeeded, so this fails the case if a refusal was expected.
      // The comparison above would not notice that by itself.
      EXPECT_FALSE(c.refusal);
    } catch (const FunctionsError& error) {
      // An unexpected refusal ends the test here, since there is no expected code to compare with;
      // the remaining cases are then not run.
      ASSERT_TRUE(c.refusal) << error.what();
      EXPECT_EQ(error.code(), *c.refusal);
    }
  }
}

// Stored files are judged by their path: "tenantDocs/<tenant>/userDocs/<uid>/" belongs to one
// user, "tenantDocs/<tenant>/adminDocs/" to the tenant, and "flamelink/media/" is shared. The test
// goes through reading, writing and listing in turn.
TEST_F(AccessRulesTest, StoredFilesStayWithTheirTenantAndUser) {
  // Written by the backend's own code as each owner; then attacked.
  addStaffUsers();
  // Uploads through the same storage interface the rules guard, so seeding also proves that each
  // owner may write at that path. It leaves that user signed in.
  const auto put = [&](const char* uid, const std::string& path) {
    signIn(uid);
    backend_->storage().putBytes(path, core::byteView("inhoud"));
  };
  put("other", "tenantDocs/andere/userDocs/other/files/f1/geheim.txt");
  put("otheradmin", "tenantDocs/andere/adminDocs/files/u1/sjabloon.docx");
  put("admin", "tenantDocs/lokaal/userDocs/admin/files/f2/rapport.txt");
  put("student", "tenantDocs/lokaal/userDocs/student/files/f3/werkstuk.txt");
  put("student", "flamelink/media/logo.png");
  put("admin", "tenantDocs/lokaal/adminDocs/files/t1/sjabloon.docx");

  struct Case {
    const char* uid;
    std::string path;
    bool reads;
    bool writes;
  };
  // In the student's first case the path names tenant "andere", so it is refused; in the fourth
  // the tenant is right but the user segment is "admin", so it is refused too. The administrator
  // of "lokaal" may use the student's folder but has no say in "andere".
  const Case cases[] = {
      {"student", "tenantDocs/andere/userDocs/other/files/f1/geheim.txt", false, false},
      {"student", "tenantDocs/andere/adminDocs/files/u1/sjabloon.docx", false, false},
      {"admin", "tenantDocs/andere/userDocs/other/files/f1/geheim.txt", false, false},
      {"student", "tenantDocs/lokaal/userDocs/admin/files/f2/rapport.txt", false, false},
      {"student", "tenantDocs/lokaal/userDocs/student/files/f3/werkstuk.txt", true, true},
      {"admin", "tenantDocs/lokaal/userDocs/student/files/f3/werkstuk.txt", true, true},
      {"student", "flamelink/media/logo.png", true, true},
      {"other", "tenantDocs/andere/userDocs/other/files/f1/geheim.txt", true, true},
      // The tenant's templates: used by all of it, kept by its administrators.
      {"student", "tenantDocs/lokaal/adminDocs/files/t1/sjabloon.docx", true, false},
      {"employee", "tenantDocs/lokaal/adminDocs/files/t1/sjabloon.docx", true, false},
      {"board", "tenantDocs/lokaal/adminDocs/files/t1/sjabloon.docx", true, true},
      {"admin", "tenantDocs/lokaal/adminDocs/files/t1/sjabloon.docx", true, true},
      {"otheradmin", "tenantDocs/lokaal/adminDocs/files/t1/sjabloon.docx", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.uid) + " on " + c.path);
    if (*c.uid != 0) signIn(c.uid);
    else backend_->auth().signOut();
    auto& storage = backend_->storage();
    const TempFolder target;
    // The braces make an initializer list, whose elements must share one type, hence the explicit
    // std::function around each lambda. All four ways to read a file have to give the same answer,
    // including the ones that return no content.
    const auto reads = {
        std::function<void()>([&] { storage.metadata(c.path); }),
        std::function<void()>([&] { storage.getBytes(c.path, 1024); }),
        std::function<void()>([&] { storage.downloadUrl(c.path); }),
        std::function<void()>([&] { storage.downloadToFile(c.path, target.path() / "kopie"); }),
    };
    for (const auto& read : reads) {
      if (c.reads) read();
      else expectRefused(read);
    }
    if (c.writes) {
      // Writes the same content as the seed and leaves the removal untried, because later cases
      // and the checks at the end still need the file as it was.
      storage.putBytes(c.path, core::byteView("inhoud"));
    } else {
      // Uses other content than the seed, so a write that went through in spite of the refusal
      // would show in the reads after the loop.
      expectRefused([&] { storage.putBytes(c.path, core::byteView("vervangen")); });
      expectRefused([&] { storage.remove(c.path); });
    }
  }
  // Refused writes changed nothing.
  signIn("other");
  EXPECT_EQ(core::toString(backend_->storage().getBytes("tenantDocs/andere/userDocs/other/files/f1/geheim.txt", 1024)),
            "inhoud");
  signIn("student");
  EXPECT_EQ(core::toString(backend_->storage().getBytes("tenantDocs/lokaal/adminDocs/files/t1/sjabloon.docx", 1024)),
            "inhoud");

  // A listing shows the student their own tenant and files only.
  signIn("student");
  auto& storage = backend_->storage();
  // A folder above the caller's own is listed with the rest filtered out: "andere" also has files
  // but does not appear, so its name is not given away.
  EXPECT_EQ(storage.list("tenantDocs").prefixes, std::vector<std::string>{"tenantDocs/lokaal/"});
  EXPECT_EQ(storage.list("tenantDocs/lokaal/userDocs").prefixes,
            std::vector<std::string>{"tenantDocs/lokaal/userDocs/student/"});
  // Naming a folder that lies wholly outside the caller's reach is refused instead of giving an
  // empty list. The same holds for another user's folder within the own tenant.
  expectRefused([&] { storage.list("tenantDocs/andere"); });
  expectRefused([&] { storage.list("tenantDocs/lokaal/userDocs/admin/files"); });
  // Staff see their tenant's users' folders.
  signIn("admin");
  // The uploads above made two user folders in this tenant, those of "admin" and "student", and
  // the administrator sees both.
  EXPECT_EQ(storage.list("tenantDocs/lokaal/userDocs").prefixes.size(), 2u);
}

}  // namespace
}  // namespace corvane::backend::testing
