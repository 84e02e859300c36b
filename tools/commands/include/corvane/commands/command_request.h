#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/agent/environment/sandbox_info.h"
#include "corvane/commands/command_environment.h"

namespace corvane::commands {

// The command manager's set-up, fixed at its creation.
struct CommandManagerConfiguration {
  std::string managedCommands = "tenant";  // the device's command mode
  std::optional<std::string> pythonRoot{};
  std::optional<std::string> nodeRoot{};
  std::optional<std::string> nodeExecutable{};
  // The application's own data folders, hidden from sandboxed commands.
  std::vector<std::string> appDataDirectories{};
  Environment environment{};  // the process environment commands start from
  bool readLoginShellPath = true;
  std::chrono::milliseconds approvalTimeout{std::chrono::seconds(600)};
  std::optional<agent::SandboxInfo> sandboxOverride{};
};

// One command as a tool hands it to the manager.
struct CommandRequest {
  agent::ChatScope scope{};
  std::string chatberichtId{};
  std::string workspace{};  // the approved work folder
  std::string command{};    // as the model wrote it
  std::int64_t timeoutSeconds = 120;
  std::optional<std::string> purpose{};
  std::vector<std::string> notices{};
  std::vector<std::string> details{};
  std::vector<agent::DesktopCommand::FileMove> fileMoves{};
  // Run exactly this instead of the command through /bin/sh -c.
  std::optional<std::vector<std::string>> argv{};
  Environment environment{};
  std::vector<std::string> execAllow{};
};

// What a built-in task gets while it runs in the application.
struct BuiltinTaskContext {
  // Appends a line of the application's own to the command's output.
  std::function<void(const std::string&)> append;
  // A server task is ready; the address, when given, becomes the url.
  std::function<void(const std::optional<std::string>&)> ready;
  // Set when the task is to stop (the user, the chat, shutdown, time-out).
  std::stop_token stop;
};

// Work the manager runs in the application instead of a program, under the
// same approval, status and output rules. `run` returns an exit code or
// throws; its error's text goes into the output.
struct BuiltinTask {
  agent::DesktopCommand::Builtin kind = agent::DesktopCommand::Builtin::staticServer;
  std::function<int(BuiltinTaskContext&)> run;
};

// Loopback addresses: http and https on localhost, 127.0.0.1, ::1, [::1].
struct LocalURL {
  LocalURL() = delete;
  // The first loopback server address in console output, normalised (a
  // wildcard host becomes localhost, the default port is dropped).
  static std::optional<std::string> fromOutput(std::string_view text);
  static std::optional<std::string> normalized(std::string_view text);
  static bool isLocal(const std::optional<std::string>& text);
  static std::optional<std::string> origin(std::string_view text);
};

}  // namespace corvane::commands
