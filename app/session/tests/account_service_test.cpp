/*
 * Checks what a school session holds after AccountService has read it from a LocalBackend kept in
 * a temporary folder. SetUp fills two databases, the central one and "school1", with documents at
 * the edges of the rules, such as repeated schools and several forms of the active flag. Each case
 * builds short-lived services over that data, calls loadSchoolSession with a user id, e-mail,
 * environment and roles, and compares the result. The services of one case share the settings
 * store, so a school remembered by one load is seen by the next.
 */
#include "session/account_service.h"

#include <gtest/gtest.h>

#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"
#include "session/login_error_messages.h"

namespace corvane::app::session {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;

// Metadata block stored under "_fl_meta_"; env and status are the same for all records here. The
// schema is passed separately because it need not equal the collection name: documents under
// "tenants" carry "tenant".
DocumentValue meta(const std::string& schema, const std::string& locale) {
  return DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")}, {"schema", DocumentValue(schema)},
                                          {"status", DocumentValue("publish")}, {"locale", DocumentValue(locale)}});
}

// Records of one environment "school1" with a student and an employee who
// works at two schools. Each case runs with the reads of a stage side by
// side (a network backend) and one after the other (the embedded one).
class AccountServiceTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    settings_ = std::make_unique<foundation::SettingsStore>(dir_.path() / "settings.json");
    auto& central = backend_->database();
    auto& local = backend_->database("school1");
    const DocumentReference main{local.name(), "scholen/main"};
    const DocumentReference other{local.name(), "scholen/other"};
    backend::WriteBatch a;
    a.set(DocumentPath("tenants/school1"), {{"_fl_meta_", meta("tenant", "school1")}, {"tenant", DocumentValue("school1")},
                                            {"tenantId", DocumentValue("school1-auth")}});
    a.set(DocumentPath("tenants/default"), {{"_fl_meta_", meta("tenant", "default")}, {"tenant", DocumentValue("default")},
                                            {"tenantId", DocumentValue("default")}});
    // Both accounts point at permissies/p in the central database. A reference carries the
    // database name as well as the path, which matters because "school1" has a document at the
    // same path.
    for (const char* uid : {"emp", "stu"})
      a.set(DocumentPath(std::string("accounts/") + uid),
            {{"displayName", DocumentValue(uid)}, {"permissions", DocumentValue(DocumentReference{central.name(), "permissies/p"})}});
    a.set(DocumentPath("permissies/p"), {{"default", DocumentValue("central")}});
    central.commit(a);
    backend::WriteBatch b;
    // Same path as the central permissions but with "own" as its value, so a reference resolved in
    // the wrong database shows up as "own" where "central" is expected.
    b.set(DocumentPath("permissies/p"), {{"default", DocumentValue("own")}, {"extra", DocumentValue(1)}});
    b.set(DocumentPath("scholen/main"), {{"naam", DocumentValue("Main")}});
    b.set(DocumentPath("scholen/other"), {{"naam", DocumentValue("Other")}});
    // "main" is both the hoofdvestiging and a list entry, and "other" is listed twice; the session
    // must still give {"main", "other"}, each school once.
    b.set(DocumentPath("medewerkers/e1"),
          {{"_fl_meta_", meta("medewerkers", "school1")}, {"email", DocumentValue("emp@school.nl")},
           {"hoofdvestiging", DocumentValue(main)},
           {"alleVestigingen", DocumentValue(DocumentValue::Array{DocumentValue(main), DocumentValue(other), DocumentValue(other)})}});
    b.set(DocumentPath("leerlingen/s1"), {{"_fl_meta_", meta("leerlingen", "school1")}, {"email", DocumentValue("stu@school.nl")},
                                          {"school", DocumentValue(main)}});
    // The stored field "id" deliberately differs from the document's own id. The session must
    // report "g1", so the document id has to win over the stored value.
    b.set(DocumentPath("groepen/g1"), {{"_fl_meta_", meta("groepen", "school1")}, {"school", DocumentValue(other)},
                                       {"order", DocumentValue(1)}, {"id", DocumentValue("stored")},
                                       {"medewerkers", DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{local.name(), "medewerkers/e1"})})}});
    const DocumentReference student{local.name(), "leerlingen/s1"};
    // Three forms of the active flag: l1 has none, l2 holds the boolean false and l3 the text
    // "false". The query drops just l2, so only a real boolean false makes a lesson group
    // inactive.
    b.set(DocumentPath("lesgroepen/l1"), {{"_fl_meta_", meta("lesgroepen", "school1")}, {"leerlingen", DocumentValue(DocumentValue::Array{DocumentValue(student)})}});
    b.set(DocumentPath("lesgroepen/l2"), {{"_fl_meta_", meta("lesgroepen", "school1")}, {"isActive", DocumentValue(false)},
                                          {"leerlingen", DocumentValue(DocumentValue::Array{DocumentValue(student)})}});
    b.set(DocumentPath("lesgroepen/l3"), {{"_fl_meta_", meta("lesgroepen", "school1")}, {"isActive", DocumentValue("false")},
                                          {"leerlingen", DocumentValue(DocumentValue::Array{DocumentValue(student)})}});
    local.commit(b);
  }

  // Builds a service whose callable either throws, which sends the lesson groups to the database
  // query, or answers with the fixed ids x and y. GetParam() chooses whether reads run side by
  // side. The service borrows the fixture's backend and settings, so it must not outlive the test.
  AccountService service(bool callableFails = true) {
    return AccountService({[this](const std::string& name) -> backend::DocumentDatabase& { return backend_->database(name); },
                           [callableFails](const std::string&, const core::JSONValue&) -> core::JSONValue {
                             if (callableFails) throw std::runtime_error("offline");
                             return core::JSONValue::parse(R"({"lesgroepIds":["x","y"]})");
                           },
                           settings_.get(), GetParam()});
  }
  LoginTenant tenant(const std::string& key, const std::string& id) {
    LoginTenant t;
    t.tenant = key;
    t.tenantId = id;
    t.titel = key;
    return t;
  }

  // Declared first and so destroyed last: the backend and the settings store both keep their files
  // in this folder.
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::SettingsStore> settings_;
};

TEST_P(AccountServiceTest, EmployeeWithARememberedSecondSchool) {
  // The remembered school is keyed by environment and employee document id ("e1"), not by the
  // sign-in id "emp".
  settings_->set(AccountService::rememberedSchoolKey("school1", "e1"), core::JSONValue("other"));
  const auto session = service().loadSchoolSession("emp", " EMP@school.nl ", tenant("school1", "school1-auth"),
                                                   {"medewerker", "leerling"}, false);
  EXPECT_EQ(session.allSchoolIDs, (std::vector<std::string>{"main", "other"}));
  EXPECT_EQ(session.schoolID, "other");
  ASSERT_EQ(session.groups.size(), 1u);
  EXPECT_EQ(*session.groups[0].at("id").stringValue(), "g1");
  EXPECT_EQ(session.memberGroupIDs, (std::vector<std::string>{"g1"}));
  EXPECT_EQ(*session.permissions->at("default").stringValue(), "central");
  EXPECT_EQ(*session.profile->at("id").stringValue(), "e1");
  EXPECT_TRUE(session.lessonGroupIDs.empty());

  // A remembered school the employee does not work at is not used: the load falls back to "main"
  // and also writes "main" over the stale setting.
  settings_->set(AccountService::rememberedSchoolKey("school1", "e1"), core::JSONValue("gone"));
  EXPECT_EQ(service().loadSchoolSession("emp", "emp@school.nl", tenant("school1", "school1-auth"), {"medewerker"}, false).schoolID,
            "main");
  EXPECT_EQ(settings_->string(AccountService::rememberedSchoolKey("school1", "e1")), "main");
}

TEST_P(AccountServiceTest, StudentLessonGroupsFromTheCallableOrTheQuery) {
  // The callable throws here, so the ids come from the query on the student's reference. The
  // failure stays inside the load and does not reach the caller.
  const auto fromQuery = service(true).loadSchoolSession("stu", "stu@school.nl", tenant("school1", "school1-auth"), {"leerling"}, false);
  EXPECT_EQ(fromQuery.lessonGroupIDs, (std::vector<std::string>{"l1", "l3"}));
  EXPECT_TRUE(fromQuery.allSchoolIDs.empty());
  // No lesson groups x and y exist in the database, so getting them back shows that the callable's
  // answer is taken without running the query.
  const auto fromCallable = service(false).loadSchoolSession("stu", "stu@school.nl", tenant("school1", "school1-auth"), {"leerling"}, false);
  EXPECT_EQ(fromCallable.lessonGroupIDs, (std::vector<std::string>{"x", "y"}));
}

TEST_P(AccountServiceTest, CentralEnvironmentAndUsersWithoutRoles) {
  // In the "default" environment the account is read, but there is no profile and no subjects,
  // even though the role is medewerker.
  const auto central = service().loadSchoolSession("emp", "emp@school.nl", tenant("default", "default"), {"medewerker"}, false);
  EXPECT_TRUE(central.account.has_value());
  EXPECT_FALSE(central.profile.has_value());
  EXPECT_TRUE(central.subjects.empty());
  // Without roles the account is not loaded, although accounts/emp exists.
  const auto noRoles = service().loadSchoolSession("emp", "emp@school.nl", tenant("school1", "school1-auth"), {}, false);
  EXPECT_FALSE(noRoles.account.has_value());
  // With an empty address and the last argument true, a missing profile is no error: the load
  // returns without an account, where the unknown address below throws.
  EXPECT_FALSE(service().loadSchoolSession("anon", "", tenant("school1", "school1-auth"), {"leerling"}, true).account);
  try {
    // A role without a matching record must throw. ADD_FAILURE catches a load that returns
    // normally, and an exception of another type escapes the handler and fails the test too.
    service().loadSchoolSession("stu", "nobody@school.nl", tenant("school1", "school1-auth"), {"leerling"}, false);
    ADD_FAILURE();
  } catch (const AccountLoadFailure& failure) {
    EXPECT_EQ(failure.code(), AccountLoadFailureCase::profileMissing);
  }
}

INSTANTIATE_TEST_SUITE_P(Reads, AccountServiceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& read) { return read.param ? "SideBySide" : "InTurn"; });

}  // namespace
}  // namespace corvane::app::session
