// The role permission matrix values: who may edit, what a role record
// reads as, the checkboxes' reads and writes, and the fields a save
// writes (every right spelled out, stored extras kept).
#include "admin/access/role_permissions.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Outside the school edition the matrix offers no inspection of students
// or lessons, and names the staff, the schools and the subjects in the
// organisation's words.
TEST(RolePermissionsTest, TheOrganisationEditionsOfferTheirOwnRightsInTheirOwnWords) {
  std::vector<std::string_view> school;
  for (const auto& right : visibleInspectionRights(true)) school.push_back(right.first);
  EXPECT_EQ(school.size(), inspectionRights.size());
  std::vector<std::string_view> organisation;
  for (const auto& right : visibleInspectionRights(false)) organisation.push_back(right.first);
  // The comparison is ordered, so moving a right within inspectionRights can fail it even when the
  // same three remain.
  EXPECT_EQ(organisation, (std::vector<std::string_view>{"geschiedenisMedewerker", "bestandenMedewerker", "assistenten"}));
  // The flag is true for the school edition, which gets the plain key. Otherwise _ORGANISATIE is
  // appended, but only where the wording differs: FILES.EMPLOYEE and medewerkers get it,
  // CHATS.ASSISTANTS and chats keep the school's key.
  const struct {
    std::string key;
    std::string expected;
  } cases[] = {
      {inspectionTitleKey("HISTORY.EMPLOYEE", true), "BEWERK_PERMISSIE.INZAGE.HISTORY.EMPLOYEE"},
      {inspectionTitleKey("FILES.EMPLOYEE", false), "BEWERK_PERMISSIE.INZAGE.FILES.EMPLOYEE_ORGANISATIE"},
      {inspectionTitleKey("CHATS.ASSISTANTS", false), "BEWERK_PERMISSIE.INZAGE.CHATS.ASSISTANTS"},
      {permissionCollectionTitleKey("medewerkers", true), "BEWERK_PERMISSIE.TENANT.COLLECTIONS.MEDEWERKERS"},
      {permissionCollectionTitleKey("medewerkers", false), "BEWERK_PERMISSIE.TENANT.COLLECTIONS.MEDEWERKERS_ORGANISATIE"},
      {permissionCollectionTitleKey("scholen", false), "BEWERK_PERMISSIE.TENANT.COLLECTIONS.SCHOLEN_ORGANISATIE"},
      {permissionCollectionTitleKey("vakken", false), "BEWERK_PERMISSIE.TENANT.COLLECTIONS.VAKKEN_ORGANISATIE"},
      {permissionCollectionTitleKey("chats", false), "BEWERK_PERMISSIE.TENANT.COLLECTIONS.CHATS"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key, c.expected);
}

TEST(RolePermissionsTest, OnlyTheUpdateRightOnRoleRecordsEdits) {
  struct Case {
    const char* claims;
    const char* permission;
    bool edit;
  };
  // The super claim is enough without any permission record; badmin alone is not. In a record,
  // update on permissies must be a map with alleRecords or tenantRecords set to a real true. The
  // right to one's own records does not count, nor does the text "ja" or a bare true in place of
  // the map.
  for (const auto& c : std::vector<Case>{
           {R"({"super": true})", nullptr, true},
           {R"({"badmin": true})", nullptr, false},
           {R"({})", R"({"tenant": {"permissies": {"update": {"alleRecords": true}}}})", true},
           {R"({})", R"({"tenant": {"permissies": {"update": {"tenantRecords": true}}}})", true},
           {R"({})", R"({"tenant": {"permissies": {"update": {"eigenRecords": true}}}})", false},
           {R"({})", R"({"tenant": {"permissies": {"update": {"alleRecords": "ja"}}}})", false},
           {R"({})", R"({"tenant": {"permissies": {"update": true}}})", false},
       }) {
    AdminAudience audience;
    audience.claims = JSONValue::parse(c.claims);
    // A null permission leaves the audience's field as constructed, so the claims alone decide the
    // first two cases.
    if (c.permission) audience.permission = JSONValue::parse(c.permission);
    EXPECT_EQ(canEditPermissions(audience), c.edit) << c.claims << " " << (c.permission ? c.permission : "");
  }
}

TEST(RolePermissionsTest, ARecordReadsAsItsRightsWithSixInspectionFlags) {
  // The inspection flags follow a fixed set: the unknown "x" is dropped, keys missing from the
  // record are filled in, and "ja" reads as false because it is no boolean.
  const auto edit = readRolePermissions(
      JSONValue::parse(R"({"tenant": {"scholen": {"view": true, "read": {"alleRecords": true}}}, "inzage": {"lessen": true, "x": true, "bestandenLeerling": "ja"}})"));
  // An empty action addresses a right that sits directly on the collection, such as view. With an
  // action, the right is looked up one map deeper. A collection or action that is missing reads as
  // false.
  EXPECT_TRUE(rightValue(edit.rights, "scholen", "", "view"));
  EXPECT_TRUE(rightValue(edit.rights, "scholen", "read", "alleRecords"));
  EXPECT_FALSE(rightValue(edit.rights, "scholen", "update", "alleRecords"));
  EXPECT_FALSE(rightValue(edit.rights, "vakken", "", "view"));
  EXPECT_EQ(edit.inspection.size(), 6u);
  EXPECT_TRUE(edit.inspection.at("lessen"));
  EXPECT_FALSE(edit.inspection.at("bestandenLeerling"));
  // A tenant map with an entry that is no map reads as empty.
  EXPECT_EQ(readRolePermissions(JSONValue::parse(R"({"tenant": {"scholen": {"view": true}, "vakken": 3}})")).rights, JSONValue::object());
}

TEST(RolePermissionsTest, ASaveSpellsOutEveryRightAndKeepsStoredExtras) {
  // Holds three keys the matrix does not know, at different depths: "extra" inside a collection,
  // "oud" as a whole collection and "oudeSleutel" among the inspection flags. The first two
  // survive a save, the last does not.
  const JSONValue stored = JSONValue::parse(R"({"tenant": {"scholen": {"read": {"tenantRecords": true}, "extra": 1}, "oud": {"view": true}},
                                     "inzage": {"oudeSleutel": true}})");
  auto edit = readRolePermissions(stored);
  // The record has no vakken yet, so setting a right has to create the collection and its update
  // map along the way.
  setRightValue(edit.rights, "vakken", "update", "eigenRecords", true);
  setRightValue(edit.rights, "vakken", "", "view", true);
  edit.inspection["geschiedenisLeerling"] = true;
  // The stored record goes in next to the edit because the extras are kept from it, while the edit
  // supplies the values of the known rights.
  const auto fields = rolePermissionFields("docent", stored, edit);
  EXPECT_EQ(fields.string("id"), "docent");
  const auto& tenant = *fields.member("tenant");
  EXPECT_EQ(tenant.objectValue()->size(), permissionCollections.size() + 1);  // the stored "oud" stays
  EXPECT_EQ(*tenant.member("scholen")->member("read"),
            JSONValue::parse(R"({"enkelRecord": false, "eigenRecords": false, "gedeeldeRecords": false, "gecontroleerdeRecords": false,
                      "alleRecords": false, "tenantRecords": true})"));
  EXPECT_EQ(*tenant.member("scholen")->member("extra"), JSONValue(1));
  // Actions differ in the record scopes they offer: update spells out three, read six. Those not
  // set in the edit are written as false.
  EXPECT_EQ(*tenant.member("vakken")->member("update"), JSONValue::parse(R"({"eigenRecords": true, "tenantRecords": false, "alleRecords": false})"));
  EXPECT_EQ(*tenant.member("vakken")->member("view"), JSONValue(true));
  // leerlingen is in neither the store nor the edit, and is still written with its rights off.
  EXPECT_EQ(*tenant.member("leerlingen")->member("view"), JSONValue(false));
  // Unlike the tenant map, this one is written from the six flags alone, so "oudeSleutel" would
  // show up here as a seventh.
  EXPECT_EQ(fields.member("inzage")->objectValue()->size(), 6u);
  EXPECT_EQ(*fields.member("inzage")->member("geschiedenisLeerling"), JSONValue(true));
  // The corporate edition hides the school collections, the save still writes them.
  EXPECT_EQ(visiblePermissionCollections(false).size(), permissionCollections.size() - schoolOnlyCollections.size());
  EXPECT_NE(tenant.member("lessen"), nullptr);
}

}  // namespace
}  // namespace corvane::app::admin
