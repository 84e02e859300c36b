#pragma once

#include <initializer_list>

#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::assistants::fixtures {

// The signed-in user and school of the library tests.
inline constexpr const char* kUid = "u-1";
inline constexpr const char* kTenant = "school-a";

// A record from a JSON object text; anything else is an empty record.
inline backend::DocumentData json(const char* text) {
  const backend::DocumentValue value = backend::DocumentValue::fromJSON(core::JSONValue::parse(text));
  return value.mapValue() != nullptr ? *value.mapValue() : backend::DocumentData{};
}

// A list of references to the given document paths.
inline backend::DocumentValue refs(std::initializer_list<const char*> paths, const char* database = kTenant) {
  backend::DocumentValue::Array out;
  for (const char* path : paths) out.emplace_back(backend::DocumentReference{database, path});
  return backend::DocumentValue(std::move(out));
}

}  // namespace corvane::assistants::fixtures
