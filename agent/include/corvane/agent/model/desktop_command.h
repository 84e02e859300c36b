#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/runtime/command_rule_option.h"
#include "corvane/agent/model/command_status.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// One local command request and its state, from the request for approval
// to its end, with what the approval card shows. Besides shell commands it
// stands for a few built-in actions (git, a static web server, a browser
// view, file moves) that are shown and approved the same way.
//
// Built member by member: nothing is filled in implicitly. Its JSON form
// writes optional fields only when they hold a value and reads a missing or
// null optional key as no value.
struct DesktopCommand {
  // How the command came to be allowed.
  enum class Approval {
    user,            // "user"
    rule,            // "rule"
    sandboxAuto,     // "sandbox_auto"
    packageInstall,  // "package_install"
    workspaceSafe,   // "workspace_safe"
    builtin,         // "builtin"
  };
  // The built-in action a record stands for.
  enum class Builtin {
    git,           // "git"
    staticServer,  // "static_server"
    browserView,   // "browser_view"
    fileMove,      // "file_move"
  };
  // Whether trusting the project can be offered with the approval, or why not.
  enum class TrustOffer {
    available,       // "available"
    adminDisabled,   // "admin_disabled": the organisation does not allow automatic runs
    deviceDisabled,  // "device_disabled": the device's policy does not
  };
  // One move of a file_move action.
  struct FileMove {
    std::string source{};
    std::string target{};

    core::JSONValue toJSON() const;
    static FileMove fromJSON(const core::JSONValue& value);  // both keys required
    friend bool operator==(const FileMove&, const FileMove&) = default;
    std::size_t hash() const noexcept;
  };

  std::string id{};
  std::string chatId{};
  std::string chatberichtId{};  // the chat message whose run asked for it
  std::string command{};        // the exact command line shown to the user
  std::optional<std::string> purpose{};
  std::string workspace{};  // the approved work folder it runs in
  std::int64_t timeoutSeconds = 0;
  CommandStatus status = CommandStatus::approval;
  std::string output{};
  std::optional<std::int64_t> exitCode{};
  std::optional<bool> sandboxed{};
  std::optional<bool> network{};
  std::optional<bool> offlineNetworkWarning{};
  std::optional<Approval> approval{};
  std::optional<std::vector<CommandRuleOption>> ruleOptions{};
  std::optional<bool> offerSandboxAuto{};
  std::optional<TrustOffer> trustOffer{};
  std::optional<bool> server{};  // a long-running local server
  std::optional<std::string> url{};
  std::optional<Builtin> builtin{};
  std::optional<std::vector<FileMove>> fileMoves{};
  std::optional<std::vector<std::string>> notices{};
  std::optional<std::vector<std::string>> details{};
  std::optional<std::int64_t> startedAt{};  // ms since 1970
  std::optional<std::int64_t> endedAt{};    // ms since 1970

  core::JSONValue toJSON() const;
  // The eight required keys must be present with the right types; a bad
  // optional value or an unknown raw text anywhere fails the whole record.
  // Unknown keys are ignored. Throws DecodeError.
  static DesktopCommand fromJSON(const core::JSONValue& value);

  friend bool operator==(const DesktopCommand&, const DesktopCommand&) = default;
  std::size_t hash() const noexcept;
};

std::string_view rawText(DesktopCommand::Approval approval) noexcept;
std::string_view rawText(DesktopCommand::Builtin builtin) noexcept;
std::string_view rawText(DesktopCommand::TrustOffer offer) noexcept;
// Exact, case-sensitive; nullopt for any other text.
std::optional<DesktopCommand::Approval> parseCommandApproval(std::string_view text) noexcept;
std::optional<DesktopCommand::Builtin> parseCommandBuiltin(std::string_view text) noexcept;
std::optional<DesktopCommand::TrustOffer> parseCommandTrustOffer(std::string_view text) noexcept;

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::DesktopCommand::Approval> {
  std::size_t operator()(corvane::agent::DesktopCommand::Approval a) const noexcept {
    return std::hash<std::string_view>{}(corvane::agent::rawText(a));
  }
};
template <>
struct std::hash<corvane::agent::DesktopCommand::Builtin> {
  std::size_t operator()(corvane::agent::DesktopCommand::Builtin b) const noexcept {
    return std::hash<std::string_view>{}(corvane::agent::rawText(b));
  }
};
template <>
struct std::hash<corvane::agent::DesktopCommand::TrustOffer> {
  std::size_t operator()(corvane::agent::DesktopCommand::TrustOffer t) const noexcept {
    return std::hash<std::string_view>{}(corvane::agent::rawText(t));
  }
};
template <>
struct std::hash<corvane::agent::DesktopCommand::FileMove> {
  std::size_t operator()(const corvane::agent::DesktopCommand::FileMove& m) const noexcept {
    return m.hash();
  }
};
template <>
struct std::hash<corvane::agent::DesktopCommand> {
  std::size_t operator()(const corvane::agent::DesktopCommand& c) const noexcept { return c.hash(); }
};
