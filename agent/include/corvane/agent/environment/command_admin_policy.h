#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// What the organisation, narrowed by the device's managed policy, allows of
// local commands and office Python. A plain value; each run gets a copy.
struct CommandAdminPolicy {
  bool enabled = true;
  bool autoRunAllowed = true;
  bool officePythonAllowed = true;
  bool offline = false;
  // The device command mode applied last: "tenant" when the organisation
  // decides alone, otherwise the device's mode as given.
  std::string managedCommands = "tenant";

  static constexpr std::string_view kTenantMode = "tenant";
  static constexpr std::string_view kAskMode = "ask";
  static constexpr std::string_view kDisabledMode = "disabled";

  // The policy of no settings record: everything allowed, "tenant".
  CommandAdminPolicy() = default;
  // From the organisation's settings record; nullopt means no record. Only
  // JSON booleans count: any other member reads as missing.
  explicit CommandAdminPolicy(const std::optional<core::JSONValue>& settings);
  // autoRunAllowed only with enabled; officePythonAllowed follows enabled
  // when not given.
  CommandAdminPolicy(bool enabled, bool autoRunAllowed, std::optional<bool> officePythonAllowed,
                     bool offline);

  // A copy narrowed by the device's command mode (compared exactly): "tenant"
  // keeps the policy, "ask" stops automatic runs, anything else turns
  // commands and office Python off.
  CommandAdminPolicy applyingDeviceMode(std::string_view mode) const;

  // The five keys, all written.
  core::JSONValue toJSON() const;
  // All five keys with their JSON types are required; throws DecodeError.
  static CommandAdminPolicy fromJSON(const core::JSONValue& value);

  friend bool operator==(const CommandAdminPolicy&, const CommandAdminPolicy&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::CommandAdminPolicy> {
  std::size_t operator()(const corvane::agent::CommandAdminPolicy& p) const noexcept { return p.hash(); }
};
