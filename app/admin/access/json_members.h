#pragma once

#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The object under `key` of a JSON object; null when either is not an object.
inline const core::JSONValue* mapMember(const core::JSONValue& map, std::string_view key) {
  if (!map.isObject()) return nullptr;
  const core::JSONValue* value = map.member(key);
  return value && value->isObject() ? value : nullptr;
}

inline const core::JSONValue* mapMember(const core::JSONValue* map, std::string_view key) {
  return map == nullptr ? nullptr : mapMember(*map, key);
}

}  // namespace corvane::app::admin
