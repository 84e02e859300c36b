#include "corvane/office/writers/string_or_number_schema.h"

namespace corvane::office {

core::JSONValue stringOrNumberSchema() {
  // A function-local static: built once, on first use, safely from any
  // thread; every caller gets a copy of the value.
  static const core::JSONValue schema = core::JSONValue::object(
      {{"anyOf", core::JSONValue::array({core::JSONValue::object({{"type", "string"}}),
                                         core::JSONValue::object({{"type", "number"}})})}});
  return schema;
}

}  // namespace corvane::office
