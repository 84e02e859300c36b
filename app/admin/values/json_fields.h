/*
 * Small lookups that let callers read JSON members without checking presence and type first, plus
 * two membership tests over fixed word lists.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// Readers of the administration's JSON records: a missing member, or one
// of another type, reads as empty.
inline const core::JSONValue::Array kNoElements{};

// The result refers into `value` or to the shared empty list, so it must not outlive the value it
// came from.
inline const core::JSONValue::Array& listOf(const core::JSONValue* value) {
  return value && value->isArray() ? *value->arrayValue() : kNoElements;
}

inline std::string textOrEmpty(const core::JSONValue& map, std::string_view key) {
  const core::JSONValue* value = map.member(key);
  return value && value->isString() ? *value->stringValue() : std::string();
}

inline bool oneOf(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// The list comes first here, the reverse of the overload above.
template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace corvane::app::admin
