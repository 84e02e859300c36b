#pragma once

#include <memory>
#include <optional>
#include <string>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"

namespace corvane::integrations {

class LocalMCPManager;

// One tool of a running local MCP server as the agent sees it. The model gets
// the server's description with the input schema as text and a fixed empty
// parameters schema; a call goes to the server as "tools/call" and its
// answer comes back as bounded text. Failures are thrown as
// agent::MCPToolError (the run loop never shows the server's text to the
// model), cancellation as core::CancelledError.
class ManagedMCPTool final : public agent::AgentTool {
 public:
  // `offeredName` is the name the manager made unique among the run's tools;
  // without it the tool is named agentToolName(serverID, tool.name). A call
  // always goes to the server's tool of exactly `tool.name`.
  ManagedMCPTool(std::string serverID, MCPToolInfo tool, std::shared_ptr<LocalMCPManager> manager,
                 std::optional<std::string> offeredName = std::nullopt);

  const agent::ToolDefinition& definition() const override { return definition_; }
  agent::ToolKind kind() const override { return kind_; }
  agent::ToolOutput run(const core::JSONValue& arguments, agent::ToolContext& context) const override;

  const std::string& serverID() const noexcept { return serverID_; }
  const MCPToolInfo& tool() const noexcept { return tool_; }

  // {"$schema": draft 2020-12, "type": "object", "properties": {},
  //  "additionalProperties": false}, built once.
  static const core::JSONValue& parametersSchema();

 private:
  std::string serverID_;
  MCPToolInfo tool_;
  std::shared_ptr<LocalMCPManager> manager_;
  agent::ToolDefinition definition_;
  agent::ToolKind kind_;
};

}  // namespace corvane::integrations
