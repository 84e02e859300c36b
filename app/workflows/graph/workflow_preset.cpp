/*
 * Turns catalogue JSON into presets and a chosen preset into a fresh workflow definition. Parsing
 * is lenient: malformed parts fall away without an error, and each preset carries its own copy of
 * the catalogue's key set, so instantiating needs no catalogue at hand. Instantiating makes two
 * passes over the whole JSON tree with the same recursive text mapper, first to translate listed
 * keys and then to swap ids. The stored definition stays as it was, so one preset can be
 * instantiated repeatedly.
 */
#include "workflows/graph/workflow_preset.h"

#include <algorithm>
#include <map>

namespace corvane::workflows {

using core::JSONObject;
using core::JSONValue;

std::optional<WorkflowPreset> WorkflowPreset::fromEntry(const JSONValue& entry,
                                                        const std::set<std::string, std::less<>>& keys) {
  const auto id = entry.string("id");
  const JSONValue* definition = entry.member("definition");
  if (!id || definition == nullptr || !definition->isObject()) return std::nullopt;
  WorkflowPreset preset;
  preset.id = *id;
  // Without a labelKey the id serves as the label; a missing description becomes empty text.
  preset.labelKey = entry.string("labelKey").value_or(*id);
  preset.descriptionKey = entry.string("descriptionKey").value_or("");
  if (const JSONValue* environments = entry.member("environments"); environments != nullptr && environments->isArray()) {
    const auto& list = *environments->arrayValue();
    // One element that is not text discards the whole list. The preset is still kept, but with no
    // environments, so availableIn offers it nowhere.
    if (std::all_of(list.begin(), list.end(), [](const JSONValue& e) { return e.isString(); }))
      for (const JSONValue& e : list) preset.environments.push_back(*e.stringValue());
  }
  preset.definition = *definition->objectValue();
  preset.keys = keys;
  return preset;
}

std::vector<WorkflowPreset> WorkflowPreset::parseCatalogue(std::string_view text) {
  const auto root = JSONValue::tryParse(text);
  if (!root || !root->isObject()) return {};
  std::set<std::string, std::less<>> keys;
  if (const JSONValue* list = root->member("keys"); list != nullptr && list->isArray()) {
    const auto& elements = *list->arrayValue();
    if (std::all_of(elements.begin(), elements.end(), [](const JSONValue& e) { return e.isString(); }))
      for (const JSONValue& e : elements) keys.insert(*e.stringValue());
  }
  std::vector<WorkflowPreset> presets;
  const JSONValue* entries = root->member("presets");
  if (entries == nullptr || !entries->isArray()) return presets;
  const auto& list = *entries->arrayValue();
  // A single entry that is not an object empties the catalogue, whereas an object that fromEntry
  // turns down is skipped alone.
  if (!std::all_of(list.begin(), list.end(), [](const JSONValue& e) { return e.isObject(); })) return presets;
  for (const JSONValue& entry : list)
    if (auto preset = fromEntry(entry, keys)) presets.push_back(std::move(*preset));
  return presets;
}

std::vector<WorkflowPreset> WorkflowPreset::availableIn(const std::vector<WorkflowPreset>& catalogue,
                                                        std::string_view edition) {
  std::vector<WorkflowPreset> offered;
  for (const WorkflowPreset& preset : catalogue)
    if (std::find(preset.environments.begin(), preset.environments.end(), edition) != preset.environments.end())
      offered.push_back(preset);
  return offered;
}

namespace graph {

namespace {

std::string localizedText(const std::string& text, const std::set<std::string, std::less<>>& keys,
                          const TextLookup& texts) {
  // A match needs at least one dot, so text without one can skip the scan.
  if (keys.empty() || text.find('.') == std::string::npos) return text;
  // Catalogue keys: a capital, capitals, digits and '_', then one or more
  // '.'-separated parts of those. Found in one pass (a run that is no key
  // is skipped whole, as every start inside it ends where it ends).
  const auto isKeyCharacter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  std::vector<std::pair<std::size_t, std::size_t>> matches;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < 'A' || text[i] > 'Z') {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && isKeyCharacter(text[end])) ++end;
    bool dotted = false;
    // A dot joins the match when a key character follows it, so a sentence's full stop stays out:
    // in "A.B_1.x" the match is "A.B_1", start 0 and length 5, and scanning resumes at the second
    // dot.
    while (end + 1 < text.size() && text[end] == '.' && isKeyCharacter(text[end + 1])) {
      end += 2;
      while (end < text.size() && isKeyCharacter(text[end])) ++end;
      dotted = true;
    }
    if (dotted) matches.emplace_back(i, end - i);
    i = end;
  }
  std::string result = text;
  // Replacing from the last match to the first keeps the earlier offsets valid, since a
  // translation may differ in length from its key. Keys are cut from the untouched text, so
  // translated text is not searched again.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    const std::string key = text.substr(it->first, it->second);
    if (keys.contains(key)) result.replace(it->first, it->second, texts(key, {}));
  }
  return result;
}

// Rebuilds the tree with each text value passed through the map. Member names and other kinds of
// value stay as they are, so an object yields an object.
template <class StringMap>
JSONValue mapStrings(const JSONValue& value, const StringMap& map) {
  if (const std::string* text = value.stringValue()) return JSONValue(map(*text));
  if (const auto* array = value.arrayValue()) {
    JSONValue::Array out;
    out.reserve(array->size());
    for (const JSONValue& element : *array) out.push_back(mapStrings(element, map));
    return JSONValue(std::move(out));
  }
  if (const auto* object = value.objectValue()) {
    JSONObject out;
    for (const auto& [name, member] : *object) out.set(name, mapStrings(member, map));
    return JSONValue(std::move(out));
  }
  return value;
}

}  // namespace

JSONValue localizingKeys(const JSONValue& value, const std::set<std::string, std::less<>>& keys,
                         const TextLookup& texts) {
  return mapStrings(value, [&](const std::string& text) { return localizedText(text, keys, texts); });
}

}  // namespace graph

JSONObject WorkflowPreset::instantiatedDefinition(const TextLookup& texts) const {
  const JSONValue translated = graph::localizingKeys(JSONValue(definition), keys, texts);
  std::map<std::string, std::string, std::less<>> renewed;
  for (const char* list : {"nodes", "edges"}) {
    const JSONValue* elements = translated.member(list);
    if (elements == nullptr || !elements->isArray()) continue;
    const auto& array = *elements->arrayValue();
    if (!std::all_of(array.begin(), array.end(), [](const JSONValue& e) { return e.isObject(); })) continue;
    for (const JSONValue& element : array)
      if (auto old = element.string("id")) renewed[*old] = graph::newId();
  }
  // This pass must wait until the map is complete, because edges refer to nodes by id. It compares
  // whole texts: with "n1" renewed, a source of "n1" changes but "n1-copy" does not.
  const JSONValue rewritten = graph::mapStrings(translated, [&](const std::string& text) {
    auto found = renewed.find(text);
    return found == renewed.end() ? text : found->second;
  });
  // The pointer is not null: the definition is an object and both passes keep it one.
  return *rewritten.objectValue();
}

}  // namespace corvane::workflows
