#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

// A model the user can pick: a cloud model from the model catalogue, or a
// model of the local model server. Carries the catalogue's raw object so
// later readers find the model's profile.
struct DesktopModel {
  std::string identifier;
  std::string label;
  std::string provider;  // "bedrijf"; empty when absent
  bool isLocal = false;
  core::JSONValue raw;

  // The identifier; "ollama:" + identifier for a local model, so a cloud
  // and a local model never share one.
  std::string id() const;
  // "profile"/"maxInputTokens" as an integer (truncated), when it is one.
  std::optional<std::int64_t> maxInputTokens() const;
  // False for local models, a profile saying "imageInputs": false, and
  // Mistral models; true otherwise.
  bool supportsImageInput() const;

  // The first model with this identifier; else the first that lists it
  // under "profile"/"legacyIdentifiers".
  static std::optional<DesktopModel> matching(std::string_view identifier, const std::vector<DesktopModel>& models);

  // A model of the local model server, with the raw shape of a catalogue
  // model ("identifier" and a "profile" holding "maxInputTokens").
  static DesktopModel local(std::string name, std::optional<std::int64_t> maxInputTokens = std::nullopt);

  // The list the catalogue script returned, as models: entries without a
  // text "identifier" are dropped; the chat list also reads "label".
  static std::vector<DesktopModel> fromCatalogResult(const std::optional<core::JSONValue>& result, bool chatList);

  std::size_t hash() const noexcept;
  friend bool operator==(const DesktopModel&, const DesktopModel&) = default;
};

// The texts of a script result that is an array, in order.
std::vector<std::string> stringsOf(const std::optional<core::JSONValue>& result);

}  // namespace corvane::chatmodel

template <>
struct std::hash<corvane::chatmodel::DesktopModel> {
  std::size_t operator()(const corvane::chatmodel::DesktopModel& m) const noexcept { return m.hash(); }
};
