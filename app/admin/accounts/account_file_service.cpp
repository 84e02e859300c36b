/*
 * Brings one file at a time into a fresh private folder and puts a quick-look preview on that
 * copy. openPreview, for an address, and previewStoredFile, for a record id, hand fetch a function
 * that makes the copy; fetch runs it as a job, checks access before and after, and passes the
 * result to show or puts the failure into error_. Whoever holds a Copy has to remove its folder:
 * the job until it returns, the service afterwards through copy_. loading_ keeps a second fetch
 * from starting while one runs.
 */
#include "admin/accounts/account_file_service.h"

#include <algorithm>
#include <system_error>

#include "admin/accounts/account_file_rules.h"
#include "admin/model/admin_types.h"
#include "admin/model/native_admin_model.h"
#include "corvane/backend/backend.h"
#include "corvane/core/http_client.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/file_names.h"
#include "files/cloud_file_preview.h"
#include "rendering/url_opener.h"
#include "corvane/foundation/private_cache_folder.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

namespace fs = std::filesystem;

// A failed delete is swallowed because this runs in catch blocks and in the destructor; the
// exception being rethrown there stays the one that reaches error_.
void removeQuietly(const fs::path& folder) {
  std::error_code ignored;
  if (!folder.empty()) fs::remove_all(folder, ignored);
}

int httpsDownload(const std::string& url, const fs::path& file, std::uint64_t maxBytes, std::stop_token stop) {
  core::HttpClient client;
  core::HttpRequest request;
  request.url = url;
  request.allowedSchemes = "https";
  request.maxStreamBytes = maxBytes;
  return static_cast<int>(client.download(request, file, stop).status);
}

// The file path of a store's download address (its own file:// form).
std::optional<fs::path> storeFilePath(const std::string& url) {
  const QUrl parsed(toQString(url));
  if (!parsed.isLocalFile()) return std::nullopt;
  return fs::path(parsed.toLocalFile().toStdString());
}

}  // namespace

AccountFileService::AccountFileService(Setup setup, QObject* parent) : QObject(parent), setup_(std::move(setup)) {}

AccountFileService::~AccountFileService() {
  preview_.reset();
  removeCopy();
}

QObject* AccountFileService::preview() const { return preview_.get(); }

void AccountFileService::setError(const QString& error) {
  if (error == error_) return;
  error_ = error;
  Q_EMIT changed();
}

void AccountFileService::requireOwner() const {
  if (setup_.backend == nullptr || setup_.owner.empty()) throw unavailable("no backend for the preview");
  if (setup_.guard) setup_.guard();
}

AccountFileService::Copy AccountFileService::newCopy(std::string_view name) const {
  // The cleaned name is used on disk only; Copy keeps the given name for the preview.
  const std::string local = foundation::sanitizedFileName(name);
  const fs::path root = setup_.temporaryRoot.empty() ? foundation::privateTemporaryRoot() : setup_.temporaryRoot;
  // A fresh uuid keeps this folder apart from the one still on show, which is deleted only once
  // the new copy has been fetched.
  const fs::path folder = root / ("native-account-preview-" + core::randomUuid());
  fs::create_directories(folder);
  // Leaves the folder to its owner alone, 0700 on POSIX, before any content is written into it.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  return Copy{folder, folder / local, std::string(name)};
}

std::optional<fs::path> AccountFileService::embeddedStoreFolder(std::stop_token stop) const {
  // The embedded backend keeps every object's content directly in one
  // folder: the folder of any object's download address is that folder.
  if (setup_.backend == nullptr || setup_.backend->kind() != "local") return std::nullopt;
  auto& storage = setup_.backend->storage();
  std::string folder;
  // Follows the first prefix of each level until a level holds an object: with only a/ and b/ at
  // the root it lists a next and does not look into b. Sixteen levels without an object, a level
  // with neither objects nor prefixes, or a stop request end in nullopt.
  for (int depth = 0; depth < 16 && !stop.stop_requested(); ++depth) {
    const auto level = storage.list(folder, {}, stop);
    if (!level.items.empty()) {
      const auto file = storeFilePath(storage.downloadUrl(level.items.front(), stop));
      if (!file) return std::nullopt;
      return file->parent_path();
    }
    if (level.prefixes.empty()) return std::nullopt;
    folder = level.prefixes.front();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
  }
  return std::nullopt;
}

// The first changed() shows loading with an empty address, while the preview and copy of the file
// before stay held until show replaces them; after a failure they are still there. done comes
// after the state update and its signal, so it sees previewLoading() false.
template <class Fetch>
void AccountFileService::fetch(Fetch work, std::function<void()> done) {
  loading_ = true;
  previewURL_.clear();
  Q_EMIT changed();
  jobs_.run(
      this,
      [this, work = std::move(work)](std::stop_token stop) {
        // Comes before the work so that the job functions can use setup_.backend without a null
        // check.
        requireOwner();
        Copy copy = work(stop);
        try {
          // Access may have been lost during a long download. The check sits inside the try so
          // that the copy is removed when it throws.
          requireOwner();
          std::error_code missing;
          if (!fs::is_regular_file(copy.file, missing)) throw unavailable("the preview copy was not made");
          // A copied store file can bring its source's permission bits along, so they are replaced
          // by owner read and write, 0600 on POSIX.
          fs::permissions(copy.file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        } catch (...) {
          removeQuietly(copy.folder);
          throw;
        }
        // Nobody takes it any more: the copy goes with the job.
        if (stop.stop_requested()) removeQuietly(copy.folder);
        return copy;
      },
      [this, done](Copy copy) {
        // Cleared before show, whose changed() then reports the end of loading, the cleared error
        // and the new preview together.
        loading_ = false;
        error_.clear();
        show(std::move(copy));
        if (done) done();
      },
      [this, done](std::exception_ptr error) {
        loading_ = false;
        error_ = toQString(foundation::nativeErrorMessage(error));
        Q_EMIT changed();
        if (done) done();
      });
}

void AccountFileService::openPreview(const QString& url, const QString& name, std::function<void()> done) {
  if (loading_) return;
  fetch(
      [this, url = url.toStdString(), name = name.toStdString()](std::stop_token stop) {
        std::optional<PreviewSource> source;
        // The store folder is looked up only for these two spellings, since the lookup itself
        // lists the storage and asks for a download address.
        if (url.rfind("file:", 0) == 0 || url.rfind("FILE:", 0) == 0) {
          source = acceptedPreviewSource(url, embeddedStoreFolder(stop));
        } else {
          source = acceptedPreviewSource(url, std::nullopt);
        }
        if (!source) throw unavailable("the preview address is not one of the storage's downloads");
        Copy copy = newCopy(name);
        try {
          if (!source->storeFile.empty()) {
            if (fs::file_size(source->storeFile) > setup_.maxBytes) throw unavailable("the file is too large to preview");
            fs::copy_file(source->storeFile, copy.file);
          } else {
            // The download leaves this name only after the status and size checks, so copy.file
            // appears only when complete. Both names lie in one folder, which keeps the rename
            // within one filesystem.
            const fs::path partial = copy.folder / ".download";
            // Web addresses get the smaller of the two caps, whereas store files are held to
            // maxBytes alone.
            const std::uint64_t limit = std::min(setup_.maxBytes, kAddressPreviewMaxBytes);
            const int status = setup_.download ? setup_.download(source->url, partial, stop)
                                               : httpsDownload(source->url, partial, limit, stop);
            if (status < 200 || status > 299) throw unavailable("the file could not be downloaded");
            // Measured again on disk because setup_.download is not given the limit.
            if (fs::file_size(partial) > limit) throw unavailable("the file is too large to preview");
            fs::rename(partial, copy.file);
          }
        } catch (...) {
          removeQuietly(copy.folder);
          throw;
        }
        return copy;
      },
      std::move(done));
}

void AccountFileService::previewStoredFile(const std::string& fileId, std::function<void()> done) {
  if (loading_) return;
  fetch(
      [this, fileId](std::stop_token stop) {
        // The id is joined into the document path below, so it is checked first.
        if (!isDocumentID(fileId)) throw unavailable("the file id is not a safe identifier");
        const auto record = setup_.backend->database().get(backend::DocumentPath("bestanden/" + fileId),
                                                           backend::Source::server, stop);
        if (!record.exists()) throw unavailable("the stored file has no record");
        const AccountAttachment attachment = accountAttachment(fileId, *record.data, setup_.owner, setup_.tenant);
        auto& storage = setup_.backend->storage();
        const auto metadata = storage.metadata(attachment.objectPath, stop);
        // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
        // Refusing ahead of newCopy leaves no folder to clean up.
        if (metadata.size < 0 || static_cast<std::uint64_t>(metadata.size) > setup_.maxBytes)
          throw unavailable("the file is too large to preview");
        Copy copy = newCopy(attachment.fileName);
        try {
          storage.downloadToFile(attachment.objectPath, copy.file, {}, stop);
        } catch (...) {
          removeQuietly(copy.folder);
          throw;
        }
        return copy;
      },
      std::move(done));
}

void AccountFileService::show(Copy copy) {
  // The earlier preview is destroyed before the file it was built on is deleted.
  preview_.reset();
  removeCopy();
  copy_ = std::move(copy);
  previewURL_ = QUrl::fromLocalFile(toQString(copy_->file.string()));
  const auto text = setup_.text;
  files::Texts texts = [text](std::string_view key, const foundation::TextParams&) {
    return text ? text(key) : std::string(key);
  };
  // The close callback is queued so that closePreview does not run inside a call made by the
  // preview it discards; with this service as context, the queued call is dropped if the service
  // is destroyed first.
  preview_ = std::make_unique<files::CloudFilePreview>(copy_->file.filename().string(), copy_->file, copy_->name,
                                                       std::move(texts), &rendering::UrlOpener::system(),
                                                       [this] { QMetaObject::invokeMethod(this, [this] { closePreview(); }, Qt::QueuedConnection); });
  Q_EMIT changed();
}

void AccountFileService::removeCopy() {
  if (!copy_) return;
  removeQuietly(copy_->folder);
  copy_.reset();
}

void AccountFileService::closePreview() {
  // After a failed fetch the address is empty while an earlier preview and copy may still be held,
  // so all three are tested before returning.
  if (!preview_ && previewURL_.isEmpty() && !copy_) return;
  previewURL_.clear();
  // The pane lets go of the preview before it goes.
  if (preview_) preview_.release()->deleteLater();
  removeCopy();
  Q_EMIT changed();
}

}  // namespace corvane::app::admin
