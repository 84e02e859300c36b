/*
 * Works out the application's folder below the user's cache folder and creates private folders in
 * it. applicationCacheFolder only computes a path, while privateCacheFolder also creates and
 * checks the folders and throws filesystem_error on failure.
 */
#include "corvane/core/private_cache_folder.h"

#include "corvane/core/user_home.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane::core {
namespace fs = std::filesystem;

namespace {

// An existing folder is no error for create_directories, so the type and owner are checked
// afterwards, before the mode is changed.
void makeOwnPrivateFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw fs::filesystem_error("cannot create cache folder", folder, error);
  struct stat info {};
  // lstat looks at the name itself; stat would follow a link and report its target as a folder.
  if (::lstat(folder.c_str(), &info) != 0) {
    throw fs::filesystem_error("cannot read cache folder", folder, std::error_code(errno, std::generic_category()));
  }
  // A link or a folder of someone else could be read or swapped by them.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    throw fs::filesystem_error("cache folder is not the user's own", folder,
                               std::make_error_code(std::errc::permission_denied));
  }
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace

fs::path applicationCacheFolder(std::string_view xdgCacheHome, std::string_view home) {
  const fs::path cache = userHome(UserHome::cache, xdgCacheHome, home);
  return cache.empty() ? cache : cache / kApplicationFolderName;
}

fs::path privateCacheFolder(std::string_view name) {
  const fs::path cache = currentUserHome(UserHome::cache);
  if (cache.empty()) {
    throw fs::filesystem_error(noUserHomeMessage(UserHome::cache),
                               std::make_error_code(std::errc::no_such_file_or_directory));
  }
  const fs::path base = cache / kApplicationFolderName;
  // The base is made private first, so the named folder is created where other users cannot enter.
  makeOwnPrivateFolder(base);
  const auto folder = base / std::string(name);
  makeOwnPrivateFolder(folder);
  return folder;
}

fs::path privateTemporaryRoot() { return privateCacheFolder("temporary"); }

}  // namespace corvane::core
