#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/backend/backend.h"
#include "corvane/core/clock.h"
#include "corvane/core/error.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/signed_in_context.h"
#include "corvane/foundation/temporary_download.h"

namespace corvane::foundation {

class FunctionGateway;

enum class CloudFileErrorCode {
  // The backend did not confirm the processing of an uploaded file, or
  // generated image data cannot be decoded.
  processing,
};

// A cloud file failure. Its text is that of kMessageKey in the current
// language (L10n::localized), what screens show.
class CloudFileError : public TypedError<CloudFileErrorCode> {
 public:
  static constexpr std::string_view kMessageKey = "APP_MESSAGES.M_F04074761A87";
  using TypedError::TypedError;
  // The processing failure with its localised text.
  static CloudFileError processing();
};

// The extensions (lower case) whose files count as images and skip the
// backend's processing.
bool isImageFileExtension(std::string_view lowerCaseExtension) noexcept;

// Puts the signed-in user's files into cloud storage under a fresh id, writes
// their record in "bestanden" and has the backend process what is not an
// image; fetches stored files back into private temporary folders.
//
// Blocking (call from a worker thread). Bad names, ids, uids and tenant keys
// fail with FileFailure(invalidName) before anything is sent; storage,
// database and callable errors pass unchanged.
class CloudFileStore {
 public:
  // What a chat message carries as an attachment.
  struct Uploaded {
    std::string id;           // the file id, a lower-case UUID
    std::string fileName;     // the stored object name: id, '.', extension
    std::string storagePath;  // the storage folder, ending in '/'
    std::string mimeType;
    bool isImage = false;
    std::optional<std::string> label;  // the local file's name

    std::map<std::string, std::string> attachmentFields() const;
  };

  // Fraction of the upload done, 0 to 1.
  using Progress = std::function<void(double)>;

  // What one file's upload has done so far. Given again after a failure,
  // the upload goes on after the last step that was done: a stored object
  // is not sent twice, a written record not written twice. The flags only
  // ever turn true.
  struct UploadSteps {
    std::string id;              // the file id; a fresh one on the first run when empty
    bool uploaded = false;       // the object is in storage
    bool metadataSaved = false;  // its record in "bestanden" is written
  };
  // The step an upload enters: the transfer (only while not `uploaded`),
  // then the backend's processing (never for an image).
  enum class UploadPhase { uploading, processing };
  using PhaseReport = std::function<void(UploadPhase)>;

  // `backend`, `gateway`, `clock` and `uuids` must outlive the store.
  CloudFileStore(backend::Backend& backend, FunctionGateway& gateway, SignedInContext context,
                 core::Clock& clock = core::Clock::system(), core::UuidSource& uuids = core::UuidSource::random());

  const SignedInContext& context() const noexcept { return context_; }

  // The largest file an upload takes: one byte under 1 GiB.
  static constexpr std::uintmax_t kMaxUploadBytes = 1'073'741'823;

  // Refuses a file larger than kMaxUploadBytes (FileFailure tooLarge) before
  // anything is sent; a size that cannot be read passes to the transfer.
  Uploaded upload(const std::filesystem::path& fileURL, bool isGenerated, const Progress& onProgress = {},
                  std::stop_token stop = {});
  // The same, resumable: `steps` says what an earlier run did and is
  // updated as each step ends, also when a later one fails. Each phase is
  // reported as it starts.
  Uploaded upload(const std::filesystem::path& fileURL, bool isGenerated, UploadSteps& steps,
                  const Progress& onProgress, const PhaseReport& onPhase, std::stop_token stop = {});
  // Where the upload of `fileURL` with `steps` stores (stored) its object
  // and record, also when it ended without one (a refused processing).
  Uploaded uploadedRecord(const std::filesystem::path& fileURL, const UploadSteps& steps) const;

  // A copy of the object at `storagePath` in a new private folder of the
  // system temporary folder, removed when the result goes.
  TemporaryDownload downloadToTemporaryFile(std::string_view storagePath, std::stop_token stop = {});

  // The record of a stored file, written whole under its id in "bestanden"
  // of the default database, after the user's folder records exist.
  struct FileRecord {
    std::string id;
    std::string objectName;
    std::string originalFileName;
    std::string folder;
    std::string contentType;
    bool isImage = false;
    bool isGenerated = false;
  };
  void registerFile(const FileRecord& file, std::stop_token stop = {});
  // Creates the tenant's and then the user's folder record when missing.
  void ensureFolders(std::stop_token stop = {});

 private:
  backend::Backend& backend_;
  FunctionGateway& gateway_;
  SignedInContext context_;
  core::Clock& clock_;
  core::UuidSource& uuids_;
};

// A stored file another screen hands to a chat that is not made yet, with
// the name to show (may be empty).
struct PendingChatFile {
  CloudFileStore::Uploaded file;
  std::string name;
};

// The MIME type of a file extension (any letter case) in the platform's
// shared MIME database, by name alone; "application/octet-stream" when it
// knows none.
std::string mimeTypeForExtension(std::string_view extension);

}  // namespace corvane::foundation
