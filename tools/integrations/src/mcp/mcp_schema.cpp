/*
 * Rewrites a tool's input schema so that local "$ref" pointers are replaced by the definitions
 * they name. normalizedToolSchema gathers the definitions, takes them off the top level and passes
 * the rest to inlineSchemaRefs, which rebuilds the tree from the top down. A reference that it has
 * to leave in place sets a shared flag, and the definitions are then put back beside it.
 */
#include "corvane/integrations/mcp/mcp_schema.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

constexpr std::size_t kMaxPathNames = 32;

JSONValue defaultObjectSchema() {
  return JSONValue::object({{"type", "object"}, {"properties", JSONValue::object()}});
}

}  // namespace

JSONValue inlineSchemaRefs(const JSONValue& value, const JSONValue::Object& definitions, std::set<std::string>& path,
                           bool& unresolved) {
  if (const auto* array = value.arrayValue()) {
    JSONValue::Array out;
    out.reserve(array->size());
    for (const auto& element : *array) out.push_back(inlineSchemaRefs(element, definitions, path, unresolved));
    return JSONValue(std::move(out));
  }
  const auto* object = value.objectValue();
  if (!object) return value;
  JSONValue::Object result = *object;
  // Copied for each object, so a name counts only for what is nested below it: two sibling
  // properties can both inline "A", while "A" inside "A" is stopped as a cycle.
  std::set<std::string> below = path;
  if (const JSONValue* ref = object->find("$ref"); ref && ref->isString()) {
    const std::string& target = *ref->stringValue();
    std::optional<std::string> name;
    // The offsets are the prefix lengths: "#/$defs/" has 8 characters, so "#/$defs/Point" gives
    // "Point".
    if (target.rfind("#/$defs/", 0) == 0) name = target.substr(8);
    else if (target.rfind("#/definitions/", 0) == 0) name = target.substr(14);
    const JSONValue* definition = name ? definitions.find(*name) : nullptr;
    if (name && !below.count(*name) && below.size() < kMaxPathNames && definition && definition->isObject()) {
      below.insert(*name);
      result.erase("$ref");
      // Keys written beside "$ref" win over the definition's own, so a local description survives.
      for (const auto& [key, member] : *definition->objectValue())
        if (!result.contains(key)) result.set(key, member);
    } else {
      unresolved = true;
    }
  }
  JSONValue::Object replaced;
  for (const auto& [key, member] : result) replaced.set(key, inlineSchemaRefs(member, definitions, below, unresolved));
  return JSONValue(std::move(replaced));
}

JSONValue normalizedToolSchema(const std::optional<OrderedJSON>& schema) {
  if (!schema) return defaultObjectSchema();
  const JSONValue input = schema->toJSONValue();
  const auto* top = input.objectValue();
  if (!top) return defaultObjectSchema();
  JSONValue::Object definitions;
  // "$defs" is copied first, so it wins when both blocks define the same name.
  if (const JSONValue* defs = top->find("$defs"); defs && defs->isObject())
    for (const auto& [key, member] : *defs->objectValue()) definitions.set(key, member);
  if (const JSONValue* defs = top->find("definitions"); defs && defs->isObject())
    for (const auto& [key, member] : *defs->objectValue())
      if (!definitions.contains(key)) definitions.set(key, member);
  JSONValue::Object stripped = *top;
  stripped.erase("$defs");
  stripped.erase("definitions");
  std::set<std::string> path;
  bool unresolved = false;
  JSONValue result = inlineSchemaRefs(JSONValue(std::move(stripped)), definitions, path, unresolved);
  // Not null: the input is an object, and inlineSchemaRefs returns an object for an object.
  JSONValue::Object* out = result.mutableObject();
  if (unresolved) {
    if (const JSONValue* defs = top->find("$defs")) out->set("$defs", *defs);
    if (const JSONValue* defs = top->find("definitions")) out->set("definitions", *defs);
  }
  if (!out->contains("type")) out->set("type", JSONValue("object"));
  if (!out->contains("properties")) out->set("properties", JSONValue::object());
  return result;
}

}  // namespace corvane::integrations
