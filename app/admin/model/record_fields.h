#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::app::admin {

// Readers of one field of a stored record; null when it is missing (or,
// for a text, of another type).
inline const backend::DocumentValue* valueAt(const backend::DocumentData& data, std::string_view key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : &found->second;
}

inline const std::string* textAt(const backend::DocumentData& data, std::string_view key) {
  const auto* value = valueAt(data, key);
  return value ? value->stringValue() : nullptr;
}

// The blanks that trimming removes: space, tab and the line breaks.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

inline bool containsText(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace corvane::app::admin
