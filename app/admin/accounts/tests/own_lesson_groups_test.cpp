// A teacher on their own lesson groups, on both backends: which actions the
// role allows, which groups the teacher sees, whom the teacher may put on a
// group, and the save that carries the teacher's right.
#include "admin/accounts/lesson_groups.h"

#include <gtest/gtest.h>

#include "admin_fixture.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// An empty list gives an empty map, a scope that grants nothing; the "nothing" case below relies
// on that.
DocumentValue scopeOf(std::initializer_list<std::pair<const char*, bool>> flags) {
  DocumentData scope;
  for (const auto& [key, on] : flags) scope[key] = DocumentValue(on);
  return DocumentValue(std::move(scope));
}

// Create and update are fixed to the teacher's own records, and only read differs per test. There
// is no "delete" entry, and the tests expect a teacher's deletion to be refused for that reason.
DocumentValue lessonGroupRights(DocumentValue read) {
  const DocumentValue own = scopeOf({{"eigenRecords", true}});
  return DocumentValue(DocumentData{
      {"lesgroepen", DocumentValue(DocumentData{{"create", own}, {"update", own}, {"read", std::move(read)}})}});
}

// The teacher Ann signs in with kAdminUid, so in these tests a group created by kAdminUid is a
// group of her own. The role lives in a stored document, which the teacher's session copies when
// the model is made.
class OwnLessonGroupsTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    put(tenantDb(), "medewerkers/m-ann",
        {{"email", DocumentValue("ann@school.nl")},
         {"naam", DocumentValue("Ann")},
         {"isDocent", DocumentValue(true)},
         {"hoofdvestiging", ref(kTenant, "scholen/s1")},
         {"_fl_meta_", DocumentValue(cmsMeta("medewerkers"))}});
    // The role has to be stored before teacher() is called, since that reads the document into the
    // session.
    setRead(scopeOf({{"alleRecords", true}}));
    services_->signIn(kAdminUid, std::string(kAuthTenant), std::string("ann@school.nl"));
  }
  // The role of the signed-in teacher's account ("permissies/docent").
  void setRead(DocumentValue read) {
    // This changes the stored role only. A session made earlier keeps the permissions it was
    // given, so call it before teacher().
    put(tenantDb(), "permissies/docent", {{"tenant", lessonGroupRights(std::move(read))}});
  }
  // The session gets Ann's profile and the role as stored at this moment. Both schools are in the
  // list, though her profile names only s1, so a test can switch to s2 and be refused for the
  // teacher's sake, not for an unknown school.
  std::unique_ptr<NativeAdminModel> teacher(bool ownLessonMode = true) {
    session::SchoolSession session;
    session.profile = DocumentData{{"id", DocumentValue("m-ann")},
                                   {"isDocent", DocumentValue(true)},
                                   {"hoofdvestiging", ref(kTenant, "scholen/s1")}};
    session.permissions = read(tenantDb(), "permissies/docent");
    auto model = makeModel({"medewerker"}, kTenant, kAuthTenant, session, ownLessonMode);
    model->setSchools({{"s1", "Noord"}, {"s2", "Zuid"}});
    model->setSchoolID("s1");
    return model;
  }
  // Who made the group and whether Ann teaches it are set apart from each other, because the read
  // scopes tell them apart. Eve is on every group, so the teacher list is never empty.
  void putGroup(const std::string& id, const std::string& creator, bool annTeaches) {
    DocumentData meta = cmsMeta("lesgroepen");
    meta["createdBy"] = DocumentValue(creator);
    DocumentValue::Array teachers;
    if (annTeaches) teachers.push_back(ref(kTenant, "medewerkers/m-ann"));
    teachers.push_back(ref(kTenant, "medewerkers/m-eve"));
    put(tenantDb(), "lesgroepen/" + id,
        {{"naam", DocumentValue(id)},
         {"order", DocumentValue(static_cast<std::int64_t>(id.size()))},
         {"school", ref(kTenant, "scholen/s1")},
         {"medewerkers", DocumentValue(std::move(teachers))},
         {"_fl_meta_", DocumentValue(std::move(meta))}});
  }
  // Sorting by id keeps the comparisons free of the order in which the records were loaded.
  static std::vector<std::string> ids(const std::vector<AdminManagedRecord>& records) {
    std::vector<std::string> out;
    for (const auto& record : records) out.push_back(record.id);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// A record is the teacher's own when its createdBy is the signed-in account. A group without
// metadata has no maker, so it is nobody's own and a teacher may not update it.
TEST_P(OwnLessonGroupsTest, TheRoleDecidesWhatATeacherMayDoWithAGroup) {
  const AdminManagedRecord mine{"g1", {{"_fl_meta_", DocumentValue(DocumentData{{"createdBy", DocumentValue(kAdminUid)}})}}};
  const AdminManagedRecord theirs{"g2", {{"_fl_meta_", DocumentValue(DocumentData{{"createdBy", DocumentValue("u-eve")}})}}};
  const AdminManagedRecord ownerless{"g3", {}};
  struct Case {
    const char* action;
    const AdminManagedRecord* record;
    bool allowed;
  };
  // Creating has no record to judge yet, hence the null pointer; the right then rests on the role
  // alone.
  const std::vector<Case> cases{
      {"create", nullptr, true},  {"update", &mine, true},      {"update", &theirs, false},
      {"update", &ownerless, false}, {"delete", &mine, false},  // the role names no "delete"
  };
  auto own = teacher();
  // The same cases run against an administrator, who is refused none of them, the missing "delete"
  // included.
  auto admin = makeModel();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + (c.record ? c.record->id : "new"));
    EXPECT_EQ(own->canManageLessonGroup(c.action, c.record), c.allowed);
    EXPECT_TRUE(admin->canManageLessonGroup(c.action, c.record)) << "an administrator may do all";
  }
}

// Each group stands for one reason to be seen: "taught" has Ann as a teacher but Eve as its maker,
// "made" is the reverse, and "foreign" has neither.
TEST_P(OwnLessonGroupsTest, ATeacherSeesTheGroupsTheyTeachOrMade) {
  putGroup("taught", "u-eve", true);
  putGroup("made", kAdminUid, false);
  putGroup("foreign", "u-eve", false);
  struct Case {
    const char* name;
    DocumentValue read;
    std::vector<std::string> seen;
  };
  // The role narrows what Ann sees but never widens it beyond the groups she teaches or made: even
  // with every record readable, "foreign" stays out. Own records alone drop "taught", shared
  // records alone drop "made", and both together give the two again.
  const std::vector<Case> cases{
      {"read allows every record", scopeOf({{"alleRecords", true}}), {"made", "taught"}},
      {"read allows the own records", scopeOf({{"eigenRecords", true}}), {"made"}},
      {"own and shared records", scopeOf({{"eigenRecords", true}, {"gedeeldeRecords", true}}), {"made", "taught"}},
      {"only shared records", scopeOf({{"gedeeldeRecords", true}}), {"taught"}},
      {"nothing", scopeOf({}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setRead(c.read);
    // A fresh model per case is needed, because the session holds the role as it was when the
    // model was made.
    EXPECT_EQ(ids(loadLessonGroups(*teacher())), c.seen);
  }
  // An administrator sees every group of the school.
  auto admin = makeModel();
  admin->setSchools({{"s1", "Noord"}});
  admin->setSchoolID("s1");
  EXPECT_EQ(ids(loadLessonGroups(*admin)), (std::vector<std::string>{"foreign", "made", "taught"}));
  // A school that is not the teacher's.
  auto own = teacher();
  // The school is in the model's list, so the refusal comes from the teacher's profile, which
  // names s1 only.
  own->setSchoolID("s2");
  EXPECT_THROW(loadLessonGroups(*own), foundation::FileFailure);
  // Without the role's lesson groups in the session the teacher is refused.
  session::SchoolSession bare;
  // This session has a profile but no permissions. The load must throw and not return an empty
  // list, which would look like a teacher without groups.
  bare.profile = DocumentData{{"id", DocumentValue("m-ann")}, {"isDocent", DocumentValue(true)}};
  auto refused = makeModel({"medewerker"}, kTenant, kAuthTenant, bare, true);
  refused->setSchools({{"s1", "Noord"}});
  refused->setSchoolID("s1");
  EXPECT_THROW(loadLessonGroups(*refused), AccountLoadFailure);
}

TEST_P(OwnLessonGroupsTest, ATeacherChoosesFromTheActivePeopleOfTheSchoolByName) {
  const auto person = [&](const std::string& path, const std::string& name, DocumentData extra) {
    // The collection for the metadata is the part of the path before the slash:
    // "medewerkers/m-ann" gives "medewerkers".
    DocumentData data{{"naam", DocumentValue(name)},
                      {"_fl_meta_", DocumentValue(cmsMeta(path.substr(0, path.find('/'))))}};
    // The extra fields go in last, so they would replace a name or metadata set above.
    for (auto& [key, value] : extra) data[key] = value;
    put(tenantDb(), path, std::move(data));
  };
  // Also through the further schools; listed once when named twice.
  person("medewerkers/m-ann", "Ann",
         {{"email", DocumentValue("ann@school.nl")},
          {"isDocent", DocumentValue(true)},
          {"hoofdvestiging", ref(kTenant, "scholen/s1")},
          {"alleVestigingen", DocumentValue(DocumentValue::Array{ref(kTenant, "scholen/s1")})}});
  // Eve's main school is s2, and only her further schools bring her into the list of s1.
  person("medewerkers/m-eve", "Eve",
         {{"hoofdvestiging", ref(kTenant, "scholen/s2")},
          {"alleVestigingen", DocumentValue(DocumentValue::Array{ref(kTenant, "scholen/s1")})}});
  // This person is at the right school, so only the false "isActive" keeps them out.
  person("medewerkers/m-off", "Off", {{"hoofdvestiging", ref(kTenant, "scholen/s1")}, {"isActive", DocumentValue(false)}});
  // Number 10 is stored before number 2, so the expected order cannot come from the order of
  // writing.
  person("leerlingen/l-10", "Jansen 10", {{"school", ref(kTenant, "scholen/s1")}});
  person("leerlingen/l-2", "Jansen 2", {{"school", ref(kTenant, "scholen/s1")}});
  // The draft student is at the right school too and is left out for the status alone, which is
  // why three students are expected and not four.
  DocumentData draft = cmsMeta("leerlingen", "draft");
  put(tenantDb(), "leerlingen/l-draft", {{"naam", DocumentValue("Draft")}, {"school", ref(kTenant, "scholen/s1")},
                                          {"_fl_meta_", DocumentValue(draft)}});
  auto own = teacher();
  EXPECT_EQ(ids(loadLessonGroupPeople(*own, "medewerkers")), (std::vector<std::string>{"m-ann", "m-eve"}));
  const auto students = loadLessonGroupPeople(*own, "leerlingen");
  // The size must hold before the three entries are read by index.
  ASSERT_EQ(students.size(), 3u);  // Bob of the seed, then the two by name
  EXPECT_EQ(students[0].id, "l-bob");
  EXPECT_EQ(students[1].id, "l-2") << "digits by their value";
  EXPECT_EQ(students[2].id, "l-10");
  // Lesson groups take people from the staff and student collections; a name outside those is
  // refused, not answered with an empty list.
  EXPECT_THROW(loadLessonGroupPeople(*own, "groepen"), foundation::FileFailure);
  own->setSchoolID("s2");
  EXPECT_THROW(loadLessonGroupPeople(*own, "leerlingen"), foundation::FileFailure);
}

TEST_P(OwnLessonGroupsTest, AListTooLongForOneScreenIsRefused) {
  // Bob of the seed and 999 more make the most a list holds; one more is too many.
  const auto addStudents = [&](int from, int to) {
    // The range is half open, so calls that follow on from each other neither skip nor repeat a
    // student: 0 to 333 writes l0 up to l332.
    backend::WriteBatch batch;
    for (int n = from; n < to; ++n)
      batch.set(backend::DocumentPath("leerlingen/l" + std::to_string(n)),
                {{"naam", DocumentValue("L" + std::to_string(n))},
                 {"school", ref(kTenant, "scholen/s1")},
                 {"_fl_meta_", DocumentValue(cmsMeta("leerlingen"))}});
    tenantDb().commit(batch);
  };
  // Three commits of 333 write l0 up to l998. With Bob that makes 1,000 students.
  for (int n = 0; n < 999; n += 333) addStudents(n, n + 333);
  auto own = teacher();
  // The limit itself is still allowed; the list is refused from the next student on.
  EXPECT_EQ(loadLessonGroupPeople(*own, "leerlingen").size(), kMaxLessonGroupPeople);
  // This adds l999 alone and brings the total to 1,001.
  addStudents(999, 1000);
  // The code of the failure matters here, and EXPECT_THROW would check only its type. A list cut
  // off at the limit without an error would fail the test as well.
  try {
    (void)loadLessonGroupPeople(*own, "leerlingen");
    ADD_FAILURE() << "a list of 1,001 was taken";
  } catch (const foundation::FileFailure& failure) {
    EXPECT_EQ(failure.code(), foundation::FileFailureCode::tooLarge);
  }
}

TEST_P(OwnLessonGroupsTest, ATeachersSaveCarriesTheirRight) {
  auto own = teacher();
  LessonGroupValues values;
  values.name = " Wiskunde 3A ";
  values.schoolYear = "2025-2026";
  values.teachers = std::vector<std::string>{"m-ann"};
  values.students = std::vector<std::string>{"l-bob"};
  // The record has an id but no data, which makes this a new group; the last argument is true for
  // a deletion.
  saveLessonGroup(*own, AdminManagedRecord{"new1", {}}, values, false);
  const auto stored = read(tenantDb(), "lesgroepen/new1").value();
  EXPECT_EQ(stored.at("naam"), DocumentValue("Wiskunde 3A"));
  // The save must write the teacher as the maker, because the update below is allowed on the
  // strength of this field.
  EXPECT_EQ(*stored.at("_fl_meta_").member("createdBy"), DocumentValue(kAdminUid));

  // The teacher's own group changes; another teacher's does not.
  values.name = "Wiskunde 3B";
  // The stored data goes along this time, so the save sees an existing group and can find its
  // maker.
  saveLessonGroup(*own, AdminManagedRecord{"new1", stored}, values, false);
  EXPECT_EQ(read(tenantDb(), "lesgroepen/new1")->at("naam"), DocumentValue("Wiskunde 3B"));
  // Ann teaches this group but Eve made it. Teaching it lets her see it, as tested above, but not
  // change it.
  putGroup("foreign", "u-eve", true);
  const auto foreign = read(tenantDb(), "lesgroepen/foreign").value();
  EXPECT_THROW(saveLessonGroup(*own, AdminManagedRecord{"foreign", foreign}, values, false), foundation::FileFailure);
  // The name equals the id that putGroup wrote, which shows that the refused save left the record
  // alone.
  EXPECT_EQ(read(tenantDb(), "lesgroepen/foreign")->at("naam"), DocumentValue("foreign"));
  // The role names no "delete": the own group stays.
  EXPECT_THROW(saveLessonGroup(*own, AdminManagedRecord{"new1", *read(tenantDb(), "lesgroepen/new1")}, {}, true),
               foundation::FileFailure);
  // An exception alone would not show this: the record must still be there after the refused
  // deletion.
  EXPECT_TRUE(read(tenantDb(), "lesgroepen/new1").has_value());
}

// The rights are tested on both backends, so neither may be more lenient than the other.
INSTANTIATE_TEST_SUITE_P(Backends, OwnLessonGroupsTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
