/*
 * Builds JSON Schema values, one function per kind of value, which nest through the properties of
 * an object and the items of an array. Optional keywords are written only when they are given or
 * differ from the schema default, and a keyword left out places no restriction.
 */
#include "corvane/agent/model/schema.h"

namespace corvane::agent {

using core::JSONObject;
using core::JSONValue;

JSONValue Schema::object(JSONObject properties, std::vector<std::string> required,
                         bool additionalProperties) {
  JSONObject o{{"type", "object"}, {"properties", JSONValue(std::move(properties))}};
  if (!required.empty()) o.set("required", JSONValue(required));
  // JSON Schema permits extra properties unless told otherwise, so only the false case has to be
  // written.
  if (!additionalProperties) o.set("additionalProperties", JSONValue(false));
  return JSONValue(std::move(o));
}

JSONValue Schema::string(std::string description, std::optional<std::vector<std::string>> allowed) {
  JSONObject o{{"type", "string"}, {"description", JSONValue(std::move(description))}};
  // With the list {"a", "b"} only those two texts are valid; without a list the keyword is absent
  // and every string is.
  if (allowed) o.set("enum", JSONValue(*allowed));
  return JSONValue(std::move(o));
}

JSONValue Schema::integer(std::string description, std::optional<std::int64_t> minimum,
                          std::optional<std::int64_t> maximum) {
  JSONObject o{{"type", "integer"}, {"description", JSONValue(std::move(description))}};
  // Both bounds are inclusive in JSON Schema and independent of each other: a minimum of 1 alone
  // accepts 1 and everything above it.
  if (minimum) o.set("minimum", JSONValue(*minimum));
  if (maximum) o.set("maximum", JSONValue(*maximum));
  return JSONValue(std::move(o));
}

JSONValue Schema::number(std::string description) {
  return JSONValue::object({{"type", "number"}, {"description", JSONValue(std::move(description))}});
}

JSONValue Schema::boolean(std::string description) {
  return JSONValue::object({{"type", "boolean"}, {"description", JSONValue(std::move(description))}});
}

JSONValue Schema::array(JSONValue items, std::string description, std::optional<std::int64_t> maxItems) {
  JSONObject o{{"type", "array"},
               {"items", std::move(items)},
               {"description", JSONValue(std::move(description))}};
  if (maxItems) o.set("maxItems", JSONValue(*maxItems));
  return JSONValue(std::move(o));
}

const JSONValue& Schema::anyObject() {
  // Built once on the first call, with initialisation that is thread-safe by the language, so the
  // returned reference stays valid between calls.
  static const JSONValue schema =
      JSONValue::object({{"type", "object"}, {"additionalProperties", true}});
  return schema;
}

}  // namespace corvane::agent
