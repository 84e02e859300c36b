/*
 * Decodes the stored state of a step-by-step tenant setup and answers what may happen next: which
 * steps are complete, which can run, whether the input suffices, and how a stalled step may be
 * recovered. A step's state comes from two places, the operations map keyed by step name and the
 * steps list keyed by server id, and setupServerStepId links them. decodeTenantSetup has to come
 * first, because the other functions rely on the shapes it enforces. An operation record blocks an
 * ordinary run of its step, so an unfinished one is judged by canRecover or canReleaseForRetry
 * instead. The functions only compute and keep no state beyond constant tables.
 */
#include "admin/tenants/tenant_setup.h"

#include <algorithm>
#include <regex>

#include <QList>
#include <QString>

#include "admin/values/admin_text.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// A missing value fails, but an empty list passes.
bool isListOfMaps(const JSONValue* value) {
  const auto* list = value ? value->arrayValue() : nullptr;
  return list && std::all_of(list->begin(), list->end(), [](const JSONValue& m) { return m.isObject(); });
}

// The pointer refers into setup.operations, so it must not outlive the setup or be kept across a
// change to that entry.
const JSONValue* operation(const NativeTenantSetup& setup, std::string_view step) {
  const auto found = setup.operations.find(std::string(step));
  return found == setup.operations.end() ? nullptr : &found->second;
}

// Characters as the user sees them.
std::size_t characters(std::string_view text) {
  // Counts code points, not bytes: a single "é" is two bytes in UTF-8 but counts once, and an
  // emoji that needs a surrogate pair in UTF-16 also counts once.
  return static_cast<std::size_t>(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4().size());
}

// Direct requirements of each step. "database" names "create-auth" as well as "providers" because
// completion is read from stored statuses and not inferred along the chain. A step without a row
// here can never run, as canRunStep refuses it.
const std::map<std::string, std::vector<std::string>, std::less<>>& prerequisites() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> table{
      {"create-auth", {}},
      {"providers", {"create-auth"}},
      {"database", {"create-auth", "providers"}},
      {"config-confirmed", {"database"}},
      {"copy-demo", {"config-confirmed"}},
      {"create-tenant", {"copy-demo"}},
      {"board-link", {"create-tenant"}},
      {"board", {"create-tenant", "board-link"}},
      {"openai", {"create-tenant"}},
      {"anthropic", {"create-tenant"}},
      {"register-api", {"create-tenant"}}};
  return table;
}

}  // namespace

// Without an id or a name the entry is dropped; a missing place only becomes an empty text.
std::optional<NativeSetupSchool> decodeSetupSchool(const JSONValue& map) {
  const auto id = map.string("duoSchoolKey");
  const auto name = map.string("vestigingsNaam");
  if (!id || id->empty() || !name || name->empty()) return std::nullopt;
  return NativeSetupSchool{*id, *name, map.string("plaats").value_or("")};
}

// Id, revision, steps and operations are mandatory, and one malformed part rejects the whole
// setup, so later code never sees half a state. The school list is treated more leniently: bad
// entries are skipped one by one.
std::optional<NativeTenantSetup> decodeTenantSetup(const JSONValue& map) {
  NativeTenantSetup setup;
  const auto id = map.string("id");
  const auto revision = map.string("revision");
  if (!id || id->empty() || !revision || revision->empty()) return std::nullopt;
  if (!isListOfMaps(map.member("steps"))) return std::nullopt;
  const auto* operations = map.member("operations");
  const auto* entries = operations ? operations->objectValue() : nullptr;
  if (!entries) return std::nullopt;
  for (const auto& [step, record] : *entries) {
    // Later lookups read members of these records directly, so a single one that is not a map
    // refuses the setup.
    if (!record.isObject()) return std::nullopt;
    setup.operations[step] = record;
  }
  setup.id = *id;
  setup.revision = *revision;
  setup.steps = *map.member("steps")->arrayValue();
  if (const auto* schools = map.member("schools"); isListOfMaps(schools)) {
    // Set for any list of maps, even an empty one, so "loaded but no schools" stays distinct from
    // "not loaded"; isSetupInputValid tests this for "board".
    setup.catalogueLoaded = true;
    for (const auto& entry : *schools->arrayValue())
      if (auto school = decodeSetupSchool(entry)) setup.schools.push_back(std::move(*school));
  }
  return setup;
}

// The order respects the prerequisites table: each step stands after the steps it requires. Keep
// the two in line when adding a step.
const std::vector<std::string>& tenantSetupSteps() {
  static const std::vector<std::string> steps{"create-auth",   "providers",  "database", "config-confirmed",
                                              "copy-demo",     "create-tenant", "board-link", "board",
                                              "openai",        "anthropic",  "register-api"};
  return steps;
}

// "board-link", "openai" and "anthropic" have no server id, so isStepComplete can judge them by
// their operation record alone.
std::optional<std::string> setupServerStepId(std::string_view step) {
  static const std::map<std::string, std::string, std::less<>> ids{
      {"create-auth", "create-auth-tenant"},   {"providers", "add-login-providers"},
      {"database", "add-database"},            {"config-confirmed", "deploy-firestore-config"},
      {"copy-demo", "copy-demo-data"},         {"create-tenant", "create-tenant"},
      {"register-api", "register-api-sleutels"}, {"board", "koppel-bestuur"}};
  const auto found = ids.find(step);
  if (found == ids.end()) return std::nullopt;
  return found->second;
}

std::string setupStepTitleKey(std::string_view step) {
  if (step == "register-api") return "BEWERK_OMGEVING.API_SLEUTELS.TITLE";
  if (step == "board-link") return "BEWERK_OMGEVING.BESTUUR.FIELDS.ID_LABEL.SCHOOL";
  if (step == "board") return "ADMIN.DUO_IMPORT.TITLE";
  static const std::map<std::string, std::string, std::less<>> labels{
      {"create-auth", "AUTH"},  {"providers", "PROVIDERS"}, {"database", "DATABASE"}, {"config-confirmed", "CONFIG"},
      {"copy-demo", "COPY"},    {"create-tenant", "TENANT"}, {"openai", "OPENAI"},     {"anthropic", "ANTHROPIC"}};
  const auto found = labels.find(step);
  return "NATIVE_SETUP." + (found == labels.end() ? std::string("TITLE") : found->second);
}

// Either source is enough. An operation that is not marked complete does not settle the matter,
// since the steps list may already report the step as complete under its server id.
bool isStepComplete(const NativeTenantSetup& setup, std::string_view step) {
  if (const auto* record = operation(setup, step); record && record->string("status") == std::optional<std::string>("complete"))
    return true;
  const auto server = setupServerStepId(step);
  if (!server) return false;
  return std::any_of(setup.steps.begin(), setup.steps.end(), [&](const JSONValue& entry) {
    return entry.string("stepId") == server && entry.string("status") == std::optional<std::string>("complete");
  });
}

// Prefers the "data" map of the matching steps entry and falls back to the operation's "result"
// when that entry or its map is missing. An empty "data" map still counts as found, so it yields
// no values and no fallback.
std::vector<std::string> stepResultValues(const NativeTenantSetup& setup, std::string_view step) {
  const auto server = setupServerStepId(step);
  const JSONValue* source = nullptr;
  const auto entry = std::find_if(setup.steps.begin(), setup.steps.end(), [&](const JSONValue& e) {
    const auto id = e.string("stepId");
    // For a step without a server id this picks the first entry that has no "stepId" at all.
    return server ? id == server : !id.has_value();
  });
  if (entry != setup.steps.end() && !entry->objectValue()->empty()) {
    const auto* data = entry->member("data");
    if (data && data->isObject()) source = data;
  }
  if (!source)
    if (const auto* record = operation(setup, step))
      if (const auto* result = record->member("result"); result && result->isObject()) source = result;
  std::vector<std::string> values;
  if (!source) return values;
  // Values come out in this fixed order without their keys, and absent ones leave no gap:
  // {"databaseId": "d1", "tenantId": "t1"} gives "t1", "d1".
  for (const char* key : {"tenantId", "databaseId", "authTenantId", "projectId", "workspaceId", "boardNumber", "boardName"})
    if (auto value = source->string(key)) values.push_back(std::move(*value));
  return values;
}

bool canRunStep(const NativeTenantSetup& setup, std::string_view step) {
  const auto needs = prerequisites().find(step);
  if (needs == prerequisites().end()) return false;
  // Any operation record blocks the step, whatever its status, so a step that was started once is
  // not simply started again.
  if (operation(setup, step) || isStepComplete(setup, step)) return false;
  // One running operation holds back every step, including those that do not depend on it.
  for (const auto& [other, record] : setup.operations)
    if (record.string("status") == std::optional<std::string>("running")) return false;
  return std::all_of(needs->second.begin(), needs->second.end(),
                     [&](const std::string& before) { return isStepComplete(setup, before); });
}

// This also holds while the operation is still running, since only completion ends it.
bool isStepUncertain(const NativeTenantSetup& setup, std::string_view step) {
  return operation(setup, step) != nullptr && !isStepComplete(setup, step);
}

bool operationFlag(const NativeTenantSetup& setup, std::string_view step, std::string_view key) {
  const auto* record = operation(setup, step);
  // An absent flag is not equal to true, so a missing record or key reads as false.
  return record && record->flag(key) == true;
}

// Steps without a rule here, such as "copy-demo" and "openai", take no input and pass.
bool isSetupInputValid(const TenantSetupInputs& in, std::string_view step, bool catalogueLoaded) {
  // One letter, 2 to 61 middle characters and a final letter or digit make 4 to 63 in total, so
  // "ab1" is too short and "school-" ends wrongly. "default" and "demo" both fit the pattern,
  // which is why they are excluded by name below.
  static const std::regex databaseForm("^[a-z][a-z0-9-]{2,61}[a-z0-9]$");
  static const std::regex boardForm("^[0-9]{1,10}$");
  if (step == "create-auth") {
    const auto n = characters(trimmedWhitespace(in.displayName));
    return n >= 3 && n <= 100;
  }
  if (step == "providers") return in.google || in.microsoft || in.anonymous;
  if (step == "database")
    return std::regex_match(in.databaseID, databaseForm) && in.databaseID != "default" && in.databaseID != "demo";
  if (step == "config-confirmed") return in.configConfirmed;
  if (step == "create-tenant") {
    const auto n = characters(trimmedWhitespace(in.title));
    return in.termsAccepted && n >= 3 && n <= 200;
  }
  if (step == "board-link") return std::regex_match(in.boardNumber, boardForm);
  if (step == "board") return catalogueLoaded;
  return true;
}

// The keys differ from the field names, for example "acceptTerms" for termsAccepted. Nothing is
// validated here, so isSetupInputValid has to be asked separately. Steps without input get an
// empty map.
JSONValue setupInput(const TenantSetupInputs& in, std::string_view step) {
  if (step == "create-auth") return JSONValue::object({{"displayName", in.displayName}});
  if (step == "providers") {
    JSONValue providers = JSONValue::array();
    if (in.google) providers.push_back(JSONValue("google"));
    if (in.microsoft) providers.push_back(JSONValue("microsoft"));
    if (in.anonymous) providers.push_back(JSONValue("anonymous"));
    return JSONValue::object({{"providers", providers}});
  }
  if (step == "database") return JSONValue::object({{"databaseId", in.databaseID}});
  if (step == "config-confirmed") return JSONValue::object({{"confirmed", in.configConfirmed}});
  if (step == "create-tenant") return JSONValue::object({{"title", in.title}, {"acceptTerms", in.termsAccepted}});
  if (step == "board-link") return JSONValue::object({{"number", in.boardNumber}});
  if (step == "board") {
    JSONValue selected = JSONValue::array();
    for (const auto& id : in.selectedSchools) selected.push_back(JSONValue(id));
    return JSONValue::object({{"selected", selected}, {"includeOffice", in.includeOffice}});
  }
  return JSONValue::object();
}

bool needsResourceID(std::string_view step) { return step == "create-auth" || step == "openai" || step == "anthropic"; }

bool isValidResourceID(std::string_view text) {
  static const std::regex form("^[A-Za-z0-9_-]{1,128}$");
  // std::regex_match has no overload for string_view, hence the iterator pair. The whole text must
  // match, so an empty id fails.
  return std::regex_match(text.begin(), text.end(), form);
}

std::string recordedResourceID(const NativeTenantSetup& setup, std::string_view step) {
  const auto* record = operation(setup, step);
  const auto* result = record ? record->member("result") : nullptr;
  if (!result || !result->isObject()) return {};
  // The first of these keys that holds a text wins, even if that text is empty.
  for (const char* key : {"tenantId", "projectId", "workspaceId"})
    if (auto value = result->string(key)) return *value;
  return {};
}

// The resource id matters only for the steps needsResourceID names: "database" can be recovered
// with an empty id, "openai" cannot.
bool canRecover(const NativeTenantSetup& setup, std::string_view step, bool confirmed, std::string_view resourceID) {
  return confirmed && operationFlag(setup, step, "recoverable") &&
         (!needsResourceID(step) || isValidResourceID(resourceID));
}

// Stricter than canRecover: the user must also state that the resource is absent, and no receipt
// may be recorded. The minimum counts the trimmed reason, so 20 spaces do not pass; the maximum
// counts the text as typed, padding included.
bool canReleaseForRetry(const NativeTenantSetup& setup, std::string_view step, bool confirmed, bool absent,
                        std::string_view reason) {
  return confirmed && absent && operationFlag(setup, step, "recoverable") &&
         !operationFlag(setup, step, "hasReceipt") && characters(trimmedWhitespace(reason)) >= 20 &&
         characters(reason) <= 2000;
}

// Only assembles the request; the conditions in canRecover and canReleaseForRetry are not repeated
// here. An original input that is not a map is sent as an empty one, so the key always holds a
// map.
JSONValue recoveryInput(std::string_view step, std::string_view resourceID, const JSONValue& originalInput,
                        bool confirmed, bool absent, std::string_view reason) {
  return JSONValue::object({{"operation", std::string(step)},
                            {"resourceId", std::string(resourceID)},
                            {"originalInput", originalInput.isObject() ? originalInput : JSONValue::object()},
                            {"confirmed", confirmed},
                            {"checkedAbsent", absent},
                            {"reason", std::string(reason)}});
}

}  // namespace corvane::app::admin
