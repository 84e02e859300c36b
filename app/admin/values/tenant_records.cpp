/*
 * Decides about tenant records without changing them: their title and status, whether a stored
 * record still matches an expected one, and whether entered values are good enough to accept. The
 * functions work on raw JSON maps, where an absent text is an empty optional, and most checks
 * reject as soon as one condition fails. The id filter is the one that changes something of the
 * caller's, namely its set of seen ids.
 */
#include "admin/values/tenant_records.h"

#include <regex>

#include "admin/values/admin_text.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

std::optional<std::string> optionalText(const JSONValue& data, std::string_view key) { return data.string(key); }

const JSONValue* meta(const JSONValue& data) {
  const auto* value = data.member("_fl_meta_");
  return value && value->isObject() ? value : nullptr;
}

}  // namespace

std::string tenantTitle(const JSONValue& data) {
  if (auto title = optionalText(data, "titel")) return *title;
  return optionalText(data, "tenant").value_or("");
}

bool isPublishedRecord(const JSONValue& data) {
  const auto* m = meta(data);
  return m && m->string("status") == std::optional<std::string>("publish");
}

bool storedTenantMatches(const JSONValue& stored, std::string_view recordID, const JSONValue& expected) {
  if (recordID.empty()) return false;
  const std::string key = optionalText(expected, "tenant").value_or("");
  if (key.empty() || optionalText(stored, "tenant") != key) return false;
  // Compares optionals, so a tenant id absent from both records counts as equal, and one absent
  // from a single side does not.
  if (optionalText(stored, "tenantId") != optionalText(expected, "tenantId")) return false;
  const auto* m = meta(stored);
  if (!m || m->string("locale") != key || m->string("env") != std::optional<std::string>("production") ||
      m->string("schema") != std::optional<std::string>("tenant"))
    return false;
  const auto status = m->string("status");
  if (!status || (*status != "publish" && *status != "review")) return false;
  // An expected record that is not published must meet a stored "review", whatever its own status
  // says.
  return *status == (isPublishedRecord(expected) ? "publish" : "review");
}

bool isValidTenantRecord(const JSONValue& values) {
  const auto key = optionalText(values, "tenant");
  const auto id = optionalText(values, "tenantId");
  const auto title = optionalText(values, "titel");
  if (!key || !id || !title || trimmedWhitespace(*title).empty()) return false;
  // One letter, 2 to 61 characters and a closing letter or digit: "ab-1" passes, while "ab1" is
  // too short and "abc-" ends wrongly.
  static const std::regex keyForm("^[a-z][a-z0-9-]{2,61}[a-z0-9]$");
  static const std::regex idForm("^[A-Za-z0-9-]{1,128}$");
  return std::regex_match(*key, keyForm) && *key != "default" && std::regex_match(*id, idForm) && *id != "default";
}

bool isFormComplete(const TenantFormSchema& form, const JSONValue& values) {
  for (const auto& field : form.fields) {
    const std::string v = optionalText(values, field.key).value_or("");
    // Fields of these kinds may be required and still have no text here.
    const bool flag = field.kind == "boolean" || field.kind == "provider";
    if (field.required && !flag && trimmedWhitespace(v).empty()) return false;
    if (field.kind == "number" && !v.empty()) {
      long long number = 0;
      if (!parseDecimalInteger(v, number) || number < 0) return false;
    }
    if (field.kind == "choice" && !v.empty()) {
      bool known = false;
      // Without options the list is empty, so a non-empty choice is refused.
      for (const auto& option : field.options.value_or(std::vector<TenantFormOption>{}))
        known = known || option.value == v;
      if (!known) return false;
    }
  }
  if (form.id == "abonnementen") return values.flag("acceptatieAlgemeneVoorwaarden").value_or(false);
  return true;
}

bool isEnabledProviderField(const TenantFormField& field, const JSONValue& values) {
  return field.kind == "provider" && values.flag(field.key) == true;
}

std::vector<std::pair<std::string, JSONValue>> uniqueRecordsById(const JSONValue& maps,
                                                                std::set<std::string, std::less<>>& seen) {
  std::vector<std::pair<std::string, JSONValue>> out;
  if (const auto* list = maps.arrayValue())
    for (const auto& map : *list) {
      auto id = map.string("id");
      // The insert comes last, so a skipped map never marks an id as seen. Ids "a", "", "a", "b"
      // with an empty `seen` give "a" and "b".
      if (!map.isObject() || !id || id->empty() || !seen.insert(*id).second) continue;
      out.emplace_back(std::move(*id), map);
    }
  return out;
}

}  // namespace corvane::app::admin
