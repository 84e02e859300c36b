/*
 * Pins how the survey for filling in a template is made from its fields and later kept in step
 * with them. A new survey puts the element of each field on one page, with the look chosen from
 * the field's type and name. When fields change, the merge walks the existing pages: elements are
 * matched by name, those whose field is gone are dropped, and new ones go at the end. Settings
 * made by hand survive unless the field itself decides them. Without usable pages the merge gives
 * the same result as building anew.
 */
#include "admin/values/template_survey.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// A null type or title leaves the member out, while an empty title is written. The tests need that
// difference, because a missing and an empty title are separate inputs.
JSONValue field(const char* name, const char* type = nullptr, const char* title = nullptr) {
  auto out = JSONValue::object({{"name", name}});
  if (type) out["type"] = type;
  if (title) out["title"] = title;
  return out;
}

// The reference points into the survey passed in, so that survey has to be a named value that
// outlives its use.
const JSONValue& firstPage(const JSONValue& survey) { return *survey.member("pages")->element(0)->member("elements"); }

std::vector<std::string> names(const JSONValue& elements) {
  std::vector<std::string> out;
  for (const auto& e : *elements.arrayValue()) out.push_back(e.string("name").value_or("?"));
  return out;
}

TEST(TemplateSurveyTest, EmptyTemplateHasOneEmptyPage) {
  const auto survey = makeTemplateSurvey("Brief", JSONValue::array());
  EXPECT_EQ(survey, JSONValue::parse(R"({"title":"Brief","showQuestionNumbers":"off",
                                         "pages":[{"name":"template","elements":[]}]})"));
}

TEST(TemplateSurveyTest, ElementLookFollowsTypeAndName) {
  // Picture names match as whole words without regard to case: "school logo" gives a file, but
  // "school_logo" and "schoolfoto" do not. Names for long text also match inside a word, as in
  // "bedrijfsomschrijving". A given type such as boolean or dropdown keeps its own look, and a
  // name without letters ends as plain text.
  struct Case {
    JSONValue field;
    const char* type;
  } cases[] = {
      {field("school logo"), "file"}, {field("school_logo"), "text"},      {field("schoolfoto"), "text"},     {field("Foto"), "file"},
      {field("x", "image"), "file"},       {field("Eind-conclusie"), "comment"}, {field("bedrijfsomschrijving"), "comment"},
      {field("korte omschrijving"), "comment"}, {field("tekst"), "comment"}, {field("naam"), "text"},
      {field("akkoord", "boolean"), "boolean"}, {field("keuze", "dropdown"), "dropdown"},
      {field("regels", "array"), "paneldynamic"}, {field("datum", "date"), "text"}, {field("!!!"), "text"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(makeSurveyElement(c.field).string("type"), c.type) << c.field.jsonString();

  // Name and type both count here: the name makes it a long text box, and the date type still sets
  // inputType.
  const auto longText = makeSurveyElement(field("toelichting", "date"));
  EXPECT_EQ(longText.string("type"), "comment");
  EXPECT_EQ(longText.string("inputType"), "date");
  EXPECT_EQ(longText.integer("rows"), 5);
  EXPECT_EQ(longText.flag("autoGrow"), true);
  EXPECT_EQ(makeSurveyElement(field("datum", "date")).string("inputType"), "date");
}

TEST(TemplateSurveyTest, NewElementTitlesAndRows) {
  EXPECT_EQ(makeSurveyElement(field("naam")).string("title"), "naam");
  // For a new element an empty title counts as missing and the name stands in.
  EXPECT_EQ(makeSurveyElement(field("naam", "text", "")).string("title"), "naam");
  EXPECT_EQ(makeSurveyElement(field("naam", "text", "Naam")).string("title"), "Naam");
  EXPECT_EQ(makeSurveyElement(field("naam")).flag("isRequired"), false);
  auto rows = field("regels", "array");
  // Inner fields go through the same choice of look, so "logo" becomes a file inside the rows too.
  rows["fields"] = JSONValue::array({field("a"), field("b"), field("logo")});
  const auto panel = makeSurveyElement(rows);
  EXPECT_EQ(panel.member("templateElements")->arrayValue()->size(), 3u);
  EXPECT_EQ(panel.member("templateElements")->element(2)->string("type"), "file");
  EXPECT_EQ(panel.string("panelAddText"), "Regel toevoegen");
  EXPECT_EQ(panel.integer("minPanelCount"), 0);
}

TEST(TemplateSurveyTest, SyncKeepsDesignerWorkAndFollowsFields) {
  auto survey = makeTemplateSurvey("Brief", JSONValue::array({field("naam"), field("keuze", "dropdown")}));
  // Reaches into the finished survey to imitate changes by hand: a required mark, own choices, an
  // explanation and a group.
  auto& elements = (*survey.mutableObject())["pages"].mutableArray()->front()["elements"];
  elements.mutableArray()->at(0)["isRequired"] = true;
  elements.mutableArray()->at(1)["choices"] = JSONValue::array({"eigen"});
  elements.push_back(JSONValue::object({{"type", "html"}, {"name", "uitleg"}}));
  // The group holds "oud", which matches no field, to show that the merge also looks inside
  // panels.
  elements.push_back(JSONValue::object(
      {{"type", "panel"}, {"name", "groep"}, {"elements", JSONValue::array({JSONValue::object({{"name", "oud"}, {"type", "text"}})})}}));

  auto keuze = field("keuze", "dropdown", "Keuze");
  keuze["choices"] = JSONValue::array({"a", "b"});
  // The three fields cover the cases: "naam" with an emptied title, "keuze" with choices of its
  // own, and "nieuw" without an element.
  const auto fields = JSONValue::array({field("naam", "text", ""), keuze, field("nieuw")});
  const auto merged = mergeTemplateSurvey(survey, "Brief 2", fields);
  EXPECT_EQ(merged.string("title"), "Brief 2");
  EXPECT_EQ(merged.string("showQuestionNumbers"), "off");
  const auto& page = firstPage(merged);
  // Existing elements keep their places, including the html and the panel that belong to no field;
  // the new one is added behind them.
  EXPECT_EQ(names(page), (std::vector<std::string>{"naam", "keuze", "uitleg", "groep", "nieuw"}));
  EXPECT_EQ(page.element(0)->flag("isRequired"), true);
  // On an existing element the empty title is followed as it is, unlike for a new element, where
  // the name would replace it.
  EXPECT_EQ(page.element(0)->string("title"), "");
  // Choices set on the field win over those made by hand in the survey.
  EXPECT_EQ(*page.element(1)->member("choices"), JSONValue::array({"a", "b"}));
  EXPECT_TRUE(page.element(3)->member("elements")->arrayValue()->empty());  // "oud" has no field left
}

// Matching goes by name alone, so a rename is one removal and one addition and nothing carries
// over from "oud". The emptied first page stays, and the last page gets an element list because it
// had none.
TEST(TemplateSurveyTest, RenamedFieldReplacesItsElementOnTheLastPage) {
  auto survey = JSONValue::parse(R"({"pages":[{"name":"p1","elements":[{"name":"oud","type":"text"}]},
                                                {"name":"p2"}]})");
  const auto merged = mergeTemplateSurvey(survey, "T", JSONValue::array({field("nieuw")}));
  EXPECT_TRUE(merged.member("pages")->element(0)->member("elements")->arrayValue()->empty());
  EXPECT_EQ(names(*merged.member("pages")->element(1)->member("elements")), std::vector<std::string>{"nieuw"});
}

TEST(TemplateSurveyTest, SurveyWithoutUsablePagesIsRebuilt) {
  const auto fields = JSONValue::array({field("naam")});
  // A missing, empty or mistyped page list, and a list whose entry is no object, all lead to a
  // rebuild.
  for (const char* text : {R"({})", R"({"pages":[]})", R"({"pages":"x"})", R"({"pages":[1]})"})
    EXPECT_EQ(mergeTemplateSurvey(JSONValue::parse(text), "T", fields), makeTemplateSurvey("T", fields)) << text;
}

TEST(TemplateSurveyTest, ElementSyncByType) {
  const auto comment = JSONValue::object({{"name", "tekst"}, {"type", "comment"}, {"rows", 5}});
  // A plain text field does not shrink an existing long text box back to a single line.
  EXPECT_EQ(syncSurveyElement(field("tekst", "text"), &comment).string("type"), "comment");
  // Leftovers of an earlier type have to go: as plain text, the element may keep neither the date
  // input nor the choices.
  const auto dated = JSONValue::object({{"name", "d"}, {"type", "text"}, {"inputType", "date"}, {"choices", JSONValue::array()}});
  const auto plain = syncSurveyElement(field("d", "text"), &dated);
  EXPECT_EQ(plain.string("type"), "text");
  EXPECT_FALSE(plain.member("inputType"));
  EXPECT_FALSE(plain.member("choices"));
  // Builds on the cleaned element from the step before, so the date input is set again and not
  // merely left in place.
  EXPECT_EQ(syncSurveyElement(field("d", "date"), &plain).string("inputType"), "date");
  EXPECT_EQ(syncSurveyElement(field("d", "image"), &plain).string("type"), "file");
  // A dropdown field without choices of its own leaves those of the element alone; in the merge
  // above the field had some, and they won.
  const auto own = JSONValue::object({{"name", "k"}, {"type", "text"}, {"choices", JSONValue::array({"eigen"})}});
  EXPECT_EQ(*syncSurveyElement(field("k", "dropdown"), &own).member("choices"), JSONValue::array({"eigen"}));

  auto rows = field("regels", "array");
  rows["fields"] = JSONValue::array({field("a"), field("b")});
  // The panel knows just "b". It keeps its place, "a" is added after it although the field lists
  // "a" first, and the button text set by hand stays.
  const auto panel = JSONValue::object({{"name", "regels"}, {"type", "paneldynamic"}, {"panelAddText", "Erbij"},
                                        {"templateElements", JSONValue::array({JSONValue::object({{"name", "b"}})})}});
  const auto synced = syncSurveyElement(rows, &panel);
  EXPECT_EQ(synced.string("panelAddText"), "Erbij");
  EXPECT_EQ(names(*synced.member("templateElements")), (std::vector<std::string>{"b", "a"}));
  // Without an existing element, syncing equals making a new one, so a caller need not tell the
  // two apart.
  EXPECT_EQ(syncSurveyElement(field("x"), nullptr), makeSurveyElement(field("x")));
}

}  // namespace
}  // namespace corvane::app::admin
