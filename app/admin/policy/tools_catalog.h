#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/settings_catalog.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// What the tools settings can administer for the organisation (the
// resource "NativeToolsDefaults.json"): the providers and their own tools,
// the tools of every provider, each tool's default state, the tools that
// exclude each other, the remote server presets and the Microsoft write
// actions; the connectors and their suites are the users' settings
// catalogue's (useConnectorsOf). Read-only.
struct NativeAdminToolsCatalog {
  struct Template {
    std::optional<std::string> url;
    std::optional<std::string> authType;
  };
  struct Preset {
    std::string id;
    std::string name;
    std::optional<Template> serverTemplate;
  };
  struct Connector {
    std::string type;
    std::string displayName;
    std::string description;
  };
  struct Suite {
    std::string id;
    std::string name;
    std::vector<std::string> connectorTypes;
  };
  std::vector<Preset> presets;
  std::vector<std::string> providers;
  std::map<std::string, std::vector<std::string>> nativeTools;
  std::vector<std::string> universalTools;
  std::optional<std::vector<std::string>> assistantWorkflowOnlyTools;
  std::map<std::string, std::map<std::string, std::string>> defaults;
  std::map<std::string, std::string> competing;
  std::map<std::string, std::vector<std::string>> competingUniversal;
  std::vector<Connector> connectors;
  std::vector<Suite> suites;
  std::vector<std::string> microsoftWriteActions;
  std::map<std::string, std::string> microsoftActionConnectors;

  // All or nothing: a missing required key or a value of another type
  // gives none. The connectors and suites are not in it: they are the
  // users' catalogue's (useConnectorsOf).
  static std::optional<NativeAdminToolsCatalog> decode(std::string_view json);
  // The connector types and suites of the users' settings catalogue, the
  // one list the organisation switches on and its users are offered.
  void useConnectorsOf(const chatmodel::NativeSettingsCatalog& users);
  // The catalogue's defaults as stored provider tool settings.
  core::JSONValue defaultSettings() const;
  // The tools listed under `provider`: its own, then those of every provider.
  std::vector<std::string> toolsOf(std::string_view provider) const;
};

// The connectors switched on after a suite's switch: the suite's
// `available` types taken out of `enabled`, and when `on` appended again
// in suite order (so they end up last, each once).
std::vector<std::string> withSuiteConnectors(std::vector<std::string> enabled, const std::vector<std::string>& available,
                                             bool on);
// The connector map's "microsoftWriteActions" when it is a map of texts to
// flags, else none; an action it lacks is not allowed.
bool microsoftWriteActionAllowed(const core::JSONValue& connectors, std::string_view action);
// `connectors` with one write action set (false is stored, not removed);
// a map of another shape is replaced by one holding only this action.
core::JSONValue withMicrosoftWriteAction(const core::JSONValue& connectors, const std::string& action, bool allowed);

// "auto", "enabled", "disabled", "hidden".
inline constexpr std::string_view kNativeToolStates[] = {"auto", "enabled", "disabled", "hidden"};

// The stored settings completed with the defaults (stored states win).
core::JSONValue providerToolSettingsWithDefaults(const core::JSONValue& stored, const NativeAdminToolsCatalog& catalog);
// One tool's state set for one provider, its competitors switched off when
// it becomes "auto" or "enabled"; unchanged for an unknown state, provider
// or tool.
core::JSONValue settingProviderToolState(const core::JSONValue& settings, std::string_view provider,
                                         std::string_view tool, std::string_view state,
                                         const NativeAdminToolsCatalog& catalog);
// Whether every stored state of the provider's tools is a known state.
bool providerToolSettingsAreValid(std::string_view provider, const core::JSONValue& settings,
                                  const NativeAdminToolsCatalog& catalog);

}  // namespace corvane::app::admin
