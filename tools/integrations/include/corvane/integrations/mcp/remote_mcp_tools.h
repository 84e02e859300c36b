#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"
#include "corvane/integrations/mcp/remote_mcp_connection.h"

namespace corvane::integrations {

// One remote MCP server as the user's settings (or the backend's connected
// servers) describe it.
struct RemoteMCPServer {
  std::string id;  // never empty; the token table is keyed by it
  std::string name;
  std::string url;
  std::string transport = "http";  // "stdio" marks a server that is not remote
  std::string authType = "none";   // "oauth", "bearer", "api-key"; anything else sends no credential
  std::optional<std::string> apiKeyHeader;
  std::map<std::string, std::string> headers;
  std::optional<std::vector<std::string>> enabledTools;  // absent: every tool
  std::vector<std::string> requiredScopes;
  friend bool operator==(const RemoteMCPServer&, const RemoteMCPServer&) = default;

  // A settings entry; members of the wrong type count as absent. Nothing
  // when the entry has no usable id.
  static std::optional<RemoteMCPServer> fromJSON(const core::JSONValue& entry);
};

// The credential of one server.
struct RemoteMCPToken {
  std::string accessToken;  // never empty
  std::optional<std::string> scope;  // granted scopes separated by white space
  friend bool operator==(const RemoteMCPToken&, const RemoteMCPToken&) = default;

  static std::optional<RemoteMCPToken> fromJSON(const core::JSONValue& entry);
};

// One tool of a remote server, offered as "<prefix>__<tool>". Runs may
// overlap; they share the server's connection.
class RemoteMCPTool final : public agent::AgentTool {
 public:
  static constexpr double kCallTimeout = 600;

  RemoteMCPTool(std::string serverName, MCPToolInfo tool, std::shared_ptr<RemoteMCPConnection> connection,
                agent::ToolDefinition definition, agent::ToolKind kind);

  const agent::ToolDefinition& definition() const override { return definition_; }
  agent::ToolKind kind() const override { return kind_; }
  // Throws core::CancelledError when the run's stop token ends the call,
  // agent::MCPToolError for every other failure.
  agent::ToolOutput run(const core::JSONValue& arguments, agent::ToolContext& context) const override;

  const std::string& serverName() const noexcept { return serverName_; }
  const MCPToolInfo& tool() const noexcept { return tool_; }
  const std::shared_ptr<RemoteMCPConnection>& connection() const noexcept { return connection_; }

 private:
  std::string serverName_;
  MCPToolInfo tool_;
  std::shared_ptr<RemoteMCPConnection> connection_;
  agent::ToolDefinition definition_;
  agent::ToolKind kind_;
};

// How the remote servers of a run are reached.
struct RemoteMCPOptions {
  std::shared_ptr<core::HttpClient> client;  // none: each connection makes its own
  // Servers on these hosts (lower case) get a connection but neither a
  // session nor tools: the learning-material search has its own tool.
  std::set<std::string> learningMaterialHosts = {"wszoeken.edurep.kennisnet.nl", "mcp.edurep.kennisnet.nl"};
};

// The remote MCP servers of one agent run: all are connected at once, the
// tools of those that answered are offered, the names of those that did not
// are listed as unavailable (a failing server never stops the run).
class RemoteMCPTools {
 public:
  static constexpr double kInitializeTimeout = 60;
  static constexpr double kListTimeout = 60;

  using Options = RemoteMCPOptions;

  // Every offered name is unique in the run and at most
  // kMaxOfferedToolNameLength long (uniqueToolName); a server offers at most
  // kMaxOfferedToolsPerServer tools and the run at most kMaxOfferedTools.
  // `notes` says, per server in server order, what was left out.
  struct Setup {
    std::vector<std::shared_ptr<agent::AgentTool>> tools;
    std::vector<std::string> unavailable;
    std::vector<std::shared_ptr<RemoteMCPConnection>> connections;
    // What of the servers' listings is not offered, and why a server that
    // speaks another protocol version was not used.
    std::vector<std::string> notes;
    // The servers refused for their protocol version: name, and the version
    // each answered with.
    std::vector<std::pair<std::string, std::string>> versionRefusals;
    // Closes every connection in turn. Never throws.
    void close();
  };

  struct Connected {
    std::shared_ptr<RemoteMCPConnection> connection;
    std::vector<std::shared_ptr<agent::AgentTool>> tools;
    std::vector<std::string> notes;  // what of the server's listing is not offered
  };

  // Never throws: every failure ends in `unavailable`. The stop token ends
  // every server's handshake.
  static Setup setup(const std::vector<RemoteMCPServer>& servers, const std::map<std::string, RemoteMCPToken>& tokens,
                     const Options& options = {}, std::stop_token stop = {});
  // One server: its connection (closed again when connecting fails) and its
  // offered tools.
  static Connected connect(const RemoteMCPServer& server, const std::optional<std::string>& prefix,
                           const std::optional<RemoteMCPToken>& token, const Options& options = {},
                           std::stop_token stop = {});
  // Throws MCPClientError when an OAuth token lacks a required scope.
  static std::map<std::string, std::string> authHeaders(const RemoteMCPServer& server,
                                                        const std::optional<RemoteMCPToken>& token);
  static std::string serverPrefix(const std::string& name);
  static std::vector<std::string> uniquePrefixes(const std::vector<std::string>& names, std::set<std::string>& taken);
};

}  // namespace corvane::integrations
