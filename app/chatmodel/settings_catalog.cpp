/*
 * Decodes the settings catalog from JSON and works out which tool modes a user's overrides should
 * hold. A decoding error ends the whole decode, so no partly filled catalog is returned. For modes
 * there are two layers, a base and the overrides on top: mergeToolModes gives the modes in effect,
 * settingToolMode applies one change to them, and isKeptToolOverride cuts the result back to what
 * differs from the base. A tool hidden by the base stays hidden through all three.
 */
#include "chatmodel/settings_catalog.h"

#include "chatmodel/json_decoding.h"
#include "corvane/agent/model/decode_error.h"

namespace corvane::chatmodel {

using core::JSONValue;
namespace s = strict;

namespace {

constexpr const char* kCatalogRecord = "NativeSettingsCatalog";

// Returns a reference into `o`, so `o` must live as long as the result is used.
const JSONValue::Object& objectMember(const JSONValue& o, const char* record, const char* key) {
  const JSONValue& m = s::member(o, record, key);
  if (!m.isObject()) throw agent::DecodeError(agent::DecodeErrorCode::wrongType, record, key, std::string(key) + " is not an object");
  return *m.objectValue();
}

template <class T, class Decode>
std::vector<T> listOf(const JSONValue& o, const char* key, Decode decode) {
  std::vector<T> out;
  for (const JSONValue& e : s::list(o, kCatalogRecord, key)) out.push_back(decode(e));
  return out;
}

// The strict readers look a member up by name, so a bare value is first wrapped in an object under
// `key`. An error therefore names that key, such as "nativeTools", and not the provider whose
// entry is wrong.
std::vector<std::string> textsOf(const JSONValue& value, const char* record, const char* key) {
  const JSONValue wrapper = JSONValue::object({{key, value}});
  return s::textList(wrapper, record, key);
}

std::string textOf(const JSONValue& value, const char* record, const char* key) {
  const JSONValue wrapper = JSONValue::object({{key, value}});
  return s::text(wrapper, record, key);
}

// "hidden" is not a mode that can be set; settingToolMode refuses it, and it takes effect only
// from the base.
bool isValidMode(std::string_view mode) { return mode == "auto" || mode == "enabled" || mode == "disabled"; }

const std::string* modeOf(const ToolModes& modes, std::string_view tool) {
  const auto it = modes.find(tool);
  return it == modes.end() ? nullptr : &it->second;
}

bool baseHides(const ToolModes& base, std::string_view tool) {
  const std::string* mode = modeOf(base, tool);
  return mode && *mode == "hidden";
}

}  // namespace

NativeSettingsCatalog NativeSettingsCatalog::fromJSON(const JSONValue& v) {
  s::object(v, kCatalogRecord);
  NativeSettingsCatalog c;
  c.languages = listOf<Language>(v, "languages", [](const JSONValue& e) {
    s::object(e, "Language");
    return Language{s::text(e, "Language", "code"), s::text(e, "Language", "name")};
  });
  c.models = listOf<ImageModel>(v, "models", [](const JSONValue& e) {
    s::object(e, "ImageModel");
    return ImageModel{s::text(e, "ImageModel", "identifier"), s::text(e, "ImageModel", "label")};
  });
  c.pairs = listOf<Pair>(v, "pairs", [](const JSONValue& e) {
    constexpr const char* r = "Pair";
    s::object(e, r);
    // Filled by position, so the order here must match the order of the fields. The five models
    // share one type, and swapping two of them would still compile.
    return Pair{s::text(e, r, "provider"),
                s::optionalText(e, r, "topQualityTextModel"),
                s::optionalText(e, r, "highQualityTextModel"),
                s::optionalText(e, r, "costEffectiveTextModel"),
                s::optionalText(e, r, "highQualityImageModel"),
                s::optionalText(e, r, "costEffectiveImageModel")};
  });
  c.providers = s::textList(v, kCatalogRecord, "providers");
  for (const auto& [provider, tools] : objectMember(v, kCatalogRecord, "nativeTools")) {
    c.nativeTools[provider] = textsOf(tools, kCatalogRecord, "nativeTools");
  }
  c.universalTools = s::textList(v, kCatalogRecord, "universalTools");
  c.assistantWorkflowOnlyTools = s::optionalTextList(v, kCatalogRecord, "assistantWorkflowOnlyTools");
  for (const auto& [tool, rival] : objectMember(v, kCatalogRecord, "competing")) c.competing[tool] = textOf(rival, kCatalogRecord, "competing");
  for (const auto& [tool, rivals] : objectMember(v, kCatalogRecord, "competingUniversal")) {
    c.competingUniversal[tool] = textsOf(rivals, kCatalogRecord, "competingUniversal");
  }
  for (const auto& [provider, modes] : objectMember(v, kCatalogRecord, "defaults")) {
    // A named object, not a temporary, because the loop below runs over a reference into it. The
    // labels are read the same way.
    const JSONValue wrapper = JSONValue::object({{"defaults", modes}});
    ToolModes out;
    for (const auto& [tool, mode] : objectMember(wrapper, kCatalogRecord, "defaults")) out[tool] = textOf(mode, kCatalogRecord, "defaults");
    c.defaults[provider] = std::move(out);
  }
  for (const auto& [language, tools] : objectMember(v, kCatalogRecord, "labels")) {
    const JSONValue wrapper = JSONValue::object({{"labels", tools}});
    auto& table = c.labels[language];
    for (const auto& [tool, label] : objectMember(wrapper, kCatalogRecord, "labels")) {
      s::object(label, "ToolLabel");
      table[tool] = ToolLabel{s::text(label, "ToolLabel", "name"), s::text(label, "ToolLabel", "description")};
    }
  }
  c.connectors = listOf<Connector>(v, "connectors", [](const JSONValue& e) {
    constexpr const char* r = "Connector";
    s::object(e, r);
    return Connector{s::text(e, r, "type"), s::text(e, r, "displayName"), s::text(e, r, "description"),
                     s::text(e, r, "oauthProvider"), s::textList(e, r, "requiredScopes")};
  });
  c.presets = listOf<Preset>(v, "presets", [](const JSONValue& e) {
    constexpr const char* r = "Preset";
    s::object(e, r);
    Preset p{s::text(e, r, "id"), s::text(e, r, "name"), s::text(e, r, "description"), std::nullopt};
    // Absent or null leaves the preset without a template. An object without any of the four texts
    // still gives a template, with all four empty.
    if (const JSONValue* t = e.member("serverTemplate"); t && !t->isNull()) {
      constexpr const char* tr = "Preset.Template";
      s::object(*t, tr);
      p.serverTemplate = Preset::Template{s::optionalText(*t, tr, "name"), s::optionalText(*t, tr, "description"),
                                          s::optionalText(*t, tr, "url"), s::optionalText(*t, tr, "authType")};
    }
    return p;
  });
  c.suites = listOf<Suite>(v, "suites", [](const JSONValue& e) {
    constexpr const char* r = "Suite";
    s::object(e, r);
    return Suite{s::text(e, r, "id"), s::text(e, r, "name"), s::text(e, r, "description"), s::textList(e, r, "connectorTypes")};
  });
  return c;
}

NativeSettingsCatalog NativeSettingsCatalog::parse(std::string_view jsonText) { return fromJSON(JSONValue::parse(jsonText)); }

// Built anew on each call. The tools in assistantWorkflowOnlyTools are not added, so one listed
// only there counts as unknown in the checks below.
std::set<std::string, std::less<>> NativeSettingsCatalog::allTools() const {
  std::set<std::string, std::less<>> out(universalTools.begin(), universalTools.end());
  for (const auto& [provider, tools] : nativeTools) out.insert(tools.begin(), tools.end());
  return out;
}

ToolModes mergeToolModes(const ToolModes& base, const ToolModes& overrides) {
  ToolModes out = base;
  for (const auto& [tool, mode] : overrides) out[tool] = mode;
  // A second pass, since the overrides may have replaced a hidden mode. Base {a: hidden, b: auto}
  // with overrides {a: enabled, b: disabled} gives {a: hidden, b: disabled}.
  for (const auto& [tool, mode] : base) {
    if (mode == "hidden") out[tool] = "hidden";
  }
  return out;
}

// An override is worth keeping only if it changes something: the tool must be known, neither side
// may be "hidden", and the mode must differ from the base. A tool the base does not mention has
// nothing to equal, so its override is kept.
bool NativeSettingsCatalog::isKeptToolOverride(std::string_view tool, std::string_view mode, const ToolModes& base) const {
  if (!allTools().contains(tool)) return false;
  if (mode == "hidden") return false;
  if (base.empty()) return true;
  const std::string* baseMode = modeOf(base, tool);
  if (!baseMode) return true;
  if (*baseMode == "hidden") return false;
  return *baseMode != mode;
}

// Returns the complete new overrides, or the old ones unchanged if the mode is not valid or the
// base hides the tool. Say a and b are known rivals of each other and the base is {a: disabled, b:
// enabled}. Enabling a with no overrides gives {a: enabled, b: disabled}. Enabling b after that
// makes both equal to the base again, so the result is empty.
ToolModes NativeSettingsCatalog::settingToolMode(std::string_view tool, std::string_view mode, const ToolModes& base,
                                                 const ToolModes& overrides) const {
  if (!isValidMode(mode)) return overrides;
  if (!base.empty() && baseHides(base, tool)) return overrides;
  ToolModes working = mergeToolModes(base, overrides);
  working[std::string(tool)] = std::string(mode);
  // "auto" switches rivals off just as "enabled" does. Disabling a tool leaves its rivals as they
  // are and does not switch them back on.
  if (mode != "disabled") {
    std::vector<std::string> rivals;
    if (const auto it = competing.find(tool); it != competing.end()) rivals.push_back(it->second);
    if (const auto it = competingUniversal.find(tool); it != competingUniversal.end()) {
      rivals.insert(rivals.end(), it->second.begin(), it->second.end());
    }
    for (const std::string& rival : rivals) {
      if (!base.empty() && baseHides(base, rival)) continue;
      working[rival] = "disabled";
    }
  }
  const auto known = allTools();
  ToolModes result;
  // Overrides for tools this catalog does not know are carried over first, because
  // isKeptToolOverride would drop them in the next loop. For the same reason, a new mode for an
  // unknown tool is not stored, and its old override stays.
  for (const auto& [name, value] : overrides) {
    if (!known.contains(name)) result[name] = value;
  }
  for (const auto& [name, value] : working) {
    if (isKeptToolOverride(name, value, base)) result[name] = value;
  }
  return result;
}

}  // namespace corvane::chatmodel
