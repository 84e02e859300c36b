/*
 * Exercises the cache that fetches stored files into a local folder, using made-up download
 * functions in place of a real storage service. The download runs away from the test's thread
 * while results come back through the Qt event loop, so the tests hold downloads with latches and
 * pump events until the callbacks have run. Together they cover sharing, reuse, failure, clearing
 * out old folders and destruction during a download.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>
#include <fstream>
#include <latch>
#include <stdexcept>

#include "rendering/storage_file_cache.h"

namespace corvane::rendering {
namespace {

namespace fs = std::filesystem;

class StorageFileCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart. A folder left by an
    // earlier run with the same id is removed first, because leftovers would upset the check for
    // an empty root.
    root_ = fs::temp_directory_path() / ("corvane-cache-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the event loop until `done` holds (the results are posted to it).
  static bool waitFor(const std::function<bool()>& done) {
    // Ten seconds at most, so a result that never comes fails the test instead of hanging it.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a result handled in the last round still counts.
    return done();
  }

  fs::path root_;
};

TEST_F(StorageFileCacheTest, ConcurrentRequestsShareOneDownload) {
  std::atomic<int> downloads{0};
  // Holds the download until all three requests are in. Without it the first could finish early
  // and the others would be served from the finished copy, which would prove nothing about
  // sharing.
  std::latch release(1);
  StorageFileCache cache(
      [&](const std::string& path, const fs::path& folder, std::stop_token) {
        // Atomic because this runs on another thread; `results` needs no lock, as its callbacks
        // run in the event loop of the test.
        ++downloads;
        release.wait();
        const fs::path file = folder / fs::path(path).filename();
        std::ofstream(file) << "data";
        return file;
      },
      root_);
  std::vector<StorageFileCache::Result> results;
  for (int i = 0; i < 3; ++i) cache.fetch("flamelink/media/a.pdf", [&](const auto& r) { results.push_back(r); });
  release.count_down();
  ASSERT_TRUE(waitFor([&] { return results.size() == 3; }));
  EXPECT_EQ(downloads.load(), 1);
  for (const auto& r : results) {
    ASSERT_TRUE(r.file);
    EXPECT_EQ(*r.file, *results[0].file);
  }
  EXPECT_EQ(results[0].file->filename(), "a.pdf");
  // Each copy sits in a folder of its own below the root, so files with equal names from different
  // paths need not collide.
  EXPECT_EQ(results[0].file->parent_path().parent_path(), root_);
  // Root and subfolder are open to their owner alone, as the copies may be private files.
  EXPECT_EQ(fs::status(root_).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(results[0].file->parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  // A finished copy is handed out again without a download, at once.
  bool again = false;
  // No events are run before the check, so the callback must be called within fetch itself.
  cache.fetch("flamelink/media/a.pdf", [&](const auto& r) { again = r.file == results[0].file; });
  EXPECT_TRUE(again);
  EXPECT_EQ(downloads.load(), 1);

  // A copy that was removed is downloaded again.
  fs::remove(*results[0].file);
  bool fresh = false;
  cache.fetch("flamelink/media/a.pdf", [&](const auto& r) { fresh = r.file && fs::exists(*r.file); });
  ASSERT_TRUE(waitFor([&] { return fresh; }));
  EXPECT_EQ(downloads.load(), 2);
}

TEST_F(StorageFileCacheTest, FailureReachesEveryWaiterAndIsNotKept) {
  std::atomic<int> downloads{0};
  std::latch release(1);
  StorageFileCache cache(
      [&](const std::string&, const fs::path&, std::stop_token) -> fs::path {
        // The first and later downloads fail with different texts. Seeing "still offline" on the
        // third request proves that a new attempt was made and the old error was not remembered.
        if (++downloads == 1) {
          release.wait();
          throw std::runtime_error("offline");
        }
        throw std::runtime_error("still offline");
      },
      root_);
  std::vector<std::string> errors;
  cache.fetch("x/b.png", [&](const auto& r) { errors.push_back(r.error); });
  cache.fetch("x/b.png", [&](const auto& r) { errors.push_back(r.error); });
  release.count_down();
  ASSERT_TRUE(waitFor([&] { return errors.size() == 2; }));
  EXPECT_EQ(errors, (std::vector<std::string>{"offline", "offline"}));
  cache.fetch("x/b.png", [&](const auto& r) { errors.push_back(r.error); });
  ASSERT_TRUE(waitFor([&] { return errors.size() == 3; }));
  EXPECT_EQ(errors.back(), "still offline");
  // The failed downloads leave no folders behind.
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(StorageFileCacheTest, RemovesOldFoldersAtStart) {
  fs::create_directories(root_ / "old");
  fs::create_directories(root_ / "new");
  // Dated back thirty days after both folders exist; only the age tells them apart.
  fs::last_write_time(root_ / "old", fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
  StorageFileCache cache([](const std::string&, const fs::path& folder, std::stop_token) { return folder; }, root_);
  EXPECT_FALSE(fs::exists(root_ / "old"));
  EXPECT_TRUE(fs::exists(root_ / "new"));
}

TEST_F(StorageFileCacheTest, EndsItsDownloadsWhenDestroyed) {
  // Declared outside the block because the download refers to it and must not outlive it.
  std::latch started(1);
  {
    StorageFileCache cache(
        [&](const std::string&, const fs::path& folder, std::stop_token stop) {
          started.count_down();
          while (!stop.stop_requested()) std::this_thread::yield();
          return folder;
        },
        root_);
    cache.fetch("a", [](const auto&) { ADD_FAILURE() << "no result after the cache is gone"; });
    // Makes sure the download is really running when the cache goes. The download ends only on a
    // stop request, so a destructor that waited without asking would hang here.
    started.wait();
  }
  // Gives a result that was already posted the chance to arrive, which would then trip the failure
  // in the callback.
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace corvane::rendering
