// The AI features values: the chain of levels above a level, the
// resolution over it (a block is final, its source the highest blocking
// level; among allowing levels the lowest is named), the choices read from
// and written to the stored maps, and the desktop switches.
#include "admin/access/ai_features.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Builds one target whose id also fills the third field. The extra map is parsed first and
// aiPolicy is set on it afterwards, so the policy argument replaces any aiPolicy inside extra. A
// student's home group goes in through extra because it sits beside the policy in the record, not
// inside it.
NativeAiPolicyTarget level(const char* scope, const char* id, const char* policy, const char* extra = "{}") {
  JSONValue data = JSONValue::parse(extra);
  data["aiPolicy"] = JSONValue::parse(policy);
  return {scope, id, id, data};
}

// Keeps only the scopes of a chain, in order, so one comparison checks both its length and its
// sequence. It says nothing about which group or policy a level carries.
std::vector<std::string> scopes(const std::vector<FeatureLevel>& levels) {
  std::vector<std::string> out;
  for (const auto& l : levels) out.push_back(l.scope);
  return out;
}

TEST(AiFeaturesTest, TheChainRunsFromTheTenantDownToTheLevel) {
  // The cases below pick targets by index, so a new target belongs at the end. Student p at index
  // 4 names the home group as a path ending in g2. Student q at index 5 holds a number there,
  // which names no group, so that chain goes from the school straight to the student.
  const std::vector<NativeAiPolicyTarget> targets{
      level("tenant", "t", "{}"), level("school", "s", "{}"), level("groep", "g1", "{}"), level("groep", "g2", "{}"),
      level("leerling", "p", "{}", R"({"stamgroep": "groepen/g2"})"), level("leerling", "q", "{}", R"({"stamgroep": 4})")};
  struct Case {
    std::size_t selected;
    std::vector<std::string> chain;
  };
  for (const auto& c : std::vector<Case>{{0, {"tenant"}},
                                         {1, {"tenant", "school"}},
                                         {2, {"tenant", "school", "groep"}},
                                         {4, {"tenant", "school", "groep", "leerling"}},
                                         {5, {"tenant", "school", "leerling"}}}) {
    const auto& selected = targets[c.selected];
    EXPECT_EQ(scopes(policyLevels(targets, selected, JSONValue::object())), c.chain) << selected.id();
    // With no policy given for the selected level, the chain stops just above it. The expected
    // value is therefore the full chain minus its last entry: tenant, school, groep becomes
    // tenant, school, and for the tenant itself nothing remains. pop_back needs each case to list
    // at least one scope.
    auto above = c.chain;
    above.pop_back();
    EXPECT_EQ(scopes(policyLevels(targets, selected, std::nullopt)), above) << selected.id();
  }
  // The home group is the student's own, not the first group.
  EXPECT_EQ(policyLevels(targets, targets[4], std::nullopt)[2].policy, targets[3].normalizedPolicy());
  // Without a tenant among the targets a school stands alone.
  const std::vector<NativeAiPolicyTarget> schoolOnly{level("school", "s", "{}")};
  EXPECT_EQ(scopes(policyLevels(schoolOnly, schoolOnly[0], JSONValue::object())), (std::vector<std::string>{"school"}));
}

TEST(AiFeaturesTest, ResolutionKeepsTheHighestBlockAndTheLowestAllow) {
  struct Case {
    std::vector<FeatureLevel> levels;
    const char* role;
    const char* key;
    bool allowed;
    const char* source;
  };
  // Levels run from highest to lowest, as policyLevels returns them. In the first case the
  // tenant's false beats the school's true; in the second the school and the group both allow, so
  // the group is named. A level that says nothing still counts as allowing: with an empty tenant
  // alone, the feature is allowed and the tenant is the source. Only a boolean blocks or closes,
  // so "nee" and "ja" change nothing.
  const std::vector<Case> cases{
      {{{"tenant", JSONValue::parse(R"({"leerlingFeatures": {"internetSearchAllowed": false}})")},
        {"school", JSONValue::parse(R"({"leerlingFeatures": {"internetSearchAllowed": true}})")},
        {"groep", JSONValue::parse("{}")}},
       "leerling", "internetSearchAllowed", false, "tenant"},
      {{{"tenant", JSONValue::parse("{}")},
        {"school", JSONValue::parse(R"({"leerlingFeatures": {"mcpAllowed": true}})")},
        {"groep", JSONValue::parse(R"({"leerlingFeatures": {"mcpAllowed": true}})")}},
       "leerling", "mcpAllowed", true, "groep"},
      {{{"tenant", JSONValue::parse(R"({"features": {"mcpAllowed": false}})")}, {"school", JSONValue::parse(R"({"leerlingFeatures": {"mcpAllowed": false}})")}},
       "leerling", "mcpAllowed", false, "tenant"},
      {{{"tenant", JSONValue::parse("{}")}}, "leerling", "hackingHelpAllowed", true, "tenant"},
      // Closed mode blocks its features at that level, whatever the role's map says.
      {{{"tenant", JSONValue::parse("{}")}, {"school", JSONValue::parse(R"({"geslotenModus": true, "leerlingFeatures": {"codeExecutionAllowed": true}})")}},
       "leerling", "codeExecutionAllowed", false, "school"},
      {{{"tenant", JSONValue::parse(R"({"geslotenModus": "ja"})")}}, "leerling", "codeExecutionAllowed", true, "tenant"},
      // The older common map counts for both roles, the role maps for their own.
      {{{"tenant", JSONValue::parse(R"({"features": {"spraakChatAllowed": false}})")}}, "medewerker", "spraakChatAllowed", false, "tenant"},
      {{{"tenant", JSONValue::parse(R"({"leerlingFeatures": {"spraakChatAllowed": false}})")}}, "medewerker", "spraakChatAllowed", true, "tenant"},
      {{{"tenant", JSONValue::parse(R"({"medewerkerFeatures": {"mcpAllowed": "nee"}})")}}, "medewerker", "mcpAllowed", true, "tenant"},
      // A later map of the same level cannot lift a block either.
      {{{"school", JSONValue::parse(R"({"features": {"mcpAllowed": false}, "leerlingFeatures": {"mcpAllowed": true}})")}},
       "leerling", "mcpAllowed", false, "school"},
  };
  for (const auto& c : cases) {
    const auto resolution = resolveFeatures(c.levels, c.role);
    EXPECT_EQ(resolution.isAllowed(c.key), c.allowed) << c.key << " " << c.levels.back().policy.jsonString();
    EXPECT_EQ(resolution.source(c.key), c.source) << c.key << " " << c.levels.back().policy.jsonString();
  }
}

TEST(AiFeaturesTest, ChoicesReadAndWriteTheStoredBooleans) {
  const JSONValue stored = JSONValue::parse(R"({"spraakChatAllowed": false, "mcpAllowed": true, "internetSearchAllowed": 1})");
  // The last argument tells whether the choices are the tenant's. Below the tenant a stored value
  // that is no boolean, such as the 1 here, reads as "inherit".
  const auto below = featureChoices(&stored, studentFeatures, false);
  EXPECT_EQ(below.at("spraakChatAllowed"), "block");
  EXPECT_EQ(below.at("mcpAllowed"), "allow");
  EXPECT_EQ(below.at("internetSearchAllowed"), "inherit");
  // The size follows the feature list and not the three stored keys, so features without a stored
  // value get an entry too.
  EXPECT_EQ(below.size(), studentFeatures.size());
  // The tenant has no level above it to inherit from, so with nothing stored a feature reads as
  // "allow".
  EXPECT_EQ(featureChoices(nullptr, employeeFeatures, true).at("mcpAllowed"), "allow");
  // The tenant writes every listed key; below it "inherit" leaves the key out.
  FeatureChoices choices{{"mcpAllowed", "block"}, {"spraakChatAllowed", "inherit"}};
  // Both the "inherit" of spraakChatAllowed and the missing choice for
  // htmlDocumentGenerationAllowed become true here; only "block" gives false.
  EXPECT_EQ(storedFeatureValues(choices, employeeFeatures, true),
            JSONValue::parse(R"({"spraakChatAllowed": true, "htmlDocumentGenerationAllowed": true, "mcpAllowed": false})"));
  EXPECT_EQ(storedFeatureValues(choices, employeeFeatures, false), JSONValue::parse(R"({"mcpAllowed": false})"));
}

TEST(AiFeaturesTest, ALoadedAllowThatALevelAboveBlocksReadsInherit) {
  const std::vector<NativeAiPolicyTarget> targets{
      level("tenant", "t", "{}"), level("school", "s", R"({"leerlingFeatures": {"mcpAllowed": false}})"),
      level("groep", "g", R"({"leerlingFeatures": {"mcpAllowed": true, "codeExecutionAllowed": true}})")};
  // The school's false already decides mcpAllowed, so the group's stored true has no effect and is
  // shown as "inherit". Nothing above blocks codeExecutionAllowed, so its true stays "allow".
  const auto edit = readFeatureEdit(targets, targets[2]);
  EXPECT_EQ(edit.student.at("mcpAllowed"), "inherit");
  EXPECT_EQ(edit.student.at("codeExecutionAllowed"), "allow");
  // At the tenant the older map is overlaid by the students' own.
  const auto tenant = level("tenant", "t", R"({"features": {"internetSearchAllowed": false}, "leerlingFeatures": {"internetSearchAllowed": true}})");
  // Reading for an edit lets the students' true replace the common false, whereas resolveFeatures
  // keeps the block when one level holds such a pair. The two results are not interchangeable.
  EXPECT_EQ(readFeatureEdit({tenant}, tenant).student.at("internetSearchAllowed"), "allow");
}

TEST(AiFeaturesTest, ASaveRewritesOnlyTheFeatureMaps) {
  const auto school = level("school", "s",
                            R"({"features": {"x": true}, "medewerkerFeatures": {"mcpAllowed": true}, "geslotenModus": true,
                                "leerlingFeatures": {"assistantCreationAllowed": false, "mcpAllowed": true}})");
  FeatureEdit edit = readFeatureEdit({school}, school);
  edit.student["internetSearchAllowed"] = "block";
  edit.student["mcpAllowed"] = "inherit";
  // geslotenModus is carried over, while the common map and the school's employee map disappear.
  // The student map is rebuilt from the choices: assistantCreationAllowed was read as a block and
  // left alone, internetSearchAllowed is added as false, and mcpAllowed drops out.
  EXPECT_EQ(pendingFeaturePolicy(school, edit),
            JSONValue::parse(R"({"geslotenModus": true, "leerlingFeatures": {"assistantCreationAllowed": false, "internetSearchAllowed": false}})"));
  const auto student = level("leerling", "p", R"({"leerlingFeatures": {"mcpAllowed": true}})");
  FeatureEdit cleared = readFeatureEdit({student}, student);
  cleared.student["mcpAllowed"] = "inherit";
  // Once the last stored choice returns to "inherit", the student map goes as well and does not
  // stay behind empty.
  EXPECT_EQ(pendingFeaturePolicy(student, cleared), JSONValue::object());
  const auto tenant = level("tenant", "t", "{}");
  FeatureEdit all = readFeatureEdit({tenant}, tenant);
  // The edit is saved untouched, yet both tenant maps come out complete although nothing was
  // stored.
  const auto policy = pendingFeaturePolicy(tenant, all);
  EXPECT_EQ(*policy.member("medewerkerFeatures"),
            JSONValue::parse(R"({"spraakChatAllowed": true, "htmlDocumentGenerationAllowed": true, "mcpAllowed": true})"));
  EXPECT_EQ(policy.member("leerlingFeatures")->objectValue()->size(), studentFeatures.size());
}

TEST(AiFeaturesTest, DesktopSwitchesDefaultOnAndAutomaticRunsNeedCommands) {
  EXPECT_EQ(desktopFlagsFromLimits(nullptr),
            (DesktopFlags{{"lokaleCommandosToegestaan", true}, {"lokaleCommandosAutomatischToegestaan", true},
                          {"lokaleOfficePythonToegestaan", true}, {"offlineModusToegestaan", true}}));
  // One real false and one text: "nee" is no boolean, so the offline switch keeps its default of
  // on.
  const JSONValue off = JSONValue::parse(R"({"lokaleCommandosToegestaan": false, "offlineModusToegestaan": "nee"})");
  const auto flags = desktopFlagsFromLimits(&off);
  EXPECT_FALSE(flags.at("lokaleOfficePythonToegestaan"));  // follows local commands
  EXPECT_TRUE(flags.at("offlineModusToegestaan"));
  EXPECT_TRUE(flags.at("lokaleCommandosAutomatischToegestaan"));  // shown as stored
  // Saving applies the dependency that reading left visible: automatic runs read as true above but
  // are written as false, because local commands are off.
  EXPECT_EQ(desktopFlagsToSave(flags),
            JSONValue::parse(R"({"lokaleCommandosToegestaan": false, "lokaleCommandosAutomatischToegestaan": false,
                      "lokaleOfficePythonToegestaan": false, "offlineModusToegestaan": true})"));
}

}  // namespace
}  // namespace corvane::app::admin
