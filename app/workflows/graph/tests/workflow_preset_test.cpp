/*
 * Follows a preset from catalogue text to a usable workflow definition. Parsing drops broken
 * entries, availableIn filters by environment, and instantiatedDefinition puts texts in place of
 * listed keys and renews the ids. The last test sends the shipped catalogue down the whole path,
 * on through the reading of steps and links and into validation.
 */
#include "workflows/graph/workflow_preset.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "workflows/graph/tests/test_texts.h"
#include "workflows/graph/workflow_validation.h"

namespace corvane::workflows {
namespace {

using core::JSONValue;

// Wraps the key in angle brackets instead of translating it, so a test can see exactly which parts
// of a text were looked up.
TextLookup upperTexts() {
  return [](std::string_view key, const foundation::TextParams&) { return "<" + std::string(key) + ">"; };
}

TEST(WorkflowPresets, ReadsEntriesAndSkipsBrokenOnes) {
  const auto presets = WorkflowPreset::parseCatalogue(R"({
    "keys": ["A.B"],
    "presets": [
      {"id": "one", "definition": {}},
      {"id": "two", "definition": [], "labelKey": "X"},
      {"definition": {}},
      {"id": "three", "labelKey": "L.K", "descriptionKey": "D.K", "environments": ["School", "corporate"], "definition": {"model": "m"}}
    ]})");
  // "two" is dropped because its definition is an array, and the third entry because it has no id.
  // The check has to stop the test on failure, since the lines below index into the list.
  ASSERT_EQ(presets.size(), 2U);
  // Without a labelKey the id serves as the label.
  EXPECT_EQ(presets[0].labelKey, "one");
  EXPECT_TRUE(presets[0].environments.empty());
  EXPECT_EQ(presets[0].keys.count("A.B"), 1U);
  EXPECT_EQ(presets[1].descriptionKey, "D.K");
  // The key list stands once at the top of the catalogue and is given to both presets.
  EXPECT_EQ(presets[1].keys, presets[0].keys);
  // Environment names are matched with regard to case, so "School" does not count as "school". A
  // preset without environments is not offered at all, which is why "corporate" finds one preset
  // and not two.
  EXPECT_TRUE(WorkflowPreset::availableIn(presets, "school").empty());
  ASSERT_EQ(WorkflowPreset::availableIn(presets, "corporate").size(), 1U);
}

TEST(WorkflowPresets, NoCatalogueGivesNoPresets) {
  // Empty, malformed and wrongly shaped texts all give an empty list rather than an exception.
  for (const char* text : {"", "[]", "{", R"({"presets": {}})", R"({"presets": [1]})"})
    EXPECT_TRUE(WorkflowPreset::parseCatalogue(text).empty()) << text;
}

TEST(WorkflowPresets, LocalizesOnlyListedKeys) {
  // C.D looks like a key but is not in this set, so it must stay as plain text. The same goes for
  // version numbers and file names with a point in them.
  const std::set<std::string, std::less<>> keys{"SHARED.WORKFLOW.NODE_LLM", "A.B"};
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"SHARED.WORKFLOW.NODE_LLM", "<SHARED.WORKFLOW.NODE_LLM>"},
      {"Gebruik A.B en C.D hier", "Gebruik <A.B> en C.D hier"},
      {"A.B A.B", "<A.B> <A.B>"},
      {"versie 1.2 in bestand.txt", "versie 1.2 in bestand.txt"},
      {"NO_POINT", "NO_POINT"},
  };
  for (const auto& c : cases) EXPECT_EQ(*graph::localizingKeys(JSONValue(c.in), keys, upperTexts()).stringValue(), c.out);
  EXPECT_EQ(*graph::localizingKeys(JSONValue("A.B"), {}, upperTexts()).stringValue(), "A.B");
  // Member names stay, arrays and objects are walked, other values kept.
  const JSONValue nested = JSONValue::object({{"A.B", JSONValue::array({"A.B", 3, true})}});
  EXPECT_EQ(graph::localizingKeys(nested, keys, upperTexts()).jsonString(), R"({"A.B":["<A.B>",3,true]})");
}

TEST(WorkflowPresets, InstantiationRenewsIdsKeepingTheShape) {
  auto presets = WorkflowPreset::parseCatalogue(R"({"presets": [{"id": "p", "definition": {
      "nodes": [{"id": "n1", "type": "start"}, {"id": "n2", "type": "end"}],
      "edges": [{"id": "e1", "source": "n1", "target": "n2"}],
      "config": {"goTo": "n2", "other": "n3"}}}]})");
  ASSERT_EQ(presets.size(), 1U);
  const core::JSONObject made = presets[0].instantiatedDefinition(upperTexts());
  const JSONValue def(made);
  const std::string n1 = *def.member("nodes")->element(0)->string("id");
  const std::string n2 = *def.member("nodes")->element(1)->string("id");
  const std::string e1 = *def.member("edges")->element(0)->string("id");
  EXPECT_EQ(n1.size(), 36U);
  EXPECT_NE(n1, n2);
  EXPECT_NE(n2, e1);
  EXPECT_NE(n1, "n1");
  // References follow the renewed ids, so the edge still joins the same two nodes.
  EXPECT_EQ(def.member("edges")->element(0)->string("source"), n1);
  EXPECT_EQ(def.member("edges")->element(0)->string("target"), n2);
  // Any text equal to an old id is renewed, even inside config. "n3" matches no node or edge and
  // stays as it is.
  EXPECT_EQ(def.member("config")->string("goTo"), n2);
  EXPECT_EQ(def.member("config")->string("other"), "n3");
}

// The catalogue shipped with the application: every preset loads, is
// offered somewhere, and makes a valid graph.
TEST(WorkflowPresets, ShippedCatalogueMakesValidGraphs) {
  // The path is a macro that the build has to define. If the file cannot be opened the text stays
  // empty, no preset is parsed, and the size check below stops the test.
  std::ifstream file(CORVANE_WORKFLOW_PRESETS_FILE);
  std::stringstream text;
  text << file.rdbuf();
  const auto presets = WorkflowPreset::parseCatalogue(text.str());
  ASSERT_GE(presets.size(), 3U);
  for (const char* edition : {"school", "corporate", "public"})
    EXPECT_FALSE(WorkflowPreset::availableIn(presets, edition).empty()) << edition;
  for (const auto& preset : presets) {
    const JSONValue def(preset.instantiatedDefinition(testing::keyTexts()));
    const auto steps = graph::stepsFromNodes(def.member("nodes"));
    const auto links = graph::linksFromEdges(def.member("edges"));
    const auto result = graph::validate(steps, links, testing::keyTexts());
    EXPECT_TRUE(result.valid()) << preset.id << ": " << (result.messages.empty() ? "" : result.messages.front());
    for (const auto& step : steps) EXPECT_FALSE(step.label.empty()) << preset.id;
  }
}

}  // namespace
}  // namespace corvane::workflows
