#pragma once

#include <functional>

#include "corvane/agent/model/agent_tool.h"

namespace corvane::agent {

// The common tool: a definition, a kind and a body. run() passes the body's
// result or error on unchanged.
class FunctionTool final : public AgentTool {
 public:
  // Called from any thread, possibly for several calls at once.
  using Body = std::function<ToolOutput(const core::JSONValue& arguments, ToolContext& context)>;

  FunctionTool(ToolDefinition definition, ToolKind kind, Body body);

  const ToolDefinition& definition() const override { return definition_; }
  ToolKind kind() const override { return kind_; }
  ToolOutput run(const core::JSONValue& arguments, ToolContext& context) const override;

 private:
  const ToolDefinition definition_;
  const ToolKind kind_;
  const Body body_;
};

}  // namespace corvane::agent
