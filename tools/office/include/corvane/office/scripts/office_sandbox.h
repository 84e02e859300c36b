#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/commands/command_sandbox.h"

namespace corvane::office::OfficeSandbox {

// Whether office children run sandboxed: the command sandbox (bubblewrap
// with its system-call filter) probed once per process and the answer kept.
// VELMORA_DISABLE_COMMAND_SANDBOX exactly "1" turns it off for the life of
// the process. Safe from any thread; never throws.
bool isAvailable();

// Where the sandbox of one office child may write and what it hides.
struct Profile {
  std::string workspace;  // writable, except its .git
  std::string temp;       // writable
  std::optional<std::string> cache;
  std::string home;  // the secret stores below it are hidden
  // $XDG_RUNTIME_DIR (the session's sockets and keyring), hidden too.
  std::optional<std::string> runtimeDir;
};

// The folders the child may neither read nor write: the command sandbox's
// secret stores below `home` and the runtime folder, never the work folder
// or a folder holding it.
std::vector<std::string> hiddenPaths(const Profile& profile);

// The bubblewrap launch of `command` (program first) under the profile,
// without network. Throws ToolFailure when the sandbox's filter cannot be
// made: the child never runs with less than it was promised.
commands::CommandSandbox::Launch launch(const std::vector<std::string>& command, const Profile& profile);

}  // namespace corvane::office::OfficeSandbox
