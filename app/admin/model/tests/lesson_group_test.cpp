// The lesson-group write: the school, the teacher's right, the record as
// loaded and every member checked again inside the transaction.

#include <gtest/gtest.h>

#include "admin/model/native_admin_model.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;

// Works on the seeded tenant with a model whose scope is loaded. Tests start from request, which
// describes a valid new group, and change one part: the expected record turns it into an update,
// isDeletion into a removal, and teacherAccess makes it a teacher's write. The stored group is
// then read back past the model.
class LessonGroupTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    model_ = makeModel();
    model_->loadScope();
  }
  // A creation in school s1 with one employee and one student. The expected record is left empty,
  // which says that no group with this id exists yet. It passes only while the model has s1
  // selected.
  LessonGroupWriteRequest request(std::string id = "lg1") {
    LessonGroupWriteRequest r;
    r.schoolID = "s1";
    r.permissionAction = "create";
    r.groupID = std::move(id);
    // Each member is a reference with its database and path, followed by the collection the person
    // is said to belong to; the two are checked against each other.
    r.memberRefs = {{{kTenant, "medewerkers/m-ann"}, "medewerkers"}, {{kTenant, "leerlingen/l-bob"}, "leerlingen"}};
    r.groupFields = {{"naam", DocumentValue("Wiskunde 3A")}};
    return r;
  }
  std::optional<DocumentData> group(const std::string& id = "lg1") { return read(tenantDb(), "lesgroepen/" + id); }
  std::unique_ptr<NativeAdminModel> model_;
};

TEST_P(LessonGroupTest, AnAdministratorCreatesAGroupOfTheSchoolsPeople) {
  model_->writeLessonGroup(request());
  const auto data = group().value();
  EXPECT_EQ(data.at("naam"), DocumentValue("Wiskunde 3A"));
  // The request's fields held only naam. The id, the school reference, the empty accounts list and
  // the metadata are added by the write itself.
  EXPECT_EQ(data.at("id"), DocumentValue("lg1"));
  EXPECT_EQ(data.at("school"), ref(kTenant, "scholen/s1"));
  EXPECT_EQ(data.at("accounts"), DocumentValue(DocumentValue::Array{}));
  const auto& meta = data.at("_fl_meta_");
  EXPECT_EQ(*meta.member("createdBy"), DocumentValue(kAdminUid));
  EXPECT_EQ(*meta.member("schema"), DocumentValue("lesgroepen"));
  EXPECT_EQ(*meta.member("docId"), DocumentValue("lg1"));
  EXPECT_EQ(meta.member("createdDate")->kind(), DocumentValue::Kind::timestamp);

  // The identifier is taken now.
  auto again = request();
  again.groupFields = {{"naam", DocumentValue("Other")}};
  EXPECT_THROW(model_->writeLessonGroup(again), foundation::FileFailure);
  EXPECT_EQ(group()->at("naam"), DocumentValue("Wiskunde 3A"));

  // An update from a stale copy is refused; from the stored one it merges.
  auto stale = request();
  // The copy differs from the stored group in naam alone, Old instead of Wiskunde 3A, and that is
  // enough to refuse. With the true copy the same request passes.
  stale.expectedRecord = data;
  stale.expectedRecord["naam"] = DocumentValue("Old");
  stale.groupFields = {{"naam", DocumentValue("New")}};
  EXPECT_THROW(model_->writeLessonGroup(stale), foundation::FileFailure);
  stale.expectedRecord = data;
  model_->writeLessonGroup(stale);
  EXPECT_EQ(group()->at("naam"), DocumentValue("New"));
  EXPECT_EQ(group()->at("id"), DocumentValue("lg1"));

  auto removal = request();
  // Read again, because the update has changed the group and the earlier copy would now be stale.
  removal.expectedRecord = group().value();
  removal.isDeletion = true;
  model_->writeLessonGroup(removal);
  EXPECT_FALSE(group().has_value());
}

TEST_P(LessonGroupTest, EveryAddedMemberMustBeAnActivePublishedPersonOfTheSchool) {
  struct Case {
    std::string name;
    std::string path;
    std::string schema;
    // Laid over the fresh m-eve record field by field before the write; empty when the case needs
    // no change.
    DocumentData extra;
    bool accepted;
  };
  // m-eve has s2 as her main school, so she is refused for s1, until alleVestigingen lists s1 as
  // well. Moving her main school to s1 does not help while isActive is false. The last case points
  // at a student's record but calls it an employee.
  const std::vector<Case> cases = {
      {"employee of the other school", "medewerkers/m-eve", "medewerkers", {}, false},
      {"also at this school", "medewerkers/m-eve", "medewerkers",
       {{"alleVestigingen", DocumentValue(DocumentValue::Array{ref(kTenant, "scholen/s1")})}}, true},
      {"inactive", "medewerkers/m-eve", "medewerkers",
       {{"hoofdvestiging", ref(kTenant, "scholen/s1")}, {"isActive", DocumentValue(false)}}, false},
      {"a student named an employee", "leerlingen/l-bob", "medewerkers", {}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts m-eve back for each case; otherwise the s1 entry of the second case could carry over
    // into the third.
    put(tenantDb(), "medewerkers/m-eve",
        {{"email", DocumentValue("eve@school.nl")}, {"hoofdvestiging", ref(kTenant, "scholen/s2")},
         {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
    if (!c.extra.empty()) {
      auto data = read(tenantDb(), "medewerkers/m-eve").value();
      for (const auto& [k, v] : c.extra) data[k] = v;
      put(tenantDb(), "medewerkers/m-eve", data);
    }
    // Every case has its own group id, lg1 to lg4, so the group the accepted case creates cannot
    // make a later one fail as taken.
    auto r = request("lg" + std::to_string(++n));
    // Replaces both default members, so the one under test decides the outcome alone.
    r.memberRefs = {{{kTenant, c.path}, c.schema}};
    if (c.accepted) {
      EXPECT_NO_THROW(model_->writeLessonGroup(r));
    } else {
      EXPECT_THROW(model_->writeLessonGroup(r), foundation::FileFailure);
      EXPECT_FALSE(group(r.groupID).has_value());
    }
  }
  // A member reference into the default database is never read.
  auto r = request("lgx");
  r.memberRefs = {{{std::string(backend::kDefaultDatabase), "medewerkers/m-ann"}, "medewerkers"}};
  EXPECT_THROW(model_->writeLessonGroup(r), foundation::FileFailure);
  // Another school selected meanwhile.
  model_->setSchoolID("s2");
  // The request still names s1 while the model now has s2 selected, and its members would be
  // accepted otherwise.
  EXPECT_THROW(model_->writeLessonGroup(request("lgy")), foundation::FileFailure);
}

TEST_P(LessonGroupTest, ATeachersRightComesFromTheOwnRecordAndRole) {
  put(tenantDb(), "medewerkers/m-ann",
      {{"email", DocumentValue("ann@school.nl")}, {"isDocent", DocumentValue(true)},
       {"hoofdvestiging", ref(kTenant, "scholen/s1")}, {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
  // Limits a right to the teacher's own records; it is given for create and for update below.
  const DocumentData scopeOwn{{"eigenRecords", DocumentValue(true)}};
  put(tenantDb(), "permissies/docent",
      {{"tenant", DocumentValue(DocumentData{{"lesgroepen", DocumentValue(DocumentData{
                                                                {"create", DocumentValue(scopeOwn)},
                                                                {"update", DocumentValue(scopeOwn)}})}})}});
  session::SchoolSession session;
  session.profile = DocumentData{{"id", DocumentValue("m-ann")},
                                 {"isDocent", DocumentValue(true)},
                                 {"hoofdvestiging", ref(kTenant, "scholen/s1")}};
  // The session's copy grants nothing for lesgroepen, while the stored permissies/docent does.
  // That the teacher's writes pass shows that the stored record decides.
  session.permissions = DocumentData{{"tenant", DocumentValue(DocumentData{{"lesgroepen", DocumentValue(DocumentData{})}})}};
  services_->signIn(kAdminUid, std::string(kAuthTenant), std::string(" ANN@school.nl "));
  auto teacher = makeModel({"admin", "medewerker"}, kTenant, kAuthTenant, session);
  teacher->loadScope();
  const auto access = teacher->teacherLessonGroupAccess();
  // The employee is a docent, so the access points at the docent permissions in the tenant's own
  // database.
  EXPECT_EQ(access.permissionRef, (DocumentReference{kTenant, "permissies/docent"}));

  auto own = request();
  own.teacherAccess = access;
  // The default members include m-ann, the teacher's own employee record.
  teacher->writeLessonGroup(own);
  ASSERT_TRUE(group().has_value());
  // Someone else's group: only the own records are allowed.
  put(tenantDb(), "lesgroepen/lg2",
      {{"naam", DocumentValue("X")}, {"school", ref(kTenant, "scholen/s1")},
       {"_fl_meta_", DocumentValue(cmsMeta("lesgroepen"))}});
  auto foreign = request("lg2");
  foreign.teacherAccess = access;
  foreign.permissionAction = "update";
  // The expected record is the stored one, so the refusal cannot come from a stale copy, only from
  // the limit to own records.
  foreign.expectedRecord = read(tenantDb(), "lesgroepen/lg2").value();
  EXPECT_THROW(teacher->writeLessonGroup(foreign), foundation::FileFailure);
  auto mine = request();
  mine.teacherAccess = access;
  mine.permissionAction = "update";
  // The same kind of update on the group the teacher made passes, with the access obtained
  // earlier.
  mine.expectedRecord = group().value();
  mine.groupFields = {{"naam", DocumentValue("Mine")}};
  teacher->writeLessonGroup(mine);
  EXPECT_EQ(group()->at("naam"), DocumentValue("Mine"));

  // Signed in as somebody else: the employee record is not the own one.
  services_->signIn(kAdminUid, std::string(kAuthTenant), std::string("eve@school.nl"));
  // User and tenant are unchanged; only the email no longer matches the employee record named in
  // the session.
  EXPECT_THROW(teacher->teacherLessonGroupAccess(), foundation::FileFailure);
  session.profile = DocumentData{{"id", DocumentValue("m/ann")}, {"isDocent", DocumentValue(true)}};
  EXPECT_THROW(makeModel({"admin", "medewerker"}, kTenant, kAuthTenant, session)->teacherLessonGroupAccess(),
               foundation::FileFailure);
}

// Both backends must give the same refusals, since the checks run inside their transactions.
INSTANTIATE_TEST_SUITE_P(Backends, LessonGroupTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
