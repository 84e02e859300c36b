/*
 * Converts record fields into document data without the absent values, at every depth. The two
 * functions call each other: maps go through strippingAbsentValues, which hands each member back
 * to strippingAbsentValue.
 */
#include "corvane/foundation/record_fields.h"

namespace corvane::foundation {

std::optional<backend::DocumentValue> strippingAbsentValue(const FieldValue& value) {
  if (value.isAbsent()) return std::nullopt;
  if (const auto* members = value.map()) return backend::DocumentValue(strippingAbsentValues(*members));
  if (const auto* elements = value.array()) {
    backend::DocumentValue::Array kept;
    kept.reserve(elements->size());
    for (const auto& element : *elements) {
      // Dropped elements close the gap: [1, absent, 3] becomes [1, 3].
      if (auto cleaned = strippingAbsentValue(element)) kept.push_back(std::move(*cleaned));
    }
    return backend::DocumentValue(std::move(kept));
  }
  return *value.documentValue();
}

backend::DocumentData strippingAbsentValues(const RecordFields& fields) {
  backend::DocumentData out;
  for (const auto& [key, value] : fields) {
    // A map whose members are all absent stays, as an empty map.
    if (auto cleaned = strippingAbsentValue(value)) out.emplace(key, std::move(*cleaned));
  }
  return out;
}

}  // namespace corvane::foundation
