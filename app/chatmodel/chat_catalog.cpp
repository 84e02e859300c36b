/*
 * Turns a JSON configuration and a user's roles into the model choices that user gets. Catalogue
 * records are decoded strictly, while the configuration is read leniently and wrong shapes fall
 * back to defaults. resolveProviderPlan settles the provider order and the per-provider selections
 * first; enabledProviders and ChatCatalog::options both start from that plan, so they see the same
 * order and overrides.
 */
#include "chatmodel/chat_catalog.h"

#include <algorithm>

#include "chatmodel/json_decoding.h"

namespace corvane::chatmodel {

using core::JSONValue;

namespace {

constexpr std::string_view kStaffRoles[] = {"medewerker", "admin", "badmin", "super"};
constexpr std::string_view kKnownProviders[] = {"openai", "anthropic", "google", "european"};

// Both names share the one "european" entry, so an order or selection written under either lands
// on the same key.
std::string folded(std::string provider) {
  if (provider == "mistral" || provider == "blackForestLabs") return "european";
  return provider;
}

template <class List, class Value>
bool contains(const List& list, const Value& value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// A list whose elements are all texts; anything else counts as missing.
std::vector<std::string> textListOrEmpty(const JSONValue& config, std::string_view key) {
  const JSONValue* value = config.member(key);
  if (!value || !value->isArray()) return {};
  std::vector<std::string> out;
  for (const JSONValue& e : *value->arrayValue()) {
    if (!e.isString()) return {};
    out.push_back(*e.stringValue());
  }
  return out;
}

// The pointers refer to elements inside `config`, which must outlive the result. A single element
// that is not an object empties the whole list.
std::vector<const JSONValue*> mapListOrEmpty(const JSONValue& config, std::string_view key) {
  const JSONValue* value = config.member(key);
  if (!value || !value->isArray()) return {};
  std::vector<const JSONValue*> out;
  for (const JSONValue& e : *value->arrayValue()) {
    if (!e.isObject()) return {};
    out.push_back(&e);
  }
  return out;
}

// A missing selection, a quality that is not text and an unknown level all become "highQuality",
// so a provider nobody configured still offers its high quality model.
std::string quality(const JSONValue* selection) {
  const JSONValue* q = selection ? selection->member("quality") : nullptr;
  if (q && q->isString()) {
    const std::string& s = *q->stringValue();
    if (s == "disabled" || s == "costEffective" || s == "combined" || s == "highQuality") return s;
  }
  return "highQuality";
}

}  // namespace

ChatModelOption ChatModelOption::fromJSON(const JSONValue& value) {
  constexpr const char* kRecord = "ChatModelOption";
  strict::object(value, kRecord);
  return {strict::text(value, kRecord, "identifier"), strict::text(value, kRecord, "label"),
          strict::textList(value, kRecord, "legacyIdentifiers")};
}

JSONValue ChatModelOption::toJSON() const {
  return JSONValue::object({{"identifier", identifier}, {"label", label}, {"legacyIdentifiers", JSONValue(legacyIdentifiers)}});
}

ChatCatalog ChatCatalog::fromJSON(const JSONValue& value) {
  constexpr const char* kRecord = "ChatCatalog";
  strict::object(value, kRecord);
  ChatCatalog catalog;
  for (const JSONValue& m : strict::list(value, kRecord, "models")) catalog.models.push_back(ChatModelOption::fromJSON(m));
  for (const JSONValue& p : strict::list(value, kRecord, "pairs")) {
    constexpr const char* kPair = "ChatCatalog.Pair";
    strict::object(p, kPair);
    catalog.pairs.push_back({strict::text(p, kPair, "provider"), strict::optionalText(p, kPair, "topQualityTextModel"),
                             strict::optionalText(p, kPair, "highQualityTextModel"),
                             strict::optionalText(p, kPair, "costEffectiveTextModel")});
  }
  return catalog;
}

ChatCatalog ChatCatalog::parse(std::string_view jsonText) { return fromJSON(JSONValue::parse(jsonText)); }

ProviderPlan resolveProviderPlan(const JSONValue& input, const std::vector<std::string>& roles) {
  // Works on a copy because the student overrides are written into it. Input that is not an object
  // counts as an empty configuration and gives the default order.
  JSONValue config = input.isObject() ? input : JSONValue(JSONValue::Object{});
  // One staff role is enough to lose student treatment: {"leerling", "admin"} gets the
  // configuration without the overrides.
  const bool student = contains(roles, "leerling") &&
                       std::none_of(roles.begin(), roles.end(), [](const std::string& r) { return contains(kStaffRoles, r); });
  if (student) {
    if (const JSONValue* overrides = input.member("students"); overrides && overrides->isObject()) {
      // Overrides replace whole top-level keys and are not merged, so a student
      // "providerSelections" list displaces the general list entirely.
      for (const auto& [key, value] : *overrides->objectValue()) config[key] = value;
    }
  }
  ProviderPlan plan;
  std::vector<std::string> candidates;
  for (std::string p : textListOrEmpty(config, "providerOrder")) candidates.push_back(folded(std::move(p)));
  // Appending the known providers makes sure none is left out; the loop below keeps first
  // occurrences and drops unknown names. For example, ["mistral", "openai", "x"] gives european,
  // openai, anthropic, google.
  for (auto p : kKnownProviders) candidates.emplace_back(p);
  for (const std::string& p : candidates) {
    if (contains(kKnownProviders, p) && !contains(plan.order, p)) plan.order.push_back(p);
  }
  for (const JSONValue* selection : mapListOrEmpty(config, "providerSelections")) {
    const JSONValue* provider = selection->member("provider");
    if (!provider || !provider->isString()) continue;
    // The last entry for a provider wins, so a "blackForestLabs" selection listed after a
    // "mistral" one replaces it whole.
    plan.selections[folded(*provider->stringValue())] = *selection;
  }
  return plan;
}

std::vector<std::string> enabledProviders(const JSONValue& config, const std::vector<std::string>& roles) {
  const ProviderPlan plan = resolveProviderPlan(config, roles);
  std::vector<std::string> out;
  for (const std::string& provider : plan.order) {
    const auto it = plan.selections.find(provider);
    const JSONValue* q = it == plan.selections.end() ? nullptr : it->second.member("quality");
    // Only the exact text "disabled" removes a provider; one without a selection or with an
    // unreadable quality stays, in line with the fallback in quality().
    if (!(q && q->isString() && *q->stringValue() == "disabled")) out.push_back(provider);
  }
  return out;
}

std::vector<ChatModelOption> ChatCatalog::options(const JSONValue& config, const std::vector<std::string>& roles) const {
  const ProviderPlan plan = resolveProviderPlan(config, roles);
  std::vector<ChatModelOption> out;
  for (const std::string& provider : plan.order) {
    const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.provider == provider; });
    // A provider in the plan that the catalogue has no pair for adds no choices.
    if (pair == pairs.end()) continue;
    const auto it = plan.selections.find(provider);
    const JSONValue* selection = it == plan.selections.end() ? nullptr : &it->second;
    const std::string level = quality(selection);
    std::vector<std::optional<std::string>> candidates;
    if (level == "costEffective") {
      candidates = {pair->costEffectiveTextModel};
    } else if (level == "combined") {
      candidates = {pair->costEffectiveTextModel, pair->highQualityTextModel};
      if (selection && selection->flag("includeTopModel") == std::optional<bool>(true)) {
        candidates.push_back(pair->topQualityTextModel);
      }
    } else if (level != "disabled") {
      candidates = {pair->highQualityTextModel};
    }
    for (const auto& id : candidates) {
      if (!id) continue;
      const auto model = std::find_if(models.begin(), models.end(), [&](const ChatModelOption& m) { return m.identifier == *id; });
      // An identifier without an entry in `models` is skipped, and a model that two providers
      // share is listed once, at its first position.
      if (model != models.end() && !contains(out, *model)) out.push_back(*model);
    }
  }
  return out;
}

}  // namespace corvane::chatmodel
