#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/model/admin_types.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The rules of the school-system screens (a school linked to Somtoday or to
// eduV): the callables, the form's starting values, the discovery choices,
// and how a run and a change read. Pure; any thread.

// The ten backend callables of the school-system link, in their order; no
// other name is ever called for it.
std::span<const std::string_view> schoolSyncFunctions() noexcept;
bool isSchoolSyncFunction(std::string_view name) noexcept;
// How long a call may take: a started synchronisation ("manual...") 600 s,
// everything else 120 s.
double schoolSyncTimeout(std::string_view name) noexcept;

// The page size of the Somtoday run history.
inline constexpr std::size_t kSyncLogPage = 50;

// The six keys of an eduV link, values unchanged; nothing else.
core::JSONValue eduVConfigKeys(const core::JSONValue& config);
// The form of a school without a stored eduV link: off, the first partner
// ("magister" and "test" without one), no organisation id, "DD_ID",
// filtered.
core::JSONValue eduVDefaultConfig(const core::JSONValue& partners);
// The stored link of the eduV state ("connection"."config"), when it is a map.
std::optional<core::JSONValue> storedEduVConfig(const core::JSONValue& state);
// The Somtoday form from the school record ("somtodayConfig"): off,
// "acceptatie" and empty identifiers where a value is missing.
core::JSONValue somtodayFormConfig(const core::JSONValue& record);

// The stored eduV link fixes partner, organisation and filter.
bool isEduVConnectionLocked(const core::JSONValue& state);
// An eduV run is active while the state's connection names its run.
bool isEduVRunActive(const core::JSONValue& state);

// The runs of an eduV state: each map of "runs" with a text "id".
std::vector<AdminManagedRecord> eduVRuns(const core::JSONValue& state);
// The partners of an eduV state; empty unless "partners" is a list of maps.
core::JSONValue eduVPartners(const core::JSONValue& state);

// The Somtoday locations found for an organisation: one choice per text
// "uuid" (the first of equal ones), named by "naam", else by the uuid.
std::vector<AdminSchool> somtodayChoices(const core::JSONValue& result);
// The eduV units found: a unit's "digideliveryid" ("DD_ID"), else its
// "branchcode" ("V_ID"); an empty or repeated id is left out. `types` is
// replaced by the id type of every choice.
std::vector<AdminSchool> eduVChoices(const core::JSONValue& result, std::map<std::string, std::string>& types);

// The callable a confirmed action runs ("EDUV.SAVE" -> "saveEduVConfig",
// "EDUV.SYNC" -> "manualEduVSync", ...); none for the Somtoday settings
// save, which writes the school record itself; any unknown key stops a
// Somtoday synchronisation.
std::optional<std::string> callableForAction(std::string_view pending);

// A stored value as text: "—" for none, compact JSON (sorted keys) for a
// list or map, a text unchanged, anything else its JSON text.
std::string displayValue(const core::JSONValue* value);

// What a run's row shows. Keys are texts of the "Admin" table.
struct RunSummary {
  std::string statusKey;
  std::optional<backend::Timestamp> startTime;  // a stored timestamp
  std::optional<backend::Timestamp> startedAt;  // an internet date-time text
  std::optional<std::string> phaseKey;
  std::optional<std::string> error;
  // eduV counts: {text key, value}; otherwise the statistics, sorted by
  // key: {key as it is, value}.
  std::vector<std::pair<std::string, std::string>> counts;
  std::vector<std::pair<std::string, std::string>> stats;
};
RunSummary runSummary(const backend::DocumentData& run, bool eduV);

// What a change's row shows: the record's name, the action and one line
// per changed field ("field: before → after").
struct ChangeRow {
  std::string name;
  std::string action;
  std::vector<std::string> fields;
};
ChangeRow changeRow(const core::JSONValue& change, bool eduV);

}  // namespace corvane::app::admin
