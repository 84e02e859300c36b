/*
 * Creates private temporary folders and deletes them with their owning object; an empty path_
 * marks an object that owns nothing.
 */
#include "composer/private_cache.h"

#include "corvane/foundation/private_cache_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane::composer {
namespace fs = std::filesystem;

fs::path composerCacheFolder() { return foundation::privateCacheFolder("composer"); }

TemporaryFolder::TemporaryFolder(const fs::path& parent) {
  std::string pattern = (parent / "tmp-XXXXXX").string();
  // mkdtemp() writes the chosen name over the six X's in pattern itself.
  if (!::mkdtemp(pattern.data())) {
    throw fs::filesystem_error("cannot create temporary folder", parent, std::error_code(errno, std::generic_category()));
  }
  path_ = pattern;  // mkdtemp makes it 0700
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_)) {
  // Without this, a moved-from path could still name the folder and its destructor would delete
  // it.
  other.path_.clear();
}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace corvane::composer
