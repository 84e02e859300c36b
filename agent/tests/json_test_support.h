#pragma once

#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent::testing {

// A value written in a test as JSON text; a typo in the text fails the test.
inline core::JSONValue json(std::string_view text) { return core::JSONValue::parse(text); }

}  // namespace corvane::agent::testing
