// The chat catalogue and model choice, the settings catalogue, the tool mode
// rules and the integration settings rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "chatmodel/chat_catalog.h"
#include "chatmodel/integration_rules.h"
#include "chatmodel/settings_catalog.h"
#include "corvane/agent/model/decode_error.h"

namespace corvane::chatmodel {
namespace {

using core::JSONValue;
using Texts = std::vector<std::string>;

// The directory comes from a macro set by the build. A file that cannot be opened yields an empty
// string here, so the failure only surfaces when the caller parses it.
std::string resource(const std::string& name) {
  std::ifstream in(std::string(CORVANE_CHATMODEL_RESOURCES) + "/" + name);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

JSONValue parsed(std::string_view text) { return JSONValue::parse(text); }

// --- Chat catalogue --------------------------------------------------------------

const ChatCatalog& catalog() {
  // Parsed once and shared by the tests. "shared" serves both anthropic and google, to show that a
  // model is offered once; "missing" names a model that is not in the list; the null top model of
  // european must decode like an absent one.
  static const ChatCatalog c = ChatCatalog::parse(R"({
    "models": [{"identifier": "o-hi", "label": "O", "legacyIdentifiers": []},
               {"identifier": "o-ce", "label": "O mini", "legacyIdentifiers": []},
               {"identifier": "o-top", "label": "O pro", "legacyIdentifiers": []},
               {"identifier": "shared", "label": "S", "legacyIdentifiers": ["old"]},
               {"identifier": "m-hi", "label": "M", "legacyIdentifiers": []}],
    "pairs": [{"provider": "openai", "highQualityTextModel": "o-hi", "costEffectiveTextModel": "o-ce", "topQualityTextModel": "o-top"},
              {"provider": "anthropic", "highQualityTextModel": "shared", "costEffectiveTextModel": "missing"},
              {"provider": "google", "highQualityTextModel": "shared"},
              {"provider": "european", "highQualityTextModel": "m-hi", "topQualityTextModel": null}]})");
  return c;
}

// Keeps the order of the options, so comparisons with this result check the order as well as the
// content.
Texts ids(const std::vector<ChatModelOption>& options) {
  Texts out;
  for (const auto& o : options) out.push_back(o.identifier);
  return out;
}

TEST(ChatCatalog, ShippedResourceDecodes) {
  const ChatCatalog shipped = ChatCatalog::parse(resource("ChatCatalog.json"));
  EXPECT_FALSE(shipped.models.empty());
  // With no configuration each provider offers its high-quality model and a repeated model counts
  // once, so four options mean four different models in the shipped file.
  EXPECT_EQ(shipped.options(JSONValue::object(), {}).size(), 4u);
}

TEST(ChatCatalog, StrictDecoding) {
  // Each text lacks one required member: "pairs", then "legacyIdentifiers" of a model, then
  // "provider" of a pair.
  EXPECT_THROW(ChatCatalog::parse(R"({"models": []})"), agent::DecodeError);
  EXPECT_THROW(ChatCatalog::parse(R"({"models": [{"identifier": "a", "label": "b"}], "pairs": []})"), agent::DecodeError);
  EXPECT_THROW(ChatCatalog::parse(R"({"models": [], "pairs": [{"highQualityTextModel": "a"}]})"), agent::DecodeError);
  const ChatModelOption option{"a", "A", {"x"}};
  EXPECT_EQ(ChatModelOption::fromJSON(option.toJSON()), option);
}

TEST(ProviderPlan, EmptyConfiguration) {
  const ProviderPlan plan = resolveProviderPlan(JSONValue::object(), {});
  EXPECT_EQ(plan.order, (Texts{"openai", "anthropic", "google", "european"}));
  EXPECT_TRUE(plan.selections.empty());
  EXPECT_EQ(enabledProviders(JSONValue::object(), {}), plan.order);
  // Four providers give three options, because anthropic and google both point to "shared". A
  // provider without a selection is therefore enabled at high quality.
  EXPECT_EQ(ids(catalog().options(JSONValue::object(), {})), (Texts{"o-hi", "shared", "m-hi"}));
}

TEST(ProviderPlan, OrderFoldsAndDeduplicates) {
  // "mistral" folds into "european", the second "google" and the unknown "other" are dropped, and
  // the providers not named follow in their default order.
  EXPECT_EQ(resolveProviderPlan(parsed(R"({"providerOrder": ["google", "mistral", "google", "other"]})"), {}).order,
            (Texts{"google", "european", "openai", "anthropic"}));
  // One element that is no text voids the whole list, so even the valid "google" is not moved to
  // the front.
  EXPECT_EQ(resolveProviderPlan(parsed(R"({"providerOrder": ["google", 3]})"), {}).order,
            (Texts{"openai", "anthropic", "google", "european"}));
}

TEST(ProviderPlan, SelectionsFoldAndReplace) {
  // "blackForestLabs" folds into "european", the entry without a provider is skipped, and the
  // later "european" entry replaces the earlier one. That leaves one selection, with quality
  // "disabled".
  const auto plan = resolveProviderPlan(parsed(R"({"providerSelections": [
      {"provider": "blackForestLabs", "quality": "costEffective"}, {"quality": "disabled"},
      {"provider": "european", "quality": "disabled"}]})"), {});
  ASSERT_EQ(plan.selections.size(), 1u);
  EXPECT_EQ(plan.selections.at("european").string("quality"), std::optional<std::string>("disabled"));
  EXPECT_EQ(enabledProviders(parsed(R"({"providerSelections": [{"provider": "mistral", "quality": "disabled"}]})"), {}),
            (Texts{"openai", "anthropic", "google"}));
}

TEST(ProviderPlan, StudentOverrides) {
  const JSONValue config = parsed(R"({"providerSelections": [{"provider": "openai", "quality": "costEffective"}],
    "students": {"providerSelections": [{"provider": "google", "quality": "disabled"}]}})");
  // Holding "medewerker" next to "leerling" gives the general selections; "leerling" alone gives
  // those under "students". These replace the general list and are not merged with it, which is
  // why "openai" has no selection for the student.
  const auto staff = resolveProviderPlan(config, {"leerling", "medewerker"});
  EXPECT_TRUE(staff.selections.contains("openai"));
  const auto student = resolveProviderPlan(config, {"leerling"});
  EXPECT_FALSE(student.selections.contains("openai"));
  EXPECT_TRUE(student.selections.contains("google"));
}

TEST(ChatCatalog, QualityLevels) {
  // Each case configures a single provider; the others keep their high-quality default, which is
  // where "shared" and "m-hi" come from. "combined" lists the cost-effective model before the
  // high-quality one. The top model joins only with "combined" and a boolean true: the text "true"
  // does not count, and neither does the flag next to "highQuality". An unknown quality such as
  // "weird" acts as high quality.
  const struct {
    const char* selection;
    Texts options;
  } cases[] = {
      {R"({"provider": "openai", "quality": "costEffective"})", {"o-ce", "shared", "m-hi"}},
      {R"({"provider": "openai", "quality": "combined"})", {"o-ce", "o-hi", "shared", "m-hi"}},
      {R"({"provider": "openai", "quality": "combined", "includeTopModel": true})", {"o-ce", "o-hi", "o-top", "shared", "m-hi"}},
      {R"({"provider": "openai", "quality": "combined", "includeTopModel": "true"})", {"o-ce", "o-hi", "shared", "m-hi"}},
      {R"({"provider": "openai", "quality": "highQuality", "includeTopModel": true})", {"o-hi", "shared", "m-hi"}},
      {R"({"provider": "openai", "quality": "disabled"})", {"shared", "m-hi"}},
      {R"({"provider": "openai", "quality": "weird"})", {"o-hi", "shared", "m-hi"}},
      // The cost-effective model of anthropic is not in the catalogue.
      {R"({"provider": "anthropic", "quality": "costEffective"})", {"o-hi", "shared", "m-hi"}},
  };
  // In the anthropic case "shared" is still expected although anthropic itself offers nothing,
  // since google supplies the same model.
  for (const auto& c : cases) {
    const JSONValue config = JSONValue::object({{"providerSelections", JSONValue::array({parsed(c.selection)})}});
    EXPECT_EQ(ids(catalog().options(config, {})), c.options) << c.selection;
  }
}

// --- Settings catalogue ----------------------------------------------------------------

JSONValue minimalSettings() {
  // Parsed anew on each call, so a test may change its copy. The data also drives the tool mode
  // cases: "img" and "gen" compete with each other, "web" competes with "enc" and "gen", and
  // "mail" appears only under "assistantWorkflowOnlyTools". Preset "a" has no server template,
  // while "b" has an empty one.
  return parsed(R"({"languages": [], "models": [], "pairs": [{"provider": "openai"}], "providers": ["openai"],
    "nativeTools": {"openai": ["web", "img"], "google": ["web"]}, "universalTools": ["web", "enc", "gen"],
    "assistantWorkflowOnlyTools": ["mail"],
    "competing": {"img": "gen", "gen": "img"}, "competingUniversal": {"web": ["enc", "gen"]},
    "defaults": {"openai": {"web": "auto"}}, "labels": {"en": {"web": {"name": "Web", "description": "d"}}},
    "connectors": [{"type": "t", "displayName": "T", "description": "", "oauthProvider": "g", "requiredScopes": []}],
    "presets": [{"id": "a", "name": "A", "description": ""}, {"id": "b", "name": "B", "description": "", "serverTemplate": {}}],
    "suites": []})");
}

TEST(SettingsCatalog, ShippedResourceDecodes) {
  const auto shipped = NativeSettingsCatalog::parse(resource("SettingsCatalog.json"));
  EXPECT_FALSE(shipped.allTools().empty());
  // The decoder lets this member be absent, so only this check notices if the shipped file loses
  // it.
  EXPECT_TRUE(shipped.assistantWorkflowOnlyTools);
  // The MCP store has its own entry for a server at the user's own address:
  // each preset the catalogue adds is a server of its own.
  EXPECT_FALSE(shipped.presets.empty());
  for (const auto& preset : shipped.presets) EXPECT_TRUE(preset.serverTemplate) << preset.id;
}

TEST(SettingsCatalog, StrictDecoding) {
  const auto c = NativeSettingsCatalog::fromJSON(minimalSettings());
  EXPECT_FALSE(c.pairs[0].highQualityImageModel);
  // An absent template and an empty one stay distinct: "a" has none, while "b" has a template
  // whose members are all unset.
  EXPECT_FALSE(c.presets[0].serverTemplate);
  ASSERT_TRUE(c.presets[1].serverTemplate);
  EXPECT_FALSE(c.presets[1].serverTemplate->url);
  // The union of the native lists and the universal tools, with "web" counted once. "mail" is not
  // part of it.
  EXPECT_EQ(c.allTools(), (std::set<std::string, std::less<>>{"web", "img", "enc", "gen"}));

  JSONValue withoutOptional = minimalSettings();
  withoutOptional.mutableObject()->erase("assistantWorkflowOnlyTools");
  EXPECT_FALSE(NativeSettingsCatalog::fromJSON(withoutOptional).assistantWorkflowOnlyTools);
  for (const char* key : {"suites", "languages", "defaults", "labels"}) {
    // Starts from a full catalogue in each round, so exactly one member is missing and the
    // exception can be tied to that key.
    JSONValue missing = minimalSettings();
    missing.mutableObject()->erase(key);
    EXPECT_THROW(NativeSettingsCatalog::fromJSON(missing), agent::DecodeError) << key;
  }
  JSONValue noScopes = minimalSettings();
  // Strictness reaches nested objects: a connector without "requiredScopes" is refused, not given
  // an empty list.
  noScopes["connectors"] = JSONValue::array({JSONValue::object({{"type", "t"}, {"displayName", "T"}, {"description", ""}, {"oauthProvider", "g"}})});
  EXPECT_THROW(NativeSettingsCatalog::fromJSON(noScopes), agent::DecodeError);
  JSONValue badMode = minimalSettings();
  // A mode has to be text; the number 1 is not converted.
  badMode["defaults"] = parsed(R"({"openai": {"web": 1}})");
  EXPECT_THROW(NativeSettingsCatalog::fromJSON(badMode), agent::DecodeError);
}

// --- Tool modes --------------------------------------------------------------------------

TEST(ToolModes, MergeKeepsHidden) {
  // "a" stays hidden although the override enables it, "b" takes the override, and "c" is added
  // although the base does not know it.
  EXPECT_EQ(mergeToolModes({{"a", "hidden"}, {"b", "auto"}}, {{"a", "enabled"}, {"b", "disabled"}, {"c", "auto"}}),
            (ToolModes{{"a", "hidden"}, {"b", "disabled"}, {"c", "auto"}}));
}

TEST(ToolModes, SettingAMode) {
  const auto c = NativeSettingsCatalog::fromJSON(minimalSettings());
  // The expected value is the new set of overrides, not the merged modes, so a tool that ends up
  // at its base mode must be absent from it. When the mode is not one a user may set ("hidden",
  // "Auto", empty) or the base hides the tool, the overrides come back unchanged.
  const struct {
    const char* name;
    const char* tool;
    const char* mode;
    ToolModes base;
    ToolModes overrides;
    ToolModes expected;
  } cases[] = {
      {"InvalidModeHidden", "web", "hidden", {}, {{"x", "y"}}, {{"x", "y"}}},
      {"InvalidModeCapital", "web", "Auto", {}, {{"x", "y"}}, {{"x", "y"}}},
      {"InvalidModeEmpty", "web", "", {}, {}, {}},
      {"BaseHidesTool", "web", "enabled", {{"web", "hidden"}}, {{"gen", "auto"}}, {{"gen", "auto"}}},
      {"CompetitorDisabled", "img", "enabled", {{"img", "disabled"}}, {}, {{"img", "enabled"}, {"gen", "disabled"}}},
      {"CompetitorHiddenLeft", "img", "enabled", {{"img", "disabled"}, {"gen", "hidden"}}, {}, {{"img", "enabled"}}},
      {"CompetitorAlreadyDisabledInBase", "img", "auto", {{"img", "disabled"}, {"gen", "disabled"}}, {}, {{"img", "auto"}}},
      {"UniversalCompetitors", "web", "auto", {{"web", "disabled"}, {"enc", "auto"}}, {},
       {{"web", "auto"}, {"enc", "disabled"}, {"gen", "disabled"}}},
      {"DisablingLeavesCompetitors", "img", "disabled", {{"img", "auto"}}, {}, {{"img", "disabled"}}},
      {"BaseModeRemovesEntry", "web", "auto", {{"web", "auto"}, {"enc", "disabled"}, {"gen", "disabled"}},
       {{"web", "disabled"}}, {}},
      {"UnknownToolsSurvive", "enc", "enabled", {{"enc", "auto"}, {"web", "auto"}}, {{"custom", "x"}, {"web", "auto"}},
       {{"custom", "x"}, {"enc", "enabled"}}},
      {"EmptyBaseKeepsAll", "img", "auto", {}, {{"web", "auto"}}, {{"web", "auto"}, {"img", "auto"}, {"gen", "disabled"}}},
  };
  // In BaseModeRemovesEntry "web" returns to its base mode "auto" and both competitors are already
  // disabled in the base, so no override is left. In UnknownToolsSurvive "custom" is kept with its
  // odd mode "x", while "web" is dropped for equalling the base. In EmptyBaseKeepsAll nothing can
  // equal the base, so "web" and "img" stay and "gen" gets an explicit "disabled". A competitor
  // hidden in the base gets no entry, and disabling a tool leaves its competitors alone.
  for (const auto& t : cases) {
    EXPECT_EQ(c.settingToolMode(t.tool, t.mode, t.base, t.overrides), t.expected) << t.name;
  }
  EXPECT_FALSE(c.isKeptToolOverride("mail", "auto", {}));
  EXPECT_FALSE(c.isKeptToolOverride("web", "hidden", {}));
  // The base is not empty but says nothing about "web", so the override differs from it and is
  // kept.
  EXPECT_TRUE(c.isKeptToolOverride("web", "auto", {{"img", "auto"}}));
}

// --- Integration rules ---------------------------------------------------------------------

TEST(IntegrationRules, OrganizationConnectorEntries) {
  // Shared by all the calls below, so their order matters: the function records accepted
  // connectors here and refuses them the next time.
  std::set<std::string, std::less<>> seen;
  // A disabled entry is skipped without being recorded; otherwise the next call with "c1" would
  // return nothing.
  EXPECT_FALSE(organizationConnectorEntry(parsed(R"({"connectorId": "c1", "enabled": false})"), seen));
  const auto first = organizationConnectorEntry(parsed(R"({"connectorId": "c1", "enabled": "no", "transport": "SSE", "timeout": 30})"), seen);
  ASSERT_TRUE(first);
  // Only a boolean false disables, so the text "no" counts as enabled. "SSE" does not match the
  // lower-case "sse" and becomes "http". The id falls back to the connector id, missing
  // environments are filled in as true, and the unrelated "timeout" is carried over.
  EXPECT_EQ(*first, parsed(R"({"id": "c1", "connectorId": "c1", "name": "", "transport": "http", "enabled": true,
    "environments": {"school": true, "corporate": true, "public": true}, "timeout": 30})"));
  // Duplicates are recognised by "connectorId"; a different "id" does not make the entry new.
  EXPECT_FALSE(organizationConnectorEntry(parsed(R"({"connectorId": "c1", "id": "other"})"), seen));
  // Refused are the "stdio" transport and a connector id that is absent, empty or contains a
  // slash.
  for (const char* rejected : {R"({"connectorId": "c2", "transport": "stdio"})", R"({"name": "x"})",
                               R"({"connectorId": ""})", R"({"connectorId": "a/b"})"}) {
    EXPECT_FALSE(organizationConnectorEntry(parsed(rejected), seen)) << rejected;
  }
  const auto sse = organizationConnectorEntry(parsed(R"({"connectorId": "c3", "transport": "sse", "environments": null, "id": "x"})"), seen);
  EXPECT_EQ(sse->string("transport"), std::optional<std::string>("sse"));
  EXPECT_EQ(sse->string("id"), std::optional<std::string>("x"));
  // An explicit null counts as present and is kept, unlike the absent member above, which received
  // the defaults.
  EXPECT_TRUE(sse->member("environments")->isNull());
}

TEST(IntegrationRules, GoogleConnectors) {
  const Texts types{"google_mail", "outlook", "google_drive", "google_calendar"};
  // Google types pass only when the configuration holds a workspace domain; the other types always
  // keep their place. Spaces and tabs alone count as no domain, but a line feed counts as a value,
  // as the last case fixes.
  EXPECT_EQ(filterGoogleConnectors(types, std::nullopt), (Texts{"outlook"}));
  EXPECT_EQ(filterGoogleConnectors(types, parsed(R"({"googleWorkspaceDomein": " \t "})")), (Texts{"outlook"}));
  EXPECT_EQ(filterGoogleConnectors(types, parsed(R"({"googleWorkspaceDomein": "school.nl"})")), types);
  EXPECT_EQ(filterGoogleConnectors(types, parsed(R"({"googleWorkspaceDomein": "\n"})")), types);
}

TEST(IntegrationRules, PermissionFlag) {
  const JSONValue yes("toegestaan"), no("niet-toegestaan"), capital("Toegestaan"), number(1), flag(false);
  // The second argument is the fallback. For the two recognised texts and the boolean it is the
  // opposite of the expected result, so the answer must come from the value itself. Other
  // spellings, numbers and a null pointer return the fallback.
  EXPECT_TRUE(permissionFlag(&yes, false));
  EXPECT_FALSE(permissionFlag(&no, true));
  EXPECT_TRUE(permissionFlag(&capital, true));
  EXPECT_FALSE(permissionFlag(&capital, false));
  EXPECT_TRUE(permissionFlag(&number, true));
  EXPECT_FALSE(permissionFlag(&flag, true));
  EXPECT_TRUE(permissionFlag(nullptr, true));
}

TEST(IntegrationRules, SecureRemoteURL) {
  // Surrounding white space is removed and the scheme is matched without regard to case, while the
  // host keeps its capitals. A port and a query are allowed.
  const auto ok = secureRemoteURL("  HTTPS://Example.org:8443/mcp?x=1 \n");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->host, "Example.org");
  // Plain http reaches this computer only.
  for (const char* loopback : {"http://localhost:8931/mcp", "http://127.0.0.1:3000/", "http://[::1]:8080/mcp"})
    EXPECT_TRUE(secureRemoteURL(loopback)) << loopback;
  for (const char* refused : {"http://example.org", "http://127.0.0.2/", "http://localhost.example.org/", "https://", "https://user@example.org", "https://u:p@example.org",
                              "https://example.org/#", "https://example.org/#top", "example.org", "", "https:///path", "https:/example.org"}) {
    EXPECT_FALSE(secureRemoteURL(refused)) << refused;
  }
}

}  // namespace
}  // namespace corvane::chatmodel
