#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include "corvane/backend/document_value.h"

namespace corvane::groups {

// Reads by document id go in slices of this many ids, one after the other.
inline constexpr std::size_t kIdSlice = 30;

// One field of a record; null when it is missing.
inline const backend::DocumentValue* member(const backend::DocumentData& data, std::string_view key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : &found->second;
}

// A text field; empty when it is missing or of another type.
inline std::string textOf(const backend::DocumentData& data, std::string_view key) {
  const auto* value = member(data, key);
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

inline std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace corvane::groups
