/*
 * Converts between stored tenant records and the values an editor holds, with fallbacks wherever a
 * record lacks a key or has the wrong type there. For whole forms, tenantFormValues turns a record
 * into one value per field, and tenantFormSaveValues turns the edited values back into record
 * keys; the two must agree on how each field kind is represented. The remaining functions build or
 * read single domain and retention entries, supply picker options and decide what is shown of a
 * stored secret. Nothing here changes its arguments: results are new values, apart from the shared
 * table of periods.
 */
#include "admin/tenants/tenant_editor_values.h"

#include <algorithm>
#include <cctype>

#include "admin/model/native_tenant_model.h"
#include "admin/values/admin_text.h"
#include "admin/values/organization_values.h"
#include "admin/values/tenant_records.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/edition_text_key.h"

namespace corvane::app::admin {

using core::JSONValue;

// One element that is not a map discards the whole list: [{...}, "x"] gives an empty result, not
// the one good entry.
std::vector<JSONValue> listOfMaps(const JSONValue& record, std::string_view key) {
  const auto* value = record.member(key);
  const auto* list = value ? value->arrayValue() : nullptr;
  if (!list || !std::all_of(list->begin(), list->end(), [](const JSONValue& m) { return m.isObject(); })) return {};
  return *list;
}

JSONValue newLoginDomain() {
  return JSONValue::object(
      {{"uniqueKey", core::randomUuid()}, {"domein", ""}, {"accountType", "medewerker"}, {"schoolId", ""}});
}

std::string domainValue(const JSONValue& entry, std::string_view key) { return entry.string(key).value_or(""); }

std::string domainAccountType(const JSONValue& entry) { return entry.string("accountType").value_or("medewerker"); }

// The edition decides two things: whether "leerling" is offered, between the other two, and which
// text key the first option gets.
std::vector<TenantEditorOption> accountTypeOptions(bool schoolEdition) {
  std::vector<TenantEditorOption> out{
      {"medewerker", foundation::editionTextKey("BEWERK_OMGEVING.TENANT.DOMAINS.TYPE_OPTIONS.MEDEWERKER", schoolEdition)}};
  if (schoolEdition) out.push_back({"leerling", "BEWERK_OMGEVING.TENANT.DOMAINS.TYPE_OPTIONS.LEERLING"});
  out.push_back({"automatisch", "BEWERK_OMGEVING.TENANT.DOMAINS.TYPE_OPTIONS.AUTOMATISCH"});
  return out;
}

// Names outside the four listed fall through to "3", so "chats" gives "3" while "leerlingen" gives
// "96". The period is text throughout because "summer" shares the key with the month counts.
JSONValue defaultRetentionEntry(std::string_view collection) {
  const std::string period = collection == "groepen" || collection == "lesgroepen"       ? "summer"
                             : collection == "leerlingen" || collection == "medewerkers" ? "96"
                                                                                         : "3";
  return JSONValue::object(
      {{"collectie", std::string(collection)}, {"retentie", period}, {"uniqueKey", core::randomUuid()}});
}

std::vector<JSONValue> defaultRetentionList() {
  std::vector<JSONValue> out;
  for (const char* collection :
       {"chats", "chatberichten", "lesgroepen", "groepen", "leerlingen", "medewerkers", "bestanden"})
    out.push_back(defaultRetentionEntry(collection));
  return out;
}

// A stored empty list passes the all_of test and is returned empty; the defaults replace only a
// missing or malformed list. listOfMaps cannot stand in here, since it returns an empty list in
// both cases.
std::vector<JSONValue> retentionOf(const JSONValue& record) {
  const auto* value = record.member("bewaartermijn");
  const auto* list = value ? value->arrayValue() : nullptr;
  if (list && std::all_of(list->begin(), list->end(), [](const JSONValue& m) { return m.isObject(); })) return *list;
  return defaultRetentionList();
}

std::string retentionPeriod(const JSONValue& entry) { return entry.string("retentie").value_or("3"); }

const std::vector<TenantEditorOption>& retentionPeriods() {
  // Built once on first use and kept for the rest of the program, so the returned reference stays
  // valid for callers.
  static const std::vector<TenantEditorOption> periods = [] {
    std::vector<TenantEditorOption> out;
    const std::pair<const char*, const char*> table[] = {
        {"1", "1_MONTH"},   {"3", "3_MONTHS"}, {"6", "6_MONTHS"}, {"12", "1_YEAR"},  {"18", "18_MONTHS"},
        {"24", "2_YEARS"},  {"36", "3_YEARS"}, {"48", "4_YEARS"}, {"60", "5_YEARS"}, {"72", "6_YEARS"},
        {"84", "7_YEARS"},  {"96", "8_YEARS"}, {"summer", "SUMMER"}};
    for (const auto& [value, suffix] : table)
      out.push_back({value, std::string("BEWERK_OMGEVING.DATA_RETENTIE.RETENTION_PERIODS.") + suffix});
    return out;
  }();
  return periods;
}

std::string retentionCollectionLabelKey(const JSONValue& entry) {
  std::string collection = entry.string("collectie").value_or("");
  // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes;
  // hence the cast to unsigned char first.
  for (auto& c : collection) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "BEWERK_PERMISSIE.TENANT.COLLECTIONS." + collection;
}

// Works on a copy, so the caller must store the result; the entry's other keys are carried over.
JSONValue withValue(const JSONValue& entry, std::string_view key, std::string value) {
  JSONValue out = entry.isObject() ? entry : JSONValue::object();
  out[key] = JSONValue(std::move(value));
  return out;
}

std::string maskedSecret(std::string_view secret) {
  if (secret.empty()) return {};
  const std::string dots = "\u2022\u2022\u2022\u2022";
  // With 11 bytes only the dots appear; with 12 the last four follow them, leaving eight
  // undisclosed. The dots are always four, so they do not reveal the length.
  return secret.size() < 12 ? dots : dots + std::string(secret.substr(secret.size() - 4));
}

bool canRotateOpenAIKey(const core::JSONValue& record) {
  const auto project = record.isObject() ? record.string("openAiProjectId") : std::nullopt;
  return project && !project->empty();
}

JSONValue tenantFormValues(const TenantFormSchema& form, const JSONValue& record) {
  JSONValue out = JSONValue::object();
  for (const auto& field : form.fields) {
    const JSONValue* value = record.member(field.key);
    const auto text = [&]() -> std::string { return value && value->isString() ? *value->stringValue() : std::string(); };
    if (field.kind == "boolean") {
      out[field.key] = value && value->isBool() && *value->boolValue();
    } else if (field.kind == "provider") {
      // A provider has no flag of its own in the record: its state is whether its key occurs in
      // the shared "inlogMethodes" list. With ["google"] stored, a field keyed "google" is on and
      // other provider fields are off.
      bool listed = false;
      if (const auto* methods = record.member("inlogMethodes"); methods && methods->arrayValue())
        for (const auto& method : *methods->arrayValue()) listed = listed || (method.stringValue() && *method.stringValue() == field.key);
      out[field.key] = listed;
    } else if (field.kind == "customer") {
      out[field.key] = subscriptionCustomerId(record).value_or("");
    } else if (field.kind == "choice") {
      const auto& options = field.options;
      // A stored text is kept even when it is not among the options; the first option only fills
      // in for a missing or non-text value.
      out[field.key] = value && value->isString() ? text()
                       : options && !options->empty() ? options->front().value
                                                      : std::string();
    } else if (field.kind == "number") {
      out[field.key] = value && value->isNumber() ? value->jsonString() : std::string();
    } else if (field.kind == "list") {
      std::string joined;
      // Elements that are not text are passed over, so ["a", 5, "b"] becomes "a, b".
      if (value && value->arrayValue())
        for (const auto& element : *value->arrayValue())
          if (element.isString()) joined += (joined.empty() ? "" : ", ") + *element.stringValue();
      out[field.key] = joined;
    } else {
      out[field.key] = text();
    }
  }
  return out;
}

JSONValue tenantFormSaveValues(const TenantFormSchema& form, const JSONValue& values, const std::set<std::string>& dirty,
                               bool existingRecord) {
  JSONValue out = JSONValue::object();
  for (const auto& field : form.fields) {
    // For a stored record this filter is what leaves untouched keys out of the result. A new
    // record skips it, so immutable fields can be written that once.
    if (existingRecord && (field.immutable || !dirty.contains(field.key))) continue;
    const JSONValue* value = values.member(field.key);
    const std::string text = value && value->isString() ? *value->stringValue() : std::string();
    if (field.kind == "provider") {
      JSONValue::Array methods;
      // All fields are walked, not just the changed one, because the list is written as a whole.
      // If "google" was already on and only "microsoft" was switched on, the result must name
      // both. With several dirty providers the same list is simply assigned again.
      for (const auto& other : form.fields)
        if (isEnabledProviderField(other, values)) methods.emplace_back(other.key);
      out["inlogMethodes"] = JSONValue(std::move(methods));
    } else if (field.kind == "customer") {
      // An emptied customer writes an empty list rather than omitting the key, so the removal is
      // part of the save.
      out[field.key] = text.empty() ? JSONValue::array()
                                    : JSONValue::array({JSONValue::object({{"docId", text}, {"collection", "klanten"}})});
    } else if (field.kind == "number") {
      long long number = 0;
      // Text that does not parse leaves the key out, so it is neither written as 0 nor cleared.
      if (!text.empty() && parseDecimalInteger(text, number)) out[field.key] = JSONValue(static_cast<double>(number));
    } else if (field.kind == "list") {
      out[field.key] = JSONValue(commaSeparatedList(text));
    } else if (field.kind == "secret" && text.empty()) {
      // Without this branch an empty secret would reach the copy below and be written as "".
      continue;
    } else if (value) {
      out[field.key] = *value;
    }
  }
  return out;
}

}  // namespace corvane::app::admin
