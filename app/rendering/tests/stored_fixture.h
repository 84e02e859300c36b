/*
 * Plays storage, the record collection and the desktop's file opening inside one process, so tests
 * can drive stored-file code without a network. A test puts objects in by path and records by id;
 * two function objects then serve them to the cache and the stored files, counting calls as they
 * go. Results come back through the event loop, so a test starts a load and then waits on a
 * condition.
 */
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "rendering/stored_files.h"
#include "rendering/url_opener.h"

namespace corvane::rendering::fixture {

namespace fs = std::filesystem;

class RecordingOpener : public UrlOpener {
 public:
  void open(const QUrl& url) override { opened << url.toLocalFile(); }
  QStringList opened;
};

// A bucket and a "bestanden" collection in memory: objects are PNG images
// of a colour or raw bytes; a path that is not there fails its download.
class FakeStore {
 public:
  explicit FakeStore(fs::path root) : root_(std::move(root)) {}

  void putImage(const std::string& path, QColor color, QSize size = {40, 30}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const fs::path made = root_ / ("src-" + std::to_string(made_++) + ".png");
    fs::create_directories(root_);
    image.save(QString::fromStdString(made.string()), "PNG");
    // The map changes last, once the source file is written, so a download running at the same
    // time finds either the earlier state or a whole object.
    std::lock_guard lock(mutex_);
    objects_[path] = made;
  }
  void putBytes(const std::string& path, const std::string& bytes) {
    const fs::path made = root_ / ("src-" + std::to_string(made_++) + ".bin");
    fs::create_directories(root_);
    std::ofstream(made, std::ios::binary) << bytes;
    std::lock_guard lock(mutex_);
    objects_[path] = made;
  }
  void putRecord(const std::string& id, backend::DocumentData record) {
    std::lock_guard lock(mutex_);
    records_[id] = std::move(record);
  }

  StorageFileCache::Downloader downloader() {
    return [this](const std::string& path, const fs::path& folder, std::stop_token) {
      // Counted before the lookup, so a failed attempt counts too: a missing path fetched twice
      // gives 2.
      ++downloads;
      fs::path source;
      {
        // The lock covers just the lookup; the file copy below runs without it, so downloads don't
        // wait for each other's copying.
        std::lock_guard lock(mutex_);
        auto found = objects_.find(path);
        if (found == objects_.end()) throw std::runtime_error("Object not found: " + path);
        source = found->second;
      }
      const fs::path file = folder / localFileName(path);
      fs::copy_file(source, file);
      return file;
    };
  }
  FileRecordReader records() {
    return [this](const std::string& id) -> std::optional<backend::DocumentData> {
      ++reads;
      std::lock_guard lock(mutex_);
      auto found = records_.find(id);
      if (found == records_.end()) return std::nullopt;
      return found->second;
    };
  }

  std::atomic<int> downloads{0};
  std::atomic<int> reads{0};

 private:
  fs::path root_;
  int made_ = 0;
  std::mutex mutex_;
  std::map<std::string, fs::path> objects_;
  std::map<std::string, backend::DocumentData> records_;
};

// The cache, the stored files and the opener of one test, in a temporary
// folder.
struct StoredWorld {
  explicit StoredWorld(const fs::path& root)
      : store(root / "bucket"),
        cache(store.downloader(), root / "cache"),
        files(cache, store.records(), opener) {}
  // Declaration order matters: the cache holds a function that captures the store's address, and
  // the files are built from the cache and the opener. Members are destroyed in reverse, so what
  // is used outlives its user.
  FakeStore store;
  RecordingOpener opener;
  StorageFileCache cache;
  StoredFiles files;
};

// Runs the event loop until `done` holds (results are posted to it).
inline bool waitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more, so a condition that came true in the last round before the ten-second
  // deadline still counts.
  return done();
}

}  // namespace corvane::rendering::fixture
