/*
 * Builds DesktopModel values from catalogue results and from local model names, and answers
 * questions about them out of the JSON kept in raw. Both builders leave an object there, so the
 * profile lookups work the same way for either kind. A result that is no array gives an empty
 * list, and a missing profile entry gives an absent value or the default answer.
 */
#include "chatmodel/desktop_model.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace corvane::chatmodel {

using core::JSONValue;

namespace {

// Returns a pointer into raw, good only while that value lives unchanged, or null when either
// level is absent.
const JSONValue* profileMember(const JSONValue& raw, std::string_view key) {
  const JSONValue* profile = raw.member("profile");
  return profile ? profile->member(key) : nullptr;
}

// The shifted seed makes the order of calls count, so equal texts in two fields do not cancel out
// as they would under a plain XOR.
void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

std::string DesktopModel::id() const { return isLocal ? "ollama:" + identifier : identifier; }

std::optional<std::int64_t> DesktopModel::maxInputTokens() const {
  const JSONValue* value = profileMember(raw, "maxInputTokens");
  return value ? value->intValue() : std::nullopt;
}

bool DesktopModel::supportsImageInput() const {
  if (isLocal) return false;
  // Only an explicit false rules images out; a missing entry falls through to the provider check.
  if (const JSONValue* images = profileMember(raw, "imageInputs"); images && images->boolValue() == std::optional<bool>(false)) {
    return false;
  }
  std::string lower = provider;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower != "mistral";
}

std::optional<DesktopModel> DesktopModel::matching(std::string_view identifier, const std::vector<DesktopModel>& models) {
  // Two passes, so a current identifier wins over a legacy one wherever it stands: if the first
  // model lists "x" as legacy and the second is "x", the second is returned.
  for (const DesktopModel& m : models) {
    if (m.identifier == identifier) return m;
  }
  for (const DesktopModel& m : models) {
    const JSONValue* legacy = profileMember(m.raw, "legacyIdentifiers");
    if (!legacy || !legacy->isArray()) continue;
    for (const JSONValue& e : *legacy->arrayValue()) {
      if (e.isString() && *e.stringValue() == identifier) return m;
    }
  }
  return std::nullopt;
}

DesktopModel DesktopModel::local(std::string name, std::optional<std::int64_t> maxInputTokens) {
  JSONValue profile = JSONValue::object();
  if (maxInputTokens) profile["maxInputTokens"] = JSONValue(*maxInputTokens);
  DesktopModel m;
  m.raw = JSONValue::object({{"identifier", name}, {"profile", profile}});
  m.label = name;
  // Moved last, because raw and label above still copy from name.
  m.identifier = std::move(name);
  m.isLocal = true;
  return m;
}

std::vector<DesktopModel> DesktopModel::fromCatalogResult(const std::optional<JSONValue>& result, bool chatList) {
  std::vector<DesktopModel> out;
  if (!result || !result->isArray()) return out;
  for (const JSONValue& element : *result->arrayValue()) {
    const JSONValue* identifier = element.member("identifier");
    if (!identifier || !identifier->isString()) continue;
    DesktopModel m;
    m.identifier = *identifier->stringValue();
    // With chatList false, an entry holding only "identifier": "a" and "label": "B" is labelled
    // "a".
    if (auto titel = element.string("titel")) {
      m.label = std::move(*titel);
    } else if (auto label = chatList ? element.string("label") : std::nullopt) {
      m.label = std::move(*label);
    } else {
      m.label = m.identifier;
    }
    m.provider = element.string("bedrijf").value_or("");
    m.raw = element;
    out.push_back(std::move(m));
  }
  return out;
}

// Covers the same fields as the defaulted equality, so equal models hash alike.
std::size_t DesktopModel::hash() const noexcept {
  std::size_t seed = std::hash<std::string>{}(identifier);
  mix(seed, std::hash<std::string>{}(label));
  mix(seed, std::hash<std::string>{}(provider));
  mix(seed, std::hash<bool>{}(isLocal));
  mix(seed, raw.hash());
  return seed;
}

std::vector<std::string> stringsOf(const std::optional<JSONValue>& result) {
  std::vector<std::string> out;
  if (!result || !result->isArray()) return out;
  for (const JSONValue& e : *result->arrayValue()) {
    if (e.isString()) out.push_back(*e.stringValue());
  }
  return out;
}

}  // namespace corvane::chatmodel
