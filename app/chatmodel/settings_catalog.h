#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

using ToolModes = std::map<std::string, std::string, std::less<>>;

// The fixed description of what the settings screens offer, shipped as
// "SettingsCatalog.json". Decoded strictly: every member but
// "assistantWorkflowOnlyTools" required, the first fault fails the whole.
struct NativeSettingsCatalog {
  struct Language {
    std::string code, name;
  };
  struct ImageModel {
    std::string identifier, label;
  };
  struct Pair {
    std::string provider;
    std::optional<std::string> topQualityTextModel, highQualityTextModel, costEffectiveTextModel,
        highQualityImageModel, costEffectiveImageModel;
  };
  struct ToolLabel {
    std::string name, description;
  };
  struct Connector {
    std::string type, displayName, description, oauthProvider;
    std::vector<std::string> requiredScopes;
  };
  struct Preset {
    struct Template {
      std::optional<std::string> name, description, url, authType;
    };
    std::string id, name, description;
    std::optional<Template> serverTemplate;
  };
  struct Suite {
    std::string id, name, description;
    std::vector<std::string> connectorTypes;
  };

  std::vector<Language> languages;
  std::vector<ImageModel> models;
  std::vector<Pair> pairs;
  std::vector<std::string> providers;
  std::map<std::string, std::vector<std::string>, std::less<>> nativeTools;
  std::vector<std::string> universalTools;
  std::optional<std::vector<std::string>> assistantWorkflowOnlyTools;
  std::map<std::string, std::string, std::less<>> competing;
  std::map<std::string, std::vector<std::string>, std::less<>> competingUniversal;
  std::map<std::string, ToolModes, std::less<>> defaults;
  std::map<std::string, std::map<std::string, ToolLabel, std::less<>>, std::less<>> labels;
  std::vector<Connector> connectors;
  std::vector<Preset> presets;
  std::vector<Suite> suites;

  // Throws agent::DecodeError (core::JSONError for text that is no JSON).
  static NativeSettingsCatalog fromJSON(const core::JSONValue& value);
  static NativeSettingsCatalog parse(std::string_view jsonText);

  // Every tool of any provider's native tools or of the universal tools.
  std::set<std::string, std::less<>> allTools() const;

  // The user's new overrides after setting `tool` to `mode` (tool mode
  // rules): hidden tools stay out of reach, competitors are switched off,
  // entries equal to the base are dropped, unknown tools kept as they are.
  ToolModes settingToolMode(std::string_view tool, std::string_view mode, const ToolModes& base,
                            const ToolModes& overrides) const;
  bool isKeptToolOverride(std::string_view tool, std::string_view mode, const ToolModes& base) const;
};

// The base with the overrides laid over it; the base's "hidden" tools stay
// hidden.
ToolModes mergeToolModes(const ToolModes& base, const ToolModes& overrides);

}  // namespace corvane::chatmodel
