#include "corvane/foundation/app_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "corvane/core/private_cache_folder.h"
#include "corvane/core/secret_home_paths.h"
#include "corvane/foundation/foundation_error.h"

namespace corvane::foundation {

std::string_view dataFolderName(DesktopBrand brand) noexcept {
  switch (brand) {
    case DesktopBrand::corporate: return "brixhold-linux";
    case DesktopBrand::public_: return "tarnwick-linux";
    case DesktopBrand::school: break;
  }
  return "velmora-linux";
}

std::string_view settingsFolderName() noexcept { return core::kApplicationFolderName; }

namespace {

std::filesystem::path homeFolder(std::string_view xdg, std::string_view home, std::string_view under) {
  if (!xdg.empty() && xdg.front() == '/') return std::filesystem::path(xdg);
  if (home.empty()) return {};
  return std::filesystem::path(home) / under;
}

}  // namespace

std::filesystem::path dataHome(std::string_view xdgDataHome, std::string_view home) {
  return homeFolder(xdgDataHome, home, ".local/share");
}

namespace {

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace

namespace {

struct HomeRule {
  const char* variable;   // its XDG variable
  std::string_view under;  // below a home folder
  std::string_view what;   // for the error
};

HomeRule homeRule(UserHome kind) {
  switch (kind) {
    case UserHome::config: return {"XDG_CONFIG_HOME", ".config", "settings"};
    case UserHome::cache: return {"XDG_CACHE_HOME", ".cache", "cached copies"};
    case UserHome::data: break;
  }
  return {"XDG_DATA_HOME", ".local/share", "data"};
}

}  // namespace

std::filesystem::path requiredHome(UserHome kind, std::string_view xdgHome, std::string_view home,
                                   std::string_view accountHome) {
  const HomeRule rule = homeRule(kind);
  if (isAbsolute(xdgHome)) return std::filesystem::path(xdgHome);
  if (isAbsolute(home)) return std::filesystem::path(home) / rule.under;
  if (isAbsolute(accountHome)) return std::filesystem::path(accountHome) / rule.under;
  throw FoundationError(FoundationErrorCode::noDataHome,
                        "No folder for the application's " + std::string(rule.what) + ": " + rule.variable +
                            " and HOME name no absolute folder and the password database names no home folder for "
                            "user id " +
                            std::to_string(::getuid()) + ". Set HOME to the user's home folder and start again.");
}

std::filesystem::path currentHome(UserHome kind) {
  const auto variable = [](const char* name) -> std::string_view {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  };
  const std::string_view xdg = variable(homeRule(kind).variable);
  const std::string_view home = variable("HOME");
  // The password database only when the environment names no folder.
  const std::string account = isAbsolute(xdg) || isAbsolute(home) ? std::string() : core::accountHomeFolder();
  return requiredHome(kind, xdg, home, account);
}

std::filesystem::path requiredDataHome(std::string_view xdgDataHome, std::string_view home,
                                       std::string_view accountHome) {
  return requiredHome(UserHome::data, xdgDataHome, home, accountHome);
}

std::filesystem::path currentDataHome() { return currentHome(UserHome::data); }

std::filesystem::path configHome(std::string_view xdgConfigHome, std::string_view home) {
  return homeFolder(xdgConfigHome, home, ".config");
}

std::filesystem::path cacheHome(std::string_view xdgCacheHome, std::string_view home) {
  return homeFolder(xdgCacheHome, home, ".cache");
}

std::filesystem::path cacheFolder(std::string_view xdgCacheHome, std::string_view home) {
  return core::applicationCacheFolder(xdgCacheHome, home);
}

std::vector<std::filesystem::path> privateFolders(std::string_view xdgDataHome, std::string_view xdgConfigHome,
                                                  std::string_view xdgCacheHome, std::string_view home) {
  std::vector<std::filesystem::path> folders;
  if (const auto data = dataHome(xdgDataHome, home); !data.empty()) {
    for (const auto brand : kAllDesktopBrands) folders.push_back(data / dataFolderName(brand));
  }
  if (const auto config = configHome(xdgConfigHome, home); !config.empty()) {
    folders.push_back(config / settingsFolderName());
  }
  if (const auto cache = cacheFolder(xdgCacheHome, home); !cache.empty()) folders.push_back(cache);
  return folders;
}

}  // namespace corvane::foundation
