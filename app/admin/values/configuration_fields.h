#pragma once

#include <map>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The label key of each well-known configuration key (workflow step
// settings); other keys show as themselves.
const std::map<std::string, std::string, std::less<>>& configurationFieldLabelKeys();
// false, 0, {}, [] or "" for "boolean", "number", "object", "array", else.
core::JSONValue defaultConfigurationValue(std::string_view type);
// 1-100 characters of ^[A-Za-z_][A-Za-z0-9_-]*$, not a prototype name.
bool isValidConfigurationKey(std::string_view key);

}  // namespace corvane::app::admin
