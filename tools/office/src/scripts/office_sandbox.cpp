/*
 * Decides whether a sandbox can be used and builds the sandboxed command for an office run. Paths
 * from the profile are made canonical before they reach CommandSandbox, launch() asks
 * hiddenPaths() what to hide, and the network is off. launch() does not check availability, so a
 * caller asks isAvailable() first.
 */
#include "corvane/office/scripts/office_sandbox.h"

#include <cstdlib>

#include "corvane/office/renderers/office_process.h"

namespace corvane::office::OfficeSandbox {

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

bool isAvailable() {
  // A function-local static: made once, safely under concurrent first use;
  // the probe runs while the others wait for the same answer.
  static const bool available = [] {
    commands::Environment environment;
    // Unset variables stay out of the map, so the probe can tell them from empty ones.
    for (const char* name : {"XDG_RUNTIME_DIR", "PATH", "VELMORA_DISABLE_COMMAND_SANDBOX"})
      if (const auto value = variable(name)) environment[name] = *value;
    try {
      return commands::SandboxDetector::probe(environment).available;
    } catch (const std::exception&) {
      // A probe that throws counts as no sandbox, and that answer stays for the life of the
      // process too.
      return false;
    }
  }();
  return available;
}

std::vector<std::string> hiddenPaths(const Profile& profile) {
  commands::Environment environment;
  if (profile.runtimeDir) environment["XDG_RUNTIME_DIR"] = *profile.runtimeDir;
  return commands::CommandSandbox::hiddenPaths(OfficeProcess::canonicalPath(profile.workspace), {}, profile.home,
                                               environment);
}

commands::CommandSandbox::Launch launch(const std::vector<std::string>& command, const Profile& profile) {
  commands::CommandSandbox::Options options;
  options.workspace = OfficeProcess::canonicalPath(profile.workspace);
  options.tempDir = OfficeProcess::canonicalPath(profile.temp);
  if (profile.cache) options.cacheDir = OfficeProcess::canonicalPath(*profile.cache);
  options.network = false;
  options.argv = command;
  return commands::CommandSandbox::launch(options, hiddenPaths(profile));
}

}  // namespace corvane::office::OfficeSandbox
