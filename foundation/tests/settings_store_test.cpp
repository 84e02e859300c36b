#include "corvane/foundation/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "corvane/foundation/foundation_error.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  corvane::testing::TempDir dir_;
  std::filesystem::path file_ = dir_ / "config" / "corvane" / "settings.json";
};

TEST_F(SettingsStoreTest, TheSameValueAgainLeavesTheFileAlone) {
  SettingsStore store(file_);
  store.set("native.language", "de");
  store.set("AppleTextDirection", false);
  // A file changed behind the store's back shows whether it was written again.
  std::ofstream(file_, std::ios::trunc) << "{}\n";
  store.set("native.language", "de");
  store.set("AppleTextDirection", false);
  EXPECT_EQ(readAll(file_), "{}\n");
  store.set("native.language", "fr");  // a change is written, with every value
  EXPECT_EQ(SettingsStore(file_).string("native.language"), "fr");
  EXPECT_EQ(SettingsStore(file_).get("AppleTextDirection"), JSONValue(false));
}

TEST_F(SettingsStoreTest, ValuesSurviveReopeningAndFilesArePrivate) {
  {
    SettingsStore store(file_);
    store.set("native.language", "de");
    store.set("AppleLanguages", JSONValue::array({"de"}));
    store.set("gone", true);
    store.remove("gone");
  }
  EXPECT_EQ(modeOf(file_), 0600u);
  EXPECT_EQ(modeOf(file_.parent_path()), 0700u);
  SettingsStore reopened(file_);
  EXPECT_EQ(reopened.string("native.language"), "de");
  EXPECT_EQ(reopened.get("AppleLanguages"), JSONValue::array({"de"}));
  EXPECT_FALSE(reopened.get("gone").has_value());
  EXPECT_FALSE(reopened.string("AppleLanguages").has_value());  // not text
}

TEST_F(SettingsStoreTest, DamagedFileIsRefusedAndLeftAsItIs) {
  for (const char* damaged : {"{\"a\": ", "[1, 2]", "\"text\""}) {
    std::filesystem::create_directories(file_.parent_path());
    std::ofstream(file_) << damaged;
    try {
      SettingsStore store(file_);
      ADD_FAILURE() << "accepted " << damaged;
    } catch (const FoundationError& e) {
      EXPECT_EQ(e.code(), FoundationErrorCode::invalidSettings);
    }
    EXPECT_EQ(readAll(file_), damaged);
  }
}

TEST_F(SettingsStoreTest, WriteFailureKeepsTheOldValue) {
  SettingsStore store(file_);
  store.set("k", 1);
  // A non-empty folder where the file should be makes the rename fail.
  std::filesystem::remove(file_);
  std::filesystem::create_directories(file_ / "child");
  try {
    store.set("k", 2);
    FAIL() << "write reported as done";
  } catch (const FoundationError& e) {
    EXPECT_EQ(e.code(), FoundationErrorCode::settingsWrite);
  }
  EXPECT_EQ(store.get("k"), JSONValue(1));
  // No temporary file is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file_.parent_path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNoKey) {
  SettingsStore store(file_);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&store, t] {
      for (int i = 0; i < 10; ++i) store.set("k" + std::to_string(t) + "." + std::to_string(i), i);
    });
  }
  for (auto& w : writers) w.join();
  SettingsStore reopened(file_);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(reopened.get("k" + std::to_string(t) + "." + std::to_string(i)), JSONValue(i));
  }
}

}  // namespace
}  // namespace corvane::foundation
