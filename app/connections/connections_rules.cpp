/*
 * Pure functions that choose and build the texts of the connections settings: folder names, model
 * capabilities, server status, the approval request and the reason offline mode is blocked. They
 * keep no state. Wording comes in through the caller's TextFunction or goes out as a catalogue
 * key, while a few short words such as "tools" are fixed here.
 */
#include "connections/connections_rules.h"

#include <algorithm>

namespace corvane::connections {

namespace {

// The separator is added only once there is text, so empty parts at the front vanish. Later empty
// parts still get one, which gives approvalText its blank lines.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

}  // namespace

std::string folderDisplayName(std::string_view path) {
  std::string normal(path);
  std::replace(normal.begin(), normal.end(), '\\', '/');
  std::string last;
  std::size_t start = 0;
  // Keeps the last piece that is not empty. "/home/jan/" yields "", "home", "jan" and "", so the
  // result is "jan"; the step past `end` also ends the loop after the final piece.
  while (start <= normal.size()) {
    const std::size_t end = std::min(normal.find('/', start), normal.size());
    if (end > start) last = normal.substr(start, end - start);
    start = end + 1;
  }
  return last.empty() ? std::string(path) : last;
}

std::optional<std::string> shownCommandFolder(const std::optional<std::string>& picked,
                                              const std::vector<std::string>& roots,
                                              const std::optional<std::string>& defaultRoot) {
  // A picked folder that has since left `roots` is ignored rather than shown.
  if (picked && std::find(roots.begin(), roots.end(), *picked) != roots.end()) return picked;
  if (defaultRoot) return defaultRoot;
  if (!roots.empty()) return roots.front();
  return std::nullopt;
}

std::string modelCapabilityLine(const agent::OllamaModelInfo& model) {
  std::vector<std::string> parts;
  // Whole division rounds down: 131072 gives "128k context", 8000 gives "7k context".
  if (model.contextLength) parts.push_back(std::to_string(*model.contextLength / 1024) + "k context");
  if (model.supportsTools) parts.emplace_back("tools");
  if (model.supportsVision) parts.emplace_back("vision");
  if (model.supportsThinking) parts.emplace_back("thinking");
  return joined(parts, " \u00b7 ");
}

std::string_view serverStatusKey(integrations::MCPServerInfo::Status status) {
  using Status = integrations::MCPServerInfo::Status;
  switch (status) {
    case Status::starting: return "LOCAL.DESKTOP.STATUS.STARTING";
    case Status::running: return "LOCAL.DESKTOP.STATUS.ACTIVE";
    case Status::stopped: return "LOCAL.DESKTOP.STATUS.STOPPED";
    case Status::error: return "LOCAL.DESKTOP.STATUS.ERROR";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn about a status left out.
  return "LOCAL.DESKTOP.STATUS.STOPPED";
}

std::string serverStatusLine(const integrations::MCPServerInfo& server, const TextFunction& text) {
  std::string line = text(serverStatusKey(server.status), {});
  if (server.status == integrations::MCPServerInfo::Status::running)
    line += " \u00b7 " + std::to_string(server.toolCount) + " tools";
  if (server.error) line += " \u00b7 " + *server.error;
  return line;
}

std::string approvalText(const integrations::MCPServerConfig& config, const TextFunction& text) {
  std::vector<std::string> names;
  for (const auto& [name, value] : config.env) names.push_back(name);  // a map: already sorted
  const std::string environment = names.empty() ? text("ELECTRON.MCP_NONE", {}) : joined(names, ", ");
  const std::string folders =
      config.filesystemScopes.empty() ? text("ELECTRON.MCP_NO_FREE_PATHS", {}) : joined(config.filesystemScopes, ", ");
  // The user decides on the strength of these lines, so they are built from the same configuration
  // that is installed after approval.
  const std::vector<std::string> lines{
      text("ELECTRON.MCP_APPROVAL_MESSAGE", {{"name", config.name}}),
      "",
      text("ELECTRON.MCP_COMMAND", {{"value", config.command}}),
      text("ELECTRON.MCP_ARGUMENTS", {{"value", joined(config.args, " ")}}),
      text("ELECTRON.MCP_ENVIRONMENT", {{"value", environment}}),
      text("ELECTRON.MCP_FILESYSTEM", {{"value", folders}}),
      text("ELECTRON.MCP_CAPABILITIES", {{"value", joined(config.capabilities, ", ")}}),
      "",
      text("ELECTRON.MCP_RISK_DETAIL", {})};
  return joined(lines, "\n");
}

std::optional<std::string> offlineBlockedKey(bool runtimeVolatile, bool offlineAllowed) {
  // Checked first, so when both conditions block, the missing encryption is the reason given.
  if (runtimeVolatile) return "OFFLINE_MODE.NOT_ENCRYPTED";
  if (!offlineAllowed) return "OFFLINE_MODE.NOT_ALLOWED";
  return std::nullopt;
}

}  // namespace corvane::connections
