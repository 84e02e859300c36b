/*
 * Moves files between the local disk and the user's cloud storage, and keeps a database record for
 * each upload. An upload takes its steps in order: the bytes go to storage, the record is saved,
 * and a file that is not an image is handed to a cloud function. UploadSteps carries the id and
 * the finished steps from one attempt to the next, so a retry with the same object resumes where
 * the last one failed. A download goes into a fresh folder owned by a TemporaryDownload, which
 * deletes it when destroyed.
 */
#include "corvane/foundation/cloud_file_store.h"

#include "corvane/foundation/private_cache_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

#include "corvane/backend/write_batch.h"
#include "corvane/core/gio_library.h"
#include "corvane/core/shared_library.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/file_names.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"

namespace corvane::foundation {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

constexpr std::string_view kFiles = "bestanden";
constexpr std::string_view kFolders = "folders";
constexpr std::string_view kProcessFunction = "verwerkBestand";
constexpr double kProcessTimeoutSeconds = 600;

// Changes A to Z and leaves other bytes alone, so the result does not depend on the locale and
// UTF-8 sequences stay intact.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

// The text after the last point of a name; a leading point marks a hidden
// file, not an extension.
std::string_view pathExtension(std::string_view name) {
  // "a.tar.gz" gives "gz", while ".profile", "README" and "note." all give an empty extension.
  const auto point = name.rfind('.');
  if (point == std::string_view::npos || point == 0) return {};
  return name.substr(point + 1);
}

// Builds a reference value, not a plain string: "root" becomes a reference to "folders/root" in
// the default database.
DocumentValue folderReference(std::string_view id) {
  return DocumentValue(backend::DocumentReference{std::string(backend::kDefaultDatabase),
                                                  std::string(kFolders) + "/" + std::string(id)});
}

}  // namespace

// The comparison is exact and the list is in lower case, so callers lower the extension first;
// "JPG" as it stands would not match.
bool isImageFileExtension(std::string_view extension) noexcept {
  static constexpr std::array<std::string_view, 9> kImages = {"jpg",  "jpeg", "png",  "gif", "bmp",
                                                              "webp", "heic", "heif", "svg"};
  return std::find(kImages.begin(), kImages.end(), extension) != kImages.end();
}

std::string mimeTypeForExtension(std::string_view extension) {
  constexpr std::string_view kUnknown = "application/octet-stream";
  // A slash would turn the made-up name below into a path, and a NUL would cut it short at
  // c_str(). The explicit length of 2 keeps the NUL in the searched set.
  if (extension.empty() || extension.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return std::string(kUnknown);
  }
  // The platform's shared MIME database knows every type the desktop knows
  // (.py, .epub, .ogg, ...); only the name is looked at, never the content.
  // GIO is loaded on the first upload; without it the type is unknown, as
  // for a name the database does not know, and the upload goes on.
  const core::GioLibrary* gio = nullptr;
  try {
    gio = &core::gioLibrary();
  } catch (const core::LibraryUnavailable&) {
    return std::string(kUnknown);
  }
  const std::string name = "file." + std::string(extension);
  gboolean uncertain = FALSE;
  // Both GIO calls return strings the caller has to release with g_free, which the unique_ptr
  // deleters do on every return path.
  std::unique_ptr<gchar, decltype(&g_free)> contentType(
      gio->contentTypeGuess(name.c_str(), nullptr, 0, &uncertain), &g_free);
  if (!contentType) return std::string(kUnknown);
  std::unique_ptr<gchar, decltype(&g_free)> mime(gio->contentTypeGetMimeType(contentType.get()), &g_free);
  if (!mime || *mime == '\0') return std::string(kUnknown);
  return std::string(mime.get());
}

CloudFileError CloudFileError::processing() {
  return CloudFileError(CloudFileErrorCode::processing, L10n::localized(kMessageKey));
}

std::map<std::string, std::string> CloudFileStore::Uploaded::attachmentFields() const {
  std::map<std::string, std::string> fields{
      {"type", isImage ? "image" : "file"},
      {"role", "context"},
      {"fileId", id},
      {"storagePath", storagePath + fileName},
      {"fileName", fileName},
      {"mimeType", mimeType},
      {"source", "user"},
  };
  // The label is left out when it would only repeat the stored name or is empty, so a reader has
  // to cope with its absence.
  if (label && !label->empty() && *label != fileName) fields["label"] = *label;
  return fields;
}

CloudFileStore::CloudFileStore(backend::Backend& backend, FunctionGateway& gateway, SignedInContext context,
                               core::Clock& clock, core::UuidSource& uuids)
    : backend_(backend), gateway_(gateway), context_(std::move(context)), clock_(clock), uuids_(uuids) {}

CloudFileStore::Uploaded CloudFileStore::upload(const std::filesystem::path& fileURL, bool isGenerated,
                                                const Progress& onProgress, std::stop_token stop) {
  // Fresh steps mean a new id on every call, so calling this overload again after a failure starts
  // over with a separate upload.
  UploadSteps steps;
  return upload(fileURL, isGenerated, steps, onProgress, {}, stop);
}

CloudFileStore::Uploaded CloudFileStore::upload(const std::filesystem::path& fileURL, bool isGenerated,
                                                UploadSteps& steps, const Progress& onProgress,
                                                const PhaseReport& onPhase, std::stop_token stop) {
  // The id is set once and kept in the caller's steps. The object path and the record's path are
  // built from it, so a retry with the same file name writes to the same places instead of leaving
  // a second copy.
  if (steps.id.empty()) steps.id = uuids_.next();
  const Uploaded uploaded = uploadedRecord(fileURL, steps);
  const std::string& id = uploaded.id;
  const std::string& localName = *uploaded.label;
  const bool isImage = uploaded.isImage;
  const std::string& objectName = uploaded.fileName;
  const std::string& folder = uploaded.storagePath;
  const std::string& contentType = uploaded.mimeType;

  if (!steps.uploaded) {
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(fileURL, sizeError);
    // A file of exactly kMaxUploadBytes still passes. When the size can't be read the check is
    // skipped and the upload is attempted anyway.
    if (!sizeError && size > kMaxUploadBytes) {
      throw FileFailure(FileFailureCode::tooLarge, "the file is larger than the upload limit");
    }
    if (onPhase) onPhase(UploadPhase::uploading);
    backend::UploadOptions options;
    options.contentType = contentType;
    backend::TransferProgress progress;
    if (onProgress) {
      // Turns byte counts into a fraction: 50 of 200 gives 0.25, and more bytes than the total
      // still gives 1.0. With an unknown or zero total it reports 0.0, which also avoids dividing
      // by zero.
      progress = [&onProgress](std::int64_t done, std::optional<std::int64_t> total) {
        onProgress(total && *total > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(*total))
                                       : 0.0);
      };
    }
    backend_.storage().putFile(folder + objectName, fileURL, options, progress, stop);
    // Set after putFile has returned, so an upload that throws leaves the flag false and the next
    // attempt sends the bytes again. The metadata flag below follows the same rule.
    steps.uploaded = true;
  }

  if (!steps.metadataSaved) {
    registerFile({id, objectName, localName, folder, contentType, isImage, isGenerated}, stop);
    steps.metadataSaved = true;
  }

  // Images are complete once stored and registered; the cloud function runs for other files alone.
  if (isImage) return uploaded;

  if (onPhase) onPhase(UploadPhase::processing);
  BackendCallable process(gateway_, std::string(kProcessFunction), kProcessTimeoutSeconds);
  const auto result =
      process.call(core::JSONValue::object({{"fileId", id}, {"locale", context_.tenant.tenant}}), stop);
  // A missing "success" counts as failure, just like false. Both step flags are already set by
  // then, so a retry with the same steps goes straight back to processing, which has no flag of
  // its own.
  if (!result.isObject() || result.flag("success") != std::optional<bool>(true)) {
    throw CloudFileError::processing();
  }
  return uploaded;
}

// Derives everything from the file's name and the step id without touching the disk, so it gives
// the same record on each attempt. For "Foto.JPG" the image test sees "jpg", while the MIME lookup
// gets "JPG" as written. The label is always filled here, which upload() relies on when it
// dereferences it.
CloudFileStore::Uploaded CloudFileStore::uploadedRecord(const std::filesystem::path& fileURL,
                                                        const UploadSteps& steps) const {
  const std::string localName = fileURL.filename().string();
  const std::string_view extension = pathExtension(localName);
  return {steps.id,
          storedObjectName(steps.id, localName),
          userFileStorageFolder(context_.tenant.tenant, context_.uid, steps.id),
          mimeTypeForExtension(extension),
          isImageFileExtension(asciiLower(extension)),
          localName};
}

// Makes sure the tenant's folder, under "root", and the user's folder, under the tenant's, have
// records before a file refers to them. The parent comes first, so a failure halfway leaves no
// user folder pointing at a tenant folder that was never written. No record is made for "root"
// itself.
void CloudFileStore::ensureFolders(std::stop_token stop) {
  auto& db = backend_.database();
  const std::pair<std::string, std::string> folders[] = {
      {context_.tenant.tenant, "root"},
      {context_.uid, context_.tenant.tenant},
  };
  for (const auto& [id, parent] : folders) {
    const auto path = backend::DocumentPath::fromSegments({std::string(kFolders), id});
    // An existing folder is left untouched, since the set below would otherwise reset its name,
    // order and creation date on each upload.
    if (db.get(path, backend::Source::defaultSource, stop).exists()) continue;
    DocumentData record{
        {"id", id},
        {"uuid", id},
        {"name", id},
        {"order", std::int64_t{0}},
        {"parentId", folderReference(parent)},
        {"_fl_meta_", DocumentData{{"createdBy", context_.uid},
                                   {"createdDate", DocumentValue::serverTimestamp()},
                                   {"docId", id}}},
    };
    db.commit(backend::WriteBatch().set(path, std::move(record)), stop);
  }
}

// Writes the file's record under its own id, so a repeat after a failed attempt targets the same
// document. The folders and the expiry are settled first, and a failure in either leaves no file
// record behind.
void CloudFileStore::registerFile(const FileRecord& file, std::stop_token stop) {
  // Checked before anything is written, as every path segment below.
  userFileStorageFolder(context_.tenant.tenant, context_.uid, file.id);
  ensureFolders(stop);
  const auto expiry = FlamelinkStore(backend_, context_, clock_).retentionExpiry(kFiles, stop);
  // The "type" values here are the plurals "images" and "files", unlike the "image" and "file" of
  // attachmentFields(). Without a retention expiry, "vervaltOp" is still written, as an explicit
  // null.
  DocumentData record{
      {"id", file.id},
      {"contentType", file.contentType},
      {"isGegenereerd", file.isGenerated},
      {"file", file.objectName},
      {"originalFileName", file.originalFileName},
      {"type", file.isImage ? "images" : "files"},
      {"status", "afgerond"},
      {"storagePath", file.folder},
      {"tenant", context_.tenant.tenant},
      {"ownerUid", context_.uid},
      {"visibility", "owner"},
      {"isOpenbaar", false},
      {"folderId", folderReference(context_.uid)},
      {"_fl_meta_", DocumentData{{"createdBy", context_.uid},
                                 {"createdDate", DocumentValue::serverTimestamp()},
                                 {"docId", file.id},
                                 {"locale", context_.tenant.tenant}}},
      {"vervaltOp", expiry ? DocumentValue(*expiry) : DocumentValue(nullptr)},
  };
  backend_.database().commit(
      backend::WriteBatch().set(backend::DocumentPath::fromSegments({std::string(kFiles), file.id}), std::move(record)),
      stop);
}

TemporaryDownload CloudFileStore::downloadToTemporaryFile(std::string_view storagePath, std::stop_token stop) {
  backend::validateObjectPath(storagePath);
  // The object's name was chosen by whoever wrote it; it must stay a plain
  // name inside our folder.
  const auto slash = storagePath.rfind('/');
  // "a/b/c.pdf" gives "c.pdf" to sanitise; a path without a slash is used whole.
  const std::string name =
      sanitizedFileName(slash == std::string_view::npos ? storagePath : storagePath.substr(slash + 1));
  std::string folderName = uuids_.next();
  std::transform(folderName.begin(), folderName.end(), folderName.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  // In the user's own cache folder: in the shared /tmp another user could
  // read the copy or plant the folder first.
  const auto folder = privateTemporaryRoot() / folderName;
  // mkdir fails when the name already exists, so a folder made by someone else is never adopted.
  // Mode 0700 keeps other users out from the moment it exists.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot create the download folder");
  }
  // The owner is made before the transfer starts, so a download that throws removes the folder and
  // any partial file on the way out.
  TemporaryDownload download(folder, folder / name);
  backend_.storage().downloadToFile(std::string(storagePath), download.path(), {}, stop);
  return download;
}

TemporaryDownload::~TemporaryDownload() { removeFolder(); }

// Emptying the source matters: its destructor would otherwise delete the folder that now belongs
// to the new object.
TemporaryDownload::TemporaryDownload(TemporaryDownload&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), file_(std::exchange(other.file_, {})) {}

TemporaryDownload& TemporaryDownload::operator=(TemporaryDownload&& other) noexcept {
  // Without this test, assigning an object to itself would delete its own download.
  if (this != &other) {
    removeFolder();
    folder_ = std::exchange(other.folder_, {});
    file_ = std::exchange(other.file_, {});
  }
  return *this;
}

// An empty folder_ means nothing is owned, as after a move. Deletion errors are dropped because
// this runs in the destructor, so a folder that can't be removed stays on disk.
void TemporaryDownload::removeFolder() noexcept {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  folder_.clear();
}

}  // namespace corvane::foundation
