/*
 * Reads, edits, locks and checks AI policies held as JSON maps, and builds alert themes for them.
 * normalizedPolicy pulls feature switches stored outside the policy into its role maps; after an
 * edit, nativeLimitsFromPolicy and studentAccessFields turn the role maps back into those outside
 * fields. Edits return a changed copy and do not validate it, so the caller keeps the result and
 * asks aiPolicyIsValid separately. A lock is found by testing a key against the policies of the
 * higher levels plus a small part of the scope's own. No state is kept between calls.
 */
#include "admin/values/ai_policy.h"

#include <cmath>
#include <set>

#include "admin/values/admin_text.h"
#include "corvane/foundation/edition_text_key.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Ties together the three names of one feature: `feature` is its key in the role maps,
// `limitSuffix` follows the role prefix in the tenant's limits record, and `studentField` is the
// field in a student's own record. The text must outlive the row, since only views are held.
struct FeatureRow {
  std::string_view feature;
  std::string_view limitSuffix;
  std::string_view studentField;
};

// normalizedPolicy, nativeLimitsFromPolicy and studentAccessFields all loop over this table, so a
// row added here takes part in reading and in writing back. A wrong name would make the two
// directions disagree.
constexpr std::array<FeatureRow, 3> kFeatures{{
    {"spraakChatAllowed", "SpraakChat", "spraakChatToegang"},
    {"mcpAllowed", "McpToegang", "mcpToegang"},
    {"htmlDocumentGenerationAllowed", "DocumentenMaken", "documentenMakenToegang"},
}};

// Pairs a role map's key in the policy with the prefix of its limits: "medewerker" and
// "McpToegang" join to "medewerkerMcpToegang".
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kRoleGroups{{
    {"medewerkerFeatures", "medewerker"},
    {"leerlingFeatures", "leerling"},
}};

// The result points into `map`, so it must not be used after `map` is changed or destroyed. A
// value of another kind counts as absent.
const JSONValue* objectMember(const JSONValue& map, std::string_view key) {
  const auto* value = map.member(key);
  return value && value->isObject() ? value : nullptr;
}

// Returns a copy, which callers can change or nest in a further call without touching the source
// or holding a pointer into a temporary.
JSONValue objectOrEmpty(const JSONValue& map, std::string_view key) {
  const auto* value = objectMember(map, key);
  return value ? *value : JSONValue::object();
}

// A map whose every value is of one kind; otherwise none.
const JSONValue* mapOf(const JSONValue& map, std::string_view key, JSONValue::Kind kind) {
  // One value of another kind discards the whole map, not just that entry. Callers rely on this
  // when they dereference the values without testing their kind again. An empty map passes.
  const auto* value = objectMember(map, key);
  if (!value) return nullptr;
  for (const auto& [k, v] : *value->objectValue())
    if (v.kind() != kind) return nullptr;
  return value;
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of reading past its end.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Sets or removes the value at pieces[at...] by recursion. `map` must be an object and `at` must
// lie within `pieces`. A piece on the way that is missing or not a map is treated as an empty map,
// so setting a value replaces it.
void setPath(JSONValue& map, const std::vector<std::string>& pieces, std::size_t at, const std::optional<JSONValue>& value) {
  auto& members = *map.mutableObject();
  const std::string& piece = pieces[at];
  if (at + 1 == pieces.size()) {
    if (value)
      members.set(piece, *value);
    else
      members.erase(piece);
    return;
  }
  // The child is changed as a copy and then put back, or dropped when it has become empty.
  // Removing "availability.mode" from {"availability":{"mode":"enabled"}} thus leaves {}, and the
  // upper level inherits again instead of holding an empty map.
  JSONValue child = objectOrEmpty(map, piece);
  setPath(child, pieces, at + 1, value);
  if (child.objectValue()->empty())
    members.erase(piece);
  else
    members.set(piece, std::move(child));
}

// Tells whether the number has no fraction: 24.0 passes, 24.5 does not.
bool isWholeNumber(const JSONValue& value) {
  const auto number = value.numberValue();
  if (!value.isNumber() || !number || !std::isfinite(*number)) return false;
  // The bound lies just under 2^63. Converting a larger double to a 64-bit integer is undefined,
  // so this test has to come before the cast.
  if (std::fabs(*number) >= 9.2e18) return false;
  return static_cast<double>(static_cast<std::int64_t>(*number)) == *number;
}

// Returns a copy of the elements. As in mapOf, a single element of another kind makes the whole
// result empty.
std::vector<JSONValue> arrayOfKind(const JSONValue& map, std::string_view key, JSONValue::Kind kind) {
  const auto* value = map.member(key);
  if (!value || !value->isArray()) return {};
  for (const auto& element : *value->arrayValue())
    if (element.kind() != kind) return {};
  return *value->arrayValue();
}

}  // namespace

AiPolicy NativeAiPolicyTarget::aiPolicy() const { return objectOrEmpty(data, "aiPolicy"); }

AiPolicy NativeAiPolicyTarget::normalizedPolicy() const {
  AiPolicy policy = aiPolicy();
  for (const auto& [groupKey, prefix] : kRoleGroups) {
    JSONValue features = objectOrEmpty(policy, groupKey);
    for (const auto& row : kFeatures) {
      // A switch already in the policy wins over the outside record, whatever its value.
      if (features.objectValue()->contains(row.feature)) continue;
      const JSONValue* stored = nullptr;
      // Only two scopes have an outside source: the tenant fills both role maps from its limits, a
      // student fills only "leerlingFeatures". Policies of a "school" or "groep" come back as they
      // were stored.
      if (scope == "tenant") {
        if (const auto* limits = objectMember(data, "_nativeLimits"))
          stored = limits->member(std::string(prefix) + std::string(row.limitSuffix));
      } else if (scope == "leerling" && groupKey == "leerlingFeatures") {
        stored = data.member(row.studentField);
      }
      if (!stored) continue;
      // Limits may hold booleans, access fields hold words. Any other word, such as the
      // "standaard" written by studentAccessFields, adds no key, so the feature keeps inheriting.
      if (stored->isBool()) {
        features[row.feature] = *stored;
      } else if (const auto* text = stored->stringValue()) {
        if (*text == "toegestaan") features[row.feature] = true;
        if (*text == "niet-toegestaan") features[row.feature] = false;
      }
    }
    // An empty role map is not added, so completing a policy does not create maps that were
    // absent.
    if (!features.objectValue()->empty()) policy[groupKey] = std::move(features);
  }
  return policy;
}

std::optional<JSONValue> aiPolicyValue(const AiPolicy& policy, std::string_view key) {
  // A mode other than "inherit" overrides the stored "enabled" flag: "enabled" gives true, any
  // other text gives false. With "inherit" or no mode, the plain lookup below answers.
  if (key == "enabled") {
    if (const auto* availability = objectMember(policy, "availability"))
      if (const auto* mode = availability->member("mode"); mode && mode->isString() && *mode->stringValue() != "inherit")
        return JSONValue(*mode->stringValue() == "enabled");
  }
  auto pieces = dottedPieces(key);
  // pieces.back() below needs at least one piece; an empty one is looked up as the key "".
  if (pieces.empty()) pieces.emplace_back();
  const JSONValue* current = &policy;
  // Walks down to the map holding the last piece. A missing or non-map step means that no value is
  // set, which is not an error.
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    current = objectMember(*current, pieces[i]);
    if (!current) return std::nullopt;
  }
  if (!current->isObject()) return std::nullopt;
  const auto* value = current->member(pieces.back());
  return value ? std::optional<JSONValue>(*value) : std::nullopt;
}

AiPolicy settingAiPolicyValue(const AiPolicy& policy, std::string_view key, const std::optional<JSONValue>& value) {
  AiPolicy out = policy.isObject() ? policy : JSONValue::object();
  const auto pieces = dottedPieces(key);
  if (!pieces.empty()) setPath(out, pieces, 0, value);
  // aiPolicyValue reads the mode before the flag, so both have to change together. Setting false
  // stores "enabled": false and the mode "disabled"; removing the value, or giving a non-boolean,
  // erases the mode and drops "availability" if nothing else is in it. Other entries, such as the
  // access hours, stay.
  if (key == "enabled") {
    JSONValue availability = objectOrEmpty(out, "availability");
    if (value && value->isBool())
      availability["mode"] = *value->boolValue() ? "enabled" : "disabled";
    else
      availability.mutableObject()->erase("mode");
    if (availability.objectValue()->empty())
      out.mutableObject()->erase("availability");
    else
      out["availability"] = std::move(availability);
  }
  return out;
}

// Reverses the tenant branch of normalizedPolicy. A feature without a switch gets no entry, and a
// role map with any non-boolean value contributes nothing.
JSONValue nativeLimitsFromPolicy(const AiPolicy& policy) {
  JSONValue out = JSONValue::object();
  for (const auto& [groupKey, prefix] : kRoleGroups) {
    const auto* features = mapOf(policy, groupKey, JSONValue::Kind::boolean);
    if (!features) continue;
    for (const auto& row : kFeatures)
      if (const auto* flag = features->member(row.feature))
        out[std::string(prefix) + std::string(row.limitSuffix)] = *flag;
  }
  return out;
}

// Compares the new policy with the student's record as it was before the change, so
// `studentRecord` must still be the old one.
JSONValue studentAccessFields(const AiPolicy& policy, const JSONValue& studentRecord) {
  const JSONValue previous = objectOrEmpty(objectOrEmpty(studentRecord, "aiPolicy"), "leerlingFeatures");
  const auto* features = mapOf(policy, "leerlingFeatures", JSONValue::Kind::boolean);
  JSONValue out = JSONValue::object();
  for (const auto& row : kFeatures) {
    if (features)
      if (const auto* flag = features->member(row.feature)) {
        out[row.studentField] = *flag->boolValue() ? "toegestaan" : "niet-toegestaan";
        continue;
      }
    // Without a switch, "standaard" is written only where the old record had a switch or an access
    // field, to undo it. If mcpAllowed was false and is now removed, mcpToegang becomes
    // "standaard"; a feature that was never set yields no field.
    if (previous.objectValue()->contains(row.feature) || studentRecord.member(row.studentField))
      out[row.studentField] = "standaard";
  }
  return out;
}

// `featureName` is the last piece of `key`, as aiPolicyKeyLockedByAny passes it.
bool aiPolicyLocksKey(const AiPolicy& policy, std::string_view key, std::string_view featureName) {
  // Closed mode decides alone and the checks below are skipped. It locks itself, the feature maps
  // and the tools, but not keys such as "contextLimit". The search for "Features." is
  // case-sensitive and finds both role maps, so the general "features." needs its own test.
  if (const auto* closed = policy.member("geslotenModus"); closed && closed->boolValue() == true)
    return key == "geslotenModus" || key.find("Features.") != std::string_view::npos || startsWith(key, "features.") ||
           startsWith(key, "toolSettings.");
  // Only an explicit false blocks. A missing switch inherits and does not lock.
  const auto blocks = [&](std::string_view mapKey) {
    const auto* map = mapOf(policy, mapKey, JSONValue::Kind::boolean);
    if (!map) return false;
    const auto* flag = map->member(featureName);
    return flag && flag->boolValue() == false;
  };
  if (blocks("features")) return true;
  // A key outside the staff map is checked against the student map, so tool settings follow the
  // students' switches.
  if (blocks(startsWith(key, "medewerkerFeatures.") ? "medewerkerFeatures" : "leerlingFeatures")) return true;
  if (startsWith(key, "toolSettings.")) {
    std::string tool;
    if (const auto* tools = mapOf(policy, "toolSettings", JSONValue::Kind::string))
      if (const auto* value = tools->member(featureName)) tool = *value->stringValue();
    return tool == "disabled" || tool == "hidden";
  }
  return false;
}

bool aiPolicyKeyLockedByAny(const std::vector<AiPolicy>& policies, std::string_view key) {
  const auto pieces = dottedPieces(key);
  // "leerlingFeatures.mcpAllowed" gives "mcpAllowed", the name under which that feature stands in
  // each feature map.
  const std::string feature = pieces.empty() ? std::string(key) : pieces.back();
  for (const auto& policy : policies)
    if (aiPolicyLocksKey(policy, key, feature)) return true;
  return false;
}

bool aiPolicyKeyIsLocked(const AiPolicy& own, const std::vector<AiPolicy>& ancestors, std::string_view key) {
  // Only selected parts of the own policy may lock its keys; passing it whole would let a switch
  // lock itself. Own closed mode is left out for its own key, so it can be turned off again. Own
  // "features" count only for the role keys below them, so "features.mcpAllowed" stays editable
  // after it is set to false.
  JSONValue extra = JSONValue::object();
  if (key != "geslotenModus")
    if (const auto* closed = own.member("geslotenModus")) extra["geslotenModus"] = *closed;
  if (startsWith(key, "medewerkerFeatures.") || startsWith(key, "leerlingFeatures."))
    if (const auto* features = own.member("features")) extra["features"] = *features;
  std::vector<AiPolicy> all = ancestors;
  all.push_back(std::move(extra));
  return aiPolicyKeyLockedByAny(all, key);
}

bool aiPolicyChoiceIsOpen(std::string_view kind, std::string_view key, std::string_view choice, bool blocked) {
  if (!blocked) return true;
  if (kind == "boolean") return key != "geslotenModus" && choice != "true";
  if (kind == "tool") return choice != "auto" && choice != "enabled";
  // Other kinds, such as numbers and texts, are not narrowed here even when blocked.
  return true;
}

// A map counts only if something inside it counts, at any depth, so {"a":{"b":null}} does not. An
// array counts once it has an element. False, 0 and "" do count, because they are explicit
// choices.
bool isMeaningfulPolicyValue(const JSONValue* value) {
  if (!value || value->isNull()) return false;
  if (const auto* map = value->objectValue()) {
    for (const auto& [k, v] : *map)
      if (isMeaningfulPolicyValue(&v)) return true;
    return false;
  }
  if (const auto* array = value->arrayValue()) return !array->empty();
  return true;
}

bool aiPolicyHasOverride(const AiPolicy& policy) {
  for (const char* key : {"features", "leerlingFeatures", "medewerkerFeatures"}) {
    const JSONValue map = objectOrEmpty(policy, key);
    if (isMeaningfulPolicyValue(&map)) return true;
  }
  if (isMeaningfulPolicyValue(policy.member("toolSettings"))) return true;
  // "enabled" and the limits count by their presence, so false or 0 is an override too. Closed
  // mode further down counts only when true, and the prompt only when not empty.
  if (policy.member("enabled")) return true;
  if (isMeaningfulPolicyValue(policy.member("availability"))) return true;
  for (const auto key : kAiPolicyLimitKeys)
    if (policy.member(key)) return true;
  if (const auto* themes = policy.member("alertThemes"); themes && themes->isArray() && !themes->arrayValue()->empty())
    return true;
  if (const auto* closed = policy.member("geslotenModus"); closed && closed->boolValue() == true) return true;
  if (const auto* prompt = policy.member("additionalSystemPrompt"); prompt && prompt->isString() && !prompt->stringValue()->empty())
    return true;
  return false;
}

bool aiPolicyIsValid(const AiPolicy& policy) {
  for (const auto key : kAiPolicyLimitKeys)
    if (const auto* limit = policy.member(key)) {
      // The whole-number test comes first because it also proves that numberValue holds a value to
      // dereference.
      if (!isWholeNumber(*limit) || *limit->numberValue() < 0) return false;
    }

  const JSONValue hours = objectOrEmpty(objectOrEmpty(policy, "availability"), "toegangsuren");
  for (const auto& [day, value] : *hours.objectValue()) {
    // A listed day needs both bounds; a day without hours has to be left out, not stored as an
    // empty map.
    if (!value.isObject() || value.objectValue()->empty()) return false;
    const auto* from = value.member("van");
    const auto* until = value.member("tot");
    if (!from || !until || !isWholeNumber(*from) || !isWholeNumber(*until)) return false;
    const double van = *from->numberValue();
    const double tot = *until->numberValue();
    // Equal bounds pass, as do 0 and 24, but a span over midnight such as 22 to 6 does not.
    if (van < 0 || van > 24 || tot < 0 || tot > 24 || tot < van) return false;
  }

  const auto themes = arrayOfKind(policy, "alertThemes", JSONValue::Kind::object);
  if (themes.size() > kMaxAiAlertThemes) return false;
  std::set<std::string, std::less<>> ids;
  // This first pass proves that each theme has a text id, which the second pass dereferences
  // without testing.
  for (const auto& theme : themes) {
    const auto* id = theme.member("id");
    if (!id || !id->isString()) return false;
    ids.insert(*id->stringValue());
  }
  // The set drops repeated ids, so a smaller size means that two themes share one.
  if (ids.size() != themes.size()) return false;
  for (const auto& theme : themes) {
    if (theme.objectValue()->empty()) return false;
    if (theme.member("id")->stringValue()->empty()) return false;
    const auto* name = theme.member("name");
    if (!name || !name->isString() || trimmedWhitespace(*name->stringValue()).empty() ||
        utf16Length(*name->stringValue()) > 200)
      return false;
    const auto* action = theme.member("action");
    // A missing or non-text action is checked as "signaleren", so it passes.
    const std::string chosen = action && action->isString() ? *action->stringValue() : "signaleren";
    if (chosen != "signaleren" && chosen != "blokkeren" && chosen != "escaleren") return false;
    if (const auto* retention = theme.member("retentionDays")) {
      if (!isWholeNumber(*retention) || *retention->numberValue() < 1 || *retention->numberValue() > 365) return false;
    }
    if (arrayOfKind(theme, "keywords", JSONValue::Kind::string).size() > 1000) return false;
    for (const auto& recipient : arrayOfKind(theme, "recipients", JSONValue::Kind::string)) {
      const std::string& text = *recipient.stringValue();
      if (text.find('@') == std::string::npos || text.find(' ') != std::string::npos) return false;
    }
  }
  if (const auto* prompt = policy.member("additionalSystemPrompt"); prompt && prompt->isString())
    if (utf16Length(*prompt->stringValue()) > 20000) return false;
  return true;
}

namespace {

// Rows are all or nothing: the first element that is not a map, or that `fill` refuses, discards
// the rows already read. Callers therefore never get a partial catalogue.
template <class Row, class Fill>
std::vector<Row> decodeRows(std::string_view json, Fill fill) {
  const auto parsed = JSONValue::tryParse(json);
  if (!parsed || !parsed->isArray()) return {};
  std::vector<Row> rows;
  for (const auto& element : *parsed->arrayValue()) {
    if (!element.isObject()) return {};
    Row row;
    if (!fill(element, row)) return {};
    rows.push_back(std::move(row));
  }
  return rows;
}

bool read(const JSONValue& object, std::string_view key, std::string& out) {
  const auto* value = object.member(key);
  if (!value || !value->isString()) return false;
  out = *value->stringValue();
  return true;
}

}  // namespace

std::vector<NativeAiPolicyField> decodeAiPolicyFields(std::string_view json) {
  return decodeRows<NativeAiPolicyField>(json, [](const JSONValue& o, NativeAiPolicyField& row) {
    return read(o, "key", row.key) && read(o, "label", row.label) && read(o, "kind", row.kind);
  });
}

std::string aiPolicyFieldLabelKey(const NativeAiPolicyField& field, bool schoolEdition) {
  return startsWith(field.key, "medewerkerFeatures.") ? foundation::editionTextKey(field.label, schoolEdition)
                                                       : field.label;
}

std::vector<NativeAiAlertPreset> decodeAiAlertPresets(std::string_view json) {
  return decodeRows<NativeAiAlertPreset>(json, [](const JSONValue& o, NativeAiAlertPreset& row) {
    return read(o, "id", row.id) && read(o, "nameKey", row.nameKey) &&
           read(o, "summaryInstructionKey", row.summaryInstructionKey) && read(o, "keywords", row.keywords) &&
           read(o, "action", row.action) && read(o, "severity", row.severity);
  });
}

// The empty name fails aiPolicyIsValid, so a new theme must be named before its policy passes.
JSONValue newAiAlertTheme(core::UuidSource& ids) {
  return JSONValue::object({{"id", ids.next()},
                            {"name", ""},
                            {"enabled", true},
                            {"keywords", JSONValue::array()},
                            {"action", "signaleren"},
                            {"severity", "middel"},
                            {"detectionMode", "keywords"},
                            {"summaryInstruction", ""},
                            {"recipients", JSONValue::array()},
                            {"notificationChannels", JSONValue::array({"in_app"})},
                            {"retentionDays", 90}});
}

bool alertChannelIsOn(const JSONValue& theme, std::string_view channel) {
  if (const auto* channels = theme.member("notificationChannels"); channels && channels->arrayValue())
    for (const auto& entry : *channels->arrayValue())
      if (entry.stringValue() && *entry.stringValue() == channel) return true;
  return false;
}

JSONValue withAlertChannel(const JSONValue& theme, const std::string& channel, bool on) {
  JSONValue::Array channels;
  // Removing the channel before appending it keeps it from appearing twice; switching on one that
  // is already on moves it to the end. Entries that are not text are dropped.
  if (const auto* stored = theme.member("notificationChannels"); stored && stored->arrayValue())
    for (const auto& entry : *stored->arrayValue())
      if (entry.stringValue() && *entry.stringValue() != channel) channels.push_back(entry);
  if (on) channels.emplace_back(channel);
  JSONValue out = theme;
  out["notificationChannels"] = JSONValue(std::move(channels));
  return out;
}

std::string alertRetentionDaysText(const JSONValue& theme) {
  const auto* days = theme.member("retentionDays");
  if (!days || days->isNull()) return "90";
  if (const auto* text = days->stringValue()) return *text;
  return days->jsonString();
}

// Text that is not a number is kept so the typed input is not lost; aiPolicyIsValid then refuses
// it, since retention must be a whole number from 1 to 365.
JSONValue alertRetentionDaysValue(const std::string& typed) {
  long long number = 0;
  if (!typed.empty() && parseDecimalInteger(typed, number)) return JSONValue(number);
  return JSONValue(typed);
}

// Keeps the first of equal values in the original order; the set only remembers what was seen.
std::vector<std::string> uniqueNonEmptyStrings(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen;
  for (const auto& value : values)
    if (!value.empty() && seen.insert(value).second) out.push_back(value);
  return out;
}

std::vector<std::string> alertKeywords(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // A start equal to the size ends the loop after one empty round. For "a, b,,a" the pieces are
  // "a", "b" and "a"; the empty one is skipped here and the repeat is dropped below.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) pieces.push_back(trimmedWhitespace(text.substr(start, comma - start)));
    start = comma + 1;
  }
  return uniqueNonEmptyStrings(pieces);
}

JSONValue aiAlertThemeFromPreset(const NativeAiAlertPreset& preset, std::string name, std::string summary,
                                 core::UuidSource& ids) {
  // Starting from a new theme gives a fresh id and leaves recipients, channels and retention at
  // their defaults; the preset's own id is not used.
  JSONValue theme = newAiAlertTheme(ids);
  theme["name"] = std::move(name);
  theme["keywords"] = JSONValue(alertKeywords(preset.keywords));
  theme["action"] = preset.action;
  theme["severity"] = preset.severity;
  theme["detectionMode"] = "hybride";
  theme["summaryInstruction"] = std::move(summary);
  return theme;
}

}  // namespace corvane::app::admin
