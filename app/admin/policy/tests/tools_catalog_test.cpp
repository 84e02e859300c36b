// The tools catalogue as the application ships it, and the rules over the
// provider tool settings.

#include "admin/policy/tools_catalog.h"

#include <gtest/gtest.h>

#include <QFile>

#include "chatmodel/catalog_resources.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

std::string shipped() {
  QFile file(QStringLiteral(":/Corvane/AdminPolicy/NativeToolsDefaults.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

NativeAdminToolsCatalog small() {
  auto catalog = NativeAdminToolsCatalog::decode(R"({
    "presets": [], "providers": ["p"], "nativeTools": {"p": ["A", "t1"]}, "universalTools": ["B", "C", "D", "t2"],
    "defaults": {"p": {"t1": "enabled", "t2": "auto"}}, "competing": {"A": "B"}, "competingUniversal": {"A": ["C", "D"]},
    "connectors": [], "suites": [], "microsoftWriteActions": [], "microsoftActionConnectors": {}})");
  EXPECT_TRUE(catalog.has_value());
  return catalog.value_or(NativeAdminToolsCatalog{});
}

TEST(ToolsCatalogTest, TheShippedCatalogueDecodesAndEveryDefaultIsAKnownState) {
  auto catalog = NativeAdminToolsCatalog::decode(shipped());
  ASSERT_TRUE(catalog.has_value());
  const auto& users = chatmodel::sharedSettingsCatalog();
  ASSERT_TRUE(users.has_value());
  catalog->useConnectorsOf(*users);
  EXPECT_FALSE(catalog->connectors.empty());
  for (const auto& provider : catalog->providers)
    EXPECT_TRUE(providerToolSettingsAreValid(provider, catalog->defaultSettings(), *catalog)) << provider;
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
  ASSERT_EQ(catalog->connectors.size(), users->connectors.size());
  for (std::size_t i = 0; i < users->connectors.size(); ++i) {
    EXPECT_EQ(catalog->connectors[i].type, users->connectors[i].type);
    EXPECT_EQ(catalog->connectors[i].displayName, users->connectors[i].displayName);
  }
  ASSERT_FALSE(catalog->suites.empty());
  for (const auto& suite : catalog->suites)
    for (const auto& type : suite.connectorTypes)
      EXPECT_TRUE(std::any_of(users->connectors.begin(), users->connectors.end(),
                              [&](const auto& c) { return c.type == type; }))
          << suite.id << " " << type;
}

TEST(ToolsCatalogTest, DecodingIsAllOrNothing) {
  auto without = JSONValue::parse(shipped());
  without.mutableObject()->erase("assistantWorkflowOnlyTools");
  const auto optional = NativeAdminToolsCatalog::decode(without.jsonString());
  ASSERT_TRUE(optional.has_value());
  EXPECT_FALSE(optional->assistantWorkflowOnlyTools.has_value());
  for (const char* key : {"presets", "defaults", "microsoftActionConnectors"}) {
    auto broken = JSONValue::parse(shipped());
    broken.mutableObject()->erase(key);
    EXPECT_FALSE(NativeAdminToolsCatalog::decode(broken.jsonString()).has_value()) << key;
  }
  auto wrongType = JSONValue::parse(shipped());
  wrongType["providers"] = JSONValue::array({1});
  EXPECT_FALSE(NativeAdminToolsCatalog::decode(wrongType.jsonString()).has_value());
  EXPECT_FALSE(NativeAdminToolsCatalog::decode("not json").has_value());
}

TEST(ToolsCatalogTest, StoredStatesWinOverDefaultsAndCompetitorsAreSwitchedOff) {
  const auto catalog = small();
  EXPECT_EQ(providerToolSettingsWithDefaults(JSONValue::parse(R"({"p": {"t1": "disabled"}, "x": {"y": 1}})"), catalog),
            JSONValue::parse(R"({"p": {"t1": "disabled", "t2": "auto"}, "x": {"y": 1}})"));
  EXPECT_EQ(providerToolSettingsWithDefaults(JSONValue::parse(R"({"p": {"t1": 3}})"), catalog),
            JSONValue::parse(R"({"p": {"t1": "enabled", "t2": "auto"}})"));

  const auto enabled = settingProviderToolState(JSONValue::object(), "p", "A", "enabled", catalog);
  EXPECT_EQ(*enabled.member("p"),
            JSONValue::parse(R"({"t1": "enabled", "t2": "auto", "A": "enabled", "B": "disabled", "C": "disabled", "D": "disabled"})"));
  const auto hidden = settingProviderToolState(JSONValue::parse(R"({"p": {"B": "auto"}})"), "p", "A", "hidden", catalog);
  EXPECT_EQ(*hidden.member("p"), JSONValue::parse(R"({"B": "auto", "A": "hidden"})"));
  const auto same = JSONValue::parse(R"({"p": {"B": "auto"}})");
  EXPECT_EQ(settingProviderToolState(same, "p", "A", "on", catalog), same);
  EXPECT_EQ(settingProviderToolState(same, "q", "A", "auto", catalog), same);
  EXPECT_EQ(settingProviderToolState(same, "p", "Z", "auto", catalog), same);

  EXPECT_FALSE(providerToolSettingsAreValid("p", JSONValue::parse(R"({"p": {"A": "sometimes"}})"), catalog));
  EXPECT_TRUE(providerToolSettingsAreValid("p", JSONValue::parse(R"({"p": {"other": "sometimes"}})"), catalog));
  EXPECT_TRUE(providerToolSettingsAreValid("p", JSONValue::parse(R"({"p": 5})"), catalog));
}

}  // namespace
}  // namespace corvane::app::admin
