// The group editor's rule and save on both backends: which values may be
// saved, what a new group and a changed one store, and the groups it
// refuses to touch.
#include "admin/accounts/group_editor.h"

#include <gtest/gtest.h>

#include "admin_fixture.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// Surrounding whitespace, newlines included, does not count, so a name of three spaces is as good
// as none. The year is not held to one notation: "2025-2026" and the bare word "schooljaar" pass,
// while "2025/26" is refused with or without a space before it.
TEST(GroupEditorRule, NameAndSchoolYearDecide) {
  struct Case {
    const char* name;
    const char* year;
    bool valid;
  };
  const std::vector<Case> cases{
      {"1A", "2025/2026", true},     {"   ", "2025/2026", false}, {"1A", "2025/26", false},
      {"1A", "2025/2026 ", true},    {"1A", " 2025/26 ", false},  {"1A", "schooljaar", true},
      {"\n1A\n", "2025-2026", true}, {"", "", false},
  };
  for (const auto& c : cases) {
    AdminGroup group = newGroup("s1", c.year);
    group.name = c.name;
    // The name and year go into the message because a failing row of the table could not be told
    // apart otherwise.
    EXPECT_EQ(groupIsValid(group), c.valid) << c.name << " / " << c.year;
  }
}

TEST(GroupEditorRule, ANewGroupComesAfterTheLargestOrder) {
  // These rows carry an order and nothing else, so the next order can rest on that field alone.
  const auto row = [](const char* id, std::int64_t order) {
    return AdminGroupRow{{id, DocumentData{{"order", DocumentValue(order)}}}, std::nullopt};
  };
  // Without groups the count starts at 0. Otherwise the result is the largest order plus one,
  // wherever that row stands: 3, 9 and 1 give 10, not 2 after the last row.
  EXPECT_EQ(nextGroupOrder({}), 0);
  EXPECT_EQ(nextGroupOrder({row("a", 3), row("b", 9), row("c", 1)}), 10);
  // The student count stands beside the document in the row, not in it, and must reach the group
  // from there. The school comes in as a reference, of which only the last part, "s1", is kept.
  const AdminGroupRow stored{{"g", DocumentData{{"naam", DocumentValue("2B")},
                                                 {"schooljaar", DocumentValue("2025/2026")},
                                                 {"school", ref(kTenant, "scholen/s1")},
                                                 {"_fl_meta_", DocumentValue(cmsMeta("groepen", "draft"))}}},
                             std::int64_t{4}};
  const AdminGroup group = groupFromRow(stored);
  EXPECT_EQ(group.id, "g");
  EXPECT_EQ(group.name, "2B");
  EXPECT_EQ(group.schoolID, "s1");
  EXPECT_FALSE(group.published);
  EXPECT_EQ(group.studentCount, std::optional<std::int64_t>(4));
}

// Three stored groups give the refusals something to differ on: g1 belongs to the selected school,
// g2 to another school, and g3 names the selected school but carries other metadata. The model
// ends up on school s1, against which every save here is judged.
class GroupEditorTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    put(tenantDb(), "groepen/g1",
        {{"naam", DocumentValue("1A")}, {"schooljaar", DocumentValue("2024/2025")}, {"order", DocumentValue(std::int64_t{3})},
         {"school", ref(kTenant, "scholen/s1")}, {"leerlingen", DocumentValue(DocumentValue::Array{ref(kTenant, "leerlingen/l-bob")})},
         {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
    put(tenantDb(), "groepen/g2",
        {{"naam", DocumentValue("2A")}, {"school", ref(kTenant, "scholen/s2")}, {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
    put(tenantDb(), "groepen/g3",
        {{"naam", DocumentValue("3A")}, {"school", ref(kTenant, "scholen/s1")},
         {"_fl_meta_", DocumentValue(cmsMeta("groepen", "publish", "schoolb"))}});
    model_ = makeModel({"badmin"});
    model_->loadScope();
    model_->setSchoolID("s1");
  }
  // A missing document reads as an empty map, so a later at() throws and fails the test instead of
  // reading an empty optional.
  DocumentData stored(const std::string& path) { return read(tenantDb(), path).value_or(DocumentData{}); }
  std::unique_ptr<NativeAdminModel> model_;
};

TEST_P(GroupEditorTest, ANewGroupIsCreatedVisibleWithTheGivenOrder) {
  // The space after the year and the whitespace around the name are there to be trimmed; the
  // stored values below are "2025/2026" and "4C".
  AdminGroup group = newGroup("s1", "2025/2026 ");
  group.name = " 4C\n";
  saveGroup(*model_, group, 7);
  // The save makes the id itself and does not hand it back, so the test finds the record by its
  // trimmed name, and asks the server for it.
  const auto records = tenantDb().query(backend::Query(backend::CollectionPath("groepen")).whereEqualTo("naam", DocumentValue("4C")),
                                        backend::Source::server);
  // This has to stop the test, since front() on an empty list is undefined.
  ASSERT_EQ(records.documents.size(), 1u);
  const auto& made = records.documents.front();
  EXPECT_EQ(made.id().size(), 36u);
  const DocumentData& data = *made.data;
  EXPECT_EQ(data.at("id"), DocumentValue(made.id()));
  EXPECT_EQ(data.at("schooljaar"), DocumentValue("2025/2026"));
  EXPECT_EQ(data.at("order"), DocumentValue(std::int64_t{7}));
  EXPECT_EQ(data.at("school"), ref(kTenant, "scholen/s1"));
  // A new group gets an empty student list, not a missing field.
  EXPECT_EQ(data.at("leerlingen"), DocumentValue(DocumentValue::Array{}));
  EXPECT_EQ(*data.at("_fl_meta_").member("status"), DocumentValue("publish"));
  EXPECT_EQ(model_->notice(), "Wijzigingen opgeslagen");
}

TEST_P(GroupEditorTest, AStoredGroupKeepsItsStudentsAndTakesOrderAndVisibility) {
  AdminGroup group = newGroup("s1", "2025/2026");
  // The id turns the save into a change of g1; without one the same call creates a group.
  group.id = "g1";
  group.name = "1A bis";
  group.order = 12;
  group.published = false;
  // The 99 is the order meant for a new group. A stored group must ignore it and take its own 12.
  saveGroup(*model_, group, 99);
  const auto data = stored("groepen/g1");
  EXPECT_EQ(data.at("naam"), DocumentValue("1A bis"));
  EXPECT_EQ(data.at("order"), DocumentValue(std::int64_t{12}));
  EXPECT_EQ(data.at("schooljaar"), DocumentValue("2025/2026"));
  EXPECT_EQ(*data.at("_fl_meta_").member("status"), DocumentValue("draft"));
  // The edited group carries no student list, so the save has to leave this field as it is.
  // Writing the whole document from the group would drop l-bob.
  EXPECT_EQ(data.at("leerlingen"), DocumentValue(DocumentValue::Array{ref(kTenant, "leerlingen/l-bob")}));
}

TEST_P(GroupEditorTest, GroupsOutsideTheSelectedSchoolAreRefusedUnchanged) {
  // Only a FileFailure with the code unavailable counts as refused. Another code or a save that
  // goes through gives false, and any other exception ends the test as a failure.
  const auto refused = [&](AdminGroup group) {
    try {
      saveGroup(*model_, group, 0);
    } catch (const foundation::FileFailure& failure) {
      return failure.code() == foundation::FileFailureCode::unavailable;
    }
    return false;
  };
  // Name and year are valid here, so a refusal comes from the id or the school and not from the
  // rule on the values.
  const auto edit = [](const char* id, const char* school) {
    AdminGroup group = newGroup(school, "2025/2026");
    group.id = id;
    group.name = "X";
    return group;
  };
  EXPECT_TRUE(refused(edit("g2", "s1")));   // stored at another school
  EXPECT_TRUE(refused(edit("g3", "s1")));   // another tenant's record
  EXPECT_TRUE(refused(edit("g1", "s2")));   // not the selected school
  EXPECT_TRUE(refused(edit("g404", "s1")));  // no longer there
  // An id with path parts in it must not lead to another document.
  EXPECT_TRUE(refused(edit("../g1", "s1")));
  AdminGroup blank = edit("g1", "s1");
  blank.name = "  ";
  EXPECT_TRUE(refused(blank));
  // A refusal must also come before any write, so the old names are read back. For g404 that means
  // the save has not created the missing group.
  EXPECT_EQ(stored("groepen/g2").at("naam"), DocumentValue("2A"));
  EXPECT_EQ(stored("groepen/g3").at("naam"), DocumentValue("3A"));
  EXPECT_EQ(stored("groepen/g1").at("naam"), DocumentValue("1A"));
  EXPECT_FALSE(read(tenantDb(), "groepen/g404").has_value());
}

// Every TEST_P above runs once per backend, so both have to give the same results.
INSTANTIATE_TEST_SUITE_P(Backends, GroupEditorTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
