/*
 * Exercises the settings store together with the file behind it. Several tests write through one
 * store and open a second on the same path, which shows what reached the disk and not just what
 * the first holds in memory. Others cover damaged files, failed writes and access from several
 * threads. The settings file lies two folders deep in a temporary folder, so the store has to
 * create those folders itself.
 */
#include "corvane/foundation/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "corvane/foundation/foundation_error.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

// A file that cannot be opened reads as an empty text, so a missing file fails the comparisons
// instead of throwing.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // The mask removes the file type bits, leaving permissions that compare directly with 0600 or
  // 0700.
  return info.st_mode & 0777;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  corvane::testing::TempDir dir_;
  // Built from dir_, so it must stay declared after it.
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
  // The file had been cut down to an empty object, so this value can only have come from the first
  // store's memory.
  EXPECT_EQ(SettingsStore(file_).get("AppleTextDirection"), JSONValue(false));
}

TEST_F(SettingsStoreTest, ValuesSurviveReopeningAndFilesArePrivate) {
  {
    SettingsStore store(file_);
    store.set("native.language", "de");
    store.set("AppleLanguages", JSONValue::array({"de"}));
    // Set and then removed, to show that a removal reaches the file too.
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
  // The first text is cut off; the other two are valid JSON, but their root is not an object,
  // which is refused in the same way.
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
  // The value that could not be written must not show up in memory either, or readers would see a
  // setting that is lost on restart.
  EXPECT_EQ(store.get("k"), JSONValue(1));
  // No temporary file is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file_.parent_path())) ++entries;
  // The one entry is the folder that took the place of the settings file.
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNoKey) {
  SettingsStore store(file_);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&store, t] {
      // The four threads set forty different keys. As each write saves every value, overlapping
      // writes could save a state without another thread's key, and the reopened store would miss
      // it.
      for (int i = 0; i < 10; ++i) store.set("k" + std::to_string(t) + "." + std::to_string(i), i);
    });
  }
  for (auto& w : writers) w.join();
  SettingsStore reopened(file_);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(reopened.get("k" + std::to_string(t) + "." + std::to_string(i)), JSONValue(i));
  }
}

TEST_F(SettingsStoreTest, ReadsDoNotWaitForASlowWrite) {
  SettingsStore store(file_);
  store.set("window.frame", "10,10,800,600");
  store.set("k", 1);
  // A write held between its synced temporary and the rename, as a slow disk would.
  std::promise<void> writing;
  std::future<void> writeHeld = writing.get_future();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool held = false;
  store.setWriteHook([&] {
    // The hook runs for the second write as well, which must pass straight through: setting the
    // promise twice would throw. The flag is a plain bool because writes take turns.
    if (held) return;
    held = true;
    writing.set_value();
    // The limit keeps a failure from hanging the test. If reads did wait for the write, they would
    // return after ten seconds and miss the two-second bound below.
    released.wait_for(std::chrono::seconds(10));
  });
  std::thread writer([&] { store.set("k", 2); });
  // Makes sure the write has really reached the hook before the reads are timed.
  writeHeld.wait();
  // The reads answer at once, with the values from before the write.
  const auto readAt = std::chrono::steady_clock::now();
  EXPECT_EQ(store.get("k"), JSONValue(1));
  EXPECT_EQ(store.string("window.frame"), "10,10,800,600");
  EXPECT_LT(std::chrono::steady_clock::now() - readAt, std::chrono::seconds(2));
  EXPECT_EQ(SettingsStore(file_).get("k"), JSONValue(1));  // the file is still the old, whole one
  // A second write waits its turn and builds on the first.
  std::thread second([&] { store.set("other", true); });
  release.set_value();
  writer.join();
  second.join();
  EXPECT_EQ(store.get("k"), JSONValue(2));
  SettingsStore reopened(file_);
  EXPECT_EQ(reopened.get("k"), JSONValue(2));
  EXPECT_EQ(reopened.get("other"), JSONValue(true));
  EXPECT_EQ(reopened.string("window.frame"), "10,10,800,600");
}

TEST_F(SettingsStoreTest, ReadersSeeOnlyWholeValuesWhileWritersRun) {
  SettingsStore store(file_);
  store.set("n", 0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 50; ++i) store.set("n", i);
    done = true;
  });
  // Every read gives a number that only grows.
  int last = 0;
  while (!done) {
    const auto value = store.get("n");
    ASSERT_TRUE(value && value->numberValue());
    const int now = static_cast<int>(*value->numberValue());
    // Equal is allowed, since two reads can fall between the same two writes.
    EXPECT_GE(now, last);
    last = now;
  }
  writer.join();
  // The loop can end before it has read the last value, so the final state is checked once the
  // writer has finished.
  EXPECT_EQ(store.get("n"), JSONValue(50));
  EXPECT_EQ(SettingsStore(file_).get("n"), JSONValue(50));
}

}  // namespace
}  // namespace corvane::foundation
