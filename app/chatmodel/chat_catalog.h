#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

// One model choice with its display name.
struct ChatModelOption {
  std::string identifier;
  std::string label;
  std::vector<std::string> legacyIdentifiers;

  static ChatModelOption fromJSON(const core::JSONValue& value);  // strict
  core::JSONValue toJSON() const;

  friend bool operator==(const ChatModelOption&, const ChatModelOption&) = default;
};

// The chat catalogue resource "ChatCatalog.json": the model choices and,
// per provider, the text model of each quality level.
struct ChatCatalog {
  struct Pair {
    std::string provider;
    std::optional<std::string> topQualityTextModel;
    std::optional<std::string> highQualityTextModel;
    std::optional<std::string> costEffectiveTextModel;
    friend bool operator==(const Pair&, const Pair&) = default;
  };

  std::vector<ChatModelOption> models;
  std::vector<Pair> pairs;

  // Strict: "models" and "pairs" required; throws agent::DecodeError, or
  // core::JSONError for text that is no JSON.
  static ChatCatalog fromJSON(const core::JSONValue& value);
  static ChatCatalog parse(std::string_view jsonText);

  // The model choices a school's configuration offers a user with `roles`.
  std::vector<ChatModelOption> options(const core::JSONValue& config, const std::vector<std::string>& roles) const;
};

// The provider order (always the four known providers, once each) and the
// per-provider selection maps, after the students' overrides.
struct ProviderPlan {
  std::vector<std::string> order;
  std::map<std::string, core::JSONValue, std::less<>> selections;
};
ProviderPlan resolveProviderPlan(const core::JSONValue& config, const std::vector<std::string>& roles);
// The providers in plan order whose quality is not "disabled".
std::vector<std::string> enabledProviders(const core::JSONValue& config, const std::vector<std::string>& roles);

}  // namespace corvane::chatmodel
