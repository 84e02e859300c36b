/*
 * Checks the editable copy of a workflow's settings and the lists a settings form offers.
 * WorkflowSettings::from fills the copy from a document, changes are made on the copy, and applyTo
 * writes it back, working out the governance from the offered ownership scopes and the current
 * tenant and school. Both calls are told whether the workflow is new, because the default
 * visibility depends on that. The remaining tests cover ownership choices, tool switches, model
 * rows and server addresses.
 */
#include "workflows/graph/workflow_settings.h"

#include <gtest/gtest.h>

namespace corvane::workflows {
namespace {

using core::JSONObject;
using core::JSONValue;

// Empty text stands for "no object stored". Anything else must be a JSON object, as the result is
// dereferenced unchecked.
std::optional<JSONObject> object(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return *JSONValue::parse(text).objectValue();
}

std::vector<JSONObject> scopes(std::string_view text) {
  const JSONValue answer = JSONValue::parse(text);
  return ownershipScopes(&answer);
}

TEST(WorkflowSettingsTest, TheCopyIsFilledFromTheWorkflow) {
  WorkflowDocument d;
  d.name = " Naam ";
  d.sourceText = "";
  // Only "enabled" and "auto" are carried into the copy; "disabled" and unknown states count as
  // off and are left out.
  d.tools = {{"a", "enabled"}, {"b", "auto"}, {"c", "disabled"}, {"d", "other"}};
  const WorkflowSettings fresh = WorkflowSettings::from(d, true);
  // Spaces around the name are kept on reading; trimming waits until the save.
  EXPECT_EQ(fresh.name, " Naam ");
  // An empty sourceText is shown as "automatisch".
  EXPECT_EQ(fresh.sourceText, "automatisch");
  EXPECT_EQ(fresh.tools, (std::map<std::string, std::string>{{"a", "enabled"}, {"b", "auto"}}));
  EXPECT_EQ(fresh.ownership, "personal");
  EXPECT_EQ(fresh.visibility, "openbaar");
  // A stored workflow without governance shows "persoonlijk"; entries that
  // are not text count as absent.
  d.governance = object(R"({"ownership": 3, "zichtbaarheid": false})");
  const WorkflowSettings stored = WorkflowSettings::from(d, false);
  EXPECT_EQ(stored.ownership, "personal");
  EXPECT_EQ(stored.visibility, "persoonlijk");
  d.sourceText = "volledig_vereist";
  d.governance = object(R"({"ownership": "school", "zichtbaarheid": "openbaar"})");
  const WorkflowSettings school = WorkflowSettings::from(d, false);
  EXPECT_EQ(school.sourceText, "volledig_vereist");
  EXPECT_EQ(school.ownership, "school");
  EXPECT_EQ(school.visibility, "openbaar");
}

TEST(WorkflowSettingsTest, SaveTrimsTheNameAndTurnsAddingOffWithoutViewing) {
  WorkflowDocument d;
  d.tools = {{"x", "disabled"}};
  WorkflowSettings s = WorkflowSettings::from(d, true);
  s.name = " \tRisico\n ";
  s.canViewFiles = false;
  s.canAddFiles = true;
  s.canViewImages = true;
  s.canAddImages = true;
  s.applyTo(d, true, {}, {"t", "s1", false});
  // Trimming stops at the line break: the space after it goes, but the break itself stays in the
  // name.
  EXPECT_EQ(d.name, "Risico\n");
  // Adding files requires viewing them, so it is switched off here, whereas images may be viewed
  // and keep both settings.
  EXPECT_FALSE(d.canAddFiles);
  EXPECT_TRUE(d.canAddImages);
  EXPECT_TRUE(d.tools.empty());  // the tool that was off is gone
  // Ownership and visibility still have their initial values, so a new workflow gets no governance
  // entry.
  EXPECT_FALSE(d.governance.has_value());
}

TEST(WorkflowSettingsTest, TheGovernanceASaveWrites) {
  // Nothing is written when no governance was stored and the choices are unchanged. Otherwise
  // exactly four entries are written and extra ones disappear. Personal ownership clears tenant
  // and school. Board ownership and student-only use force "openbaar", whatever visibility was
  // picked.
  struct Case {
    const char* name;
    const char* stored;  // empty: none
    bool isNew;
    const char* ownership;
    const char* visibility;
    const char* scopes;
    bool studentOnly;
    std::optional<std::string> school;
    const char* expected;  // empty: none
  };
  // The school scope names its own tenant and school, while the board scope has neither, so both
  // ways of filling the owner can be tested.
  const char* offered =
      R"([{"ownership":"personal"},{"ownership":"school","ownerTenant":"t2","ownerSchoolId":"s9"},{"ownership":"board"}])";
  // When ownership changes to school, the ids in the scope win: t2 and s9 rather than the current
  // t and s1. Ids missing from the scope come from the current tenant and school, and without a
  // current school the entry is empty. When ownership was already school, the stored t3 and s7
  // stay, even though the scope offers others.
  const Case cases[] = {
      {"new, unchanged", "", true, "personal", "openbaar", offered, false, "s1", ""},
      {"stored, unchanged", "", false, "personal", "persoonlijk", offered, false, "s1", ""},
      {"stored, made public", "", false, "personal", "openbaar", offered, false, "s1",
       R"({"ownership":"personal","ownerTenant":"","ownerSchoolId":"","zichtbaarheid":"openbaar"})"},
      {"a fifth entry goes", R"({"ownership":"personal","zichtbaarheid":"openbaar","extra":1})", false, "personal",
       "openbaar", offered, false, "s1",
       R"({"ownership":"personal","ownerTenant":"","ownerSchoolId":"","zichtbaarheid":"openbaar"})"},
      {"to school from the scope", "", true, "school", "openbaar", offered, false, "s1",
       R"({"ownership":"school","ownerTenant":"t2","ownerSchoolId":"s9","zichtbaarheid":"openbaar"})"},
      {"to school, scope lacks the school", "", true, "school", "openbaar", R"([{"ownership":"school"}])", false, "s1",
       R"({"ownership":"school","ownerTenant":"t","ownerSchoolId":"s1","zichtbaarheid":"openbaar"})"},
      {"to school without a current school", "", true, "school", "openbaar", R"([{"ownership":"school"}])", false,
       std::nullopt, R"({"ownership":"school","ownerTenant":"t","ownerSchoolId":"","zichtbaarheid":"openbaar"})"},
      {"to board, visibility ignored", "", false, "board", "persoonlijk", offered, false, "s1",
       R"({"ownership":"board","ownerTenant":"t","ownerSchoolId":"","zichtbaarheid":"openbaar"})"},
      {"school kept with its stored school", R"({"ownership":"school","ownerTenant":"t3","ownerSchoolId":"s7"})", false,
       "school", "openbaar", offered, false, "s1",
       R"({"ownership":"school","ownerTenant":"t3","ownerSchoolId":"s7","zichtbaarheid":"openbaar"})"},
      {"student-only is always public", R"({"ownership":"personal","zichtbaarheid":"persoonlijk"})", false, "personal",
       "persoonlijk", offered, true, "s1",
       R"({"ownership":"personal","ownerTenant":"","ownerSchoolId":"","zichtbaarheid":"openbaar"})"},
  };
  for (const Case& c : cases) {
    WorkflowDocument d;
    d.governance = object(c.stored);
    // The copy is filled before the choices are set, as it would otherwise overwrite them.
    WorkflowSettings s = WorkflowSettings::from(d, c.isNew);
    s.ownership = c.ownership;
    s.visibility = c.visibility;
    // The same isNew value must go to from and applyTo. Without stored governance, a new workflow
    // starts at "openbaar" and a stored one at "persoonlijk", and that starting point decides what
    // counts as a change.
    s.applyTo(d, c.isNew, scopes(c.scopes), {"t", c.school, c.studentOnly});
    if (std::string_view(c.expected).empty()) {
      EXPECT_FALSE(d.governance.has_value()) << c.name;
    } else {
      ASSERT_TRUE(d.governance.has_value()) << c.name;
      EXPECT_EQ(JSONValue(*d.governance), JSONValue::parse(c.expected)) << c.name;
    }
  }
}

TEST(WorkflowSettingsTest, OwnershipScopesChoicesAndSections) {
  // No usable answer: the one personal scope.
  for (const char* answer : {"null", "[]", R"([{"ownership":"school"}, 3])", R"({"a":1})"}) {
    // One element that is not an object spoils the whole answer: the list with a valid school
    // scope and a 3 still yields just the personal scope.
    const auto list = scopes(answer);
    ASSERT_EQ(list.size(), 1U) << answer;
    EXPECT_EQ(ownershipChoices(list), std::vector<std::string>{"personal"});
  }
  EXPECT_EQ(ownershipScopes(nullptr).size(), 1U);
  // The picker appears once there is a choice other than "personal", even if it is the only one.
  // The section is hidden from students when there is no picker, whereas others see it with
  // "personal" alone.
  struct Case {
    std::vector<std::string> choices;
    bool student;
    bool picker;
    bool section;
  };
  const Case cases[] = {
      {{"personal"}, false, false, true},
      {{"personal"}, true, false, false},
      {{"school"}, true, true, true},
      {{"personal", "school"}, true, true, true},
      {{}, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(showsOwnershipPicker(c.choices), c.picker);
    EXPECT_EQ(showsOwnershipSection(c.choices, c.student), c.section);
  }
  // A scope without a text ownership is no choice.
  EXPECT_EQ(ownershipChoices(scopes(R"([{"ownership":1},{"ownership":"board"}])")), std::vector<std::string>{"board"});
  // The current ownership is added at the end if it is not offered, so that the form can still
  // show it; if it is offered, it is not repeated.
  EXPECT_EQ(ownershipRows({"school"}, "personal"), (std::vector<std::string>{"school", "personal"}));
  EXPECT_EQ(ownershipRows({"school"}, "school"), (std::vector<std::string>{"school"}));
}

TEST(WorkflowSettingsTest, ToolRowsAndSwitches) {
  const std::map<std::string, std::string> tools{{"zeta", "enabled"}, {"alpha", "auto"}, {"get_weather", "enabled"}};
  // The offered tools come first in their own order. Tools known only from the settings follow in
  // map order, so alpha precedes zeta, and get_weather is not listed twice.
  EXPECT_EQ(settingsToolRows({"openai_web_search", "get_weather"}, tools),
            (std::vector<std::string>{"openai_web_search", "get_weather", "alpha", "zeta"}));
  WorkflowSettings s;
  s.tools = {{"a", "auto"}};
  EXPECT_TRUE(s.toolOn("a"));
  // "auto" already counts as on, so switching on must not turn it into "enabled".
  s.setToolOn("a", true);
  EXPECT_EQ(s.tools.at("a"), "auto");
  s.setToolOn("a", false);
  EXPECT_FALSE(s.tools.contains("a"));
  // Switching off removed the entry, so the earlier "auto" is lost and the tool comes back as
  // "enabled".
  s.setToolOn("a", true);
  EXPECT_EQ(s.tools.at("a"), "enabled");
}

TEST(WorkflowSettingsTest, PickerRowsKeepTheCurrentValue) {
  const std::vector<PickerRow> models{{"m1", "Model 1"}, {"m2", "Model 2"}};
  EXPECT_EQ(chatModelRows(models, "m2").size(), 2U);
  // A current model that is no longer offered is added as a last row with its id as the label, so
  // the picker can still show it. The same happens with an empty id, even when no models are
  // offered.
  EXPECT_EQ(chatModelRows(models, "gone").back(), (PickerRow{"gone", "gone"}));
  EXPECT_EQ(chatModelRows(models, "").back(), (PickerRow{"", ""}));
  EXPECT_EQ(chatModelRows({}, "").size(), 1U);
  // Image models have a fixed first row with an empty id for the default, so an empty current
  // value needs no extra row.
  const auto images = imageModelRows("Standaard", {{"i1", "Beeld"}}, "");
  ASSERT_EQ(images.size(), 2U);
  EXPECT_EQ(images.front(), (PickerRow{"", "Standaard"}));
  EXPECT_EQ(imageModelRows("Standaard", {{"i1", "Beeld"}}, "old").back(), (PickerRow{"old", "old"}));
  EXPECT_EQ(imageModelRows("Standaard", {{"i1", "Beeld"}}, "i1").size(), 2U);
}

TEST(WorkflowSettingsTest, AServerShowsItsAddressOrCommand) {
  // With both present, the url is shown and not the command.
  EXPECT_EQ(serverAddress(*object(R"({"url":"https://x","command":"npx"})")), "https://x");
  EXPECT_EQ(serverAddress(*object(R"({"command":"npx"})")), "npx");
  // A url that is not text counts as absent, and with no command either the address is empty.
  EXPECT_EQ(serverAddress(*object(R"({"url":3})")), "");
}

}  // namespace
}  // namespace corvane::workflows
