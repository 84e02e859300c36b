#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// A text member of a usage or budget record, else the fallback.
inline std::string textOr(const core::JSONValue& map, std::string_view key, std::string fallback = {}) {
  return map.string(key).value_or(std::move(fallback));
}

}  // namespace corvane::app::admin
