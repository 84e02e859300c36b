// The template editor's rules without a window: the audience rows and
// their choices, the AI payload and when a proposal may be asked, and the
// raw JSON editor's rows and changes.

#include <gtest/gtest.h>

#include "admin/templates/configuration_rows.h"
#include "admin/templates/template_editing.h"
#include "admin/templates/template_operations.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

TEST(TemplateEditing, TheAudienceRowsJoinTheOptionsWithWhatIsChosen) {
  // The person without a path cannot be chosen and yields no row. Bea stands before Adam here, yet
  // Adam comes first in the result.
  const JSONValue options = JSONValue::parse(R"({"people": [{"path": "medewerkers/b", "name": "Bea"},
                                                            {"name": "Zonder pad"},
                                                            {"path": "leerlingen/a", "name": "Adam"}],
                                                 "departments": ["Onderbouw"]})");
  // This chosen path is missing from the options. It must still get a row, labelled with the third
  // argument "weg", or the user could not deselect it.
  JSONValue entry = JSONValue::parse(R"({"audience": {"mode": "people", "personPaths": ["medewerkers/weg"]}})");
  const auto rows = templateAudienceItems(entry, options, "weg");
  EXPECT_EQ(rows, (std::vector<TemplateAudienceItem>{
                      {"leerlingen/a", "Adam"}, {"medewerkers/b", "Bea"}, {"medewerkers/weg", "weg"}}));

  // Selecting twice must store the path once, and deselecting removes the unknown path, so a
  // single path is left.
  setTemplateAudienceSelected(entry, "medewerkers/b", true);
  setTemplateAudienceSelected(entry, "medewerkers/b", true);
  setTemplateAudienceSelected(entry, "medewerkers/weg", false);
  EXPECT_EQ(*entry.member("audience")->member("personPaths"), JSONValue::array({"medewerkers/b"}));

  // Another mode starts with nobody chosen; the school needs no rows.
  setTemplateAudienceMode(entry, "departments");
  // The paths chosen under "people" must not survive the change to "departments", where the
  // choices are of another kind.
  EXPECT_FALSE(templateAudienceSelected(entry, "medewerkers/b"));
  EXPECT_EQ(templateAudienceItems(entry, options, "weg"), (std::vector<TemplateAudienceItem>{{"Onderbouw", "Onderbouw"}}));
  setTemplateAudienceMode(entry, "school");
  EXPECT_TRUE(templateAudienceItems(entry, options, "weg").empty());
  // An entry without an audience counts as meant for the whole school.
  EXPECT_EQ(templateAudienceMode(JSONValue::object()), "school");
}

TEST(TemplateEditing, AProposalNeedsARequestAndNoUnsavedManualChanges) {
  const JSONValue a = JSONValue::object({{"name", "A"}});
  const JSONValue b = JSONValue::object({{"name", "B"}});
  // `value` is a reference, so `a` and `b` must outlive the table. Each is compared with `a`,
  // which stands for the loaded template: passing `b` means there are unsaved changes.
  struct Case {
    std::string request;
    bool hasID;
    const JSONValue& value;
    bool allowed;
  };
  // Blank requests fail, 10000 characters pass and 10001 fail. The last two cases differ in the id
  // alone: unsaved changes block a proposal for a stored template, not for a new one.
  const std::vector<Case> cases{
      {"Maak een brief", true, a, true},       {" \n\t ", false, a, false},
      {std::string(10000, 'x'), false, a, true}, {std::string(10001, 'x'), false, a, false},
      {"Maak een brief", true, b, false},      {"Maak een brief", false, b, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(canRequestTemplateProposal(c.request, c.hasID, c.value, a), c.allowed) << c.request.size();
}

TEST(TemplateEditing, TheAuthoringPayloadCarriesOnlyWhatThereIs) {
  const JSONValue draft = JSONValue::object({{"name", "Brief"}});
  // The revision "r1" is passed but left out for a proposal, and neither the missing id nor the
  // empty draft leaves a key behind.
  EXPECT_EQ(templateAuthoringPayload("propose", "r1", std::nullopt, JSONValue::object()),
            JSONValue::object({{"action", "propose"}}));
  EXPECT_EQ(templateAuthoringPayload("preview", "r1", std::string("t1"), draft),
            JSONValue::object({{"action", "preview"}, {"revision", "r1"}, {"templateId", "t1"}, {"draft", draft}}));
  // An empty revision is dropped as well, rather than sent as an empty string.
  EXPECT_EQ(templateAuthoringPayload("save", "", std::nullopt, draft), JSONValue::object({{"action", "save"}, {"draft", draft}}));
}

TEST(TemplateEditing, AnUploadedEntryIsNamedAfterItsFile) {
  // A fixed time keeps the made entry the same on every run.
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  struct Case {
    std::string file;
    std::string name;
  };
  // The extension goes whatever its case, and once: "a.docx.docx" becomes "a.docx". With nothing
  // left the name is "Word", and 130 letters are cut to 120.
  for (const auto& c : std::vector<Case>{{"Verslag.DOCX", "Verslag"}, {".docx", "Word"}, {"a.docx.docx", "a.docx"},
                                         {std::string(130, 'n') + ".docx", std::string(120, 'n')}}) {
    const JSONValue made = uploadedTemplateEntry("id1", c.file, "p", JSONValue::array(), now);
    EXPECT_EQ(made.string("name"), c.name) << c.file;
    // The file name stays as given, even the one of 135 characters; only the display name is
    // shortened.
    EXPECT_EQ(made.string("fileName"), c.file);
    EXPECT_EQ(made.string("visualType"), "overig");
    EXPECT_EQ(made.member("surveyJson")->string("title"), c.name);
  }
}

// Flattens the rows to their names, with the two kinds of add row as "+field" and "+item", so one
// comparison checks order and nesting.
std::vector<std::string> names(const std::vector<ConfigurationRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.kind == ConfigurationRowKind::addField ? "+field" :
                                             row.kind == ConfigurationRowKind::addItem ? "+item" : row.name);
  return out;
}

TEST(ConfigurationRows, KeysComeInCodePointOrderWithNestedRowsBelowTheirHeading) {
  // The keys sort as 1, B, _a, a, b. The second "1" in the result is the first item of the array
  // under key "1", since items are numbered from one; each add row closes its own level.
  const JSONValue object = JSONValue::parse(R"({"b": 1, "B": true, "_a": "x", "a": {"z": null}, "1": [1, "t"]})");
  const auto rows = configurationRows(object, 0);
  EXPECT_EQ(names(rows), (std::vector<std::string>{"1", "1", "2", "+item", "B", "_a", "a", "z", "+field", "b", "+field"}));
  EXPECT_EQ(rows[4].kind, ConfigurationRowKind::boolean);
  EXPECT_FALSE(rows[4].deletable);  // the top level keeps its fields
  EXPECT_TRUE(rows[1].deletable);   // items always go
  EXPECT_EQ(rows[7].kind, ConfigurationRowKind::label);  // null shows its name only
  EXPECT_TRUE(rows[7].deletable);
  EXPECT_EQ(rows[7].depth, 1);
}

TEST(ConfigurationRows, TheLimitsBoundWhatIsOffered) {
  JSONValue wide = JSONValue::object();
  // 199 fields leave room for one more, so the last row is "+field". The 200th field below reaches
  // the limit and that row disappears.
  for (int i = 0; i < 199; ++i) wide["k" + std::to_string(1000 + i)] = i;
  EXPECT_EQ(names(configurationRows(wide, 1)).back(), "+field");
  wide["k9999"] = 1;
  const auto full = configurationRows(wide, 1);
  EXPECT_EQ(full.size(), 200u);  // every field, no add row
  // At depth 8 an empty object offers nothing, not even an add row.
  EXPECT_EQ(names(configurationRows(JSONValue::object(), 8)), std::vector<std::string>{});
  // At the same depth the object and the array show as plain labels without their contents, hence
  // two rows.
  const auto deep = configurationRows(JSONValue::parse(R"({"o": {"p": 1}, "l": [1]})"), 8);
  ASSERT_EQ(deep.size(), 2u);
  EXPECT_EQ(deep[0].kind, ConfigurationRowKind::label);
  EXPECT_EQ(deep[1].kind, ConfigurationRowKind::label);
}

TEST(ConfigurationRows, ChangesLandAtTheirPlace) {
  JSONValue root = JSONValue::parse(R"({"fields": [{"name": "a", "branches": []}], "count": 1})");
  // Path steps into an array count from zero, unlike the item names shown in the rows.
  EXPECT_TRUE(setConfigurationValue(root, {"fields", "0", "name"}, "b"));
  // The list has one item, so position 4 is refused instead of being created.
  EXPECT_FALSE(setConfigurationValue(root, {"fields", "4", "name"}, "c"));
  // Under "branches" the asked type "number" gives way to an object with an empty condition; the
  // same call on "fields" below appends a plain 0.
  EXPECT_TRUE(appendConfigurationItem(root, {"fields", "0", "branches"}, "number"));
  EXPECT_EQ(*root.member("fields")->element(0)->member("branches"), JSONValue::parse(R"([{"condition": ""}])"));
  EXPECT_TRUE(appendConfigurationItem(root, {"fields"}, "number"));
  EXPECT_EQ(*root.member("fields")->element(1), JSONValue(0));
  // Two items were there, so the appended 0 remains.
  EXPECT_TRUE(removeConfigurationValue(root, {"fields", "0"}));
  EXPECT_EQ(root.member("fields")->arrayValue()->size(), 1u);

  // Refused in turn: a leading digit, an inner space, a letter outside ASCII, two names reserved
  // by JavaScript objects, nothing at all, a field that exists and 101 characters.
  for (const std::string& bad : std::vector<std::string>{"1abc", "a b", "\xC3\xA9", "__proto__", "prototype", "", "count", std::string(101, 'a')})
    EXPECT_FALSE(addConfigurationField(root, {}, bad, "string")) << bad;
  // Spaces around the name are trimmed before it is checked and stored, and a new boolean starts
  // as false.
  EXPECT_TRUE(addConfigurationField(root, {}, " limit ", "boolean"));
  EXPECT_EQ(*root.member("limit"), JSONValue(false));
  EXPECT_TRUE(addConfigurationField(root, {}, "_x-2", "object"));
  EXPECT_EQ(*root.member("_x-2"), JSONValue::object());
}

}  // namespace
}  // namespace corvane::app::admin
