#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/integrations/mcp/mcp_presets.h"

namespace corvane::agent {
class RuntimeStore;
}

namespace corvane::integrations {

// The approved local servers as the runtime settings keep them under
// "mcp.servers": the list's JSON, sealed by the runtime store, as standard
// Base64 text.
struct MCPStoredList {
  static constexpr const char* kSettingKey = "mcp.servers";
  static constexpr int kVersion = 3;

  int version = kVersion;
  std::vector<MCPStoredServer> servers;
  friend bool operator==(const MCPStoredList&, const MCPStoredList&) = default;

  // The stored servers; empty without a setting or when the setting is not
  // Base64. Throws the store's errors, the opening error of a sealed value
  // and agent::DecodeError for JSON that is not a stored list.
  static std::vector<MCPStoredServer> read(agent::RuntimeStore& store);
  // Writes these servers with version 3, replacing the setting.
  static void write(agent::RuntimeStore& store, const std::vector<MCPStoredServer>& servers);
};

// The JSON forms; reading requires every member with its JSON type and
// throws agent::DecodeError otherwise.
core::JSONValue toJSON(const MCPServerConfig& config);
MCPServerConfig serverConfigFromJSON(const core::JSONValue& value);
core::JSONValue toJSON(const MCPStoredServer& server);
MCPStoredServer storedServerFromJSON(const core::JSONValue& value);
core::JSONValue toJSON(const MCPStoredList& list);
MCPStoredList storedListFromJSON(const core::JSONValue& value);

}  // namespace corvane::integrations
