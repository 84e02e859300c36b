#pragma once

#include "corvane/core/json_value.h"

namespace corvane::office {

// {"anyOf":[{"type":"string"},{"type":"number"}]}, built once; callers get
// their own copy.
core::JSONValue stringOrNumberSchema();

}  // namespace corvane::office
