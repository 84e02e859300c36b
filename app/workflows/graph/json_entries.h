#pragma once

#include <map>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::workflows {

// The text members of a JSON object by key; empty when it is anything else.
inline std::map<std::string, std::string> stringEntries(const core::JSONValue* value) {
  std::map<std::string, std::string> out;
  if (value == nullptr || !value->isObject()) return out;
  for (const auto& [key, entry] : *value->objectValue())
    if (entry.isString()) out.emplace(key, *entry.stringValue());
  return out;
}

}  // namespace corvane::workflows
