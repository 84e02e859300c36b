#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/foundation/l10n.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"

namespace corvane::connections {

// The text of a key in the interface language, with its parameters.
using TextFunction = std::function<std::string(std::string_view key, const foundation::TextParams& params)>;

// The name a folder row shows: the path's last piece (backslashes count as
// slashes, slashes at either end are dropped); the whole path when no piece
// is left, as for "/".
std::string folderDisplayName(std::string_view path);

// The folder the command safety section shows: the one the user picked
// while it is still approved, else the default folder, else the first
// approved folder, else none.
std::optional<std::string> shownCommandFolder(const std::optional<std::string>& picked,
                                              const std::vector<std::string>& roots,
                                              const std::optional<std::string>& defaultRoot);

// The capability line of a local model: "128k context · tools · vision ·
// thinking", only the parts that apply.
std::string modelCapabilityLine(const agent::OllamaModelInfo& model);

// The status line of a local MCP server row: the status text, the tool
// count while it runs (" · 12 tools") and its error text when it has one.
std::string serverStatusLine(const integrations::MCPServerInfo& server, const TextFunction& text);
// The catalogue key of a server status.
std::string_view serverStatusKey(integrations::MCPServerInfo::Status status);

// The informative text of the approval of a local MCP server: what will
// run, with which arguments, the names (never the values) of its
// environment variables, its folders and capabilities, and the risk.
std::string approvalText(const integrations::MCPServerConfig& config, const TextFunction& text);

// Why offline mode cannot be switched on (a catalogue key), or none.
std::optional<std::string> offlineBlockedKey(bool runtimeVolatile, bool offlineAllowed);

}  // namespace corvane::connections
