// The tools catalogue as the application ships it, and the rules over the
// provider tool settings.

#include "admin/policy/tools_catalog.h"

#include <gtest/gtest.h>

#include <QFile>

#include "chatmodel/catalog_resources.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// EXPECT_TRUE does not stop the test: when the resource cannot be opened, the failure is recorded
// here and the function still returns what readAll gives. The callers guard with ASSERT_TRUE or
// compare the decoded result.
std::string shipped() {
  QFile file(QStringLiteral(":/Corvane/AdminPolicy/NativeToolsDefaults.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

// A catalogue small enough to trace by hand. A competes with B through the one-to-one table and
// with C and D through the one-to-many table, while t1 and t2 alone have defaults. That lets an
// expected map show which entries came from defaults and which were switched off. The connectors
// and suites keys are not read by decode.
NativeAdminToolsCatalog small() {
  auto catalog = NativeAdminToolsCatalog::decode(R"({
    "presets": [], "providers": ["p"], "nativeTools": {"p": ["A", "t1"]}, "universalTools": ["B", "C", "D", "t2"],
    "defaults": {"p": {"t1": "enabled", "t2": "auto"}}, "competing": {"A": "B"}, "competingUniversal": {"A": ["C", "D"]},
    "connectors": [], "suites": [], "microsoftWriteActions": [], "microsoftActionConnectors": {}})");
  EXPECT_TRUE(catalog.has_value());
  // value_or instead of a dereference, so a failed decode leaves an empty catalogue to compare
  // against and not undefined behaviour.
  return catalog.value_or(NativeAdminToolsCatalog{});
}

TEST(ToolsCatalogTest, TheShippedCatalogueDecodesAndEveryDefaultIsAKnownState) {
  auto catalog = NativeAdminToolsCatalog::decode(shipped());
  ASSERT_TRUE(catalog.has_value());
  const auto& users = chatmodel::sharedSettingsCatalog();
  ASSERT_TRUE(users.has_value());
  // Has to come before the checks below, since decode leaves the connector list empty.
  catalog->useConnectorsOf(*users);
  EXPECT_FALSE(catalog->connectors.empty());
  // The validity check looks just at tools that toolsOf lists for the provider, so a default for
  // an unlisted tool would pass here unnoticed.
  for (const auto& provider : catalog->providers)
    EXPECT_TRUE(providerToolSettingsAreValid(provider, catalog->defaultSettings(), *catalog)) << provider;
  // Each write action must point at a connector type that exists, or its switch would belong to
  // nothing in the list.
  for (const auto& [action, connector] : catalog->microsoftActionConnectors)
    EXPECT_TRUE(std::any_of(catalog->connectors.begin(), catalog->connectors.end(),
                            [&](const auto& c) { return c.type == connector; }))
        << action;
}

// The organisation switches on the connector types its users are offered:
// the administration's list is the users' catalogue's, type for type, and
// every suite names only such types.
TEST(ToolsCatalogTest, TheAdministeredConnectorsAreTheUsersConnectors) {
  auto catalog = NativeAdminToolsCatalog::decode(shipped());
  ASSERT_TRUE(catalog.has_value());
  const auto& users = chatmodel::sharedSettingsCatalog();
  ASSERT_TRUE(users.has_value());
  catalog->useConnectorsOf(*users);
  // Fatal on purpose: the loop indexes both lists with the same i and would run past the end of a
  // shorter one.
  ASSERT_EQ(catalog->connectors.size(), users->connectors.size());
  for (std::size_t i = 0; i < users->connectors.size(); ++i) {
    EXPECT_EQ(catalog->connectors[i].type, users->connectors[i].type);
    EXPECT_EQ(catalog->connectors[i].displayName, users->connectors[i].displayName);
  }
  // Without this the loops below would pass on an empty list without having checked anything.
  ASSERT_FALSE(catalog->suites.empty());
  for (const auto& suite : catalog->suites)
    for (const auto& type : suite.connectorTypes)
      EXPECT_TRUE(std::any_of(users->connectors.begin(), users->connectors.end(),
                              [&](const auto& c) { return c.type == type; }))
          << suite.id << " " << type;
}

TEST(ToolsCatalogTest, ASuiteMovesItsAvailableTypesToTheEndOrTakesThemOut) {
  using List = std::vector<std::string>;
  const List suite{"outlook_email", "sharepoint"};
  struct Case {
    List enabled;
    bool on;
    List expected;
  };
  // In the second case sharepoint is first removed, leaving google_drive, and then both suite
  // types are appended in suite order. In the third, both copies of outlook_email go, which shows
  // that removal is by value and not by position.
  const Case cases[] = {
      {{}, true, {"outlook_email", "sharepoint"}},
      {{"sharepoint", "google_drive"}, true, {"google_drive", "outlook_email", "sharepoint"}},
      {{"outlook_email", "google_drive", "outlook_email", "sharepoint"}, false, {"google_drive"}},
      {{"google_drive"}, false, {"google_drive"}},
  };
  for (const auto& c : cases) EXPECT_EQ(withSuiteConnectors(c.enabled, suite, c.on), c.expected);
}

TEST(ToolsCatalogTest, AWriteActionIsStoredInAMapOfFlagsOnly) {
  // There is no microsoftWriteActions key here, so the lookup finds no map and the answer is
  // false, not an error.
  const JSONValue none = JSONValue::parse(R"({"enabledConnectors": ["outlook_email"]})");
  EXPECT_FALSE(microsoftWriteActionAllowed(none, "sendMail"));
  JSONValue set = withMicrosoftWriteAction(none, "sendMail", true);
  EXPECT_TRUE(microsoftWriteActionAllowed(set, "sendMail"));
  EXPECT_EQ(*set.member("enabledConnectors"), JSONValue::parse(R"(["outlook_email"])"));  // left alone
  set = withMicrosoftWriteAction(set, "sendMail", false);
  EXPECT_EQ(*set.member("microsoftWriteActions"), JSONValue::parse(R"({"sendMail": false})"));  // kept as false
  // A map of another shape counts as none and is replaced on the first change.
  const JSONValue odd = JSONValue::parse(R"({"microsoftWriteActions": {"sendMail": true, "createEvent": "ja"}})");
  // One value that is not a flag ("ja") disqualifies the whole map, so even the true beside it
  // does not allow sendMail.
  EXPECT_FALSE(microsoftWriteActionAllowed(odd, "sendMail"));
  // The earlier sendMail entry is dropped with the rejected map. The temporary returned by the
  // call lives until the end of the full expression, so the pointer from member stays usable.
  EXPECT_EQ(*withMicrosoftWriteAction(odd, "uploadFile", true).member("microsoftWriteActions"),
            JSONValue::parse(R"({"uploadFile": true})"));
}

TEST(ToolsCatalogTest, DecodingIsAllOrNothing) {
  auto without = JSONValue::parse(shipped());
  // The one top-level key that decode may miss: its absence yields an empty optional and the rest
  // still decodes.
  without.mutableObject()->erase("assistantWorkflowOnlyTools");
  const auto optional = NativeAdminToolsCatalog::decode(without.jsonString());
  ASSERT_TRUE(optional.has_value());
  EXPECT_FALSE(optional->assistantWorkflowOnlyTools.has_value());
  // These keys take different paths through decode: a hand-written loop, a nested map and the last
  // key read. The last one shows that what was already filled in is discarded too.
  for (const char* key : {"presets", "defaults", "microsoftActionConnectors"}) {
    auto broken = JSONValue::parse(shipped());
    broken.mutableObject()->erase(key);
    EXPECT_FALSE(NativeAdminToolsCatalog::decode(broken.jsonString()).has_value()) << key;
  }
  auto wrongType = JSONValue::parse(shipped());
  // The value is still an array, so it is the number inside it that must fail the decode.
  wrongType["providers"] = JSONValue::array({1});
  EXPECT_FALSE(NativeAdminToolsCatalog::decode(wrongType.jsonString()).has_value());
  EXPECT_FALSE(NativeAdminToolsCatalog::decode("not json").has_value());
}

TEST(ToolsCatalogTest, StoredStatesWinOverDefaultsAndCompetitorsAreSwitchedOff) {
  const auto catalog = small();
  // t1 keeps its stored state, t2 is filled in from the defaults, and x, which is no provider of
  // the catalogue, passes through untouched.
  EXPECT_EQ(providerToolSettingsWithDefaults(JSONValue::parse(R"({"p": {"t1": "disabled"}, "x": {"y": 1}})"), catalog),
            JSONValue::parse(R"({"p": {"t1": "disabled", "t2": "auto"}, "x": {"y": 1}})"));
  // The 3 is not text, so p's stored map is ignored as a whole and the defaults stand.
  EXPECT_EQ(providerToolSettingsWithDefaults(JSONValue::parse(R"({"p": {"t1": 3}})"), catalog),
            JSONValue::parse(R"({"p": {"t1": "enabled", "t2": "auto"}})"));

  // With nothing stored, the map starts from the defaults t1 and t2. Enabling A then adds B from
  // one competing table and C and D from the other.
  const auto enabled = settingProviderToolState(JSONValue::object(), "p", "A", "enabled", catalog);
  EXPECT_EQ(*enabled.member("p"),
            JSONValue::parse(R"({"t1": "enabled", "t2": "auto", "A": "enabled", "B": "disabled", "C": "disabled", "D": "disabled"})"));
  // A stored map is taken as it is, so t1 and t2 are not filled in. "hidden" does not put A into
  // use, so its competitor B stays on "auto".
  const auto hidden = settingProviderToolState(JSONValue::parse(R"({"p": {"B": "auto"}})"), "p", "A", "hidden", catalog);
  EXPECT_EQ(*hidden.member("p"), JSONValue::parse(R"({"B": "auto", "A": "hidden"})"));
  const auto same = JSONValue::parse(R"({"p": {"B": "auto"}})");
  // Three calls, each with one bad argument: a state, a provider and a tool the catalogue does not
  // know.
  EXPECT_EQ(settingProviderToolState(same, "p", "A", "on", catalog), same);
  EXPECT_EQ(settingProviderToolState(same, "q", "A", "auto", catalog), same);
  EXPECT_EQ(settingProviderToolState(same, "p", "Z", "auto", catalog), same);

  // A wrong state counts just for a listed tool: "other" is not among p's tools and is skipped,
  // and a value that is no map holds no states to reject.
  EXPECT_FALSE(providerToolSettingsAreValid("p", JSONValue::parse(R"({"p": {"A": "sometimes"}})"), catalog));
  EXPECT_TRUE(providerToolSettingsAreValid("p", JSONValue::parse(R"({"p": {"other": "sometimes"}})"), catalog));
  EXPECT_TRUE(providerToolSettingsAreValid("p", JSONValue::parse(R"({"p": 5})"), catalog));
}

}  // namespace
}  // namespace corvane::app::admin
