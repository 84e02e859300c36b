/*
 * Hands out local copies by storage path from two maps: finished_ for paths already downloaded and
 * inFlight_ for the callbacks waiting on a running download. A worker touches neither map: it
 * writes into its own folder and posts its Result to the GUI thread, where finish() updates both
 * and answers the waiters. fetch() therefore belongs on the GUI thread too; the mutex guards the
 * thread list alone.
 */
#include "rendering/storage_file_cache.h"

#include <QPointer>
#include <QUuid>

#include "corvane/core/private_cache_folder.h"
#include "corvane/foundation/app_folders.h"
#include "ui/gui_tasks.h"

namespace corvane::rendering {

namespace fs = std::filesystem;

namespace {

// Replacing the permissions gives 0700 whatever the umask, also for a folder that already existed.
void makePrivateFolder(const fs::path& folder) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace

fs::path StorageFileCache::defaultRoot() {
  return foundation::currentHome(foundation::UserHome::cache) / core::kApplicationFolderName / "files";
}

StorageFileCache::StorageFileCache(Downloader downloader, fs::path root, std::chrono::hours maxAge, QObject* parent)
    : QObject(parent), downloader_(std::move(downloader)), root_(std::move(root)) {
  makePrivateFolder(root_);
  // Copies from earlier sessions that nobody opened for a while.
  std::error_code error;
  const auto cutoff = fs::file_time_type::clock::now() - maxAge;
  for (const auto& entry : fs::directory_iterator(root_, error)) {
    std::error_code entryError;
    if (entry.is_directory(entryError) && entry.last_write_time(entryError) < cutoff) fs::remove_all(entry.path(), entryError);
  }
}

StorageFileCache::~StorageFileCache() {
  std::vector<std::jthread> threads;
  {
    std::lock_guard lock(threadsMutex_);
    threads.swap(threads_);
  }
  // All workers are asked to stop before the first join, so they wind down side by side instead of
  // one after another.
  for (auto& thread : threads) thread.request_stop();
  // jthread joins as it goes.
}

fs::path StorageFileCache::newFolder() {
  const fs::path folder = root_ / QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  makePrivateFolder(folder);
  return folder;
}

void StorageFileCache::fetch(const std::string& storagePath, Callback done) {
  // A copy deleted from disk since then falls through to a new download; one that is still there
  // is answered before fetch() returns.
  if (auto found = finished_.find(storagePath); found != finished_.end()) {
    std::error_code error;
    if (fs::exists(found->second, error)) {
      done(Result{found->second, {}});
      return;
    }
  }
  if (auto running = inFlight_.find(storagePath); running != inFlight_.end()) {
    running->second.push_back(std::move(done));
    return;
  }
  // Registered before the folder is made, so that a failure there reaches the caller through
  // finish().
  inFlight_[storagePath].push_back(std::move(done));
  fs::path folder;
  try {
    folder = newFolder();
  } catch (const std::exception& error) {
    finish(storagePath, Result{std::nullopt, error.what()});
    return;
  }
  QPointer<StorageFileCache> self(this);
  std::lock_guard lock(threadsMutex_);
  threads_.emplace_back([self, storagePath, folder, downloader = downloader_](std::stop_token stop) {
    Result result;
    try {
      result.file = downloader(storagePath, folder, stop);
    } catch (const std::exception& error) {
      result.error = error.what();
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
    if (stop.stop_requested()) return;
    app::postToGuiThread([self, storagePath, result] {
      if (self) self->finish(storagePath, result);
    });
  });
}

void StorageFileCache::finish(const std::string& storagePath, Result result) {
  if (result.file) finished_[storagePath] = *result.file;
  // Taken out of the map before the first one runs: a callback may call fetch() for the same path
  // again, and after a failure that starts a new download.
  std::vector<Callback> waiters;
  if (auto running = inFlight_.find(storagePath); running != inFlight_.end()) {
    waiters = std::move(running->second);
    inFlight_.erase(running);
  }
  for (const auto& waiter : waiters) waiter(result);
}

}  // namespace corvane::rendering
