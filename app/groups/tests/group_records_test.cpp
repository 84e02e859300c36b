/*
 * Checks how stored records become groups, which home groups are listed and in what order, and
 * what a user's permissions allow. Records are written inline as plain maps, and small helpers
 * fill in what a check doesn't care about. Many cases give a flag a value of the wrong type, since
 * a text such as "true" or "no" must not pass for a boolean.
 */
#include <gtest/gtest.h>

#include "groups/group_records.h"
#include "groups/group_rights.h"

namespace corvane::groups {
namespace {

using backend::DocumentReference;
using backend::DocumentValue;

// Builds a list of document references, the form in which a record stores its students.
DocumentValue refs(std::initializer_list<const char*> paths) {
  DocumentValue::Array list;
  for (const char* path : paths) list.emplace_back(DocumentReference{"t1", path});
  return list;
}

// Uses the id as the name too and leaves the other fields at their defaults.
TeacherGroup group(const char* id, TeacherGroup::Kind kind) {
  TeacherGroup g;
  g.id = id;
  g.name = id;
  g.kind = kind;
  return g;
}

// A record without a usable id gives no group, and an empty name falls back to the id. A missing
// order becomes the largest double, which puts the group after those that have one.
TEST(TeacherGroupTest, RecordsGiveGroupsWithDefaults) {
  EXPECT_FALSE(TeacherGroup::from({{"id", ""}}, TeacherGroup::Kind::home));
  EXPECT_FALSE(TeacherGroup::from({{"naam", "x"}}, TeacherGroup::Kind::home));
  const auto unnamed = TeacherGroup::from({{"id", "g1"}, {"naam", ""}}, TeacherGroup::Kind::home);
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->name, "g1");
  EXPECT_FALSE(unnamed->hasLoginCode);
  EXPECT_EQ(unnamed->order, std::numeric_limits<double>::max());
  struct Code {
    Record data;
    bool hasLoginCode;
  };
  // A lesson group has a login code unless "inlogcode" is the boolean false; a missing key or the
  // text "no" leaves it on.
  const Code codes[] = {{{{"id", "l"}, {"inlogcode", false}}, false},
                        {{{"id", "l"}}, true},
                        {{{"id", "l"}, {"inlogcode", "no"}}, true}};
  for (const Code& c : codes) EXPECT_EQ(TeacherGroup::from(c.data, TeacherGroup::Kind::lesson)->hasLoginCode, c.hasLoginCode);

  // The code is used only while the student list is empty: both entries share one group and differ
  // just in that list.
  GroupEntry withStudents{*TeacherGroup::from({{"id", "l"}}, TeacherGroup::Kind::lesson), {{"leerlingen", refs({"leerlingen/a", "leerlingen/b"})}}};
  EXPECT_FALSE(withStudents.usesLoginCode());
  GroupEntry empty{withStudents.group, {{"leerlingen", DocumentValue::Array{}}}};
  EXPECT_TRUE(empty.usesLoginCode());
  EXPECT_EQ(empty.id(), "lesgroep:l");
  // The prefix depends on the kind, so a home group and a lesson group with the same record id "l"
  // keep different entry ids.
  EXPECT_EQ((GroupEntry{group("l", TeacherGroup::Kind::home), {}}).id(), "groep:l");
  // The stored source must match in lower case; the capitalised spelling isn't recognised,
  // although it is the one shown.
  EXPECT_EQ((GroupEntry{withStudents.group, {{"oorsprong", "Somtoday"}}}).syncSource(), std::nullopt);
  EXPECT_EQ((GroupEntry{withStudents.group, {{"oorsprong", "somtoday"}}}).syncSource(), "Somtoday");
  EXPECT_EQ((GroupEntry{withStudents.group, {{"oorsprong", "eduv"}}}).syncSource(), "Edu-V");
  EXPECT_EQ(empty.status(), "publish");
}

TEST(HomeGroupsTest, ShowsAllowedActiveGroupsInOrderThenNaturalName) {
  // Expected order: 0.5 comes first, then the two with order 1, where 9 precedes 10 as a number
  // though not as text, and last the one without an order. "d" is inactive and drops out; "yes"
  // isn't false, so "e" stays.
  const std::vector<Record> records = {
      {{"id", "a"}, {"naam", "Groep 10"}, {"order", 1}},
      {{"id", "b"}, {"naam", "Groep 9"}, {"order", 1}},
      {{"id", "c"}, {"naam", "Zonder volgorde"}},
      {{"id", "d"}, {"naam", "Inactief"}, {"order", 0}, {"isActive", false}},
      {{"id", "e"}, {"naam", "Eerste"}, {"order", 0.5}, {"isActive", "yes"}},
  };
  auto names = [](const std::vector<TeacherGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.name);
    return out;
  };
  EXPECT_EQ(names(homeGroups(records, {}, {}, true)),
            (std::vector<std::string>{"Eerste", "Groep 9", "Groep 10", "Zonder volgorde"}));
  // Without the flag that allows all groups, only ids from the two lists count, so empty lists
  // show nothing. The next check joins both lists and still leaves out "d", which is inactive.
  EXPECT_TRUE(homeGroups(records, {}, {}, false).empty());
  EXPECT_EQ(names(homeGroups(records, {"a", "d"}, {"c"}, false)), (std::vector<std::string>{"Groep 10", "Zonder volgorde"}));
}

TEST(GroupRightsTest, ScopeFlagsCountOnlyAsTrueBooleans) {
  // Nests a single flag as tenant, schema, action, flag, so each user below has exactly one
  // permission.
  auto permissions = [](const char* schema, const char* action, const char* flag, DocumentValue value) {
    return Record{{"tenant", DocumentValue::Map{{schema, DocumentValue::Map{{action, DocumentValue::Map{{flag, value}}}}}}}};
  };
  GroupEntry lesson{group("l", TeacherGroup::Kind::lesson), {}};
  GroupEntry home{group("h", TeacherGroup::Kind::home), {}};

  GroupRights create{permissions("lesgroepen", "create", "schoolRecords", true), {"medewerker"}, "u1"};
  EXPECT_TRUE(create.canCreateLessonGroups());
  EXPECT_FALSE(create.canDeleteLessonGroups());

  // For home groups the flag alone isn't enough; the same permission works once the role is admin.
  GroupRights homeWithoutAdmin{permissions("groepen", "delete", "alleRecords", true), {"medewerker"}, "u1"};
  EXPECT_FALSE(homeWithoutAdmin.canDeleteHomeGroups());
  GroupRights homeAdmin{permissions("groepen", "delete", "alleRecords", true), {"admin"}, "u1"};
  EXPECT_TRUE(homeAdmin.canDeleteHomeGroups());

  GroupRights text{permissions("lesgroepen", "delete", "alleRecords", "true"), {"admin"}, "u1"};
  EXPECT_FALSE(text.canDeleteLessonGroups());

  // One group that may not be deleted refuses the whole list; an empty list has none and passes.
  GroupRights lessonDelete{permissions("lesgroepen", "delete", "eigenRecords", true), {"medewerker"}, "u1"};
  EXPECT_FALSE(lessonDelete.canDeleteAll({lesson, home}));
  EXPECT_TRUE(lessonDelete.canDeleteAll({lesson}));
  EXPECT_TRUE(lessonDelete.canDeleteAll({}));

  // For editing, "eigenRecords" covers only groups whose "createdBy" is the user's id, u1. A group
  // that names no creator isn't theirs.
  GroupRights own{permissions("lesgroepen", "update", "eigenRecords", true), {"medewerker"}, "u1"};
  EXPECT_FALSE(own.canEditLessonGroup(lesson));
  GroupEntry mine{lesson.group, {{"_fl_meta_", DocumentValue::Map{{"createdBy", "u1"}}}}};
  GroupEntry theirs{lesson.group, {{"_fl_meta_", DocumentValue::Map{{"createdBy", "u2"}}}}};
  EXPECT_TRUE(own.canEditLessonGroup(mine));
  EXPECT_FALSE(own.canEditLessonGroup(theirs));

  // The role "badmin" is enough without a record; for "medewerker" the boolean "isDocent" decides.
  EXPECT_TRUE(isTeacher({"badmin"}, std::nullopt));
  EXPECT_FALSE(isTeacher({"medewerker"}, Record{{"isDocent", false}}));
  EXPECT_TRUE(isTeacher({"medewerker"}, Record{{"isDocent", true}}));
  EXPECT_TRUE(canViewStudentHistory(Record{{"inzage", DocumentValue::Map{{"geschiedenisLeerling", true}}}}));
  EXPECT_FALSE(canViewStudentHistory(Record{{"inzage", DocumentValue::Map{{"geschiedenisLeerling", "true"}}}}));
}

}  // namespace
}  // namespace corvane::groups
