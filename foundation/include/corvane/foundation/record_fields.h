#pragma once

#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::foundation {

// A field value as callers hand it to the record store: a document value, a
// map or list of field values, or an absent value (an optional without a
// value). Absent values are never written; an explicit null
// (DocumentValue(nullptr)) is.
class FieldValue {
 public:
  struct Absent {
    friend bool operator==(const Absent&, const Absent&) = default;
  };
  using Map = std::map<std::string, FieldValue, std::less<>>;
  using Array = std::vector<FieldValue>;

  FieldValue() noexcept : storage_(Absent{}) {}
  FieldValue(std::nullopt_t) noexcept : storage_(Absent{}) {}
  FieldValue(backend::DocumentValue value) : storage_(std::move(value)) {}
  FieldValue(Map members) : storage_(std::move(members)) {}
  FieldValue(Array elements) : storage_(std::move(elements)) {}
  template <class T>
    requires std::constructible_from<backend::DocumentValue, T> &&
             (!std::same_as<std::remove_cvref_t<T>, backend::DocumentValue>)
  FieldValue(T&& value) : storage_(backend::DocumentValue(std::forward<T>(value))) {}
  template <class T>
  FieldValue(const std::optional<T>& value) : storage_(Absent{}) {
    if (value) *this = FieldValue(*value);
  }

  static FieldValue absent() noexcept { return FieldValue(); }

  bool isAbsent() const noexcept { return std::holds_alternative<Absent>(storage_); }
  const backend::DocumentValue* documentValue() const noexcept { return std::get_if<backend::DocumentValue>(&storage_); }
  const Map* map() const noexcept { return std::get_if<Map>(&storage_); }
  const Array* array() const noexcept { return std::get_if<Array>(&storage_); }

  friend bool operator==(const FieldValue&, const FieldValue&) = default;

 private:
  std::variant<Absent, backend::DocumentValue, Map, Array> storage_;
};

// The fields of a record as a caller passes them.
using RecordFields = FieldValue::Map;

// The value without its absent parts: maps lose entries whose value is
// absent, lists lose absent elements (the rest keep their order), at every
// depth. Absent itself gives no value. Explicit nulls stay.
std::optional<backend::DocumentValue> strippingAbsentValue(const FieldValue& value);
backend::DocumentData strippingAbsentValues(const RecordFields& fields);

}  // namespace corvane::foundation
