#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::workflows {

// One field of an evaluate step's output schema while its sheet is open:
// the stored value it came from (`original`) and how it was understood
// (`loaded`), so an untouched field is written back exactly as stored.
struct SchemaField {
  std::string id;
  std::string name;
  std::string type = "string";  // "string", "number", "boolean", "enum" or "custom"
  std::string values;           // an enumeration's values, comma separated
  std::optional<core::JSONValue> original;
  std::optional<std::pair<std::string, std::string>> loaded;

  // A stored schema entry ("z.string()", "z.enum(['a', 'b'])", ...); any
  // other text or value is a "custom" field.
  static SchemaField fromStored(const std::string& name, const core::JSONValue& value);
  // The stored value of the field.
  core::JSONValue storedValue() const;
};

// The fields of a stored "outputSchema" in ascending name order.
std::vector<SchemaField> schemaFields(const core::JSONValue* outputSchema);

// The schema object of `fields` in display order: keys trimmed of spaces
// and tabs, a blank key left out, a later key replacing an earlier one.
core::JSONObject schemaObject(const std::vector<SchemaField>& fields);

// Writes "outputSchema", "outputType" and "outputContract" into `config`
// (replacing what it held), `stored` being the config the step was opened
// with and `schema` the new schema. `outputType` is the output type of a
// step that owns one ("llm", "evaluate"); a step that owns none passes
// nothing and keeps its stored contract unless a schema is written.
void writeOutputKeys(core::JSONObject& config, const core::JSONObject& stored, const core::JSONObject& schema,
                     const std::optional<std::string>& outputType);

// The output keys of an evaluate step's config after its sheet saved:
// "outputSchema" only for "structured_json" (blank names dropped, a later
// name replacing an earlier one), "outputType", the "outputContract" with
// its "schema" and sorted "required" keys, and "maxIterations" when it is 0
// or more. Other keys of `config` stay as they are.
core::JSONObject encodeEvaluateOutput(core::JSONObject config, const std::string& outputType,
                                      const std::vector<SchemaField>& fields, std::optional<long long> maxIterations);

}  // namespace corvane::workflows
