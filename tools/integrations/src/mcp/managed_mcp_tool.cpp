/*
 * Presents one tool of a locally managed MCP server as a tool the agent can run. The constructor
 * fixes the offered name, description and kind; run() then asks the manager for a connection,
 * sends the call and turns the answer into tool output. Failures of the lookup and the call become
 * MCPToolError, while cancellation stays CancelledError, so the two remain distinct for the
 * caller.
 */
#include "corvane/integrations/mcp/managed_mcp_tool.h"

#include "corvane/agent/runner/mcp_tool_error.h"
#include "corvane/core/cancellation.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/mcp/mcp_tool_text.h"

namespace corvane::integrations {

// The same schema without properties serves each tool. The server's own input schema reaches the
// agent only as text in the description. It is built once, on first use.
const core::JSONValue& ManagedMCPTool::parametersSchema() {
  static const core::JSONValue schema = [] {
    core::JSONValue::Object object;
    object.set("$schema", core::JSONValue("https://json-schema.org/draft/2020-12/schema"));
    object.set("type", core::JSONValue("object"));
    object.set("properties", core::JSONValue(core::JSONValue::Object{}));
    object.set("additionalProperties", core::JSONValue(false));
    return core::JSONValue(std::move(object));
  }();
  return schema;
}

ManagedMCPTool::ManagedMCPTool(std::string serverID, MCPToolInfo tool, std::shared_ptr<LocalMCPManager> manager,
                               std::optional<std::string> offeredName)
    : serverID_(std::move(serverID)), tool_(std::move(tool)), manager_(std::move(manager)) {
  // The parameters were moved from in the initializer list, so the body must read serverID_ and
  // tool_ instead.
  definition_.name = offeredName ? std::move(*offeredName) : agentToolName(serverID_, tool_.name);
  definition_.description =
      (tool_.description && !tool_.description->empty()) ? *tool_.description : "Local MCP tool: " + tool_.name;
  if (tool_.inputSchema) definition_.description += "\n\nInput schema: " + tool_.inputSchema->compactText();
  definition_.parameters = parametersSchema();
  kind_ = tool_.readOnly() ? agent::ToolKind::readOnly : agent::ToolKind::unknown;
}

agent::ToolOutput ManagedMCPTool::run(const core::JSONValue& arguments, agent::ToolContext& context) const {
  const std::stop_token stop = context.stopToken();
  if (stop.stop_requested()) throw core::CancelledError();
  std::shared_ptr<MCPStdioConnection> connection;
  try {
    // Looked up on each call rather than kept, so the tool does not hold on to a connection
    // between calls.
    connection = manager_->toolConnection(serverID_, tool_.name);
  } catch (const MCPManagerError& e) {
    throw agent::MCPToolError(e.message());
  }
  OrderedJSON result;
  try {
    result = connection->callTool(tool_.name, arguments, MCPStdioConnection::Seconds(LocalMCPManager::kToolCallTimeout),
                                  stop);
  } catch (const core::CancelledError&) {
    throw core::CancelledError();
  } catch (const std::exception& e) {
    // An error that arrives once a stop is requested may only be its consequence, so it is
    // reported as cancellation.
    if (stop.stop_requested()) throw core::CancelledError();
    throw agent::MCPToolError(e.what());
  }
  // An MCP result: its content parts, and its "isError" as the outcome. A
  // server that answers anything else has that text passed on as it is.
  if (result.objectValue() && (result.member("content") || result.member("structuredContent") || result.member("isError")))
    return toolResultOutput(result);
  // A plain string is passed without JSON quotes; other values, such as [1,2], become compact JSON
  // text.
  std::string text = result.stringValue() ? *result.stringValue() : result.compactText();
  return agent::ToolOutput::text(limitToolText(text));
}

}  // namespace corvane::integrations
