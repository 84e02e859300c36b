#pragma once

#include <string>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_definition.h"
#include "corvane/agent/model/tool_kind.h"
#include "corvane/agent/model/tool_output.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// The interface of every capability the agent can use in a run. One tool
// object serves all calls of a turn, possibly from several threads at once;
// what a call needs comes from its arguments and its context.
class AgentTool {
 public:
  virtual ~AgentTool() = default;

  virtual const ToolDefinition& definition() const = 0;
  virtual ToolKind kind() const = 0;
  // Runs one call on the caller's thread. Throws to report failure (a
  // ToolFailure carries the exact text for the model).
  virtual ToolOutput run(const core::JSONValue& arguments, ToolContext& context) const = 0;

  const std::string& name() const { return definition().name; }
};

}  // namespace corvane::agent
