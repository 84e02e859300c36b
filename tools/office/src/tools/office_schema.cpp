/*
 * Builds JSON Schema fragments as JSON values, from which larger schemas are put together. Apart
 * from anyOf, each builder starts from a "type" member; an optional argument that is not given
 * leaves its keyword out instead of writing a null. The results nest: array takes a finished
 * schema for its items, and anyOf takes a list of them. No state is kept between calls.
 */
#include "office_schema.h"

namespace corvane::office::schema {

using core::JSONValue;

JSONValue object(core::JSONObject properties, std::vector<std::string> required,
                 std::optional<std::string> description) {
  JSONValue out = JSONValue::object({{"type", "object"}, {"additionalProperties", false}});
  out["properties"] = JSONValue(std::move(properties));
  // An empty list leaves the keyword out, which in JSON Schema makes every property optional.
  if (!required.empty()) out["required"] = JSONValue(required);
  if (description) out["description"] = JSONValue(*description);
  return out;
}

JSONValue string(std::optional<std::string> description, std::optional<std::int64_t> minLength,
                 std::optional<std::int64_t> maxLength, std::optional<std::vector<std::string>> allowed) {
  JSONValue out = JSONValue::object({{"type", "string"}});
  if (allowed) out["enum"] = JSONValue(*allowed);
  if (minLength) out["minLength"] = JSONValue(*minLength);
  if (maxLength) out["maxLength"] = JSONValue(*maxLength);
  if (description) out["description"] = JSONValue(*description);
  return out;
}

JSONValue integer(std::optional<std::string> description, std::optional<std::int64_t> minimum,
                  std::optional<std::int64_t> maximum, std::optional<std::int64_t> defaultValue) {
  JSONValue out = JSONValue::object({{"type", "integer"}});
  if (minimum) out["minimum"] = JSONValue(*minimum);
  if (maximum) out["maximum"] = JSONValue(*maximum);
  // A default only informs whoever reads the schema; nothing here fills it in for a missing
  // argument.
  if (defaultValue) out["default"] = JSONValue(*defaultValue);
  if (description) out["description"] = JSONValue(*description);
  return out;
}

JSONValue array(JSONValue items, std::optional<std::string> description, std::optional<std::int64_t> minItems,
                std::optional<std::int64_t> maxItems) {
  JSONValue out = JSONValue::object({{"type", "array"}});
  out["items"] = std::move(items);
  if (minItems) out["minItems"] = JSONValue(*minItems);
  if (maxItems) out["maxItems"] = JSONValue(*maxItems);
  if (description) out["description"] = JSONValue(*description);
  return out;
}

JSONValue anyOf(std::vector<JSONValue> alternatives, std::optional<std::string> description) {
  JSONValue out = JSONValue::object();
  // No "type" is written beside the alternatives, because it would bind all of them at once.
  out["anyOf"] = JSONValue(JSONValue::Array(std::move(alternatives)));
  if (description) out["description"] = JSONValue(*description);
  return out;
}

JSONValue plain(const char* type) { return JSONValue::object({{"type", type}}); }

}  // namespace corvane::office::schema
