/*
 * Works out where the app keeps data, settings and cache, from the XDG values and the home folder.
 * The lookups come in two kinds: dataHome(), configHome() and cacheHome() hand back what the core
 * lookup finds, while the required and current ones pass through orRefused(), which turns an empty
 * path into an exception. privateFolders() builds on the first kind and skips what is empty.
 */
#include "corvane/foundation/app_folders.h"

#include "corvane/core/private_cache_folder.h"
#include "corvane/foundation/foundation_error.h"

namespace corvane::foundation {

std::string_view dataFolderName(DesktopBrand brand) noexcept {
  switch (brand) {
    case DesktopBrand::corporate: return "brixhold-linux";
    case DesktopBrand::public_: return "tarnwick-linux";
    // Leaves the switch for the shared return, so a value outside the enum also gets a folder
    // name.
    case DesktopBrand::school: break;
  }
  return "velmora-linux";
}

std::string_view settingsFolderName() noexcept { return core::kApplicationFolderName; }

std::filesystem::path dataHome(std::string_view xdgDataHome, std::string_view home) {
  return core::userHome(UserHome::data, xdgDataHome, home);
}

namespace {

// The error code is noDataHome for each kind of home; only the message tells which one was not
// found.
std::filesystem::path orRefused(UserHome kind, std::filesystem::path folder) {
  if (folder.empty()) throw FoundationError(FoundationErrorCode::noDataHome, core::noUserHomeMessage(kind));
  return folder;
}

}  // namespace

std::filesystem::path requiredHome(UserHome kind, std::string_view xdgHome, std::string_view home,
                                   std::string_view accountHome) {
  return orRefused(kind, core::userHome(kind, xdgHome, home, accountHome));
}

std::filesystem::path currentHome(UserHome kind) { return orRefused(kind, core::currentUserHome(kind)); }

std::filesystem::path requiredDataHome(std::string_view xdgDataHome, std::string_view home,
                                       std::string_view accountHome) {
  return requiredHome(UserHome::data, xdgDataHome, home, accountHome);
}

std::filesystem::path currentDataHome() { return currentHome(UserHome::data); }

std::filesystem::path configHome(std::string_view xdgConfigHome, std::string_view home) {
  return core::userHome(UserHome::config, xdgConfigHome, home);
}

std::filesystem::path cacheHome(std::string_view xdgCacheHome, std::string_view home) {
  return core::userHome(UserHome::cache, xdgCacheHome, home);
}

std::filesystem::path cacheFolder(std::string_view xdgCacheHome, std::string_view home) {
  return core::applicationCacheFolder(xdgCacheHome, home);
}

// Lists the data folders of all brands, not just the running one, then the settings folder and the
// cache folder. Nothing here checks that they exist on disk.
std::vector<std::filesystem::path> privateFolders(std::string_view xdgDataHome, std::string_view xdgConfigHome,
                                                  std::string_view xdgCacheHome, std::string_view home) {
  std::vector<std::filesystem::path> folders;
  // An empty home must be skipped: joining a name to an empty path would give a relative path,
  // resolved against the working directory.
  if (const auto data = dataHome(xdgDataHome, home); !data.empty()) {
    for (const auto brand : kAllDesktopBrands) folders.push_back(data / dataFolderName(brand));
  }
  if (const auto config = configHome(xdgConfigHome, home); !config.empty()) {
    folders.push_back(config / settingsFolderName());
  }
  // Pushed as it is, because cacheFolder() asks for the application's folder and not for the
  // user's cache home.
  if (const auto cache = cacheFolder(xdgCacheHome, home); !cache.empty()) folders.push_back(cache);
  return folders;
}

}  // namespace corvane::foundation
