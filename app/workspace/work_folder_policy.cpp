#include "workspace/work_folder_policy.h"

#include <string_view>

#include "corvane/agent/runtime/desktop_project.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/user_home.h"

namespace corvane::workspace {

namespace {

constexpr std::string_view kSystemFolders[] = {"/etc", "/usr", "/bin", "/boot", "/dev", "/proc", "/sys", "/var", "/root"};

}  // namespace

std::optional<std::string> workFolderRefusal(const std::string& path, const std::optional<std::string>& home) {
  if (path == "/") return std::string(agent::ProjectError::kWholeDisk);
  if (home && !home->empty() && path == *home) return std::string("Kies een map in je thuismap, niet de hele thuismap.");
  for (const std::string_view folder : kSystemFolders) {
    if (path == folder) return "Kies een eigen map, geen systeemmap (" + std::string(folder) + ").";
  }
  return std::nullopt;
}

std::optional<std::string> homeFolder() {
  // A relative HOME names no home folder; the account's home stands in.
  std::string home = core::homeFolder();
  if (home.empty()) return std::nullopt;
  if (auto canonical = agent::canonicalDirectoryPath(home)) return canonical;
  return home;
}

std::string approveWorkFolder(agent::RuntimeStore& store, const std::string& path, const std::optional<std::string>& home) {
  if (const auto canonical = agent::canonicalDirectoryPath(path)) {
    if (auto refusal = workFolderRefusal(*canonical, home)) throw agent::ProjectError(*refusal);
  }
  // A folder that does not exist is refused by the store with its own text.
  return store.approveRoot(path);
}

}  // namespace corvane::workspace
