#pragma once

#include <string_view>

#include "corvane/backend/document_value.h"

namespace corvane::lessons {

// One field of a record; null when it is missing.
inline const backend::DocumentValue* member(const backend::DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it != data.end() ? &it->second : nullptr;
}

}  // namespace corvane::lessons
