/*
 * Pins how an edit to a document template is checked and merged into its stored record, and the
 * helpers around that. makeTemplateRecord takes the stored record, the edit and the current time,
 * and gives either a complete new record or nothing. Parts the edit leaves out keep their stored
 * value, while new fields carry through to the survey unless the edit brings its own. Field rules,
 * audiences, file locations and list operations are also tested directly, with limits tried on
 * both sides where they matter. The helpers at the top build a valid record and a minimal edit, so
 * a test changes just the part it is about.
 */
#include "admin/values/template_records.h"

#include <gtest/gtest.h>

#include "admin/values/template_survey.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using Clock = std::chrono::system_clock;

// A fixed moment lets updatedAt be compared exactly; the clock is passed in and not read.
const Clock::time_point kNow = Clock::time_point(std::chrono::milliseconds(1'740'000'000'000));

JSONValue field(const char* name, const char* type, const std::string& title) {
  return JSONValue::object({{"name", name}, {"type", type}, {"title", title}});
}

// The survey is generated from the same fields, so record and survey agree at the start and a
// later difference comes from the edit.
JSONValue storedRecord() {
  const auto fields = JSONValue::array({field("naam", "text", "Naam"), field("logo", "image", "Logo")});
  return JSONValue::object({{"id", "t1"},
                            {"name", "Brief"},
                            {"description", ""},
                            {"enabled", true},
                            {"fileName", "brief.docx"},
                            {"fields", fields},
                            {"surveyJson", makeTemplateSurvey("Brief", fields)}});
}

// Copies the three members that the edits here always carry and leaves out fields and surveyJson,
// which makes their absence the normal case. The stored record must have all three, since each is
// dereferenced.
JSONValue editOf(const JSONValue& stored) {
  JSONValue edit = JSONValue::object();
  for (const char* key : {"name", "description", "enabled"}) edit[key] = *stored.member(key);
  return edit;
}

// Switching a template on or off must not regenerate the survey, or work done on it by hand would
// be lost. The file name also survives, though the edit never mentions it.
TEST(TemplateRecordsTest, EnabledOnlyEditKeepsFieldsAndSurvey) {
  const auto stored = storedRecord();
  auto edit = editOf(stored);
  edit["enabled"] = false;
  const auto record = makeTemplateRecord(stored, edit, false, kNow);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->flag("enabled"), false);
  EXPECT_EQ(*record->member("fields"), *stored.member("fields"));
  EXPECT_EQ(*record->member("surveyJson"), *stored.member("surveyJson"));
  EXPECT_EQ(*record->member("updatedAt"), JSONValue(kNow));
  EXPECT_EQ(record->string("fileName"), "brief.docx");
}

TEST(TemplateRecordsTest, FieldTitleEditsAreBoundedAndReachTheSurvey) {
  const auto stored = storedRecord();
  auto edit = editOf(stored);
  // A title may have 200 characters; 201 makes the whole edit fail, not just that field.
  edit["fields"] = JSONValue::array({field("naam", "text", std::string(201, 'n')), field("logo", "image", "Logo")});
  EXPECT_FALSE(makeTemplateRecord(stored, edit, false, kNow));
  edit["fields"] = JSONValue::array({field("naam", "text", std::string(200, 'n')), field("logo", "image", "Logo")});
  const auto record = makeTemplateRecord(stored, edit, false, kNow);
  ASSERT_TRUE(record);
  // The edit holds no survey of its own, so the new title can only have arrived here through the
  // changed fields.
  const auto& elements = *record->member("surveyJson")->member("pages")->element(0)->member("elements");
  EXPECT_EQ(elements.element(0)->string("title"), std::string(200, 'n'));
}

TEST(TemplateRecordsTest, FieldEditRules) {
  const auto stored = JSONValue::array({field("naam", "text", "Naam"), field("logo", "image", "Logo")});
  auto dropdown = field("naam", "dropdown", "Naam");
  // Becoming a dropdown requires choices: none at all fails, and so does a list whose one choice
  // is blank.
  EXPECT_FALSE(validateTemplateFields(JSONValue::array({dropdown, field("logo", "image", "Logo")}), stored, 0));
  dropdown["choices"] = JSONValue::array({"ja"});
  EXPECT_TRUE(validateTemplateFields(JSONValue::array({dropdown, field("logo", "image", "Logo")}), stored, 0));
  dropdown["choices"] = JSONValue::array({"  "});
  EXPECT_FALSE(validateTemplateFields(JSONValue::array({dropdown, field("logo", "image", "Logo")}), stored, 0));

  // An edit must name the same fields as the stored list, once each, in any order. Text may turn
  // into comment, but an image may not become text, nor text become rows, and an unknown type such
  // as "tabel" is refused. The repeated "naam" has the right number of entries, so comparing sizes
  // would not catch it.
  struct Case {
    JSONValue edited;
    bool ok;
  } cases[] = {
      {JSONValue::array({field("logo", "image", "Logo"), field("naam", "text", "Naam")}), true},
      {JSONValue::array({field("naam", "text", "Naam")}), false},
      {JSONValue::array({field("naam", "text", "Naam"), field("ander", "image", "Logo")}), false},
      {JSONValue::array({field("naam", "text", "Naam"), field("naam", "text", "Naam")}), false},
      {JSONValue::array({field("naam", "text", "Naam"), field("logo", "text", "Logo")}), false},
      {JSONValue::array({field("naam", "array", "Naam"), field("logo", "image", "Logo")}), false},
      {JSONValue::array({field("naam", "comment", "Naam"), field("logo", "image", "Logo")}), true},
      {JSONValue::array({field("naam", "text", "  "), field("logo", "image", "Logo")}), false},
      {JSONValue::array({field("naam", "tabel", "Naam"), field("logo", "image", "Logo")}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(validateTemplateFields(c.edited, stored, 0), c.ok) << c.edited.jsonString();
}

TEST(TemplateRecordsTest, RowsNestAtMostFiveLevels) {
  // Wraps one text field in the given number of array fields, from the inside out. The same value
  // serves as edit and as stored list, so names and types agree and depth alone can cause the
  // refusal.
  const auto nested = [](int levels) {
    JSONValue inner = JSONValue::array({field("c", "text", "C")});
    for (int i = 0; i < levels; ++i) {
      auto rows = field("r", "array", "R");
      rows["fields"] = inner;
      inner = JSONValue::array({rows});
    }
    return inner;
  };
  // Counting starts at the 0 passed in: five arrays around the text field pass and a sixth does
  // not.
  EXPECT_TRUE(validateTemplateFields(nested(5), nested(5), 0));
  EXPECT_FALSE(validateTemplateFields(nested(6), nested(6), 0));
}

TEST(TemplateRecordsTest, FieldsAndSurveyEditedTogetherKeepTheEditedSurvey) {
  const auto stored = storedRecord();
  auto edit = editOf(stored);
  edit["name"] = "  Nieuwe brief ";
  edit["fields"] = JSONValue::array({field("naam", "text", "Volledige naam"), field("logo", "image", "Logo")});
  // This survey has no element for either field, which shows that it is not synchronised with the
  // edited fields.
  const auto own = JSONValue::parse(R"({"title":"x","pages":[{"name":"eigen","elements":[]}]})");
  edit["surveyJson"] = own;
  const auto record = makeTemplateRecord(stored, edit, false, kNow);
  ASSERT_TRUE(record);
  // The title is the one thing overwritten, with the trimmed name of the template; the page named
  // "eigen" and its empty element list stay.
  auto expected = own;
  expected["title"] = "Nieuwe brief";
  EXPECT_EQ(*record->member("surveyJson"), expected);
  EXPECT_EQ(record->string("name"), "Nieuwe brief");
}

TEST(TemplateRecordsTest, BrokenEditsGiveNothing) {
  const auto stored = storedRecord();
  // Changes one member of an otherwise valid edit, so a refusal belongs to that member.
  const auto with = [&](const char* key, JSONValue value) {
    auto edit = editOf(stored);
    edit[key] = std::move(value);
    return makeTemplateRecord(stored, edit, false, kNow);
  };
  EXPECT_FALSE(with("name", "   "));
  // Limits are 120 characters for the name and, one line on, at most 500 for the description.
  EXPECT_FALSE(with("name", std::string(121, 'a')));
  EXPECT_TRUE(with("name", std::string(120, 'a')));
  EXPECT_FALSE(with("description", std::string(501, 'a')));
  EXPECT_FALSE(with("description", 3));
  EXPECT_FALSE(with("enabled", "ja"));
  EXPECT_FALSE(with("visualType", "poster"));
  // An unknown text is refused as visualType, but a value that is not text does not block the
  // edit. Name, description and enabled are stricter: there a wrong type fails, as with the
  // description 3 above.
  EXPECT_TRUE(with("visualType", 4));
  EXPECT_EQ(with("visualType", "toets")->string("visualType"), "toets");
  EXPECT_FALSE(with("audience", JSONValue::object()));
  // The text inside is 900'001 characters long, so the survey exceeds the size limit although it
  // is well formed and has pages.
  auto big = editOf(stored);
  big["surveyJson"] = JSONValue::object({{"pages", JSONValue::array()}, {"blob", std::string(900'001, 'x')}});
  EXPECT_FALSE(makeTemplateRecord(stored, big, false, kNow));
}

TEST(TemplateRecordsTest, Audiences) {
  // Takes the paths by value, so the caller's list stays whole when they are moved out. That
  // matters below, where "many" is shortened and used again.
  const auto people = [](std::vector<std::string> paths) {
    JSONValue list = JSONValue::array();
    for (auto& p : paths) list.push_back(std::move(p));
    return JSONValue::object({{"mode", "people"}, {"personPaths", list}});
  };
  std::vector<std::string> many;
  // 1001 paths is one too many; the last is removed later to test the largest audience allowed,
  // 1000.
  for (int i = 0; i < 1001; ++i) many.push_back("leerlingen/l" + std::to_string(i));
  const auto school = JSONValue::object({{"mode", "school"}});
  const auto departments = JSONValue::object({{"mode", "departments"}, {"departments", JSONValue::array({"Bouw"})}});
  // No audience at all is valid, while an empty object is not, since it names no mode.
  EXPECT_TRUE(isValidTemplateAudience(nullptr, false));
  EXPECT_TRUE(isValidTemplateAudience(&school, false));
  // The flag decides whether departments may be used; the same audience passes with true.
  EXPECT_FALSE(isValidTemplateAudience(&departments, false));
  EXPECT_TRUE(isValidTemplateAudience(&departments, true));
  // People are refused for a repeated path, a space at the start or after the slash, another
  // collection than "leerlingen", or an empty list. The flag is true for these, so it cannot be
  // the cause.
  const JSONValue refused[] = {people(many), people({"leerlingen/a", "leerlingen/a"}), people({"leerlingen/ a"}),
                               people({" leerlingen/a"}), people({"docenten/a"}), people({}), JSONValue::object()};
  // Only the start of the JSON is printed, because the first case holds 1001 paths.
  for (const auto& a : refused) EXPECT_FALSE(isValidTemplateAudience(&a, true)) << a.jsonString().substr(0, 80);
  many.pop_back();
  const auto most = people(many);
  EXPECT_TRUE(isValidTemplateAudience(&most, true));
}

TEST(TemplateRecordsTest, FileLocations) {
  // Everything up to the last separator goes, backslashes included, so a full Windows path leaves
  // "brief?.docx". The question mark then becomes an underscore.
  const auto windows = templateFileLocation("linde", "up-1", "C:\\Users\\an\\brief?.docx");
  ASSERT_TRUE(windows);
  EXPECT_EQ(windows->fileName, "brief_.docx");
  EXPECT_EQ(windows->folder, "tenantDocs/linde/adminDocs/files/up-1/");
  EXPECT_EQ(windows->storagePath, "tenantDocs/linde/adminDocs/files/up-1/brief_.docx");
  EXPECT_EQ(templateFileLocation("linde", "u", "  ﬁche.docx ")->fileName, "fiche.docx");  // NFKC ligature
  EXPECT_EQ(templateFileLocation("linde", "u", "a\tb.docx")->fileName, "a_b.docx");
  // One over the limit: 240 characters is accepted below. The other names fail because nothing
  // usable remains, such as "map/sub/", which ends in its separator.
  const std::string overlong(241, 'a');
  for (const std::string& name : {std::string("map/sub/"), std::string(".."), std::string("."), std::string("   "), overlong})
    EXPECT_FALSE(templateFileLocation("linde", "u", name)) << name;
  EXPECT_TRUE(templateFileLocation("linde", "u", std::string(240, 'a')));
  // School and upload id become folders in the path, so a slash in either is refused and not
  // replaced as it would be in a file name.
  EXPECT_FALSE(templateFileLocation("../x", "u", "a.docx"));
  EXPECT_FALSE(templateFileLocation("linde", "u/1", "a.docx"));
}

TEST(TemplateRecordsTest, ListOperations) {
  // Two entries share the id "a", and others have no id, to show what duplicates and gaps do.
  const auto list = JSONValue::parse(R"([{"id":"a","v":1},{"v":2},{"id":"b","fileId":"","v":3},{"id":"a","v":4},
                                         {"fileId":"f9"},{"x":1}])");
  // Both entries with id "a" are replaced, at 0 and 3, not just the first.
  const auto replaced = replacingTemplateByID(list, JSONValue::parse(R"({"id":"a","v":9})"));
  EXPECT_EQ(replaced.element(0)->integer("v"), 9);
  EXPECT_EQ(replaced.element(3)->integer("v"), 9);
  EXPECT_EQ(replaced.element(1)->integer("v"), 2);
  // A replacement without an id matches the entries that lack one too, so 1 and 5 both change.
  const auto noID = replacingTemplateByID(list, JSONValue::parse(R"({"v":7})"));
  EXPECT_EQ(noID.element(1)->integer("v"), 7);
  EXPECT_EQ(noID.element(5)->integer("v"), 7);
  // Both duplicates go at once, which leaves four of the six.
  EXPECT_EQ(removingTemplateByID(list, "a").arrayValue()->size(), 4u);
  // An empty fileId falls back to the id, giving "b", and an entry with just a fileId gives "f9".
  // Entries with neither are skipped; order and duplicates are kept.
  EXPECT_EQ(templateFileIDs(list), (std::vector<std::string>{"a", "b", "a", "f9"}));
}

}  // namespace
}  // namespace corvane::app::admin
