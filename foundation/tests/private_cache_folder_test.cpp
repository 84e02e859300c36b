#include "corvane/foundation/private_cache_folder.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {
namespace fs = std::filesystem;

class PrivateCacheFolderTest : public ::testing::Test {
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

// The temporary copies live in the user's own cache, 0700 at each level the
// application makes, never beneath a fixed name in the shared /tmp.
TEST_F(PrivateCacheFolderTest, TheTemporaryRootIsTheUsersOwnFolder) {
  const fs::path root = privateTemporaryRoot();
  EXPECT_EQ(root, dir_.path() / "corvane" / "temporary");
  for (const fs::path& level : {root.parent_path(), root})
    EXPECT_EQ(fs::status(level).permissions() & fs::perms::all, fs::perms::owner_all) << level;
  EXPECT_NE(root.string().rfind(fs::temp_directory_path().string() + "/ai-files", 0), 0u);
}

// A folder put in its place beforehand: a loose mode is tightened, a link
// (to a folder someone else could read) is refused, at either level.
TEST_F(PrivateCacheFolderTest, ALooseFolderIsTightenedAndALinkRefused) {
  fs::create_directories(dir_.path() / "corvane" / "temporary");
  fs::permissions(dir_.path() / "corvane" / "temporary", fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(fs::status(privateTemporaryRoot()).permissions() & fs::perms::all, fs::perms::owner_all);

  fs::create_directories(dir_.path() / "elsewhere");
  fs::remove_all(dir_.path() / "corvane" / "temporary");
  fs::create_directory_symlink(dir_.path() / "elsewhere", dir_.path() / "corvane" / "temporary");
  EXPECT_THROW(privateTemporaryRoot(), fs::filesystem_error);
  fs::remove_all(dir_.path() / "corvane");
  fs::create_directory_symlink(dir_.path() / "elsewhere", dir_.path() / "corvane");
  EXPECT_THROW(privateCacheFolder("temporary"), fs::filesystem_error);
  EXPECT_TRUE(fs::is_empty(dir_.path() / "elsewhere"));
}

}  // namespace
}  // namespace corvane::foundation
