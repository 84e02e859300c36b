#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "corvane/agent/runtime/command_approval_mode.h"
#include "corvane/agent/runtime/command_rule.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// The command settings and saved rules of one work folder. The record has
// no defaults of its own: a folder without stored settings gets its
// defaults from the command settings store.
struct CommandWorkspaceSettings {
  std::string workspace{};
  CommandApprovalMode mode = CommandApprovalMode::ask;
  bool useSandbox = false;
  bool allowNetwork = false;
  bool allowPackageInstalls = false;
  bool trustAsked = false;  // the user was already asked to trust the project
  std::vector<CommandRule> rules{};

  core::JSONValue toJSON() const;
  // Every key required; throws DecodeError.
  static CommandWorkspaceSettings fromJSON(const core::JSONValue& value);

  friend bool operator==(const CommandWorkspaceSettings&, const CommandWorkspaceSettings&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::CommandWorkspaceSettings> {
  std::size_t operator()(const corvane::agent::CommandWorkspaceSettings& s) const noexcept {
    return s.hash();
  }
};
