#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

#include "corvane/foundation/cloud_file_store.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::composer {

using UploadRecord = foundation::CloudFileStore::Uploaded;

// Where the composer's attachments go. Called on worker threads.
class AttachmentStore {
 public:
  virtual ~AttachmentStore() = default;
  // Throws on failure (corvane::Error); std::stop_token ends it early.
  virtual UploadRecord upload(const std::filesystem::path& file, const foundation::CloudFileStore::Progress& progress,
                              std::stop_token stop) = 0;
  // The same, going on after the steps an earlier try of this file did
  // (`steps` is updated as each step ends, also when a later one fails). A
  // store that keeps no steps uploads afresh.
  virtual UploadRecord resumeUpload(const std::filesystem::path& file,
                                    const foundation::CloudFileStore::Progress& progress,
                                    foundation::CloudFileStore::UploadSteps& steps, std::stop_token stop) {
    (void)steps;
    return upload(file, progress, stop);
  }
  // Deletes a stored file and its record: an attachment removed before it
  // was sent leaves nothing behind.
  virtual void discard(const UploadRecord& record) = 0;
  // The same for an upload of `file` that ended without a record after
  // storing some of it (its `steps`). By default nothing: a store that
  // keeps no steps stores nothing before its record.
  virtual void discardSteps(const std::filesystem::path& file, const foundation::CloudFileStore::UploadSteps& steps) {
    (void)file;
    (void)steps;
  }
  // Writes the stored object of `record` to `file` (for a preview whose
  // local file is gone). A store without downloads throws.
  virtual void download(const UploadRecord& record, const std::filesystem::path& file, std::stop_token stop);
};

// The cloud file store of the signed-in user.
class CloudAttachmentStore : public AttachmentStore {
 public:
  // Asked before each upload (the tenant's upload policy); throws to keep
  // the file out before anything is sent.
  using Admission = std::function<void(std::stop_token)>;
  // Both must outlive this object.
  CloudAttachmentStore(foundation::CloudFileStore& files, backend::Backend& backend, Admission admit = {})
      : files_(files), backend_(backend), admit_(std::move(admit)) {}
  UploadRecord upload(const std::filesystem::path& file, const foundation::CloudFileStore::Progress& progress,
                      std::stop_token stop) override;
  // The tenant's policy is asked only before the file's first step: a
  // retry of a file it let in goes on where it stopped.
  UploadRecord resumeUpload(const std::filesystem::path& file, const foundation::CloudFileStore::Progress& progress,
                            foundation::CloudFileStore::UploadSteps& steps, std::stop_token stop) override;
  void discard(const UploadRecord& record) override;
  void discardSteps(const std::filesystem::path& file, const foundation::CloudFileStore::UploadSteps& steps) override;
  void download(const UploadRecord& record, const std::filesystem::path& file, std::stop_token stop) override;

 private:
  foundation::CloudFileStore& files_;
  backend::Backend& backend_;
  Admission admit_;
};

// The JSON forms of an attachment.
core::JSONValue attachmentPayload(const UploadRecord& record);
core::JSONValue draftValue(const UploadRecord& record, const std::string& name,
                           const std::optional<std::string>& dataURI);
struct DraftAttachment {
  UploadRecord record;
  std::string name;
  std::optional<std::string> dataURI;
};
// None when "fileId", "fileName" or "storagePath" is not text.
std::optional<DraftAttachment> readDraftAttachment(const core::JSONValue& value);

}  // namespace corvane::composer
