/*
 * Turns a stored output schema, an object of names with type texts, into editable fields and back,
 * and writes the result into a step's configuration. schemaFields() decodes and schemaObject()
 * encodes; writeOutputKeys() then rewrites the schema, type and contract keys together so that
 * they agree. Each field remembers its stored value, so a type the editor does not know survives
 * while the field's type and values stay unchanged.
 */
#include "workflows/graph/output_schema.h"

#include <algorithm>
#include <map>

#include "corvane/core/uuid.h"
#include "workflows/graph/workflow_graph.h"

namespace corvane::workflows {

using core::JSONObject;
using core::JSONValue;

namespace {

std::vector<std::string> splitValues(const std::string& text, bool keepEmpty) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further comma this is the text's size, so `start` moves past the end and the loop
    // stops.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string piece = text.substr(start, comma - start);
    start = comma + 1;
    // A piece with nothing in it is dropped even with keepEmpty, which concerns only pieces of
    // blanks: "a,, ,b" gives "a", "" and "b" with it, "a" and "b" without.
    if (piece.empty()) continue;
    std::string trimmed = graph::trimmedHorizontalSpace(piece);
    if (!trimmed.empty() || keepEmpty) out.push_back(std::move(trimmed));
  }
  return out;
}

std::string stripQuotes(std::string text) {
  while (!text.empty() && (text.front() == '\'' || text.front() == '"')) text.erase(text.begin());
  while (!text.empty() && (text.back() == '\'' || text.back() == '"')) text.pop_back();
  return text;
}

}  // namespace

SchemaField SchemaField::fromStored(const std::string& name, const JSONValue& value) {
  SchemaField field;
  field.id = core::randomUuid();
  field.name = name;
  field.original = value;
  // Stays for every value not recognised below, one that is not text included.
  field.type = "custom";
  // Trimmed of spaces and tabs; a line break keeps the text as written.
  const std::string text = graph::trimmedHorizontalSpace(value.isString() ? *value.stringValue() : std::string());
  const auto open = text.find('[');
  const auto close = text.rfind(']');
  if (text.starts_with("z.enum") && open != std::string::npos && close != std::string::npos && close > open) {
    std::vector<std::string> values;
    // Takes what lies between the first "[" and the last "]": z.enum(['a', 'b']) gives the values
    // text "a, b".
    for (const std::string& piece : splitValues(text.substr(open + 1, close - open - 1), true))
      values.push_back(stripQuotes(piece));
    field.type = "enum";
    for (std::size_t i = 0; i < values.size(); ++i) field.values += (i == 0 ? "" : ", ") + values[i];
  } else if (text == "z.string()" || text == "string") {
    field.type = "string";
  } else if (text == "z.number()" || text == "number") {
    field.type = "number";
  } else if (text == "z.boolean()" || text == "boolean") {
    field.type = "boolean";
  }
  // The type and values as decoded; storedValue() compares with them to see whether the field was
  // edited.
  field.loaded = std::pair(field.type, field.values);
  return field;
}

JSONValue SchemaField::storedValue() const {
  // An unedited field goes back exactly as stored: "string" does not become "z.string()", and a
  // custom type is not lost. A new name alone does not count as an edit here.
  if (original && loaded && loaded->first == type && loaded->second == values) return *original;
  if (type == "enum") {
    std::string list;
    // The reverse of the decoding: "a, b" becomes z.enum(['a', 'b']), blank pieces left out.
    for (const std::string& value : splitValues(values, false)) list += (list.empty() ? "'" : ", '") + value + "'";
    return JSONValue("z.enum([" + list + "])");
  }
  if (type == "number") return JSONValue("z.number()");
  if (type == "boolean") return JSONValue("z.boolean()");
  return JSONValue("z.string()");
}

std::vector<SchemaField> schemaFields(const JSONValue* outputSchema) {
  std::vector<SchemaField> fields;
  if (outputSchema == nullptr || !outputSchema->isObject()) return fields;
  for (const auto& [name, value] : *outputSchema->objectValue())  // kept in key order
    fields.push_back(SchemaField::fromStored(name, value));
  return fields;
}

JSONObject schemaObject(const std::vector<SchemaField>& fields) {
  JSONObject schema;
  for (const SchemaField& field : fields) {
    const std::string key = graph::trimmedHorizontalSpace(field.name);
    // A field without a name yet is left out of the schema.
    if (!key.empty()) schema.set(key, field.storedValue());
  }
  return schema;
}

void writeOutputKeys(JSONObject& config, const JSONObject& stored, const JSONObject& schema,
                     const std::optional<std::string>& outputType) {
  const JSONValue* storedSchema = stored.find("outputSchema");
  const JSONObject before = storedSchema != nullptr && storedSchema->isObject() ? *storedSchema->objectValue() : JSONObject{};
  const JSONValue* storedContract = stored.find("outputContract");
  // Starts from the stored contract so that its other keys are kept. Both copies are taken before
  // the erases below, so `config` and `stored` may be the same object.
  JSONObject contract =
      storedContract != nullptr && storedContract->isObject() ? *storedContract->objectValue() : JSONObject{};
  config.erase("outputSchema");
  config.erase("outputContract");
  config.erase("outputType");
  if (!schema.empty()) {
    config.set("outputSchema", JSONValue(schema));
    // With a schema the type is structured_json whatever outputType says; outputType only decides
    // whether the key is written.
    if (outputType) config.set("outputType", "structured_json");
    contract.set("type", "structured_json");
    // An unchanged schema leaves the contract's own "schema" and "required" alone, so keys that
    // were optional stay so. After a change every key becomes required.
    const bool unchanged = contract.contains("schema") && JSONValue(schema).jsonString() == JSONValue(before).jsonString();
    if (!unchanged) {
      JSONValue::Array required;
      for (const auto& [key, value] : schema) required.emplace_back(key);  // sorted
      contract.set("schema", JSONValue(schema));
      contract.set("required", JSONValue(std::move(required)));
    }
  } else if (outputType) {
    config.set("outputType", *outputType);
    contract.set("type", *outputType);
    contract.erase("schema");
    contract.erase("required");
  }
  if (!contract.empty()) config.set("outputContract", JSONValue(std::move(contract)));
}

JSONObject encodeEvaluateOutput(JSONObject config, const std::string& outputType, const std::vector<SchemaField>& fields,
                                std::optional<long long> maxIterations) {
  const JSONObject stored = config;
  // When structured_json has no named fields the schema is empty, and the type is written without
  // one.
  writeOutputKeys(config, stored, outputType == "structured_json" ? schemaObject(fields) : JSONObject{}, outputType);
  config.erase("maxIterations");
  // Zero is a limit that is kept; a negative or absent number leaves the key out.
  if (maxIterations && *maxIterations >= 0) config.set("maxIterations", *maxIterations);
  return config;
}

}  // namespace corvane::workflows
