#include "admin/values/ai_policy.h"

#include <gtest/gtest.h>

#include <tuple>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

TEST(AiPolicyTest, TenantLimitsCompleteTheEmployeeFeaturesWithoutOverriding) {
  NativeAiPolicyTarget tenant{"tenant", "lokaal", "Lokaal",
                              JSONValue::parse(R"({"_nativeLimits": {"medewerkerMcpToegang": false, "leerlingSpraakChat": true}})")};
  const auto policy = tenant.normalizedPolicy();
  EXPECT_EQ(policy, JSONValue::parse(R"({"medewerkerFeatures": {"mcpAllowed": false}, "leerlingFeatures": {"spraakChatAllowed": true}})"));
  tenant.data["aiPolicy"] = JSONValue::parse(R"({"medewerkerFeatures": {"mcpAllowed": true}})");
  EXPECT_EQ(*tenant.normalizedPolicy().member("medewerkerFeatures")->member("mcpAllowed"), JSONValue(true));
}

TEST(AiPolicyTest, StudentFieldsFillOnlyTheStudentFeatures) {
  NativeAiPolicyTarget student{"leerling", "s1", "Piet",
                               JSONValue::parse(R"({"spraakChatToegang": "niet-toegestaan", "mcpToegang": "standaard"})")};
  EXPECT_EQ(student.normalizedPolicy(), JSONValue::parse(R"({"leerlingFeatures": {"spraakChatAllowed": false}})"));
  NativeAiPolicyTarget school{"school", "x", "X", JSONValue::parse(R"({"spraakChatToegang": "niet-toegestaan", "aiPolicy": {"features": 3}})")};
  EXPECT_EQ(school.normalizedPolicy(), JSONValue::parse(R"({"features": 3})"));
}

TEST(AiPolicyTest, EnabledFollowsTheAccessMode) {
  EXPECT_EQ(aiPolicyValue(JSONValue::parse(R"({"enabled": true, "availability": {"mode": "disabled"}})"), "enabled"), JSONValue(false));
  EXPECT_EQ(aiPolicyValue(JSONValue::parse(R"({"enabled": true, "availability": {"mode": "inherit"}})"), "enabled"), JSONValue(true));
  EXPECT_EQ(aiPolicyValue(JSONValue::parse(R"({"features": {"mcpAllowed": false}})"), ".features..mcpAllowed."), JSONValue(false));
  EXPECT_FALSE(aiPolicyValue(JSONValue::parse(R"({"features": 1})"), "features.mcpAllowed"));
}

TEST(AiPolicyTest, SettingAndRemovingValues) {
  EXPECT_EQ(settingAiPolicyValue(JSONValue::parse(R"({"features": {"mcpAllowed": true}})"), "features.mcpAllowed", std::nullopt),
            JSONValue::object());
  EXPECT_EQ(settingAiPolicyValue(JSONValue::parse(R"({"enabled": true, "availability": {"mode": "enabled"}})"), "enabled", std::nullopt),
            JSONValue::object());
  EXPECT_EQ(settingAiPolicyValue(JSONValue::object(), "enabled", JSONValue(false)),
            JSONValue::parse(R"({"enabled": false, "availability": {"mode": "disabled"}})"));
  EXPECT_EQ(settingAiPolicyValue(JSONValue::parse(R"({"a": 1})"), "...", JSONValue(true)), JSONValue::parse(R"({"a": 1})"));
  EXPECT_EQ(settingAiPolicyValue(JSONValue::parse(R"({"features": "x"})"), "features.mcpAllowed", JSONValue(false)),
            JSONValue::parse(R"({"features": {"mcpAllowed": false}})"));
}

TEST(AiPolicyTest, DerivedLimitsAndStudentFields) {
  EXPECT_EQ(nativeLimitsFromPolicy(JSONValue::parse(R"({"medewerkerFeatures": {"mcpAllowed": true}, "leerlingFeatures": {"mcpAllowed": 1}})")),
            JSONValue::parse(R"({"medewerkerMcpToegang": true})"));
  EXPECT_EQ(studentAccessFields(JSONValue::parse(R"({"leerlingFeatures": {"mcpAllowed": true}})"),
                                JSONValue::parse(R"({"spraakChatToegang": "toegestaan"})")),
            JSONValue::parse(R"({"mcpToegang": "toegestaan", "spraakChatToegang": "standaard"})"));
}

TEST(AiPolicyTest, ABlockClosesOnlyTheChoicesThatWouldLiftIt) {
  struct Case {
    const char* kind;
    const char* key;
    const char* choice;
    bool openWhenBlocked;
  };
  const Case cases[] = {
      {"boolean", "features.mcpAllowed", "inherit", true},
      {"boolean", "features.mcpAllowed", "false", true},
      {"boolean", "features.mcpAllowed", "true", false},
      // The closed mode a higher level sets is fixed whole.
      {"boolean", "geslotenModus", "inherit", false},
      {"boolean", "geslotenModus", "false", false},
      {"tool", "toolSettings.web", "inherit", true},
      {"tool", "toolSettings.web", "auto", false},
      {"tool", "toolSettings.web", "enabled", false},
      {"tool", "toolSettings.web", "disabled", true},
      {"tool", "toolSettings.web", "hidden", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aiPolicyChoiceIsOpen(c.kind, c.key, c.choice, true), c.openWhenBlocked) << c.key << " " << c.choice;
    EXPECT_TRUE(aiPolicyChoiceIsOpen(c.kind, c.key, c.choice, false)) << c.key << " " << c.choice;
  }
}

TEST(AiPolicyTest, AlertChannelsAndRetentionDaysAsTheThemeEditorWritesThem) {
  JSONValue theme = JSONValue::parse(R"({"notificationChannels": ["in_app", "email", "in_app"]})");
  EXPECT_TRUE(alertChannelIsOn(theme, "email"));
  // Switched off: every occurrence goes; switched on: appended once at the end.
  theme = withAlertChannel(theme, "in_app", false);
  EXPECT_EQ(*theme.member("notificationChannels"), JSONValue::parse(R"(["email"])"));
  theme = withAlertChannel(theme, "in_app", true);
  EXPECT_EQ(*theme.member("notificationChannels"), JSONValue::parse(R"(["email", "in_app"])"));
  EXPECT_FALSE(alertChannelIsOn(JSONValue::parse(R"({"notificationChannels": "email"})"), "email"));

  struct Case {
    const char* typed;
    JSONValue stored;
    bool valid;  // the policy holding it can be saved
  };
  const Case cases[] = {{"30", JSONValue(30), true},   {"+7", JSONValue(7), true},      {"365", JSONValue(365), true},
                        {"0", JSONValue(0), false},    {"366", JSONValue(366), false},  {"", JSONValue(""), false},
                        {"3.5", JSONValue("3.5"), false}, {" 30", JSONValue(" 30"), false}};
  for (const auto& c : cases) {
    const JSONValue value = alertRetentionDaysValue(c.typed);
    EXPECT_EQ(value, c.stored) << c.typed;
    JSONValue stored = newAiAlertTheme();
    stored["name"] = "Pesten";
    stored["retentionDays"] = value;
    EXPECT_EQ(alertRetentionDaysText(stored), c.typed[0] == '+' ? std::string(c.typed + 1) : std::string(c.typed)) << c.typed;
    EXPECT_EQ(aiPolicyIsValid(JSONValue::object({{"alertThemes", JSONValue::array({stored})}})), c.valid) << c.typed;
  }
  EXPECT_EQ(alertRetentionDaysText(JSONValue::object()), "90");
}

TEST(AiPolicyTest, LocksFromAncestorsAndOwnClosedMode) {
  const std::vector<JSONValue> closed{JSONValue::parse(R"({"geslotenModus": true})")};
  for (const char* key : {"leerlingFeatures.mcpAllowed", "features.mcpAllowed", "toolSettings.web", "geslotenModus"})
    EXPECT_TRUE(aiPolicyKeyIsLocked(JSONValue::object(), closed, key)) << key;
  for (const char* key : {"enabled", "contextLimit", "additionalSystemPrompt"})
    EXPECT_FALSE(aiPolicyKeyIsLocked(JSONValue::object(), closed, key)) << key;

  const std::vector<JSONValue> studentBlock{JSONValue::parse(R"({"leerlingFeatures": {"mcpAllowed": false}})")};
  EXPECT_TRUE(aiPolicyKeyIsLocked(JSONValue::object(), studentBlock, "features.mcpAllowed"));
  EXPECT_FALSE(aiPolicyKeyIsLocked(JSONValue::object(), studentBlock, "medewerkerFeatures.mcpAllowed"));

  for (const char* value : {"hidden", "disabled"})
    EXPECT_TRUE(aiPolicyKeyIsLocked(JSONValue::object(), {JSONValue::object({{"toolSettings", JSONValue::object({{"web", value}})}})},
                                    "toolSettings.web"));
  EXPECT_FALSE(aiPolicyKeyIsLocked(JSONValue::object(), {JSONValue::parse(R"({"toolSettings": {"web": "on"}})")}, "toolSettings.web"));
  EXPECT_FALSE(aiPolicyKeyIsLocked(JSONValue::object(), {JSONValue::parse(R"({"toolSettings": {"web": "hidden", "x": 1}})")}, "toolSettings.web"));

  const JSONValue own = JSONValue::parse(R"({"geslotenModus": true})");
  EXPECT_FALSE(aiPolicyKeyIsLocked(own, {}, "geslotenModus"));
  EXPECT_TRUE(aiPolicyKeyIsLocked(own, {}, "features.mcpAllowed"));
  EXPECT_TRUE(aiPolicyKeyIsLocked(own, {}, "toolSettings.web"));
  EXPECT_TRUE(aiPolicyKeyIsLocked(JSONValue::parse(R"({"features": {"mcpAllowed": false}})"), {}, "leerlingFeatures.mcpAllowed"));
}

TEST(AiPolicyTest, Overrides) {
  for (const char* policy : {R"({"enabled": false})", R"({"features": {"mcpAllowed": false}})", R"({"contextLimit": null})",
                             R"({"geslotenModus": true})", R"({"additionalSystemPrompt": " "})"})
    EXPECT_TRUE(aiPolicyHasOverride(JSONValue::parse(policy))) << policy;
  for (const char* policy : {R"({})", R"({"features": {}})", R"({"alertThemes": []})", R"({"geslotenModus": false})",
                             R"({"additionalSystemPrompt": ""})", R"({"features": {"a": null}})"})
    EXPECT_FALSE(aiPolicyHasOverride(JSONValue::parse(policy))) << policy;
}

TEST(AiPolicyTest, Validity) {
  struct Case {
    const char* policy;
    bool valid;
  };
  const Case cases[] = {
      {R"({"contextLimit": 0, "outputLimit": 12.0})", true},
      {R"({"contextLimit": 1.5})", false},
      {R"({"contextLimit": -1})", false},
      {R"({"contextLimit": true})", false},
      {R"({"contextLimit": "5"})", false},
      {R"({"availability": {"toegangsuren": {"ma": {"van": 9, "tot": 9}}}})", true},
      {R"({"availability": {"toegangsuren": {"ma": {"van": 9, "tot": 8}}}})", false},
      {R"({"availability": {"toegangsuren": {"ma": {"van": 9, "tot": 25}}}})", false},
      {R"({"availability": {"toegangsuren": {"ma": {}}}})", false},
      {R"({"availability": {"toegangsuren": {"ma": {"van": "9", "tot": 10}}}})", false},
      {R"({"alertThemes": [{"id": "a", "name": "Pesten"}]})", true},
      {R"({"alertThemes": [{"id": "a", "name": "A"}, {"id": "a", "name": "B"}]})", false},
      {R"({"alertThemes": [{"name": "A"}]})", false},
      {R"({"alertThemes": [{"id": "a", "name": "   "}]})", false},
      {R"({"alertThemes": [{"id": "a", "name": "A", "recipients": ["jan @x.nl"]}]})", false},
      {R"({"alertThemes": [{"id": "a", "name": "A", "recipients": ["jan.x.nl"]}]})", false},
      {R"({"alertThemes": [{"id": "a", "name": "A", "retentionDays": 0}]})", false},
      {R"({"alertThemes": [{"id": "a", "name": "A", "retentionDays": 366}]})", false},
      {R"({"alertThemes": [{"id": "a", "name": "A", "action": "negeren"}]})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(aiPolicyIsValid(JSONValue::parse(c.policy)), c.valid) << c.policy;
  JSONValue many = JSONValue::array();
  for (int i = 0; i < 51; ++i) many.push_back(JSONValue::object({{"id", std::to_string(i)}, {"name", "n"}}));
  EXPECT_FALSE(aiPolicyIsValid(JSONValue::object({{"alertThemes", many}})));
  EXPECT_FALSE(aiPolicyIsValid(JSONValue::object({{"additionalSystemPrompt", std::string(20001, 'x')}})));
}

TEST(AiPolicyTest, AlertThemesAndKeywords) {
  EXPECT_EQ(alertKeywords(" pesten , ,Pesten,pesten, slaan,"), (std::vector<std::string>{"pesten", "Pesten", "slaan"}));
  core::SequenceUuidSource ids;
  auto a = newAiAlertTheme(ids);
  auto b = newAiAlertTheme(ids);
  EXPECT_NE(a["id"], b["id"]);
  a.mutableObject()->erase("id");
  b.mutableObject()->erase("id");
  EXPECT_EQ(a, b);
  const auto theme = aiAlertThemeFromPreset({"p", "K", "S", "", "blokkeren", "hoog"}, "Naam", "Samenvatting", ids);
  EXPECT_EQ(theme.member("keywords")->arrayValue()->size(), 0u);
  EXPECT_EQ(*theme.member("detectionMode"), JSONValue("hybride"));
  EXPECT_TRUE(aiPolicyIsValid(JSONValue::object({{"alertThemes", JSONValue::array({theme})}})));
}

TEST(AiPolicyTest, TheStaffsFieldsSpeakTheEditionsWords) {
  const std::vector<std::tuple<NativeAiPolicyField, bool, std::string>> cases{
      {{"medewerkerFeatures.mcpAllowed", "ADMIN.AI_POLICY.FIELDS.EMPLOYEE_MCP", "boolean"}, true,
       "ADMIN.AI_POLICY.FIELDS.EMPLOYEE_MCP"},
      {{"medewerkerFeatures.mcpAllowed", "ADMIN.AI_POLICY.FIELDS.EMPLOYEE_MCP", "boolean"}, false,
       "ADMIN.AI_POLICY.FIELDS.EMPLOYEE_MCP_ORGANISATIE"},
      // The others say the same in every edition.
      {{"features.mcpAllowed", "ADMIN.AI_POLICY.FIELDS.MCP", "boolean"}, false, "ADMIN.AI_POLICY.FIELDS.MCP"},
      {{"leerlingFeatures.mcpAllowed", "ADMIN.AI_POLICY.FIELDS.STUDENT_MCP", "boolean"}, false,
       "ADMIN.AI_POLICY.FIELDS.STUDENT_MCP"},
      {{"contextLimit", "ADMIN.AI_POLICY.FIELDS.CONTEXT_LIMIT", "number"}, false, "ADMIN.AI_POLICY.FIELDS.CONTEXT_LIMIT"}};
  for (const auto& [field, school, key] : cases) EXPECT_EQ(aiPolicyFieldLabelKey(field, school), key) << field.key;
}

TEST(AiPolicyTest, CatalogueDecodingFailsAsAWhole) {
  EXPECT_EQ(decodeAiPolicyFields(R"([{"key": "enabled", "label": "L", "kind": "boolean", "extra": 1}])").size(), 1u);
  EXPECT_TRUE(decodeAiPolicyFields(R"([{"key": "enabled", "label": "L", "kind": "boolean"}, {"key": "x", "label": "L"}])").empty());
  EXPECT_TRUE(decodeAiPolicyFields("not json").empty());
  EXPECT_TRUE(decodeAiAlertPresets(R"([{"id": "a"}])").empty());
}

}  // namespace
}  // namespace corvane::app::admin
