/*
 * Turns a file reference into a storage path and a downloaded copy into an image, and opens or
 * saves such a copy. The free functions do their blocking work on the thread that calls them;
 * StoredFiles runs resolveStoragePath and decodeImageFile on its own workers through run() and
 * posts the answers to the GUI thread, where they are dropped if the object has gone. Downloads
 * are left to the StorageFileCache, for which backendDownloader supplies the transfer and the
 * local file name.
 */
#include "rendering/stored_files.h"

#include <QImageReader>
#include <QPointer>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/object_storage.h"
#include "rendering/ui_text.h"
#include "ui/gui_tasks.h"
#include "ui/image_sources.h"

namespace corvane::rendering {

namespace fs = std::filesystem;

bool isStoragePath(std::string_view reference) {
  return reference.starts_with("tenantDocs/") || reference.starts_with("flamelink/");
}

std::optional<std::string> resolveStoragePath(std::string_view reference, const FileRecordReader& read) {
  if (isStoragePath(reference)) return std::string(reference);
  std::string id;
  // Keeps the last piece that is not empty, so a trailing slash does not matter: "bestanden/abc/"
  // sets id to "bestanden", then to "abc", and the empty piece after the last slash leaves it
  // there.
  for (std::size_t start = 0; start <= reference.size();) {
    const std::size_t slash = std::min(reference.find('/', start), reference.size());
    if (slash > start) id = std::string(reference.substr(start, slash - start));
    start = slash + 1;
  }
  if (id.empty() || !read) return std::nullopt;
  std::optional<backend::DocumentData> record;
  try {
    record = read(id);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!record) return std::nullopt;
  auto file = record->find("file");
  const std::string* name = file == record->end() ? nullptr : file->second.stringValue();
  if (!name) return std::nullopt;
  auto folderValue = record->find("storagePath");
  const std::string* folderText = folderValue == record->end() ? nullptr : folderValue->second.stringValue();
  std::string folder = folderText ? *folderText : std::string("flamelink/media/");
  // "flamelink/media" and "flamelink/media/" both give "flamelink/media/a.png" for a file named
  // "a.png".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + *name;
}

std::string localFileName(std::string_view storagePath) {
  const auto slash = storagePath.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? storagePath : storagePath.substr(slash + 1);
  // The name is joined to a private folder: it must stay inside it.
  if (last.empty() || last == "." || last == "..") return "file";
  return std::string(last);
}

// The returned function keeps a reference to the backend and is called on the cache's worker
// threads, so the backend has to outlive that cache.
StorageFileCache::Downloader backendDownloader(backend::Backend& backend) {
  return [&backend](const std::string& storagePath, const fs::path& folder, std::stop_token stop) {
    const fs::path file = folder / localFileName(storagePath);
    backend.storage().downloadToFile(storagePath, file, {}, stop);
    return file;
  };
}

FileRecordReader backendFileRecords(backend::Backend& backend) {
  return [&backend](const std::string& id) -> std::optional<backend::DocumentData> {
    const auto snapshot = backend.database().get(backend::DocumentPath::fromSegments({"bestanden", id}));
    if (!snapshot.exists()) return std::nullopt;
    return *snapshot.data;
  };
}

QImage decodeImageFile(const fs::path& file, int maxShortEdge) {
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setAutoTransform(true);
  // Asked before the size or the pixels are read, so that a refused file is never rendered.
  if (!app::drawsOnlyItself(reader)) return QImage();
  const QSize size = reader.size();
  if (maxShortEdge > 0 && size.isValid()) {
    // With a limit of 500, an image of 2000 x 1000 gets scale 0.5 and is read as 1000 x 500, while
    // 800 x 400 stays as it is. The size is the one before the rotation that setAutoTransform
    // applies, but a quarter turn leaves the shorter edge the same. The lower bound of 1 keeps
    // truncation from giving an edge of 0.
    const int shortEdge = std::min(size.width(), size.height());
    if (shortEdge > maxShortEdge) {
      const double scale = static_cast<double>(maxShortEdge) / shortEdge;
      reader.setScaledSize(QSize(std::max(1, static_cast<int>(size.width() * scale)),
                                 std::max(1, static_cast<int>(size.height() * scale))));
    }
  }
  return reader.read();  // null when it is not an image
}

StoredFiles::StoredFiles(StorageFileCache& cache, FileRecordReader records, UrlOpener& opener, QObject* parent)
    : QObject(parent), cache_(cache), records_(std::move(records)), opener_(opener) {}

StoredFiles::~StoredFiles() {
  std::vector<Worker> threads;
  {
    std::lock_guard lock(threadsMutex_);
    threads.swap(threads_);
  }
  for (auto& worker : threads) worker.thread.request_stop();
  // jthread joins as it goes.
}

// The work must not throw: an exception that leaves a thread's function ends the program.
void StoredFiles::run(std::function<void(std::stop_token)> work) {
  std::lock_guard lock(threadsMutex_);
  // A set flag means the work has returned, so the join that comes with erasing the worker hardly
  // waits.
  std::erase_if(threads_, [](const Worker& worker) { return worker.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::jthread thread([work = std::move(work), done](std::stop_token stop) {
    work(stop);
    done->store(true);
  });
  threads_.push_back(Worker{std::move(done), std::move(thread)});
}

void StoredFiles::resolve(const std::string& reference, PathCallback done) {
  if (isStoragePath(reference)) {
    done(reference);
    return;
  }
  QPointer<StoredFiles> self(this);
  // The worker gets its own copy of the record reader and knows this object only through self,
  // which is tested on the GUI thread, where the object lives.
  run([self, reference, records = records_, done = std::move(done)](std::stop_token stop) {
    auto path = resolveStoragePath(reference, records);
    if (stop.stop_requested()) return;
    app::postToGuiThread([self, path = std::move(path), done] {
      if (self) done(path);
    });
  });
}

void StoredFiles::decode(const fs::path& file, int maxShortEdge, ImageCallback done) {
  QPointer<StoredFiles> self(this);
  run([self, file, maxShortEdge, done = std::move(done)](std::stop_token stop) {
    QImage image = decodeImageFile(file, maxShortEdge);
    if (stop.stop_requested()) return;
    app::postToGuiThread([self, image = std::move(image), done] {
      if (self) done(image);
    });
  });
}

CopyOpening StoredFiles::preview(const fs::path& file) { return openDownloadedCopy(opener_, file); }

QString StoredFiles::previewRefusal(const fs::path& file, const std::string& name) {
  // This call opens the file, it does not merely ask whether it would open; an empty key means
  // that it did.
  const std::string_view failure = copyOpeningFailureKey(preview(file));
  return failure.empty() ? QString() : text(failure, {{"name", name.empty() ? file.filename().string() : name}});
}

QString StoredFiles::previewRefusal(const StorageFileCache::Result& download, const std::string& name) {
  return download.file ? previewRefusal(*download.file, name) : text(kCopyDownloadFailedKey);
}

bool StoredFiles::saveCopy(const fs::path& file, const QUrl& destination) {
  // A destination that is not a local file, such as an http URL, is refused before anything is
  // removed.
  if (!destination.isLocalFile()) return false;
  const fs::path target = destination.toLocalFile().toStdString();
  std::error_code error;
  // Removing first replaces a symbolic link itself; copying over it would write into the file it
  // points to.
  fs::remove(target, error);  // a failure shows in the copy
  return fs::copy_file(file, target, fs::copy_options::overwrite_existing, error) && !error;
}

}  // namespace corvane::rendering
