/*
 * Renders a tool as the "function" JSON object that chat model interfaces accept, and hashes the
 * same name, description and parameters.
 */
#include "corvane/agent/model/tool_definition.h"

#include "hashing.h"

namespace corvane::agent {

using core::JSONValue;

JSONValue ToolDefinition::toJSON() const {
  return JSONValue::object(
      {{"type", "function"},
       {"function",
        JSONValue::object({{"name", name}, {"description", description}, {"parameters", parameters}})}});
}

std::size_t ToolDefinition::hash() const noexcept {
  return detail::hashFields(name, description, parameters);
}

}  // namespace corvane::agent
