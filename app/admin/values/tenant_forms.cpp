/*
 * Turns the JSON text of form definitions into plain structs and finds one of them by its id.
 * Decoding is all or nothing: the list decoder hands each field to a field reader, and both rely
 * on two small typed readers that return false on failure. The first failure ends the decoding, so
 * callers never receive a partly filled list. No state is kept between calls.
 */
#include "admin/values/tenant_forms.h"

#include "corvane/core/json_value.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Leaves `out` untouched on failure. An empty text counts as present.
bool readText(const JSONValue& object, std::string_view key, std::string& out) {
  const auto* value = object.member(key);
  if (!value || !value->isString()) return false;
  out = *value->stringValue();
  return true;
}

bool readFlag(const JSONValue& object, std::string_view key, bool& out) {
  const auto* value = object.member(key);
  if (!value || !value->isBool()) return false;
  out = *value->boolValue();
  return true;
}

std::optional<TenantFormField> field(const JSONValue& object) {
  TenantFormField out;
  if (!object.isObject() || !readText(object, "key", out.key) || !readText(object, "label", out.label) ||
      !readText(object, "kind", out.kind) || !readFlag(object, "required", out.required) ||
      !readFlag(object, "immutable", out.immutable))
    return std::nullopt;
  // A missing or null "options" leaves the optional unset, while an empty array gives a set but
  // empty list. One bad option rejects the whole field.
  if (const auto* options = object.member("options"); options && !options->isNull()) {
    if (!options->isArray()) return std::nullopt;
    std::vector<TenantFormOption> list;
    for (const auto& option : *options->arrayValue()) {
      TenantFormOption o;
      if (!option.isObject() || !readText(option, "value", o.value) || !readText(option, "label", o.label))
        return std::nullopt;
      list.push_back(std::move(o));
    }
    out.options = std::move(list);
  }
  return out;
}

}  // namespace

std::vector<TenantFormSchema> decodeTenantForms(std::string_view json) {
  const auto parsed = JSONValue::tryParse(json);
  if (!parsed || !parsed->isArray()) return {};
  std::vector<TenantFormSchema> forms;
  for (const auto& object : *parsed->arrayValue()) {
    TenantFormSchema form;
    if (!object.isObject() || !readText(object, "id", form.id) || !readText(object, "title", form.title) ||
        !readText(object, "schema", form.schema) || !readFlag(object, "superOnly", form.superOnly))
      return {};
    // Which database holds the records: "tenant" (the tenant's own) or the
    // default one; every form names it.
    std::string database;
    if (!readText(object, "database", database)) return {};
    // The member is optional, but a decoded form always has it set, possibly to an empty text.
    form.database = std::move(database);
    const auto* fields = object.member("fields");
    if (!fields || !fields->isArray()) return {};
    for (const auto& element : *fields->arrayValue()) {
      auto f = field(element);
      if (!f) return {};
      form.fields.push_back(std::move(*f));
    }
    forms.push_back(std::move(form));
  }
  return forms;
}

// Returns a copy, so the result may outlive `forms`. With duplicate ids the first one wins.
std::optional<TenantFormSchema> formWithID(const std::vector<TenantFormSchema>& forms, std::string_view id) {
  for (const auto& form : forms)
    if (form.id == id) return form;
  return std::nullopt;
}

}  // namespace corvane::app::admin
