#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QImage>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "corvane/backend/document_value.h"
#include "rendering/storage_file_cache.h"
#include "rendering/url_opener.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::rendering {

// The "bestanden" record of a file id; none when it does not exist. May
// throw (a failed read).
using FileRecordReader = std::function<std::optional<backend::DocumentData>(const std::string& id)>;

// The storage path of a file reference: a path under "tenantDocs/" or
// "flamelink/" as it is; otherwise the last piece names a "bestanden" record
// whose folder ("storagePath", default "flamelink/media/") and "file" give
// the path. Every failure (no record, no "file", a failed read) is none.
// Reads only when the reference is not a path. Blocking.
std::optional<std::string> resolveStoragePath(std::string_view reference, const FileRecordReader& read);
// True when resolveStoragePath answers without a read.
bool isStoragePath(std::string_view reference);

// The name a stored object gets in its private local folder: the path's
// last component, or "file" when that is empty, "." or "..".
std::string localFileName(std::string_view storagePath);

// The download and the record reads over the signed-in backend.
StorageFileCache::Downloader backendDownloader(backend::Backend& backend);
FileRecordReader backendFileRecords(backend::Backend& backend);

// Decodes an image file, made smaller so that its shorter edge is at most
// `maxShortEdge` pixels (0: full size). A null image when the file is not
// an image, or is an SVG that names other files or addresses
// (app::drawsOnlyItself).
QImage decodeImageFile(const std::filesystem::path& file, int maxShortEdge);

// What the attachment chips and the image tiles of a window use: the file
// cache, the record reads, image decoding off the GUI thread, and opening a
// local copy in the desktop's viewer. Results arrive on the GUI thread.
// Owns its worker threads and ends them when it goes.
class StoredFiles : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application with its cache")

 public:
  StoredFiles(StorageFileCache& cache, FileRecordReader records, UrlOpener& opener = UrlOpener::system(),
              QObject* parent = nullptr);
  ~StoredFiles() override;

  using PathCallback = std::function<void(std::optional<std::string>)>;
  using ImageCallback = std::function<void(QImage)>;

  // A storage path answers at once; a record reference after its read.
  void resolve(const std::string& reference, PathCallback done);
  void fetch(const std::string& storagePath, StorageFileCache::Callback done) { cache_.fetch(storagePath, std::move(done)); }
  void decode(const std::filesystem::path& file, int maxShortEdge, ImageCallback done);
  // The desktop's viewer for the downloaded file (what a preview is on
  // Linux), by openDownloadedCopy: a program or launcher is not opened.
  CopyOpening preview(const std::filesystem::path& file);
  // preview(file), and what to tell the user where they asked for it when
  // it did not open (a program or launcher refused, nothing to open it
  // with), with `name` (the file's own name when empty); empty when it
  // opened.
  QString previewRefusal(const std::filesystem::path& file, const std::string& name = {});
  // The same after a download: a copy that could not be downloaded (the
  // backend failed, the stored file is gone) is said too, never passed over
  // in silence.
  QString previewRefusal(const StorageFileCache::Result& download, const std::string& name = {});
  // Replaces what is at `destination` with a copy of `file`; false when the
  // copy failed (nothing is opened).
  static bool saveCopy(const std::filesystem::path& file, const QUrl& destination);

 private:
  void run(std::function<void(std::stop_token)> work);

  StorageFileCache& cache_;
  FileRecordReader records_;
  UrlOpener& opener_;
  struct Worker {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::mutex threadsMutex_;
  // Finished workers are joined when the next one starts, so a long session
  // with many images keeps no ended threads around.
  std::vector<Worker> threads_;
};

}  // namespace corvane::rendering
