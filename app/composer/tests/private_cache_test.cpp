/*
 * Checks that the composer's cache folder is created below XDG_CACHE_HOME with mode 0700, and that
 * a TemporaryFolder inside it disappears with its object. The fixture redirects the variable to a
 * fresh directory before each test. It puts the old state back afterwards, since the environment
 * is shared by the whole process.
 */
#include "composer/private_cache.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {
namespace fs = std::filesystem;

class PrivateCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CACHE_HOME")) saved_ = old;
    ::setenv("XDG_CACHE_HOME", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_CACHE_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }
  corvane::testing::TempDir dir_;
  std::optional<std::string> saved_;
};

TEST_F(PrivateCacheTest, FolderIsTheUsersOwnAndTemporaryFoldersGoAway) {
  const auto folder = composerCacheFolder();
  EXPECT_EQ(folder, dir_.path() / "corvane" / "composer");
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  fs::path made;
  {
    TemporaryFolder temporary(folder);
    made = temporary.path();
    EXPECT_EQ(made.parent_path(), folder);
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    // A file inside makes the later check cover removal of a folder that is not empty.
    std::ofstream(made / "pasted.png") << "png";
  }
  EXPECT_FALSE(fs::exists(made));
}

TEST_F(PrivateCacheTest, LooseModesAreTightenedAndLinksRefused) {
  fs::create_directories(dir_.path() / "corvane" / "composer");
  fs::permissions(dir_.path() / "corvane" / "composer", fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(fs::status(composerCacheFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
  fs::remove_all(dir_.path() / "corvane");
  fs::create_directories(dir_.path() / "elsewhere");
  // The link replaces the parent "corvane", not "composer" itself, and its target exists, so the
  // refusal cannot come from a dangling link.
  fs::create_directory_symlink(dir_.path() / "elsewhere", dir_.path() / "corvane");
  EXPECT_THROW(composerCacheFolder(), fs::filesystem_error);
}

}  // namespace
}  // namespace corvane::composer
