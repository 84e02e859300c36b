/*
 * Turns the loosely typed JSON and documents of a school link into forms, choices and display
 * rows, and names the callables behind the link's actions. The state and discovery readers go
 * through `mapMember`, `textOr` and `listOfMaps`, so a missing or wrongly typed part ends as a
 * fallback or an empty result rather than an error. Discovery answers become choices, with eduV
 * also filling a side table of id types. Runs and changes become rows whose values pass through
 * `displayValue`. Nothing is kept between calls, so each result depends on its arguments alone.
 */
#include "admin/tenants/school_integration_values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// The size must match the entries: a surplus slot would be an empty name, and
// `isSchoolSyncFunction` would then accept an empty text.
constexpr std::array<std::string_view, 10> kFunctions{
    "getEduVState",          "discoverEduVSchools",  "saveEduVConfig",     "manualEduVSync",
    "cancelEduVSync",        "getEduVChanges",       "fetchSomtodayVestigingen", "manualSomtodaySync",
    "cancelSomtodaySync",    "getSomtodaySyncChanges",
};

// `eduVConfigKeys` copies by this list, so a setting missing here is silently dropped from its
// result.
constexpr std::array<std::string_view, 6> kEduVKeys{"enabled", "partner", "environment", "orgId", "orgIdType",
                                                    "filterByOrgId"};

std::string upper(std::string text) {
  // `std::toupper` is undefined for negative values other than EOF, which a plain `char` can hold
  // for non-ASCII bytes; hence the cast.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Null stands both for a missing key and for a value that is no map. The argument is a reference,
// so a chained lookup must test the pointer of the step before.
const JSONValue* mapMember(const JSONValue& value, std::string_view key) {
  return value.isObject() ? value.member(key) : nullptr;
}

// A value of another type counts as missing, but an empty text is kept and does not trigger the
// fallback.
std::string textOr(const JSONValue* value, std::string fallback) {
  return value && value->isString() ? *value->stringValue() : fallback;
}

// The maps of a list; empty unless the value is a list of maps only.
std::vector<JSONValue> listOfMaps(const JSONValue* value) {
  if (!value || !value->isArray()) return {};
  const auto& list = *value->arrayValue();
  // One element that is no map empties the whole result; it is not skipped on its own.
  if (!std::all_of(list.begin(), list.end(), [](const JSONValue& e) { return e.isObject(); })) return {};
  return list;
}

const std::string* text(const DocumentData& data, std::string_view key) {
  const auto it = data.find(std::string(key));
  return it == data.end() ? nullptr : it->second.stringValue();
}

const DocumentValue::Map* map(const DocumentData& data, std::string_view key) {
  const auto it = data.find(std::string(key));
  return it == data.end() ? nullptr : it->second.mapValue();
}

}  // namespace

std::span<const std::string_view> schoolSyncFunctions() noexcept { return kFunctions; }

bool isSchoolSyncFunction(std::string_view name) noexcept {
  return std::find(kFunctions.begin(), kFunctions.end(), name) != kFunctions.end();
}

// Goes by the prefix alone and does not check the name against `kFunctions`; a new long-running
// callable gets the longer time only if its name starts with "manual".
double schoolSyncTimeout(std::string_view name) noexcept { return name.starts_with("manual") ? 600.0 : 120.0; }

JSONValue eduVConfigKeys(const JSONValue& config) {
  JSONValue out = JSONValue::object();
  // A key absent from the config stays absent; no default is filled in.
  for (const auto key : kEduVKeys)
    if (const auto* value = mapMember(config, key)) out[key] = *value;
  return out;
}

JSONValue eduVDefaultConfig(const JSONValue& partners) {
  // The fallbacks apply per key: a first partner with the id "x" and no environment gives "x" and
  // "test".
  const JSONValue* first = partners.isArray() ? partners.element(0) : nullptr;
  return JSONValue::object({{"enabled", false},
                            {"partner", textOr(first ? mapMember(*first, "id") : nullptr, "magister")},
                            {"environment", textOr(first ? mapMember(*first, "environment") : nullptr, "test")},
                            {"orgId", ""},
                            {"orgIdType", "DD_ID"},
                            {"filterByOrgId", true}});
}

std::optional<JSONValue> storedEduVConfig(const JSONValue& state) {
  const JSONValue* connection = mapMember(state, "connection");
  const JSONValue* config = connection ? mapMember(*connection, "config") : nullptr;
  if (!config || !config->isObject()) return std::nullopt;
  return *config;
}

JSONValue somtodayFormConfig(const JSONValue& record) {
  const JSONValue* stored = mapMember(record, "somtodayConfig");
  const JSONValue settings = stored && stored->isObject() ? *stored : JSONValue::object();
  const JSONValue* enabled = settings.member("enabled");
  // Only a real boolean can switch the link on; the text "true" reads as off.
  return JSONValue::object({{"enabled", enabled && enabled->isBool() ? *enabled->boolValue() : false},
                            {"environment", textOr(settings.member("environment"), "acceptatie")},
                            {"organizationUuid", textOr(settings.member("organizationUuid"), "")},
                            {"vestigingUuid", textOr(settings.member("vestigingUuid"), "")}});
}

bool isEduVConnectionLocked(const JSONValue& state) {
  const JSONValue* connection = mapMember(state, "connection");
  // The presence of the key decides here, while `storedEduVConfig` also needs its value to be a
  // map.
  return connection && connection->isObject() && connection->member("config") != nullptr;
}

bool isEduVRunActive(const JSONValue& state) {
  const JSONValue* connection = mapMember(state, "connection");
  const JSONValue* run = connection ? mapMember(*connection, "currentRunId") : nullptr;
  return run && run->isString();
}

std::vector<AdminManagedRecord> eduVRuns(const JSONValue& state) {
  std::vector<AdminManagedRecord> out;
  for (const auto& run : listOfMaps(mapMember(state, "runs"))) {
    const auto id = run.string("id");
    if (!id) continue;
    out.push_back({*id, backend::documentDataFromJSON(run)});
  }
  return out;
}

JSONValue eduVPartners(const JSONValue& state) {
  return JSONValue(JSONValue::Array(listOfMaps(mapMember(state, "partners"))));
}

std::vector<AdminSchool> somtodayChoices(const JSONValue& result) {
  std::vector<AdminSchool> out;
  std::set<std::string> seen;
  for (const auto& location : listOfMaps(mapMember(result, "vestigingen"))) {
    const auto uuid = location.string("uuid");
    // The test for a missing uuid comes first, so the dereference is valid; `insert` reports false
    // for a uuid seen earlier.
    if (!uuid || !seen.insert(*uuid).second) continue;
    out.push_back({*uuid, textOr(location.member("naam"), *uuid)});
  }
  return out;
}

std::vector<AdminSchool> eduVChoices(const JSONValue& result, std::map<std::string, std::string>& types) {
  // The table also serves as the duplicate check below, so entries left from an earlier discovery
  // would suppress valid choices.
  types.clear();
  std::vector<AdminSchool> out;
  for (const auto& school : listOfMaps(mapMember(result, "schools"))) {
    const std::string schoolName = textOr(school.member("name"), "");
    for (const auto& unit : listOfMaps(school.member("organizationalUnits"))) {
      const JSONValue* identifiers = unit.member("identifiers");
      const JSONValue* digidelivery = identifiers ? mapMember(*identifiers, "digideliveryid") : nullptr;
      const JSONValue* branch = identifiers ? mapMember(*identifiers, "branchcode") : nullptr;
      std::string id;
      std::string type;
      // The first identifier wins when both are texts: "D1" with the branch code "B1" gives the id
      // "D1" and the type "DD_ID".
      if (digidelivery && digidelivery->isString()) {
        id = *digidelivery->stringValue();
        type = "DD_ID";
      } else if (branch && branch->isString()) {
        id = *branch->stringValue();
        type = "V_ID";
      } else {
        continue;
      }
      // Ids are compared across all schools and both types, so the first unit with an id supplies
      // its label and type.
      if (id.empty() || types.contains(id)) continue;
      types[id] = type;
      out.push_back({id, schoolName + " \u00B7 " + textOr(unit.member("name"), "")});
    }
  }
  return out;
}

// Each name returned here is also an entry of `kFunctions`; rename a callable in both places.
std::optional<std::string> callableForAction(std::string_view pending) {
  if (pending == "SOMTODAY.CONFIG.SAVE") return std::nullopt;
  if (pending == "EDUV.SAVE") return "saveEduVConfig";
  if (pending == "EDUV.SYNC") return "manualEduVSync";
  if (pending == "EDUV.STOP") return "cancelEduVSync";
  if (pending == "SOMTODAY.SYNC_NOW") return "manualSomtodaySync";
  return "cancelSomtodaySync";
}

std::string displayValue(const JSONValue* value) {
  // Handled before the text case so that a stored null shows as a dash. Texts come back without
  // quotes, so the text "true" and the boolean true look alike.
  if (!value || value->isNull()) return "\u2014";
  if (const auto* textValue = value->stringValue()) return *textValue;
  return value->jsonString();
}

RunSummary runSummary(const DocumentData& run, bool eduV) {
  RunSummary out;
  const std::string* status = text(run, "status");
  // An eduV status enters the key unchanged, a Somtoday one in capitals: "running" gives
  // "EDUV.STATUS.running" or "SOMTODAY.STATUS.RUNNING". Without a status the keys end in "queued"
  // and "NEVER".
  out.statusKey = eduV ? "EDUV.STATUS." + (status ? *status : std::string("queued"))
                       : "SOMTODAY.STATUS." + upper(status ? *status : std::string("never"));
  if (const auto it = run.find("startTime"); it != run.end()) out.startTime = it->second.timestampValue();
  if (const std::string* started = text(run, "startedAt")) out.startedAt = backend::Timestamp::parseRfc3339(*started);
  const std::string* phase = nullptr;
  if (const auto* progress = map(run, "progress"))
    if (const auto it = progress->find("phase"); it != progress->end()) phase = it->second.stringValue();
  // The phase inside "progress" takes precedence; the run's own is used when that one is missing
  // or not a text.
  if (!phase) phase = text(run, "phase");
  if (phase) out.phaseKey = eduV ? "EDUV.PHASE." + *phase : "SOMTODAY.PHASES." + upper(*phase);
  if (const std::string* error = text(run, "error")) out.error = *error;
  const auto* counts = eduV ? map(run, "counts") : nullptr;
  // The five counts keep this fixed order, and a missing one still gets a row: with only "created"
  // at 3, the other four show a dash. An eduV run without a "counts" map falls through to its
  // statistics.
  if (counts) {
    for (const char* key : {"created", "updated", "deactivated", "unchanged", "skipped"}) {
      const auto it = counts->find(key);
      const JSONValue value = it == counts->end() ? JSONValue() : it->second.toJSON();
      out.counts.emplace_back("EDUV." + upper(key), it == counts->end() ? displayValue(nullptr) : displayValue(&value));
    }
  } else if (const auto* stats = map(run, "stats")) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : *stats) keys.push_back(key);
    // Sorting makes the row order independent of how the map iterates. The keys were taken from
    // `stats` itself, so `at` below finds each one.
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys) {
      const JSONValue value = stats->at(key).toJSON();
      out.stats.emplace_back(key, displayValue(&value));
    }
  }
  return out;
}

ChangeRow changeRow(const JSONValue& change, bool eduV) {
  ChangeRow out;
  // The keys are tried in order of preference and the first text wins; the name stays empty if
  // none is a text.
  for (const char* key : {"displayName", "recordId", "velmoraId"}) {
    if (const auto name = change.isObject() ? change.string(key) : std::nullopt) {
      out.name = *name;
      break;
    }
  }
  out.action = textOr(mapMember(change, "action"), "");
  // A field "name" going from null to "Ann" reads "name: — → Ann". The key of the list depends on
  // the system, and a missing list leaves no lines.
  for (const auto& field : listOfMaps(mapMember(change, eduV ? "fields" : "changedFields")))
    out.fields.push_back(textOr(field.member("field"), "") + ": " + displayValue(field.member("before")) +
                         " \u2192 " + displayValue(field.member("after")));
  return out;
}

}  // namespace corvane::app::admin
