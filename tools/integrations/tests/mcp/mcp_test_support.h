#pragma once

#include <string>
#include <utility>

#include "corvane/integrations/mcp/mcp_stdio_connection.h"
#include "corvane/integrations/mcp/mcp_presets.h"

namespace corvane::integrations::testing {

// The fake MCP server (tests/mcp/data) started in `mode`, logging to `log`
// when one is given.
inline MCPStdioConnection::Launch fake(const std::string& mode, const std::string& log = "") {
  MCPStdioConnection::Launch launch;
  launch.executable = "/usr/bin/python3";
  launch.arguments = {CORVANE_MCP_FAKE_SERVER, mode};
  if (!log.empty()) launch.arguments.push_back(log);
  launch.environment = {{"PATH", "/usr/bin:/bin"}, {"PYTHONUNBUFFERED", "1"}};
  return launch;
}

// A stored server the user approved as it is configured.
inline MCPStoredServer approved(MCPServerConfig config, bool enabled = true) {
  MCPStoredServer stored{std::move(config), "2025-03-01T10:15:30Z", "", enabled};
  stored.approvalFingerprint = stored.config.approvalFingerprint();
  return stored;
}

}  // namespace corvane::integrations::testing
