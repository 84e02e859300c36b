#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::integrations {

// Finds the programs local MCP servers are started through ("npx", "uvx")
// by bare name: in the process PATH, the usual local folders, the node
// version manager's installed versions (default alias first, then newest),
// tool folders in the home folder and the system folders. Immutable; reads
// the file system on each look-up (nothing cached, so a program installed
// meanwhile is found).
class ExecutableLocator {
 public:
  ExecutableLocator(const std::map<std::string, std::string>& environment, const std::filesystem::path& home);

  const std::vector<std::string>& directories() const noexcept { return directories_; }
  // A text with "/" is checked as a path; a name is searched folder by
  // folder (a folder of that name is skipped).
  std::optional<std::filesystem::path> locate(const std::string& program) const;
  // The PATH for a child: the executable's own folder first, then the
  // search folders without it.
  std::string searchPath(const std::optional<std::filesystem::path>& executable) const;

  // The node version manager's bin folders in search order.
  static std::vector<std::string> nodeVersionDirectories(const std::map<std::string, std::string>& environment,
                                                         const std::filesystem::path& home);

 private:
  std::vector<std::string> directories_;
};

// Whether a command can be found, with what to install when it cannot.
struct MCPRuntimeAvailability {
  std::string command;
  std::optional<std::filesystem::path> executable;
  std::optional<std::string> message;
  bool isAvailable() const noexcept { return executable.has_value(); }
  friend bool operator==(const MCPRuntimeAvailability&, const MCPRuntimeAvailability&) = default;
};

MCPRuntimeAvailability runtimeAvailability(const ExecutableLocator& locator, const std::string& command);
// None for an id that is not a preset.
std::optional<MCPRuntimeAvailability> presetRuntimeAvailability(const ExecutableLocator& locator,
                                                                const std::string& presetID);

}  // namespace corvane::integrations
