#pragma once

#include <optional>
#include <set>
#include <string>

#include "corvane/core/json_value.h"
#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::integrations {

// Turns a remote MCP tool's input schema into the parameter schema of its
// tool definition: references into the schema's own "$defs"/"definitions"
// are replaced by the definitions (at most 32 deep along one path, so a
// recursive definition is unrolled per level until its name recurs), the
// definitions are dropped when every reference was replaced, and the top
// level gets "type" "object" and "properties" when it lacks them. Never
// fails: no schema, or one that is not an object, gives
// {"type":"object","properties":{}}.
core::JSONValue normalizedToolSchema(const std::optional<OrderedJSON>& schema);

// The reference replacement itself: `path` holds the definition names being
// replaced above `value`; `unresolved` is set when a reference stays.
core::JSONValue inlineSchemaRefs(const core::JSONValue& value, const core::JSONValue::Object& definitions,
                                 std::set<std::string>& path, bool& unresolved);

}  // namespace corvane::integrations
