/*
 * Decodes the tools catalogue from JSON and applies it to stored settings: tool states per
 * provider, connector lists and write-action flags. Decoding runs through small readers that throw
 * on a wrong shape, and decode turns that into an empty result. Connectors and suites come from a
 * second step, useConnectorsOf, so a catalogue is complete after both calls. The settings
 * functions leave their input alone and return a new value. Stored maps are first checked as a
 * whole, and one with a wrong value type is treated as if nothing were stored.
 */
#include "admin/policy/tools_catalog.h"

#include <algorithm>

namespace corvane::app::admin {

using core::JSONValue;

namespace {

// Carries no detail because decode reports none. The readers that throw it must run inside
// decode's try block, or it would escape to the caller.
struct Fail {};

// A key that holds null counts as present here; the type check applied to the result is what
// rejects it. The result is a reference, so the object has to outlive its use.
const JSONValue& required(const JSONValue& object, std::string_view key) {
  const auto* value = object.member(key);
  if (!value) throw Fail{};
  return *value;
}

std::string text(const JSONValue& value) {
  if (!value.isString()) throw Fail{};
  return *value.stringValue();
}

// One element that is not text fails the whole list, while an empty array is a valid empty list.
std::vector<std::string> texts(const JSONValue& value) {
  if (!value.isArray()) throw Fail{};
  std::vector<std::string> out;
  for (const auto& element : *value.arrayValue()) out.push_back(text(element));
  return out;
}

// Absent and null both mean none, but a value of another type still throws: {"url": 5} fails the
// whole decode.
std::optional<std::string> optionalText(const JSONValue& object, std::string_view key) {
  const auto* value = object.member(key);
  if (!value || value->isNull()) return std::nullopt;
  return text(*value);
}

// The map's value type follows from the reader passed in: text gives a map of strings, texts a map
// of lists, and a lambda calling mapOf again a map of maps.
template <class Read>
auto mapOf(const JSONValue& value, Read read) {
  if (!value.isObject()) throw Fail{};
  std::map<std::string, decltype(read(value))> out;
  for (const auto& [key, element] : *value.objectValue()) out.emplace(key, read(element));
  return out;
}

// The provider's stored map when it is a map of text to text.
const JSONValue* textMap(const JSONValue& settings, std::string_view provider) {
  const auto* entry = settings.member(provider);
  if (!entry || !entry->isObject()) return nullptr;
  // A single value that is not text rejects the provider's entire map, so {"t1": "auto", "t2": 3}
  // gives null and t1 is not salvaged.
  for (const auto& [key, value] : *entry->objectValue())
    if (!value.isString()) return nullptr;
  return entry;
}

// The comparison is exact, so "Auto" is not a state.
bool isState(std::string_view state) {
  return std::find(std::begin(kNativeToolStates), std::end(kNativeToolStates), state) != std::end(kNativeToolStates);
}

// A provider without defaults gives an empty object and not null, so callers can add tools to the
// result directly.
JSONValue defaultsOf(const NativeAdminToolsCatalog& catalog, std::string_view provider) {
  JSONValue out = JSONValue::object();
  const auto found = catalog.defaults.find(std::string(provider));
  if (found != catalog.defaults.end())
    for (const auto& [tool, state] : found->second) out[tool] = state;
  return out;
}

}  // namespace

std::optional<NativeAdminToolsCatalog> NativeAdminToolsCatalog::decode(std::string_view json) {
  // Text that does not parse, or whose root is no object, ends here before any key is looked up.
  const auto parsed = JSONValue::tryParse(json);
  if (!parsed || !parsed->isObject()) return std::nullopt;
  const JSONValue& root = *parsed;
  try {
    NativeAdminToolsCatalog catalog;
    const JSONValue& presets = required(root, "presets");
    if (!presets.isArray()) return std::nullopt;
    for (const auto& element : *presets.arrayValue()) {
      if (!element.isObject()) return std::nullopt;
      Preset preset{text(required(element, "id")), text(required(element, "name")), std::nullopt};
      // Absent or null leaves the preset without a template, whereas an empty object gives a
      // template with both fields unset.
      if (const auto* serverTemplate = element.member("serverTemplate"); serverTemplate && !serverTemplate->isNull()) {
        if (!serverTemplate->isObject()) return std::nullopt;
        preset.serverTemplate = Template{optionalText(*serverTemplate, "url"), optionalText(*serverTemplate, "authType")};
      }
      catalog.presets.push_back(std::move(preset));
    }
    catalog.providers = texts(required(root, "providers"));
    catalog.nativeTools = mapOf(required(root, "nativeTools"), texts);
    catalog.universalTools = texts(required(root, "universalTools"));
    // A missing list stays distinct from an empty one. When the key is there with the wrong type,
    // the decode still fails.
    if (const auto* only = root.member("assistantWorkflowOnlyTools"); only && !only->isNull())
      catalog.assistantWorkflowOnlyTools = texts(*only);
    // Provider to tool to state. Any text is accepted as a state at this point;
    // providerToolSettingsAreValid is what compares states with the known ones.
    catalog.defaults = mapOf(required(root, "defaults"), [](const JSONValue& v) { return mapOf(v, text); });
    catalog.competing = mapOf(required(root, "competing"), text);
    catalog.competingUniversal = mapOf(required(root, "competingUniversal"), texts);
    catalog.microsoftWriteActions = texts(required(root, "microsoftWriteActions"));
    catalog.microsoftActionConnectors = mapOf(required(root, "microsoftActionConnectors"), text);
    return catalog;
  } catch (const Fail&) {
    return std::nullopt;
  }
}

void NativeAdminToolsCatalog::useConnectorsOf(const chatmodel::NativeSettingsCatalog& users) {
  // Both lists are emptied first, so calling this again replaces the entries and does not double
  // them.
  connectors.clear();
  for (const auto& connector : users.connectors)
    connectors.push_back({connector.type, connector.displayName, connector.description});
  suites.clear();
  for (const auto& suite : users.suites) suites.push_back({suite.id, suite.name, suite.connectorTypes});
}

JSONValue NativeAdminToolsCatalog::defaultSettings() const {
  JSONValue out = JSONValue::object();
  // Runs over the defaults table and not over providers, so a provider without defaults gets no
  // entry.
  for (const auto& [provider, tools] : defaults) out[provider] = defaultsOf(*this, provider);
  return out;
}

std::vector<std::string> NativeAdminToolsCatalog::toolsOf(std::string_view provider) const {
  std::vector<std::string> out;
  // A provider missing from the table still gets the universal tools, so a non-empty result does
  // not prove that the provider exists.
  const auto found = nativeTools.find(std::string(provider));
  if (found != nativeTools.end()) out = found->second;
  out.insert(out.end(), universalTools.begin(), universalTools.end());
  return out;
}

JSONValue providerToolSettingsWithDefaults(const JSONValue& stored, const NativeAdminToolsCatalog& catalog) {
  // Starting from the stored object keeps entries for providers the catalogue does not list.
  JSONValue out = stored.isObject() ? stored : JSONValue::object();
  for (const auto& provider : catalog.providers) {
    // Defaults go in first and stored states are written over them, which also keeps stored tools
    // the catalogue does not know.
    JSONValue merged = defaultsOf(catalog, provider);
    if (const auto* own = textMap(stored, provider))
      for (const auto& [tool, state] : *own->objectValue()) merged[tool] = state;
    out[provider] = std::move(merged);
  }
  return out;
}

JSONValue settingProviderToolState(const JSONValue& settings, std::string_view provider, std::string_view tool,
                                   std::string_view state, const NativeAdminToolsCatalog& catalog) {
  if (!isState(state)) return settings;
  // Needs its own check, because toolsOf returns the universal tools even for an unknown provider.
  if (std::find(catalog.providers.begin(), catalog.providers.end(), provider) == catalog.providers.end()) return settings;
  const auto tools = catalog.toolsOf(provider);
  if (std::find(tools.begin(), tools.end(), tool) == tools.end()) return settings;
  // The defaults are a starting point just when no usable map is stored. An existing one is not
  // completed: {"B": "auto"} gains the tool set here and any competitors, nothing else.
  JSONValue map = JSONValue::object();
  if (const auto* own = textMap(settings, provider)) map = *own;
  else map = defaultsOf(catalog, provider);
  map[tool] = std::string(state);
  // Setting "disabled" or "hidden" leaves competitors as they are. The tables are read in one
  // direction: with A listed against B, enabling A disables B, but enabling B touches A only if B
  // has an entry of its own.
  if (state == "auto" || state == "enabled") {
    // The competitor is written even if the map did not hold it, so a later merge with the
    // defaults cannot bring it back on.
    if (const auto found = catalog.competing.find(std::string(tool)); found != catalog.competing.end())
      map[found->second] = "disabled";
    if (const auto found = catalog.competingUniversal.find(std::string(tool)); found != catalog.competingUniversal.end())
      for (const auto& other : found->second) map[other] = "disabled";
  }
  JSONValue out = settings.isObject() ? settings : JSONValue::object();
  out[provider] = std::move(map);
  return out;
}

bool providerToolSettingsAreValid(std::string_view provider, const JSONValue& settings,
                                  const NativeAdminToolsCatalog& catalog) {
  const auto* own = textMap(settings, provider);
  // No map, or one of the wrong shape, counts as valid; providerToolSettingsWithDefaults puts the
  // defaults in place of such an entry.
  if (!own) return true;
  // Tools without a stored state are fine, and stored names outside the provider's list are not
  // examined.
  for (const auto& tool : catalog.toolsOf(provider))
    if (const auto state = own->string(tool); state && !isState(*state)) return false;
  return true;
}

std::vector<std::string> withSuiteConnectors(std::vector<std::string> enabled, const std::vector<std::string>& available,
                                             bool on) {
  // Removing by value takes out repeated entries too, and the other types keep their order.
  std::erase_if(enabled, [&](const std::string& type) {
    return std::find(available.begin(), available.end(), type) != available.end();
  });
  // The suite's types were just removed, so this search matters when available itself repeats a
  // type: it is still appended once.
  if (on)
    for (const auto& type : available)
      if (std::find(enabled.begin(), enabled.end(), type) == enabled.end()) enabled.push_back(type);
  return enabled;
}

namespace {

// The write actions when they are a map of texts to flags.
const core::JSONValue* microsoftWriteActionMap(const core::JSONValue& connectors) {
  const auto* actions = connectors.member("microsoftWriteActions");
  if (!actions || !actions->objectValue()) return nullptr;
  // An empty map passes and counts as stored, while one value that is not a flag rejects all the
  // others with it.
  for (const auto& [key, value] : *actions->objectValue())
    if (!value.isBool()) return nullptr;
  return actions;
}

}  // namespace

bool microsoftWriteActionAllowed(const core::JSONValue& connectors, std::string_view action) {
  const auto* actions = microsoftWriteActionMap(connectors);
  // Comparing with an optional holding true makes a missing action and a stored false both come
  // out as not allowed.
  return actions && actions->flag(action) == std::optional<bool>(true);
}

core::JSONValue withMicrosoftWriteAction(const core::JSONValue& connectors, const std::string& action, bool allowed) {
  const auto* stored = microsoftWriteActionMap(connectors);
  core::JSONValue actions = stored ? *stored : core::JSONValue::object();
  actions[action] = allowed;
  // Other keys of the connector map are carried over; a value that is no object is replaced by a
  // new one.
  core::JSONValue out = connectors.isObject() ? connectors : core::JSONValue::object();
  out["microsoftWriteActions"] = std::move(actions);
  return out;
}

}  // namespace corvane::app::admin
