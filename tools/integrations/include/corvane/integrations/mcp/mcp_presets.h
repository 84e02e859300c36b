#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvane/integrations/mcp/mcp_manager_error.h"

namespace corvane::integrations {

// One allowed kind of local MCP server. Local servers are never configured
// freely: each is made from a preset row and the user's values for the
// fields the row names. An env value "{FIELD}" is a placeholder.
struct MCPPreset {
  std::string id;
  std::string name;
  std::string command;  // bare program name, found by the executable locator
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::vector<std::string> requiredFields;
  std::vector<std::string> capabilities;
  std::vector<std::string> filesystemScopes;
  friend bool operator==(const MCPPreset&, const MCPPreset&) = default;

  // The five presets, in their fixed order.
  static const std::vector<MCPPreset>& all();
  static std::optional<MCPPreset> preset(const std::string& id);
  // Fields the input form asks for: required ones in order, then the env
  // names ascending; never "MEMORY_FILE_PATH" (the manager fills that).
  std::vector<std::string> configurableFields() const;
  // True when every name of `env` is one of the preset's env names.
  bool allowsEnvironmentKeys(const std::map<std::string, std::string>& env) const;
  // The preset's env with each "{field}" replaced by its value; placeholders
  // without a value stay as written.
  std::map<std::string, std::string> resolvedEnvironment(const std::map<std::string, std::string>& values) const;
};

// A local server's configuration, made from a preset.
struct MCPServerConfig {
  std::string id;
  std::string presetId;
  std::string name;
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::vector<std::string> filesystemScopes;
  std::vector<std::string> capabilities;
  friend bool operator==(const MCPServerConfig&, const MCPServerConfig&) = default;

  // SHA-256 (lowercase hex) of the compact ordered JSON of presetId,
  // command, args, env (keys ascending), filesystemScopes and capabilities:
  // the user's approval covers exactly this configuration.
  std::string approvalFingerprint() const;
  std::vector<std::string> environmentKeys() const;

  // Throws MCPManagerError "<label> is ongeldig." unless the value is an
  // ASCII letter or digit followed by at most 127 letters, digits, ".", "_"
  // or "-".
  static void validateIdentifier(const std::string& value, const std::string& label);
  // Builds and checks the configuration of a preset from the user's field
  // values; the "memory" preset gets `memoryFile` as its MEMORY_FILE_PATH.
  static MCPServerConfig make(const std::string& presetId, const std::map<std::string, std::string>& values,
                              const std::string& memoryFile);
  // Checks a configuration (fresh, or read back from storage) against its
  // preset: no shell, the preset's exact command and arguments, no inline
  // script flags, bounded counts, only the preset's variable names.
  static void validate(const std::string& command, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const MCPPreset& preset);
};

// One approved server of the stored list.
struct MCPStoredServer {
  MCPServerConfig config;
  std::string approvedAt;  // ISO 8601 UTC, whole seconds, "Z"
  std::string approvalFingerprint;
  bool enabled = false;
  friend bool operator==(const MCPStoredServer&, const MCPStoredServer&) = default;

  // Approved when both stamps are there, its preset exists and the
  // configuration still has the fingerprint the user approved.
  bool isApproved() const;
};

}  // namespace corvane::integrations
