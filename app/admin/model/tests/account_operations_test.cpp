// The account operations of the administration model against seeded
// documents and scripted callables, on both backends.

#include <gtest/gtest.h>

#include "admin/model/admin_records.h"
#include "admin/model/admin_texts.h"
#include "admin/model/native_admin_model.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

// Names the default database in references, for targets such as a role record that do not live in
// the tenant's database.
const std::string kDefault(backend::kDefaultDatabase);

// Runs each test on a freshly seeded tenant with a school administrator's model whose scope is
// already loaded. Results are checked twice where it matters: through what the model returns or
// throws, and by reading the stored documents directly, so a refused operation that still wrote
// something is noticed.
class AccountOperationsTest : public AdminFixture {
 protected:
  // The documents are seeded before the model loads its scope, because the schools and roles it
  // offers come from them.
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    model_ = makeModel();
    model_->loadScope();
  }

  // Keeps the order of the rows, so comparing the result checks the sorting as well as the
  // selection.
  std::vector<std::string> ids(const std::vector<AdminAccount>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
  }

  // Reads the store instead of asking the model, so a model that only changed its own state would
  // fail the test. A missing account throws here; a "permissions" value without a referenced id
  // gives an empty text.
  std::string storedRole(const std::string& account) {
    const auto data = read(defaultDb(), "accounts/" + account).value();
    return referencedID(&data.at("permissions")).value_or("");
  }

  // Tests that need another role or user make a second, local model and leave this one alone.
  std::unique_ptr<NativeAdminModel> model_;
};

// The same seed seen with two roles: the school administrator gets one school and two roles, the
// board administrator both schools and "bestuur" as well.
TEST_P(AccountOperationsTest, TheScopeLoadShowsTheOwnSchoolsAndTheGrantableRoles) {
  EXPECT_EQ(model_->schools(), (std::vector<AdminSchool>{{"s1", "Noord"}}));
  EXPECT_EQ(model_->schoolID(), "s1");
  // "bestuur" is granted by board administrators only.
  EXPECT_EQ(model_->roles(), (std::vector<AdminRole>{{"docent", "Docent"}, {"leerling", "Leerling"}}));
  EXPECT_TRUE(model_->loaded());

  auto board = makeModel({"badmin"});
  // "s9" is not among the schools the load finds, so the selection falls back to "s1", the first
  // in the list.
  board->setSchoolID("s9");
  board->loadScope();
  EXPECT_EQ(board->schools(), (std::vector<AdminSchool>{{"s1", "Noord"}, {"s2", "Zuid"}}));
  EXPECT_EQ(board->schoolID(), "s1");
  EXPECT_EQ(board->roles().front().id, "bestuur");
}

TEST_P(AccountOperationsTest, TheAccountListHoldsTheSchoolsPeopleMostRecentFirst) {
  // ann's address differs from her employee record in case and spaces; eve
  // works at the other school; u-other belongs to another tenant.
  EXPECT_EQ(ids(model_->loadAccounts()), (std::vector<std::string>{"u-ann", "u-bob"}));

  // A central super user without a school sees every account of the tenant.
  services_->signIn(kAdminUid, std::nullopt);
  // The administrator's own account is in this list, and so is eve's from the other school,
  // because no school narrows the selection.
  auto central = makeModel({"super"}, kTenant, "default");
  EXPECT_EQ(ids(central->loadAccounts()), (std::vector<std::string>{"u-eve", "u-ann", kAdminUid, "u-bob"}));
}

// Selecting a school is not refused by the setter, even for "s2", which this administrator does
// not have. The load is what checks the selection and throws, both for no school and for a foreign
// one.
TEST_P(AccountOperationsTest, TheAccountListNeedsASchoolOfTheAdministrator) {
  model_->setSchoolID("");
  EXPECT_THROW(model_->loadAccounts(), foundation::FileFailure);
  model_->setSchoolID("s2");
  EXPECT_THROW(model_->loadAccounts(), foundation::FileFailure);
}

// The row is a snapshot that the model compares with the store. The first call finds "docent" in
// both and writes "leerling"; the second passes the same old row, which no longer matches, and has
// to leave the stored role alone.
TEST_P(AccountOperationsTest, ARoleChangeWritesTheNewRoleOnlyOverTheRoleShown) {
  const auto ann = accountRow("u-ann");
  model_->changeAccountRole(ann, "leerling");
  EXPECT_EQ(storedRole("u-ann"), "leerling");
  EXPECT_EQ(model_->notice(), adminText("ADMIN.UPDATE_SUCCESS", "nl"));

  // The row still shows "docent": someone changed the role meanwhile.
  EXPECT_THROW(model_->changeAccountRole(ann, "docent"), foundation::FileFailure);
  EXPECT_EQ(storedRole("u-ann"), "leerling");
}

// Covers a role that exists but is above this administrator ("bestuur"), an id without a role, a
// path-like id and an empty one. Comparing the message as well shows that the role check refused
// them and not some other failure on the way.
TEST_P(AccountOperationsTest, ARoleTheAdministratorMayNotGrantIsRefusedWithoutAWrite) {
  const auto ann = accountRow("u-ann");
  for (const std::string role : {"bestuur", "missing", "super", "../x", ""}) {
    SCOPED_TRACE(role);
    try {
      model_->changeAccountRole(ann, role);
      // Reached only when the call did not throw; FAIL then leaves the test at once, so the
      // remaining roles are not tried.
      FAIL() << "granted";
    } catch (const AdminFailure& failure) {
      EXPECT_EQ(failure.message(), adminText("ADMIN.ROLE_NOT_GRANTABLE", "nl"));
    }
  }
  EXPECT_EQ(storedRole("u-ann"), "docent");
}

// Blocking touches two documents in two databases: the account's "enabled" becomes the text "No",
// and the employee record goes to "draft". The creator, creation time and name must survive, so
// the status has to be changed within the existing metadata instead of replacing it.
TEST_P(AccountOperationsTest, BlockingSignInDraftsThePersonRecordAfterTheAccount) {
  model_->setAccountEnabled(accountRow("u-ann"), false);
  EXPECT_EQ(read(defaultDb(), "accounts/u-ann")->at("enabled"), DocumentValue("No"));
  const auto person = read(tenantDb(), "medewerkers/m-ann").value();
  const auto& meta = person.at("_fl_meta_");
  EXPECT_EQ(*meta.member("status"), DocumentValue("draft"));
  EXPECT_EQ(*meta.member("createdBy"), DocumentValue("seed"));
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(meta.member("createdDate"), nullptr);
  EXPECT_EQ(meta.member("createdDate")->kind(), DocumentValue::Kind::timestamp);
  EXPECT_EQ(person.at("naam"), DocumentValue("Ann"));

  // Another administrator blocked bob after the table was loaded; the row
  // still shows the account allowed: blocking is refused and writes nothing.
  const auto bob = accountRow("u-bob");
  // Written straight to the store, past the model, so that the row taken just before is out of
  // date.
  backend::WriteBatch batch;
  batch.update(DocumentPath("accounts/u-bob"), {{FieldPath("enabled"), DocumentValue("No")}});
  defaultDb().commit(batch);
  EXPECT_THROW(model_->setAccountEnabled(bob, false), foundation::FileFailure);
  // Bob's person record stays published, which shows that the refusal came before the second
  // document was touched.
  EXPECT_EQ(*read(tenantDb(), "leerlingen/l-bob")->at("_fl_meta_").member("status"), DocumentValue("publish"));
  // The batch above set "enabled" alone, so a modification date here could only come from the
  // refused call.
  EXPECT_EQ(read(defaultDb(), "accounts/u-bob")->at("_fl_meta_").member("lastModifiedDate"), nullptr);
}

TEST_P(AccountOperationsTest, AllowingAnAccountOutsideTheScopeWritesNothing) {
  auto eve = accountRow("u-eve");
  // Makes the row agree with the stored "No" below. Without this the call could be refused for a
  // stale row, and the test would not show that eve's school is the reason.
  eve.enabled = false;
  put(defaultDb(), "accounts/u-eve",
      {{"email", DocumentValue("eve@school.nl")},
       {"enabled", DocumentValue("No")},
       {"permissions", ref(kDefault, "permissies/docent")},
       {"_fl_meta_", DocumentValue(DocumentData{{"locale", DocumentValue(kTenant)}})}});
  EXPECT_THROW(model_->setAccountEnabled(eve, true), foundation::FileFailure);
  EXPECT_EQ(read(defaultDb(), "accounts/u-eve")->at("enabled"), DocumentValue("No"));
  EXPECT_EQ(*read(tenantDb(), "medewerkers/m-eve")->at("_fl_meta_").member("status"), DocumentValue("publish"));
}

// Eve, who is outside the scope, stands between two accounts that are allowed. Bob's change
// therefore proves that the run went on after her failure, and the exception at the end names her
// by e-mail address.
TEST_P(AccountOperationsTest, BulkActionsGoOnPastAFailureAndReportEachFailedAccount) {
  const std::vector<AdminAccount> rows{accountRow("u-ann"), accountRow("u-eve"), accountRow("u-bob")};
  try {
    model_->applyBulkAccountAction(rows, "interfaceMode", "basic");
    FAIL() << "no failure reported";
  } catch (const AdminFailure& failure) {
    EXPECT_EQ(failure.message(), "eve@school.nl: " + adminText("FILE.UNAVAILABLE", "nl"));
  }
  // The notice is set even though the call throws: 2 of the 3 accounts were changed.
  EXPECT_EQ(model_->notice(), adminText("ADMIN.UPDATE_SUCCESS", "nl") + ": 2 / 3");
  EXPECT_EQ(read(defaultDb(), "accounts/u-ann")->at("interfaceMode"), DocumentValue("basic"));
  EXPECT_EQ(read(defaultDb(), "accounts/u-bob")->at("interfaceMode"), DocumentValue("basic"));
  EXPECT_FALSE(read(defaultDb(), "accounts/u-eve")->contains("interfaceMode"));
}

// The own account comes first, so bob's deletion also shows that sparing it does not end the run.
// Its employee record is placed at the selected school to rule out the school as the reason for
// the refusal.
TEST_P(AccountOperationsTest, BulkDeleteSparesTheOwnAccount) {
  const std::vector<AdminAccount> rows{accountRow(kAdminUid), accountRow("u-bob")};
  // The administrator's own account is at the school too.
  put(tenantDb(), "medewerkers/m-admin",
      {{"email", DocumentValue("admin@school.nl")},
       {"hoofdvestiging", ref(kTenant, "scholen/s1")},
       {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
  EXPECT_THROW(model_->applyBulkAccountAction(rows, "delete", ""), AdminFailure);
  EXPECT_TRUE(read(defaultDb(), std::string("accounts/") + kAdminUid).has_value());
  EXPECT_FALSE(read(defaultDb(), "accounts/u-bob").has_value());
  EXPECT_EQ(model_->notice(), adminText("ADMIN.UPDATE_SUCCESS", "nl") + ": 1 / 2");
}

// Four selections that fail before any account is handled: an empty one, one with the same account
// twice, one of 101 rows, and one with an action that is not accepted here.
TEST_P(AccountOperationsTest, AMalformedSelectionIsRefusedWhole) {
  const auto ann = accountRow("u-ann");
  std::vector<AdminAccount> many;
  // The ids run from "u0" to "u100" and all differ, so this case is about the size and not another
  // duplicate.
  for (int i = 0; i < 101; ++i) {
    auto row = ann;
    row.id = "u" + std::to_string(i);
    many.push_back(row);
  }
  const std::vector<std::pair<std::vector<AdminAccount>, std::string>> cases{
      {{}, "interfaceMode"}, {{ann, ann}, "interfaceMode"}, {many, "interfaceMode"}, {{ann}, "disable"}};
  for (const auto& [rows, action] : cases) {
    EXPECT_THROW(model_->applyBulkAccountAction(rows, action, "basic"), foundation::FileFailure);
  }
  // No notice at all, unlike the partly failed run that reports "2 / 3": a refused selection never
  // starts. Ann's account, valid in itself, is unchanged too.
  EXPECT_FALSE(model_->notice().has_value());
  EXPECT_FALSE(read(defaultDb(), "accounts/u-ann")->contains("interfaceMode"));
}

// The caller's object deliberately carries its own "tenant" and "accountId". The model's values
// must win over them, while a key it does not set itself, such as "cursor", passes through.
TEST_P(AccountOperationsTest, TheInspectionCallCarriesTheModelsValuesAndDropsAStaleReply) {
  registerCallable("manageAccountInspection",
                   [](const JSONValue&) { return JSONValue::object({{"chats", JSONValue::array()}}); });
  const auto ann = accountRow("u-ann");
  const auto reply = model_->inspectAccount(
      ann, "chats", JSONValue::object({{"tenant", "schoolb"}, {"accountId", "x"}, {"cursor", "c2"}}));
  EXPECT_TRUE(reply.member("chats") != nullptr);
  // Each recorded request is a pair, and its second part is the data that was sent.
  const auto request = services_->requests().back().second;
  EXPECT_EQ(request.string("accountId"), "u-ann");
  EXPECT_EQ(request.string("tenant"), kTenant);
  EXPECT_EQ(request.string("action"), "chats");
  EXPECT_EQ(request.string("schoolId"), "s1");
  EXPECT_EQ(request.string("cursor"), "c2");

  // The administrator switches school while the call waits.
  services_->setBeforeReply([this](const std::string&) { model_->setSchoolID("s2"); });
  // The hook changes the school after the request went out and before the answer arrives, so a
  // check made only before the call would miss it. The answer belongs to the old school and is
  // dropped.
  EXPECT_THROW(model_->inspectAccount(ann, "chats", JSONValue::object()), foundation::FileFailure);
  // ... or signs out.
  model_->setSchoolID("s1");
  // The school was put back to "s1" first, so the sign-out is the only change left; it gives a
  // different exception type from the school change.
  services_->setBeforeReply([this](const std::string&) { services_->signOut(); });
  EXPECT_THROW(model_->inspectAccount(ann, "chats", JSONValue::object()), AccountLoadFailure);
}

// The reply has to be a map, so a list is refused after the call. An unusable account id is
// refused before it, which is why the requests are counted.
TEST_P(AccountOperationsTest, AnInspectionOfAnUnsafeAccountOrWithAMalformedReplyFails) {
  registerCallable("manageAccountInspection", [](const JSONValue&) { return JSONValue::array({1, 2}); });
  auto row = accountRow("u-ann");
  EXPECT_THROW(model_->inspectAccount(row, "describe", JSONValue::object()), foundation::FileFailure);
  const auto calls = services_->requests().size();
  // A slash, a space and a length of 129 characters; none of these may reach the backend.
  for (const std::string& id : std::vector<std::string>{"a/b", "a b", std::string(129, 'a')}) {
    row.id = id;
    EXPECT_THROW(model_->inspectAccount(row, "describe", JSONValue::object()), foundation::FileFailure);
  }
  EXPECT_EQ(services_->requests().size(), calls);
}

// The reply must hold the requested accounts, no fewer and no more: with ann and bob asked for,
// ann alone fails, and so do ann, bob and eve together.
TEST_P(AccountOperationsTest, AnExportMustCoverExactlyTheAccountsAskedFor) {
  JSONValue items = JSONValue::array({JSONValue::object({{"id", "u-ann"}}), JSONValue::object({{"id", "u-bob"}})});
  // The callable holds a reference to the list, so assigning a new one below changes the next
  // reply without registering it again.
  registerCallable("manageAccountInspection", [&items](const JSONValue&) { return JSONValue::object({{"items", items}}); });
  const std::vector<AdminAccount> rows{accountRow("u-ann"), accountRow("u-bob")};
  EXPECT_EQ(model_->exportAccountRecords(rows).size(), 2u);
  EXPECT_EQ(services_->requests().back().second.member("accountIds")->jsonString(), R"(["u-ann","u-bob"])");

  items = JSONValue::array({JSONValue::object({{"id", "u-ann"}})});
  EXPECT_THROW(model_->exportAccountRecords(rows), foundation::FileFailure);
  items = JSONValue::array({JSONValue::object({{"id", "u-ann"}}), JSONValue::object({{"id", "u-bob"}}),
                            JSONValue::object({{"id", "u-eve"}})});
  EXPECT_THROW(model_->exportAccountRecords(rows), foundation::FileFailure);
  const auto calls = services_->requests().size();
  // The same account twice is refused up front, as the unchanged request count shows.
  EXPECT_THROW(model_->exportAccountRecords({rows[0], rows[0]}), foundation::FileFailure);
  EXPECT_EQ(services_->requests().size(), calls);
}

// The returned file id is checked like an id from outside: "file_1" is passed on, "a/b" is refused
// although the call itself succeeded.
TEST_P(AccountOperationsTest, TheExportDocumentIsAStoredFilesIdentifier) {
  std::string fileId = "file_1";
  registerCallable("exporteerResponse", [&fileId](const JSONValue&) { return JSONValue::object({{"fileId", fileId}}); });
  const std::vector<JSONValue> items{JSONValue::object({{"id", "u-ann"}})};
  EXPECT_EQ(model_->exportAccountDocument(items, "powerpoint", "| a |"), "file_1");
  const auto request = services_->requests().back().second;
  EXPECT_EQ(request.string("schoolId"), "s1");
  EXPECT_EQ(request.string("baseName"), "Accounts");
  EXPECT_EQ(request.flag("includeHeaders"), true);
  fileId = "a/b";
  EXPECT_THROW(model_->exportAccountDocument(items, "pdf", ""), foundation::FileFailure);
  const auto calls = services_->requests().size();
  // The format is matched by its exact spelling, so "Excel" with a capital is refused, and so is
  // an export without items. Neither makes a call.
  EXPECT_THROW(model_->exportAccountDocument(items, "Excel", ""), foundation::FileFailure);
  EXPECT_THROW(model_->exportAccountDocument({}, "pdf", ""), foundation::FileFailure);
  EXPECT_EQ(services_->requests().size(), calls);
}

// A file must belong to the account, lie in the tenant and be an ordinary personal one before it
// is removed. Each refused case is read back afterwards to show that its document still exists.
TEST_P(AccountOperationsTest, OnlyAPersonalFileOfTheAccountIsRemoved) {
  const auto file = [&](const std::string& id, const std::string& owner, DocumentData extra = {}) {
    DocumentData data{{"_fl_meta_", DocumentValue(DocumentData{{"locale", DocumentValue(kTenant)},
                                                               {"createdBy", DocumentValue(owner)}})}};
    data.merge(extra);
    put(defaultDb(), "bestanden/" + id, std::move(data));
  };
  file("own", "u-ann");
  file("other", "u-bob");
  // The value is false and the file is still refused: having the field at all is enough to exclude
  // it.
  file("org", "u-ann", {{"institutionalOwnership", DocumentValue(false)}});
  file("hidden", "u-ann", {{"hiddenInFileManager", DocumentValue(true)}});
  const auto ann = accountRow("u-ann");
  model_->deleteAccountFile(ann, "own");
  EXPECT_FALSE(read(defaultDb(), "bestanden/own").has_value());
  for (const std::string id : {"other", "org", "hidden", "missing", "a.b"}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(model_->deleteAccountFile(ann, id), foundation::FileFailure);
  }
  EXPECT_TRUE(read(defaultDb(), "bestanden/other").has_value());
  EXPECT_TRUE(read(defaultDb(), "bestanden/org").has_value());
  EXPECT_TRUE(read(defaultDb(), "bestanden/hidden").has_value());
  // An account outside the scope: nothing is looked at.
  file("eves", "u-eve");
  // The file is eve's own, so ownership would allow the removal; her account being outside the
  // selected school is what stops it.
  EXPECT_THROW(model_->deleteAccountFile(accountRow("u-eve"), "eves"), foundation::FileFailure);
  EXPECT_TRUE(read(defaultDb(), "bestanden/eves").has_value());
}

// The start moment is included: from 100, sessions a (start 100, 60) and b (start 200, 30.5)
// count, giving 2 sessions and 90.5, while c (start 50) is left out despite its long duration.
TEST_P(AccountOperationsTest, SessionStatisticsCountFromTheGivenMoment) {
  const auto session = [&](const std::string& id, std::int64_t start, DocumentValue duration) {
    put(defaultDb(), "accounts/u-ann/sessies/" + id,
        {{"start", DocumentValue(backend::Timestamp{start, 0})}, {"duur", std::move(duration)}});
  };
  session("a", 100, DocumentValue(60));
  session("b", 200, DocumentValue(30.5));
  session("c", 50, DocumentValue(1000));
  const auto ann = accountRow("u-ann");
  EXPECT_EQ(model_->sessionStatistics(ann, backend::Timestamp{100, 0}), (NativeAccountSessionStats{2, 90.5}));
  EXPECT_EQ(model_->sessionStatistics(ann, backend::Timestamp{500, 0}), (NativeAccountSessionStats{0, 0}));
  // One duration that is far too large makes the whole calculation fail; it is neither skipped nor
  // added to the total.
  session("d", 300, DocumentValue(1e16));
  EXPECT_THROW(model_->sessionStatistics(ann, backend::Timestamp{100, 0}), foundation::FileFailure);
}

TEST_P(AccountOperationsTest, PasswordResetAndWelcomeMailReportTheirOutcome) {
  registerCallable("sendPasswordReset", [](const JSONValue&) { return JSONValue::object(); });
  // Answers with proper numbers for employees and otherwise with a count stored as text, to show
  // how the model treats each.
  registerCallable("welkomMail", [](const JSONValue& data) {
    return data.string("action") == "stuurNaarMedewerker" ? JSONValue::object({{"sent", 3}, {"skipped", 1}})
                                                          : JSONValue::object({{"sent", "3"}});
  });
  // The notices below follow this language, so they are compared with the English texts.
  services_->setLanguage("en");
  model_->sendPasswordReset(accountRow("u-ann"));
  const auto reset = services_->requests().back().second;
  EXPECT_EQ(reset.string("accountId"), "u-ann");
  EXPECT_EQ(reset.string("tenant"), kTenant);
  EXPECT_EQ(reset.string("language"), "en");
  EXPECT_EQ(model_->notice(), adminText("LOGIN.PASSWORD_RESET_EMAIL_SENT", "en"));
  auto unsafe = accountRow("u-ann");
  unsafe.id = "../u-ann";
  const auto sent = services_->requests().size();
  EXPECT_THROW(model_->sendPasswordReset(unsafe), foundation::FileFailure);
  EXPECT_EQ(services_->requests().size(), sent);

  model_->sendWelcomeMail({"m1", "m2"}, {"l1"});
  const auto mail = services_->requests().back().second;
  EXPECT_EQ(mail.member("medewerkerIds")->jsonString(), R"(["m1","m2"])");
  // With both lists given, the last request carries the employees only.
  EXPECT_EQ(mail.member("leerlingIds"), nullptr);
  EXPECT_EQ(model_->notice(), "Welcome mail: 3 sent, 1 skipped.");
  // The reply now holds the text "3" and no "skipped" at all. Both count as 0 in the notice, so a
  // malformed count does not fail the call.
  model_->sendWelcomeMail({}, {"l1"});
  EXPECT_EQ(model_->notice(), "Welcome mail: 0 sent, 0 skipped.");
}

// Groups come in the order of their "order" field and not by name: B (1) precedes A (2), and D,
// which has none, comes last. C has the lowest order but belongs to the other school.
TEST_P(AccountOperationsTest, GroupsOfTheSelectedSchoolAndTheirStudentCounts) {
  const auto groupRecord = [&](const std::string& id, const std::string& name, int order, const std::string& status,
                               const std::string& school) {
    put(tenantDb(), "groepen/" + id,
        {{"naam", DocumentValue(name)}, {"order", DocumentValue(order)}, {"schooljaar", DocumentValue("2026")},
         {"school", ref(kTenant, "scholen/" + school)}, {"_fl_meta_", DocumentValue(cmsMeta("groepen", status))}});
  };
  groupRecord("g1", "B", 1, "publish", "s1");
  groupRecord("g2", "A", 2, "draft", "s1");
  groupRecord("g3", "C", 0, "publish", "s2");
  // A group without an order is still the school's.
  put(tenantDb(), "groepen/g4",
      {{"naam", DocumentValue("D")}, {"school", ref(kTenant, "scholen/s1")},
       {"_fl_meta_", DocumentValue(cmsMeta("groepen", "publish"))}});
  const auto names = [](const std::vector<AdminGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.name);
    return out;
  };
  // True asks for published groups only, which leaves out the draft A.
  EXPECT_EQ(names(model_->loadGroups(true)), (std::vector<std::string>{"B", "D"}));
  const auto all = model_->loadGroups(false);
  EXPECT_EQ(names(all), (std::vector<std::string>{"B", "A", "D"}));
  EXPECT_FALSE(all[1].published);
  EXPECT_EQ(all[0].schoolID, "s1");
  put(tenantDb(), "leerlingen/l-old",
      {{"stamgroep", ref(kTenant, "groepen/g1")}, {"_fl_meta_", DocumentValue(cmsMeta("leerlingen", "draft"))}});
  EXPECT_EQ(model_->studentCount(all[0]), 1);
  EXPECT_EQ(model_->studentCount(all[1]), 0);
  model_->setSchoolID("");
  // Without a selected school the groups are simply empty, whereas the account list throws in the
  // same situation.
  EXPECT_TRUE(model_->loadGroups(false).empty());
}

// The total is chosen to need a third page: 500, 500 and then 4. Stopping after the first page
// would give 500, and stopping after the second 1000.
TEST_P(AccountOperationsTest, AccountsAreReadInPagesOfFiveHundred) {
  services_->signIn(kAdminUid, std::nullopt);
  auto central = makeModel({"super"}, kTenant, "default");
  for (int batchStart = 0; batchStart < 1000; batchStart += 250) {
    backend::WriteBatch batch;
    // The ids run from "p1000" to "p1999", so they have equal length and no two batches write the
    // same document.
    for (int i = batchStart; i < batchStart + 250; ++i) {
      batch.set(DocumentPath("accounts/p" + std::to_string(1000 + i)),
                {{"email", DocumentValue("p" + std::to_string(i) + "@school.nl")},
                 {"_fl_meta_", DocumentValue(DocumentData{{"locale", DocumentValue(kTenant)}})}});
    }
    defaultDb().commit(batch);
  }
  // 1004 accounts of this tenant (the seeded four among them).
  EXPECT_EQ(central->loadAccounts().size(), 1004u);
}

// Runs every test above once on each of the two backends, so an expectation has to hold for both
// the local store and the Firebase one.
INSTANTIATE_TEST_SUITE_P(Backends, AccountOperationsTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
