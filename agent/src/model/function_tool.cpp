/*
 * Pairs a tool's definition and kind with the callable that does its work; run hands arguments and
 * context straight to that callable.
 */
#include "corvane/agent/model/function_tool.h"

namespace corvane::agent {

FunctionTool::FunctionTool(ToolDefinition definition, ToolKind kind, Body body)
    : definition_(std::move(definition)), kind_(kind), body_(std::move(body)) {}

ToolOutput FunctionTool::run(const core::JSONValue& arguments, ToolContext& context) const {
  return body_(arguments, context);
}

}  // namespace corvane::agent
