#pragma once

#include <string_view>

#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::chatmodel::fixtures {

// A record's fields written in a test as JSON text.
inline backend::DocumentData json(std::string_view text) {
  return backend::documentDataFromJSON(core::JSONValue::parse(text));
}

}  // namespace corvane::chatmodel::fixtures
