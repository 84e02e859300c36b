/*
 * Creates a uniquely named directory and deletes its whole tree on destruction. An empty path
 * means nothing is owned: a move leaves the source that way, so only the new owner deletes.
 */
#include "corvane/testing/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace corvane::testing {

TempDir::TempDir() : TempDir(std::filesystem::path("/tmp")) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "corvane-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDir::~TempDir() { remove(); }

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  // Without this check a self-move would delete the directory still in use.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void TempDir::remove() noexcept {
  if (path_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  if (error) {
    // Tests may leave read-only folders behind; open them up and try again.
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      // Each folder is opened before the iterator descends into it. Links are skipped, because
      // changing permissions would follow them out of the tree.
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(path_, ignored);
  }
  path_.clear();
}

}  // namespace corvane::testing
