/*
 * Turns a list of configured MCP servers and their tokens into tools an agent can call, and passes
 * each call on to the server it came from. setup() gives the servers distinct name prefixes, runs
 * connect() for them in parallel and then merges the results in server order under one overall
 * limit. connect() checks the address, builds the headers, does the handshake, lists the tools and
 * wraps those the configuration enables. A tool shares its connection with the other tools of its
 * server and with the Setup, so Setup::close() ends the connection that run() depends on.
 */
#include "corvane/integrations/mcp/remote_mcp_tools.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "corvane/agent/runner/mcp_tool_error.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/curl_library.h"
#include "corvane/integrations/mcp/mcp_schema.h"
#include "corvane/integrations/mcp/mcp_tool_text.h"
#include "mcp_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

// A missing member and one that is not a string both come back as absent. An empty string comes
// back as present, so a caller that needs content has to test for it.
std::optional<std::string> text(const JSONValue& entry, std::string_view key) {
  const JSONValue* member = entry.member(key);
  if (!member || !member->stringValue()) return std::nullopt;
  return *member->stringValue();
}

// An absent or non-array member stays distinct from an empty array, which connect() relies on:
// without enabledTools every tool passes its filter, with an empty list none does. Elements that
// are not strings are dropped, so ["a", 1, "b"] gives "a" and "b".
std::optional<std::vector<std::string>> texts(const JSONValue& entry, std::string_view key) {
  const JSONValue* member = entry.member(key);
  if (!member || !member->arrayValue()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& element : *member->arrayValue())
    if (element.stringValue()) out.push_back(*element.stringValue());
  return out;
}

using detail::lowered;

using detail::UrlDeleter;

// The lower-cased host of an http(s) URL; absent for anything else.
std::optional<std::string> webHost(const std::string& address) {
  std::unique_ptr<CURLU, UrlDeleter> url(core::curlLibrary().url());
  // The flag lets URLs parse whose scheme libcurl itself does not support, so the scheme test
  // below is what decides.
  if (!url || core::curlLibrary().urlSet(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  // libcurl allocates the text of a URL part and leaves it to the caller to free, hence the copy
  // before the release. A part the URL lacks makes the call fail and is reported as absent.
  const auto get = [&](CURLUPart part) -> std::optional<std::string> {
    char* value = nullptr;
    if (core::curlLibrary().urlGet(url.get(), part, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string out(value);
    core::curlLibrary().free(value);
    return out;
  };
  const std::string scheme = lowered(get(CURLUPART_SCHEME).value_or(""));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const auto host = get(CURLUPART_HOST);
  if (!host || host->empty()) return std::nullopt;
  return lowered(*host);
}

// Runs of white space, also at either end, give no empty entries: "read  write " becomes "read"
// and "write".
std::vector<std::string> splitWhiteSpace(const std::string& value) {
  std::vector<std::string> out;
  std::string current;
  for (const char c : value) {
    // The cast is needed because std::isspace is undefined for negative values, which bytes above
    // 0x7F can have where char is signed.
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!current.empty()) out.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is emptied before the next word is
      // collected.
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

bool isAllowedPrefixCharacter(char32_t scalar) {
  return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') || (scalar >= '0' && scalar <= '9') ||
         scalar == '_' || scalar == '.' || scalar == ':' || scalar == '-';
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace

std::optional<RemoteMCPServer> RemoteMCPServer::fromJSON(const JSONValue& entry) {
  std::optional<std::string> id = text(entry, "id");
  // The second key counts only when "id" is missing or not a string. An "id" that is an empty
  // string does not fall back to it, and the entry is refused on the next line.
  if (!id) id = text(entry, "connectorId");
  if (!id || id->empty()) return std::nullopt;
  RemoteMCPServer server;
  server.id = *id;
  server.name = text(entry, "name").value_or(*id);
  server.url = text(entry, "url").value_or("");
  server.transport = text(entry, "transport").value_or("http");
  server.authType = text(entry, "authType").value_or("none");
  server.apiKeyHeader = text(entry, "apiKeyHeader");
  if (const JSONValue* headers = entry.member("headers"); headers && headers->objectValue())
    for (const auto& [name, value] : *headers->objectValue())
      if (value.stringValue()) server.headers[name] = *value.stringValue();
  // Kept optional, unlike requiredScopes below, because for scopes a missing list and an empty one
  // both mean that nothing is required.
  server.enabledTools = texts(entry, "enabledTools");
  server.requiredScopes = texts(entry, "requiredScopes").value_or(std::vector<std::string>{});
  return server;
}

std::optional<RemoteMCPToken> RemoteMCPToken::fromJSON(const JSONValue& entry) {
  const auto accessToken = text(entry, "accessToken");
  if (!accessToken || accessToken->empty()) return std::nullopt;
  return RemoteMCPToken{*accessToken, text(entry, "scope")};
}

RemoteMCPTool::RemoteMCPTool(std::string serverName, MCPToolInfo tool, std::shared_ptr<RemoteMCPConnection> connection,
                             agent::ToolDefinition definition, agent::ToolKind kind)
    : serverName_(std::move(serverName)),
      tool_(std::move(tool)),
      connection_(std::move(connection)),
      definition_(std::move(definition)),
      kind_(kind) {}

// Cancellation leaves as CancelledError and any other standard exception as an MCPToolError that
// names the tool as it was offered. The server is called with its own name for the tool,
// tool_.name, since the offered name has a prefix and may have been changed to be unique.
agent::ToolOutput RemoteMCPTool::run(const JSONValue& arguments, agent::ToolContext& context) const {
  const std::stop_token stop = context.stopToken();
  if (stop.stop_requested()) throw core::CancelledError();
  OrderedJSON result;
  try {
    result = connection_->callTool(tool_.name, arguments, RemoteMCPConnection::Seconds(kCallTimeout), stop);
  } catch (const core::CancelledError&) {
    throw core::CancelledError();
  } catch (const std::exception& failure) {
    // A stop can surface as some other failure of the transport, so a failure seen after the stop
    // was requested still counts as cancellation.
    if (stop.stop_requested()) throw core::CancelledError();
    throw agent::MCPToolError("Error calling tool " + definition_.name + ": " + failure.what());
  }
  return toolResultOutput(result);
}

void RemoteMCPTools::Setup::close() {
  for (const auto& connection : connections) connection->close();
}

// Maps a server name to characters allowed in a tool name, never returning an empty string. "Café
// 1" becomes "Caf__1", one "_" for the two-byte "é" and one for the space; "9lives" becomes
// "_9lives".
std::string RemoteMCPTools::serverPrefix(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    if (lead < 0x80) {
      out.push_back(isAllowedPrefixCharacter(lead) ? static_cast<char>(lead) : '_');
      ++i;
      continue;
    }
    // One "_" per scalar: skip the continuation bytes of a sequence (a stray
    // byte counts as one scalar on its own).
    out.push_back('_');
    ++i;
    // The high bits of the lead byte give the sequence length: 0xC3 >> 5 is 0x6, so 2; 0xE2 >> 4
    // is 0xE, so 3; 0xF0 >> 3 is 0x1E, so 4. A stray 0x80 matches none and gets 1.
    const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // Stops at the first byte that is not a continuation byte, so a sequence cut short does not
    // swallow the character after it.
    for (std::size_t n = 1; n < length && i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80; ++n)
      ++i;
  }
  if (out.empty()) return "_server";
  const char first = out.front();
  // Digits, ".", ":" and "-" are allowed inside a prefix but not at its start.
  if (!std::isalpha(static_cast<unsigned char>(first)) && first != '_') out.insert(out.begin(), '_');
  return out;
}

// Returns one prefix per name, in the same order, which lets setup() use the server's index for
// both. Names "a", "a" and "a_2" give "a", "a_2" and "a_2_2": the third finds its own base taken
// by the second. Prefixes already in taken are avoided too, and new ones are added to it.
std::vector<std::string> RemoteMCPTools::uniquePrefixes(const std::vector<std::string>& names,
                                                        std::set<std::string>& taken) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    const std::string base = serverPrefix(name);
    std::string candidate = base;
    for (int n = 2; taken.count(candidate); ++n) candidate = base + "_" + std::to_string(n);
    taken.insert(candidate);
    out.push_back(std::move(candidate));
  }
  return out;
}

// Throws when an OAuth server requires scopes the token does not list. Without a token no
// credential is added, and the configured headers are still returned.
std::map<std::string, std::string> RemoteMCPTools::authHeaders(const RemoteMCPServer& server,
                                                               const std::optional<RemoteMCPToken>& token) {
  std::map<std::string, std::string> headers;
  if (server.authType == "oauth" && !server.requiredScopes.empty()) {
    // A missing token, or one without a scope text, counts as granting nothing, so every required
    // scope is then reported as missing.
    const std::vector<std::string> granted =
        token && token->scope ? splitWhiteSpace(*token->scope) : std::vector<std::string>{};
    std::vector<std::string> missing;
    for (const auto& scope : server.requiredScopes)
      if (std::find(granted.begin(), granted.end(), scope) == granted.end()) missing.push_back(scope);
    if (!missing.empty()) throw MCPClientError("MCP OAuth-token mist vereiste scopes: " + joined(missing, ", "));
  }
  if (server.authType == "oauth" || server.authType == "bearer") {
    if (token) headers["Authorization"] = "Bearer " + token->accessToken;
  } else if (server.authType == "api-key") {
    // A configured header whose name contains "api", "key" or "authorization" in any case is taken
    // to carry the credential already, so the token is not added under a second name.
    const bool configured = std::any_of(server.headers.begin(), server.headers.end(), [](const auto& header) {
      const std::string name = lowered(header.first);
      return name.find("api") != std::string::npos || name.find("key") != std::string::npos ||
             name.find("authorization") != std::string::npos;
    });
    if (!configured && token) headers[server.apiKeyHeader.value_or("X-API-Key")] = token->accessToken;
  }
  // Written last, so a configured header replaces a generated one with the same spelling.
  for (const auto& [name, value] : server.headers) headers[name] = value;
  return headers;
}

// Throws if the server cannot be used; setup() turns that into an unavailable server. The tools
// returned already have names unique within this server, but not yet across servers.
RemoteMCPTools::Connected RemoteMCPTools::connect(const RemoteMCPServer& server, const std::optional<std::string>& prefix,
                                                  const std::optional<RemoteMCPToken>& token, const Options& options,
                                                  std::stop_token stop) {
  const std::optional<std::string> host = webHost(server.url);
  if (!host) throw MCPClientError("MCP server " + server.name + " has no web address");
  // Such a host gets a connection without headers, handshake or tools. This comes before
  // authHeaders(), so neither the token nor its scopes play a part.
  if (options.learningMaterialHosts.count(*host))
    return {std::make_shared<RemoteMCPConnection>(server.url, std::map<std::string, std::string>{}, options.client), {}, {}};
  auto connection = std::make_shared<RemoteMCPConnection>(server.url, authHeaders(server, token), options.client);
  std::vector<MCPToolInfo> listed;
  std::vector<std::string> refused;
  try {
    // The order matters: the listening stream sends the session id and protocol version that the
    // handshake stored, and is not opened on the legacy transport the handshake may have chosen.
    // It precedes the listing so that requests the server makes meanwhile can be answered.
    connection->initialize(RemoteMCPConnection::Seconds(kInitializeTimeout), stop);
    connection->listenForServerRequests();
    listed = connection->listTools(RemoteMCPConnection::Seconds(kListTimeout), stop, &refused);
  } catch (...) {
    // Stops the listener thread, which uses the connection, and ends a session the handshake may
    // have opened, before the failure is passed on.
    connection->close();
    throw;
  }
  const std::string base = serverPrefix(server.name);
  const std::string offered = prefix.value_or(base);
  Connected out{connection, {}, {}};
  for (const auto& note : refused) out.notes.push_back("MCP server " + server.name + ": " + note);
  std::set<std::string> taken;
  std::size_t kept = 0;
  for (auto& tool : listed) {
    agent::ToolDefinition definition;
    definition.name = offered + "__" + tool.name;
    if (server.enabledTools) {
      const auto& enabled = *server.enabledTools;
      const auto has = [&](const std::string& entry) {
        return std::find(enabled.begin(), enabled.end(), entry) != enabled.end();
      };
      // The filter accepts a name with the assigned prefix as well as with the plain one. If
      // "docs" was given the prefix "docs_2", its tool "search" is enabled by "*",
      // "docs_2__search", "search" or "docs__search".
      if (!has("*") && !has(definition.name) && !has(tool.name) && !has(base + "__" + tool.name)) continue;
    }
    // Counting goes on past the limit, so that the note below can say how many enabled tools there
    // were. Tools the filter dropped are not in that number.
    if (++kept > kMaxOfferedToolsPerServer) continue;
    // Two tools of one name, or names cut to the models' limit, would
    // otherwise be offered as one.
    definition.name = uniqueToolName(definition.name, offered + "\n" + tool.name, taken);
    definition.description = tool.description.value_or("");
    definition.parameters = normalizedToolSchema(tool.inputSchema);
    // Read before the tool is moved into its wrapper below. A tool not marked as read-only is
    // offered as unknown.
    const agent::ToolKind kind = tool.readOnly() ? agent::ToolKind::readOnly : agent::ToolKind::unknown;
    out.tools.push_back(
        std::make_shared<RemoteMCPTool>(server.name, std::move(tool), connection, std::move(definition), kind));
  }
  if (kept > kMaxOfferedToolsPerServer)
    out.notes.push_back("MCP server " + server.name + " offers " + std::to_string(kept) + " tools; only the first " +
                        std::to_string(kMaxOfferedToolsPerServer) + " are offered, the other " +
                        std::to_string(kept - kMaxOfferedToolsPerServer) + " were left out.");
  return out;
}

// A server that fails does not fail the whole setup: it is listed as unavailable and the others go
// on. The call returns only after every worker has ended, so the slowest server sets its duration.
RemoteMCPTools::Setup RemoteMCPTools::setup(const std::vector<RemoteMCPServer>& servers,
                                            const std::map<std::string, RemoteMCPToken>& tokens, const Options& options,
                                            std::stop_token stop) {
  std::vector<std::string> names;
  for (const auto& server : servers) names.push_back(server.name);
  std::set<std::string> taken;
  const std::vector<std::string> prefixes = uniquePrefixes(names, taken);

  enum class Outcome { skipped, failed, connected };
  // A server with the "stdio" transport stays at skipped, so it is neither connected nor reported
  // as unavailable.
  std::vector<Outcome> outcomes(servers.size(), Outcome::skipped);
  std::vector<Connected> results(servers.size());
  std::vector<std::optional<std::string>> refusals(servers.size());
  std::vector<std::string> answeredVersions(servers.size());
  {
    // One thread per server, all at once; each writes only its own slot and
    // all are joined before the slots are read, in server order.
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < servers.size(); ++i) {
      if (servers[i].transport == "stdio") continue;
      // Set before the thread starts and raised to connected only after connect() returns, so any
      // exception leaves the server marked as failed.
      outcomes[i] = Outcome::failed;
      // The index is captured by value because the loop changes it while the threads run. Both
      // handlers are needed: an exception that left the thread function would end the process.
      workers.emplace_back([&, i] {
        try {
          const auto found = tokens.find(servers[i].id);
          const std::optional<RemoteMCPToken> token =
              found != tokens.end() ? std::optional<RemoteMCPToken>(found->second) : std::nullopt;
          results[i] = connect(servers[i], prefixes[i], token, options, stop);
          outcomes[i] = Outcome::connected;
        } catch (const MCPProtocolVersionError& refused) {
          // A server that speaks another protocol is said as such: its
          // text names only the two versions.
          refusals[i] = "MCP server " + servers[i].name + ": " + refused.message();
          answeredVersions[i] = refused.answered();
        } catch (...) {
          // Why a server failed is not shown anywhere else: its name is.
        }
      });
    }
  }
  Setup setup;
  std::set<std::string> offeredNames;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    if (outcomes[i] == Outcome::failed) setup.unavailable.push_back(servers[i].name);
    // A server refused for its protocol version is still marked as failed, so it appears in
    // unavailable as well as in the notes.
    if (refusals[i]) {
      setup.notes.push_back(std::move(*refusals[i]));
      setup.versionRefusals.emplace_back(servers[i].name, answeredVersions[i]);
    }
    if (outcomes[i] != Outcome::connected) continue;
    // Kept even when none of its tools is offered, so that Setup::close() reaches it.
    setup.connections.push_back(results[i].connection);
    for (auto& note : results[i].notes) setup.notes.push_back(std::move(note));
    std::size_t leftOut = 0;
    for (auto& tool : results[i].tools) {
      // The limit is shared by all servers and filled in their configured order, so it is the
      // later servers that lose tools.
      if (setup.tools.size() >= kMaxOfferedTools) {
        ++leftOut;
        continue;
      }
      // Prefixes differ between servers, but names cut to the limit may not.
      if (offeredNames.count(tool->name())) {
        // The cast holds because connect() puts nothing but RemoteMCPTool objects into this list.
        const auto& remote = static_cast<const RemoteMCPTool&>(*tool);
        agent::ToolDefinition definition = remote.definition();
        definition.name = uniqueToolName(definition.name, prefixes[i] + "\n" + remote.tool().name, offeredNames);
        // A new wrapper replaces the old one to carry the changed name. It keeps the same
        // connection and the server's own tool name, so calls still reach the right tool.
        tool = std::make_shared<RemoteMCPTool>(remote.serverName(), remote.tool(), remote.connection(),
                                               std::move(definition), remote.kind());
      } else {
        offeredNames.insert(tool->name());
      }
      setup.tools.push_back(std::move(tool));
    }
    if (leftOut > 0)
      setup.notes.push_back("MCP server " + servers[i].name + ": " + std::to_string(leftOut) +
                            " tools were not offered, the run takes at most " + std::to_string(kMaxOfferedTools) +
                            " MCP tools.");
  }
  return setup;
}

}  // namespace corvane::integrations
