#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/tool_services.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/integrations/connectors/google_connector.h"
#include "corvane/integrations/connectors/microsoft_backend.h"
#include "corvane/integrations/mcp/remote_mcp_tools.h"
#include "corvane/integrations/tools/server_bridged_tools.h"

namespace corvane::commands {
class CommandManager;
}
namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::integrations {
class LocalMCPManager;
}

namespace corvane::app {

// What the builders of one turn leave for the run to deal with: the names
// of servers that could not be reached (a notice) and what must be closed
// when the run ends (remote MCP sessions). Safe from any thread.
class TurnResources {
 public:
  void addUnavailable(std::vector<std::string> names);
  std::vector<std::string> unavailable() const;
  // A server not used because it speaks another protocol version.
  struct VersionRefusal {
    std::string server;
    std::string version;  // what the server answered with
  };
  void addVersionRefusals(const std::vector<std::pair<std::string, std::string>>& refusals);
  std::vector<VersionRefusal> versionRefusals() const;
  void atEnd(std::function<void()> close);
  // Runs every closer once, in the order they came.
  void end();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> unavailable_;
  std::vector<VersionRefusal> versionRefusals_;
  std::vector<std::function<void()>> closers_;
};

// The description of one agent turn the chat run coordinator hands to the
// tool builders.
struct ToolSelection {
  bool planMode = false;
  bool goalActive = false;
  bool offline = false;
  bool hasWorkspace = false;
  bool commandsEnabled = false;
  core::JSONValue toolSettings = core::JSONValue::object();
  std::vector<std::string> cloudFileNames;
  agent::CommandAdminPolicy commandPolicy;
  bool modelSeesImages = false;
  std::string threadID;
  integrations::ImageGenerationSources imageSources;
  // The chat belongs to an assistant, lesson, voice bot or workflow: such
  // chats are given no connector tools.
  bool libraryChat = false;
  // Where the builders leave what the run must close; none: nothing is kept.
  std::shared_ptr<TurnResources> resources;
  // The edition the run belongs to: the school edition's own tools are
  // offered in it only.
  foundation::DesktopBrand brand = foundation::currentDesktopBrand();
};

// A chat record holding a non-empty text under "assistentId", "lesId",
// "spraakId" or "workflowId".
bool isLibraryChat(const backend::DocumentData& chat);

using AgentToolList = std::vector<std::shared_ptr<const agent::AgentTool>>;

// The tool families of a turn and in which form each is offered; what the
// eight builders decide, as a plain value so the rules can be tested
// whichever tool modules are linked.
struct ToolFamilies {
  enum class Form { off, full, planSubset, readOnly, offline };
  Form files = Form::full;         // full: all eight; planSubset: the six basic ones
  Form integrations = Form::off;   // planSubset: the plan-mode allow list
  Form commands = Form::off;
  Form git = Form::off;            // offline: the local git tools only
  Form office = Form::off;
  Form browserPages = Form::off;
  Form localMCP = Form::off;       // readOnly in plan mode
  bool planning = true;            // always offered

  friend bool operator==(const ToolFamilies&, const ToolFamilies&) = default;
};

// A turn's tools are switched off when its settings are a non-empty object
// whose every member is "disabled" or "hidden" (exact spelling).
bool toolsSwitchedOff(const core::JSONValue& toolSettings);
ToolFamilies selectToolFamilies(const ToolSelection& selection);

// The plan-mode allow list of the integration tools.
inline constexpr std::string_view kPlanModeIntegrationTools[] = {
    "app_help_search", "search_documents", "internet_search", "search_images", "get_weather",
    "wolfram_alpha",   "slo_search",       "wikipedia_search", "wikiwijs_search"};

// Picks the agent's tools for each turn: builders run in order and the first
// tool of a name wins. One per workspace.
class AgentToolbox {
 public:
  using Builder = std::function<AgentToolList(const agent::ToolContext*, const ToolSelection&)>;

  agent::ToolServices services;
  std::vector<Builder> builders;

  AgentToolList tools(const agent::ToolContext* context, const ToolSelection& selection) const;
};

// What the standard builders use of the runtime host.
struct StandardToolSources {
  // The local MCP servers; none: no local MCP tools.
  std::shared_ptr<integrations::LocalMCPManager> localMCP;
  // The process's command manager (must outlive the tool box); null: no
  // command or browser-page tools.
  commands::CommandManager* commands = nullptr;
};

// Running local servers that are never offered through the local MCP
// builder (their tools come in as connector tools).
inline constexpr std::string_view kConnectorMCPServerIDs[] = {"google-workspace", "microsoft-365"};

// The standard builders, in the fixed order: files, integrations, local
// commands, git, office, browser pages, local MCP servers, planning. The
// browser-page tools are offered only when the run's agent host has a
// built-in browser (a commands::BrowserPageHost).
void installStandardBuilders(AgentToolbox& toolbox, StandardToolSources sources = {});

// Where the connector tools of the signed-in user come from.
struct ConnectorToolSource {
  std::string uid;
  // The connector types the user has connected (read at every turn).
  std::function<std::vector<std::string>()> connectors;
  // One callable of the backend (name, payload) -> data.
  integrations::BackendCall call;
  integrations::MicrosoftCapabilityCache* cache = nullptr;  // must outlive the tool box
  // The process's shared HTTP client for the Google interfaces.
  std::shared_ptr<core::HttpClient> http;
  std::string googleBase = std::string(integrations::GoogleConnector::defaultBase);
};

// The backend's callables through the gateway (which must outlive the
// returned function), as the connector tools call them.
integrations::BackendCall callableThrough(foundation::FunctionGateway& gateway);

// The Google OAuth access token of the signed-in user: "accessTokens" then
// "Google" of "getConnectorOAuthRuntimeTokens"; none on any error or shape.
std::optional<std::string> googleAccessToken(const integrations::BackendCall& call);

// The connector tools of one turn: nothing offline, in a library chat or
// without connectors;
// the Google tools when a Google type is connected and a token came back,
// then the Microsoft tools the backend allows; in plan mode only the
// catalogue's read-only ones. Never fails.
AgentToolList connectorTools(const ConnectorToolSource& source, const ToolSelection& selection);

// Appends the connector tools as the last builder (after the standard ones,
// where the run's remote tools go).
void installConnectorBuilder(AgentToolbox& toolbox, ConnectorToolSource source);

// The remote MCP servers of the signed-in user's turns.
struct RemoteToolSource {
  // The user's switched-on remote MCP server entries, as the settings keep
  // them (read at every turn).
  std::function<std::vector<core::JSONValue>()> entries;
  // One callable of the backend, for the tokens of connector servers.
  integrations::BackendCall call;
  integrations::RemoteMCPOptions options;
};

// The servers, their credentials by server id and the names of the servers
// that cannot be reached, from the settings entries: a connector's server
// from "getMcpOAuthRuntimeTokens", one added by address from the entry
// itself. Never fails.
struct RemoteCredentials {
  std::vector<integrations::RemoteMCPServer> servers;
  std::map<std::string, integrations::RemoteMCPToken> tokens;
  std::vector<std::string> unavailable;
};
RemoteCredentials mcpServerCredentials(const std::vector<core::JSONValue>& entries,
                                       const integrations::BackendCall& call);

// The tools of the remote servers for one turn: nothing offline, in a chat
// of an assistant, lesson, voice bot or workflow, or without servers; in plan mode only the read-only ones. A server that does not
// answer is left out. Never fails.
AgentToolList remoteMCPTools(const RemoteToolSource& source, const ToolSelection& selection);

// Appends the remote MCP tools as a builder (before the connector tools).
void installRemoteMCPBuilder(AgentToolbox& toolbox, RemoteToolSource source);

}  // namespace corvane::app
