/*
 * Reads typed fields from a stored record without throwing, and packs texts into a list value for
 * storing. The typed readers go through field(), which turns a missing key into null, and then
 * leave it to the value's own accessor to refuse another type. Pointers returned here lead into
 * the record, so they must not outlive it.
 */
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::assistants {

// Readers of one field of a stored record: a missing field, or one of
// another type, reads as absent.
inline const backend::DocumentValue* field(const backend::DocumentData& data, std::string_view key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : &found->second;
}

inline const std::string* textField(const backend::DocumentData& data, std::string_view key) {
  const backend::DocumentValue* value = field(data, key);
  return value != nullptr ? value->stringValue() : nullptr;
}

// Absent and false stay apart: a stored false comes back as false, a missing flag as nullopt.
inline std::optional<bool> flagField(const backend::DocumentData& data, std::string_view key) {
  const backend::DocumentValue* value = field(data, key);
  return value != nullptr ? value->boolValue() : std::nullopt;
}

inline const backend::DocumentData* mapField(const backend::DocumentData& data, std::string_view key) {
  const backend::DocumentValue* value = field(data, key);
  return value != nullptr ? value->mapValue() : nullptr;
}

// A list of texts only; anything else (one element of another type too)
// is empty.
inline std::vector<std::string> textList(const backend::DocumentData& data, std::string_view key) {
  std::vector<std::string> out;
  const backend::DocumentValue* value = field(data, key);
  if (value == nullptr || value->arrayValue() == nullptr) return out;
  for (const auto& element : *value->arrayValue()) {
    // Drops what was already gathered: a list of "a" and a number gives an empty list, not "a"
    // alone.
    if (element.stringValue() == nullptr) return {};
    out.push_back(*element.stringValue());
  }
  return out;
}

// The reverse of textList(); no texts give an empty array, not an absent field.
inline backend::DocumentValue textArray(const std::vector<std::string>& texts) {
  backend::DocumentValue::Array out;
  for (const auto& text : texts) out.emplace_back(text);
  return backend::DocumentValue(std::move(out));
}

inline bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace corvane::assistants
