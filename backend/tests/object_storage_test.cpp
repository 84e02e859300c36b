// What the store interface does itself, over a store that only keeps bytes.

#include "corvane/backend/object_storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "corvane/core/private_cache_folder.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::backend {
namespace {
namespace fs = std::filesystem;

// One object; notes where each download was written, and that file's mode
// and folder as they were then.
class OneObjectStorage final : public ObjectStorage {
 public:
  using ObjectStorage::putBytes;
  // `reportedSize`: the size the metadata gives (the object may grow after).
  explicit OneObjectStorage(std::string bytes, std::optional<std::int64_t> reportedSize = std::nullopt)
      : bytes_(std::move(bytes)), reportedSize_(reportedSize) {}
  ObjectMetadata putFile(const std::string&, const fs::path&, const UploadOptions&, const TransferProgress&,
                         std::stop_token) override {
    throw BackendError(BackendErrorCode::failedPrecondition, "read only");
  }
  ObjectMetadata putBytes(const std::string&, core::ByteView, const UploadOptions&, std::stop_token) override {
    throw BackendError(BackendErrorCode::failedPrecondition, "read only");
  }
  ObjectMetadata downloadToFile(const std::string& objectPath, const fs::path& file, const TransferProgress&,
                                std::stop_token) override {
    struct stat info {};
    modes.push_back(::lstat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0);
    written.push_back(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes_;
    return metadata(objectPath, {});
  }
  ObjectMetadata metadata(const std::string& objectPath, std::stop_token) override {
    ObjectMetadata meta;
    meta.path = objectPath;
    meta.size = reportedSize_.value_or(static_cast<std::int64_t>(bytes_.size()));
    return meta;
  }
  void remove(const std::string&, std::stop_token) override {}

  std::vector<fs::path> written;
  std::vector<unsigned> modes;

 private:
  std::string bytes_;
  std::optional<std::int64_t> reportedSize_;
};

class ObjectStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, saved] : {std::pair{"XDG_CACHE_HOME", &savedCache_}, std::pair{"TMPDIR", &savedTmp_}})
      if (const char* old = std::getenv(name)) *saved = old;
    fs::create_directories(dir_.path() / "shared-tmp");
    ::setenv("XDG_CACHE_HOME", (dir_.path() / "cache").c_str(), 1);
    ::setenv("TMPDIR", (dir_.path() / "shared-tmp").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, saved] : {std::pair{"XDG_CACHE_HOME", &savedCache_}, std::pair{"TMPDIR", &savedTmp_}}) {
      if (*saved) {
        ::setenv(name, (*saved)->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  corvane::testing::TempDir dir_;
  std::optional<std::string> savedCache_;
  std::optional<std::string> savedTmp_;
};

// getBytes reads through a file: a fresh 0600 one in the user's private
// temporary folder, never in the shared /tmp, and gone afterwards, also
// when the object turns out too large.
TEST_F(ObjectStorageTest, BytesAreReadThroughAPrivateFileRemovedAfterUse) {
  OneObjectStorage storage("twelve bytes");
  EXPECT_EQ(storage.getBytes("f/x.bin", 12), core::toBytes("twelve bytes"));
  ASSERT_EQ(storage.written.size(), 1u);
  EXPECT_EQ(storage.written[0].parent_path(), core::privateTemporaryRoot());
  EXPECT_EQ(storage.written[0].parent_path(), dir_.path() / "cache" / "corvane" / "temporary");
  EXPECT_EQ(storage.modes[0], 0600u);
  EXPECT_FALSE(fs::exists(storage.written[0]));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "shared-tmp"));

  // The object grew past the limit between its size and its download.
  OneObjectStorage grown("twelve bytes", 5);
  EXPECT_THROW(grown.getBytes("f/x.bin", 11), BackendError);
  ASSERT_EQ(grown.written.size(), 1u);
  EXPECT_FALSE(fs::exists(grown.written[0]));
  EXPECT_TRUE(fs::is_empty(core::privateTemporaryRoot()));
}

// A cache folder that is a link (someone could have made it point at a
// folder they read) is refused: no bytes, and nothing written anywhere.
TEST_F(ObjectStorageTest, AnUnsafeCacheFolderGivesAnErrorAndWritesNothing) {
  fs::create_directories(dir_.path() / "elsewhere");
  fs::create_directories(dir_.path() / "cache");
  fs::create_directory_symlink(dir_.path() / "elsewhere", dir_.path() / "cache" / "corvane");
  OneObjectStorage storage("twelve bytes");
  EXPECT_THROW(storage.getBytes("f/x.bin", 100), BackendError);
  EXPECT_TRUE(storage.written.empty());
  EXPECT_TRUE(fs::is_empty(dir_.path() / "elsewhere"));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "shared-tmp"));
}

}  // namespace
}  // namespace corvane::backend
