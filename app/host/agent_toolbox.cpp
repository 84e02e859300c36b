/*
 * Decides which tools an agent gets for one turn and gathers them into a single list. The install
 * functions fill an AgentToolbox with builders, and its tools method runs them in order for a
 * ToolSelection, which tells whether the turn is offline, in plan mode, has a workspace and so on.
 * Connector and remote MCP builders also fetch tokens through a BackendCall; their failures mostly
 * shrink the list instead of ending the turn. What a builder opens or could not reach is recorded
 * in the selection's TurnResources, whose end method must be called to close the sessions.
 */
#include "host/agent_toolbox.h"

#include <algorithm>
#include <set>

#include "corvane/commands/browser_page_host.h"
#include "corvane/commands/command_tools.h"
#include "corvane/files/file_tools.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/school_only_tools.h"
#include "corvane/git/git_tools.h"
#include "corvane/integrations/connectors/connector_tools.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/tools/integration_tools.h"
#include "corvane/office/scripts/office_python.h"
#include "corvane/office/tools/office_tools.h"

namespace corvane::app {

void TurnResources::addUnavailable(std::vector<std::string> names) {
  std::lock_guard lock(mutex_);
  for (auto& name : names) unavailable_.push_back(std::move(name));
}

// Returns a copy made under the lock, so the caller can go through it while a builder adds more
// names.
std::vector<std::string> TurnResources::unavailable() const {
  std::lock_guard lock(mutex_);
  return unavailable_;
}

void TurnResources::addVersionRefusals(const std::vector<std::pair<std::string, std::string>>& refusals) {
  std::lock_guard lock(mutex_);
  for (const auto& [server, version] : refusals) versionRefusals_.push_back({server, version});
}

std::vector<TurnResources::VersionRefusal> TurnResources::versionRefusals() const {
  std::lock_guard lock(mutex_);
  return versionRefusals_;
}

// Closers run in the order they were added. One added after end has run waits for the next call of
// end.
void TurnResources::atEnd(std::function<void()> close) {
  std::lock_guard lock(mutex_);
  closers_.push_back(std::move(close));
}

// The closers are swapped out under the lock and run after it is released, so a slow close blocks
// no other caller and a closer may itself use this object. The swap also leaves the list empty, so
// a second call does not close the same session twice.
void TurnResources::end() {
  std::vector<std::function<void()>> closers;
  {
    std::lock_guard lock(mutex_);
    closers.swap(closers_);
  }
  for (auto& close : closers) {
    try {
      close();
    } catch (const std::exception&) {
      // A session that cannot be closed ends with its server's time-out.
    }
  }
}

// True only when there is at least one setting and each of them says "disabled" or "hidden". A
// value may be that text itself or an object with "enabled" as a flag or a text. So {"a":
// "disabled", "b": {"enabled": false}} gives true, and adding "c": {"enabled": true} gives false.
// Settings that are empty or not an object switch nothing off.
bool toolsSwitchedOff(const core::JSONValue& toolSettings) {
  const auto* members = toolSettings.objectValue();
  if (members == nullptr || members->empty()) return false;
  for (const auto& [name, value] : *members) {
    // Stays empty when the value has no form known here, and an empty state counts as not switched
    // off, so one unreadable setting keeps the tools on.
    std::string state;
    if (const std::string* text = value.stringValue()) {
      state = *text;
    } else if (const core::JSONValue* enabled = value.member("enabled")) {
      if (const auto flag = enabled->boolValue()) {
        state = *flag ? "enabled" : "disabled";
      } else if (const std::string* named = enabled->stringValue()) {
        state = *named;
      }
    }
    if (state != "disabled" && state != "hidden") return false;
  }
  return true;
}

// Turns the selection into one form per family; a family whose condition fails keeps the form of a
// default ToolFamilies. The commands, git, office and browser builders ask this function, while
// the files, integrations, local MCP and planning builders test the selection themselves. A
// changed rule for those four has to be changed in both places.
ToolFamilies selectToolFamilies(const ToolSelection& s) {
  using Form = ToolFamilies::Form;
  const bool off = toolsSwitchedOff(s.toolSettings);
  ToolFamilies f;
  // Files are never left out: without a workspace, in plan mode or with the tools switched off,
  // the plan subset remains.
  f.files = s.hasWorkspace && !s.planMode && !off ? Form::full : Form::planSubset;
  // Plan mode is tested before the switch, so a planning turn keeps its subset even when the
  // chat's tools are switched off. integrationTools follows the same order.
  if (!s.offline) f.integrations = s.planMode ? Form::planSubset : (off ? Form::off : Form::full);
  if (s.hasWorkspace && s.commandsEnabled && !s.planMode && !off) f.commands = Form::full;
  if (s.hasWorkspace && !s.planMode && !off) f.git = s.offline ? Form::offline : Form::full;
  if (s.hasWorkspace && !s.planMode && !off) f.office = Form::full;
  if (!s.planMode && !off) f.browserPages = Form::full;
  // The chat's tool switch is deliberately absent from this condition: only being offline or in
  // plan mode changes the local MCP form.
  if (!s.offline) f.localMCP = s.planMode ? Form::readOnly : Form::full;
  f.planning = true;
  return f;
}

// The first tool with a given name wins and later ones are dropped, so the order of the builders
// is also their priority. If the files builder and an MCP server both offered a tool "read", the
// files one would stay. Empty pointers are skipped.
AgentToolList AgentToolbox::tools(const agent::ToolContext* context, const ToolSelection& selection) const {
  AgentToolList result;
  std::set<std::string, std::less<>> seen;
  for (const Builder& builder : builders) {
    for (auto& tool : builder(context, selection)) {
      if (tool && seen.insert(tool->name()).second) result.push_back(std::move(tool));
    }
  }
  return result;
}

namespace {

template <typename Keep>
AgentToolList kept(AgentToolList tools, Keep keep) {
  // The remaining tools keep their order. Each entry is dereferenced here, before the toolbox
  // skips empty pointers, so the list must not hold any.
  tools.erase(std::remove_if(tools.begin(), tools.end(), [&](const auto& tool) { return !keep(*tool); }), tools.end());
  return tools;
}

AgentToolList integrationTools(const ToolSelection& s) {
  if (s.offline || (!s.planMode && toolsSwitchedOff(s.toolSettings))) return {};
  integrations::IntegrationToolOptions options;
  options.planMode = s.planMode;
  options.goalActive = s.goalActive;
  options.toolSettings = s.toolSettings;
  options.cloudFileNames = s.cloudFileNames;
  options.imageSources = s.imageSources;
  options.includeSubagentAndTodos = true;
  // The edition filter comes first and applies in plan mode too; the plan list below can only
  // narrow what the brand already has.
  auto tools = kept(integrations::IntegrationTools::tools(options), [&](const agent::AgentTool& tool) {
    return foundation::editionHasTool(tool.name(), s.brand);
  });
  if (!s.planMode) return tools;
  return kept(std::move(tools), [](const agent::AgentTool& tool) {
    return std::find(std::begin(kPlanModeIntegrationTools), std::end(kPlanModeIntegrationTools), tool.name()) !=
           std::end(kPlanModeIntegrationTools);
  });
}

// Offers tools only from servers that are running at this moment, so a server started later
// appears when the list is next built. Servers listed in kConnectorMCPServerIDs are passed over.
// Plan mode goes by each tool's kind, since the names of these tools are not known beforehand.
AgentToolList localMCPTools(const std::shared_ptr<integrations::LocalMCPManager>& manager, const ToolSelection& s) {
  if (s.offline || !manager) return {};
  std::vector<std::string> ids;
  for (const auto& info : manager->infos()) {
    if (info.status != integrations::MCPServerInfo::Status::running) continue;
    if (std::find(std::begin(kConnectorMCPServerIDs), std::end(kConnectorMCPServerIDs), info.id) !=
        std::end(kConnectorMCPServerIDs))
      continue;
    ids.push_back(info.id);
  }
  if (ids.empty()) return {};
  auto tools = integrations::IntegrationTools::localMCPTools(manager, ids, false);
  if (!s.planMode) return tools;
  return kept(std::move(tools), [](const agent::AgentTool& tool) { return tool.kind() == agent::ToolKind::readOnly; });
}

// Returns its tools for every turn, passing offline and plan mode on as options instead of
// stopping on them. Should a name also occur among the integration tools, the integration one
// stays, because that builder runs earlier.
AgentToolList planningTools(const ToolSelection& s) {
  integrations::IntegrationToolOptions options;
  options.offline = s.offline;
  options.planMode = s.planMode;
  options.goalActive = s.goalActive;
  options.includeSubagentAndTodos = true;
  return integrations::IntegrationTools::planningTools(options);
}

}  // namespace

// Nothing is decided at installation: each builder looks at the selection again whenever the list
// is built, so one toolbox serves turns with different settings. Keep the numbered order, as it
// settles which tool survives when two share a name.
void installStandardBuilders(AgentToolbox& toolbox, StandardToolSources sources) {
  // 1. Files.
  toolbox.builders.push_back([](const agent::ToolContext*, const ToolSelection& s) {
    return files::FileTools::tools(s.hasWorkspace, s.planMode, toolsSwitchedOff(s.toolSettings));
  });
  // 2. Integrations (search, help, backend-carried and universal tools).
  toolbox.builders.push_back([](const agent::ToolContext*, const ToolSelection& s) { return integrationTools(s); });
  // 3. Local commands: with an approved folder, commands allowed by the
  // organisation and the device, outside plan mode.
  toolbox.builders.push_back([commands = sources.commands](const agent::ToolContext*, const ToolSelection& s) {
    if (commands == nullptr || selectToolFamilies(s).commands != ToolFamilies::Form::full) return AgentToolList{};
    return commands::CommandTools::commandTools(*commands);
  });
  // 4. Git: with an approved folder outside plan mode, the ten git tools
  // (offline the five local ones). The signed-in account comes from the
  // run's agent host when it is a git::GitHubAccountSource.
  toolbox.builders.push_back([](const agent::ToolContext*, const ToolSelection& s) {
    const auto form = selectToolFamilies(s).git;
    if (form == ToolFamilies::Form::off) return AgentToolList{};
    return git::GitToolSet(git::GitToolOptions{}).tools(form == ToolFamilies::Form::offline);
  });
  // 5. Office: only with a work folder, outside plan mode, unless the chat's
  // tools are switched off.
  toolbox.builders.push_back([](const agent::ToolContext*, const ToolSelection& s) -> AgentToolList {
    if (selectToolFamilies(s).office != ToolFamilies::Form::full) return {};
    office::OfficeToolOptions options;
    options.chatImages = &office::OfficeTools::storedChatImages;
    // Exactly one of these two is on: a model that sees images gets image blocks, another gets the
    // pages described.
    options.describePages = !s.modelSeesImages;
    options.renderImageBlocks = s.modelSeesImages;
    options.pdfViaHost = true;
    auto tools = office::OfficeTools::tools(options);
    // Office scripts only with a Python that has the document libraries,
    // office Python allowed, and the sandbox working or local commands on.
    if (office::OfficePython::isAvailable(s.commandPolicy)) tools.push_back(office::officePythonTool());
    return tools;
  });
  // 6. Browser pages: only for a host with a built-in browser to show them in.
  toolbox.builders.push_back([commands = sources.commands](const agent::ToolContext* context, const ToolSelection& s) {
    if (commands == nullptr || selectToolFamilies(s).browserPages != ToolFamilies::Form::full) return AgentToolList{};
    // The cast also gives null for a context without a host, so both that case and a host of
    // another type end without browser tools.
    if (context == nullptr || dynamic_cast<commands::BrowserPageHost*>(context->host().get()) == nullptr)
      return AgentToolList{};
    return commands::CommandTools::browserPageTools(*commands);
  });
  // 7. The running local MCP servers.
  toolbox.builders.push_back([manager = std::move(sources.localMCP)](const agent::ToolContext*, const ToolSelection& s) {
    return localMCPTools(manager, s);
  });
  // 8. Planning.
  toolbox.builders.push_back([](const agent::ToolContext*, const ToolSelection& s) { return planningTools(s); });
}

// The returned call keeps a reference to the gateway, so the gateway must outlive every copy of
// it, including those stored in the toolbox's builders.
integrations::BackendCall callableThrough(foundation::FunctionGateway& gateway) {
  return [&gateway](const std::string& name, const core::JSONValue& payload, std::stop_token stop) {
    return foundation::BackendCallable(gateway, name).call(payload, std::move(stop));
  };
}

// Each way of not getting a token ends in the same empty result: no call, an exception, a missing
// member, a value that is not text, or an empty text. The caller therefore needs a single test.
// The default stop token passed here can never request a stop, so ending the turn does not cancel
// this request.
std::optional<std::string> googleAccessToken(const integrations::BackendCall& call) {
  if (!call) return std::nullopt;
  try {
    const core::JSONValue answer = call("getConnectorOAuthRuntimeTokens",
                                        core::JSONValue::object({{"providers", core::JSONValue::array({"Google"})}}), {});
    const core::JSONValue* tokens = answer.member("accessTokens");
    const core::JSONValue* google = tokens != nullptr ? tokens->member("Google") : nullptr;
    if (google == nullptr || google->stringValue() == nullptr || google->stringValue()->empty()) return std::nullopt;
    return *google->stringValue();
  } catch (const std::exception&) {
    // No token leaves the Google tools out; the run goes on without them.
    return std::nullopt;
  }
}

// One filled id among the four keys is enough. A chat with an empty "assistentId" and "workflowId"
// set to "w1" is a library chat; one where all four are missing, empty or not text is not. The
// connector and remote MCP tools are left out for such chats.
bool isLibraryChat(const backend::DocumentData& chat) {
  for (const char* key : {"assistentId", "lesId", "spraakId", "workflowId"}) {
    const auto found = chat.find(key);
    if (found == chat.end()) continue;
    if (const std::string* id = found->second.stringValue(); id != nullptr && !id->empty()) return true;
  }
  return false;
}

AgentToolList connectorTools(const ConnectorToolSource& source, const ToolSelection& selection) {
  // Nothing is asked of the backend for a turn that gets no connector tools.
  if (selection.offline || selection.libraryChat || !source.connectors) return {};
  const std::vector<std::string> connectors = source.connectors();
  if (connectors.empty()) return {};
  AgentToolList tools;
  const auto google = integrations::ConnectorTools::googleConnectors();
  // The token is requested only when at least one connector is a Google one, which saves a backend
  // call for the other chats. That single token then serves all the Google tools.
  if (std::any_of(connectors.begin(), connectors.end(), [&](const auto& c) { return google.count(c) > 0; })) {
    if (const auto token = googleAccessToken(source.call); token && source.http) {
      for (auto& tool : integrations::GoogleConnector::tools(connectors, *token, source.http, source.googleBase))
        tools.push_back(std::move(tool));
    }
  }
  // Independent of the Google part above: a missing Google token does not keep the Microsoft tools
  // out.
  if (source.call && source.cache != nullptr) {
    auto backend = std::make_shared<integrations::CallableMicrosoftBackend>(source.uid, source.call, *source.cache);
    for (auto& tool : integrations::ConnectorTools::microsoftTools(connectors, std::move(backend)))
      tools.push_back(std::move(tool));
  }
  if (!selection.planMode) return tools;
  // Plan mode goes by a fixed set of names here, not by the tool's kind as for MCP servers, so a
  // new reading tool has to be in that set to show up while planning.
  const auto readOnly = integrations::ConnectorTools::readOnlyToolNames();
  return kept(std::move(tools), [&](const agent::AgentTool& tool) { return readOnly.count(tool.name()) > 0; });
}

// The builder goes at the end of the list. Installed after the standard builders, its tools give
// way to a standard tool of the same name.
void installConnectorBuilder(AgentToolbox& toolbox, ConnectorToolSource source) {
  toolbox.builders.push_back([source = std::move(source)](const agent::ToolContext*, const ToolSelection& s) {
    return connectorTools(source, s);
  });
}

namespace {

// A missing member and one that is not text both give an empty string, so callers test for
// emptiness only.
std::string stringMember(const core::JSONValue& value, std::string_view key) {
  const core::JSONValue* member = value.member(key);
  return member != nullptr && member->stringValue() != nullptr ? *member->stringValue() : std::string();
}

// A connector's server: its element of the backend's answer, its token
// under the entry's id. False when the server cannot be had.
bool connectorServer(const core::JSONValue& entry, const std::string& connectorId,
                     const integrations::BackendCall& call, RemoteCredentials& out) {
  core::JSONValue answer;
  try {
    if (!call) return false;
    answer = call("getMcpOAuthRuntimeTokens",
                  core::JSONValue::object({{"connectorIds", core::JSONValue::array({connectorId})}}), {});
  } catch (const std::exception&) {
    return false;
  }
  const core::JSONValue* servers = answer.member("servers");
  if (servers == nullptr || servers->arrayValue() == nullptr) return false;
  const core::JSONValue* match = nullptr;
  for (const auto& element : *servers->arrayValue()) {
    if (stringMember(element, "connectorId") == connectorId) {
      match = &element;
      break;
    }
  }
  // A separate second pass, so that a match on "connectorId" anywhere in the list goes before a
  // match on "id". Looking for "c1" in [{"id": "c1", "connectorId": "c2"}, {"connectorId": "c1"}]
  // picks the second element; a single loop testing both would have stopped at the first.
  if (match == nullptr) {
    for (const auto& element : *servers->arrayValue()) {
      if (stringMember(element, "id") == connectorId) {
        match = &element;
        break;
      }
    }
  }
  if (match == nullptr) return false;
  auto server = integrations::RemoteMCPServer::fromJSON(*match);
  // An element that does not parse is skipped without a note.
  if (!server || server->url.empty()) return true;
  if (const std::string name = stringMember(entry, "name"); !name.empty()) server->name = name;
  std::string id = stringMember(entry, "id");
  if (id.empty()) id = connectorId;
  // The answer files the token under the connector's id, but it is stored under the entry's id.
  // With entry "e1" and connector "c7", it is looked up as "c7" and kept as "e1". Without a
  // readable token the server is still added.
  if (const core::JSONValue* tokens = answer.member("tokens"); tokens != nullptr && tokens->objectValue() != nullptr) {
    if (const core::JSONValue* token = tokens->objectValue()->find(connectorId)) {
      if (auto parsed = integrations::RemoteMCPToken::fromJSON(*token)) out.tokens.insert_or_assign(id, *parsed);
    }
  }
  // The tokens are keyed by the server's id: the entry's id stays its id.
  server->id = id;
  out.servers.push_back(std::move(*server));
  return true;
}

}  // namespace

// Sorts each entry into one of two routes: a connector's server and token come from the backend,
// with one call per entry, while any other server is read from the entry itself. A connector that
// fails adds its name to unavailable and the loop goes on, so one failure does not cost the other
// servers.
RemoteCredentials mcpServerCredentials(const std::vector<core::JSONValue>& entries,
                                       const integrations::BackendCall& call) {
  RemoteCredentials out;
  for (const auto& entry : entries) {
    if (!entry.isObject()) continue;
    // A server this installation registered itself keeps no sign-in at any
    // backend: it is reached at the address its entry keeps, as one added
    // by address is.
    if (const core::JSONValue* connector = entry.member("connectorId");
        connector != nullptr && connector->stringValue() != nullptr &&
        !connector->stringValue()->starts_with(foundation::kLocalConnectorPrefix)) {
      if (!connectorServer(entry, *connector->stringValue(), call, out)) out.unavailable.push_back(stringMember(entry, "name"));
      continue;
    }
    auto server = integrations::RemoteMCPServer::fromJSON(entry);
    if (!server || server->url.empty()) continue;
    std::string credential = stringMember(entry, "authToken");
    // The apiKey is used only when authToken is missing or empty. With neither, the server is kept
    // without a token.
    if (credential.empty()) credential = stringMember(entry, "apiKey");
    if (!credential.empty()) out.tokens.insert_or_assign(server->id, integrations::RemoteMCPToken{credential, std::nullopt});
    out.servers.push_back(std::move(*server));
  }
  return out;
}

// Asks for the entries, resolves their credentials, opens the connections and returns the tools. A
// failure while reading the entries or setting up gives an empty list, so the turn continues with
// its other tools.
AgentToolList remoteMCPTools(const RemoteToolSource& source, const ToolSelection& selection) {
  if (selection.offline || selection.libraryChat || !source.entries) return {};
  std::vector<core::JSONValue> entries;
  try {
    entries = source.entries();
  } catch (const std::exception&) {
    return {};
  }
  if (entries.empty()) return {};
  const RemoteCredentials credentials = mcpServerCredentials(entries, source.call);
  // Reported before the test for an empty server list; otherwise a turn in which every connector
  // failed would end without naming any of them.
  if (selection.resources) selection.resources->addUnavailable(credentials.unavailable);
  if (credentials.servers.empty()) return {};
  integrations::RemoteMCPTools::Setup setup;
  try {
    setup = integrations::RemoteMCPTools::setup(credentials.servers, credentials.tokens, source.options);
  } catch (const std::exception&) {
    return {};
  }
  if (selection.resources) {
    selection.resources->addUnavailable(setup.unavailable);
    selection.resources->addVersionRefusals(setup.versionRefusals);
    // The sessions end with the run (a DELETE to each server).
    selection.resources->atEnd([connections = setup.connections] {
      integrations::RemoteMCPTools::Setup opened;
      opened.connections = connections;
      opened.close();
    });
  }
  AgentToolList tools;
  for (auto& tool : setup.tools) {
    if (selection.planMode && tool->kind() != agent::ToolKind::readOnly) continue;
    tools.push_back(std::move(tool));
  }
  return tools;
}

// The source moves into the builder and lives as long as the toolbox keeps it. Its entries are
// asked for again on each build, so a server added between two turns is picked up by the next.
void installRemoteMCPBuilder(AgentToolbox& toolbox, RemoteToolSource source) {
  toolbox.builders.push_back([source = std::move(source)](const agent::ToolContext*, const ToolSelection& s) {
    return remoteMCPTools(source, s);
  });
}

}  // namespace corvane::app
