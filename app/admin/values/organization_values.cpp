/*
 * Turns a stored organisation record into editor texts, checks those texts and turns them back
 * into JSON values. The field's kind steers all three steps, so a new kind has to be handled in
 * each of them. Whether the record already exists matters too: unchanged fields then skip the form
 * rules and are left out of the saved values.
 */
#include "admin/values/organization_values.h"

#include <cmath>
#include <set>

#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Follows the pieces of the key down through nested objects. A missing member or a non-object on
// the way gives null; a key without pieces gives the record itself.
const JSONValue* valueAt(const JSONValue& record, std::string_view key) {
  const auto pieces = dottedPieces(key);
  if (pieces.empty()) return &record;
  const JSONValue* current = &record;
  for (const auto& piece : pieces) {
    if (!current->isObject()) return nullptr;
    current = current->member(piece);
    if (!current) return nullptr;
  }
  return current;
}

std::string fieldNumberText(double value) {
  // Whole numbers print without a decimal part, 12.0 as "12". The bound keeps the cast within
  // range and below 2^53, where doubles still hold each integer exactly.
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15)
    return std::to_string(static_cast<long long>(value));
  return JSONValue(value).jsonString();
}

}  // namespace

std::vector<std::string> commaSeparatedList(std::string_view text) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  std::size_t start = 0;
  // `start` may equal the size, so the part after a last comma is visited too; the next step then
  // ends the loop. "A, b,,a" gives "A" and "b".
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string part = trimmedWhitespace(text.substr(start, comma - start));
    if (!part.empty() && seen.insert(lowerCased(part)).second) out.push_back(std::move(part));
    start = comma + 1;
  }
  return out;
}

std::string editorInitialText(const TenantFormField& field, const JSONValue& record) {
  const JSONValue* value = valueAt(record, field.key);
  const auto plain = [&]() -> std::string {
    if (value && value->isString()) return *value->stringValue();
    return field.key == "fontFamily" ? "Helvetica" : "";
  };
  if (field.kind == "number") {
    if (value && value->isNumber()) return fieldNumberText(*value->numberValue());
    return field.key == "fontSize" ? "11" : "0";
  }
  if (field.kind == "list") {
    if (!value || !value->isArray()) return "";
    std::string joined;
    for (const auto& element : *value->arrayValue()) {
      // One element that is not text empties the whole field instead of showing a partial list.
      if (!element.isString()) return "";
      if (!joined.empty()) joined += ", ";
      joined += *element.stringValue();
    }
    return joined;
  }
  return plain();
}

bool editorFieldIsValid(const TenantFormField& field, std::string_view text, bool existingRecord, bool changed) {
  if (field.required && trimmedWhitespace(text).empty()) return false;
  long long number = 0;
  if (field.kind == "number" && !parseDecimalInteger(text, number)) return false;
  if (field.kind == "email" && !text.empty() && !isEmailAddress(text)) return false;
  // The checks above also apply to unchanged fields; the form rules below are skipped for them.
  if (existingRecord && !changed) return true;
  return formFieldValueIsValid(text, field.key, field.kind);
}

JSONValue editorSaveValues(const TenantFormSchema& form, const std::map<std::string, std::string>& texts,
                           bool existingRecord, const std::set<std::string>& changed) {
  JSONValue out = JSONValue::object();
  for (const auto& field : form.fields) {
    if (existingRecord && !changed.contains(field.key)) continue;
    const auto it = texts.find(field.key);
    // A field without a text counts as empty, which writes an empty list or text, not an absent
    // member.
    const std::string text = it == texts.end() ? std::string() : it->second;
    if (field.kind == "number") {
      long long number = 0;
      if (parseDecimalInteger(text, number))
        out[field.key] = number;
      else
        out.mutableObject()->erase(field.key);
    } else if (field.kind == "list") {
      out[field.key] = JSONValue(commaSeparatedList(text));
    } else {
      out[field.key] = trimmedWhitespace(text);
    }
  }
  return out;
}

}  // namespace corvane::app::admin
