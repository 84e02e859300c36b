/*
 * Stores composer attachments in the cloud, removes them again, and converts their records to and
 * from JSON. Both upload paths end in files_.upload(), where the steps object records how far a
 * file got; discardSteps() reads the same object to undo a partial upload. A stored object is
 * addressed by storagePath and fileName joined as they are, so storagePath has to bring its own
 * separator.
 */
#include "composer/attachment_store.h"

#include "composer/composer_rules.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/error.h"

namespace corvane::composer {

void AttachmentStore::download(const UploadRecord&, const std::filesystem::path&, std::stop_token) {
  throw Error("this attachment store keeps no downloads");
}

void CloudAttachmentStore::download(const UploadRecord& record, const std::filesystem::path& file,
                                    std::stop_token stop) {
  backend_.storage().downloadToFile(record.storagePath + record.fileName, file, {}, stop);
}

UploadRecord CloudAttachmentStore::upload(const std::filesystem::path& file,
                                          const foundation::CloudFileStore::Progress& progress, std::stop_token stop) {
  // Fresh steps have an empty id, so this path asks admit_ whenever one is set.
  foundation::CloudFileStore::UploadSteps steps;
  return resumeUpload(file, progress, steps, stop);
}

UploadRecord CloudAttachmentStore::resumeUpload(const std::filesystem::path& file,
                                                const foundation::CloudFileStore::Progress& progress,
                                                foundation::CloudFileStore::UploadSteps& steps, std::stop_token stop) {
  // An id in the steps marks a file that was already let in. When admit_ throws, the upload below
  // is not reached.
  if (admit_ && steps.id.empty()) admit_(stop);
  return files_.upload(file, false, steps, progress, {}, stop);
}

void CloudAttachmentStore::discard(const UploadRecord& record) {
  // The object goes before its database record: if this removal throws, the record that names the
  // object is still there.
  backend_.storage().remove(record.storagePath + record.fileName);
  backend_.database().commit(
      backend::WriteBatch().remove(backend::DocumentPath::fromSegments({"bestanden", record.id})));
}

void CloudAttachmentStore::discardSteps(const std::filesystem::path& file,
                                        const foundation::CloudFileStore::UploadSteps& steps) {
  if (steps.id.empty() || !steps.uploaded) return;  // nothing stored yet
  const UploadRecord record = files_.uploadedRecord(file, steps);
  // With the metadata saved there is a database record to delete as well; before that step only
  // the object exists.
  if (steps.metadataSaved) {
    discard(record);
  } else {
    backend_.storage().remove(record.storagePath + record.fileName);
  }
}

core::JSONValue attachmentPayload(const UploadRecord& record) {
  auto value = core::JSONValue::object({
      {"type", record.isImage ? "image" : "file"},
      {"role", "context"},
      {"fileId", record.id},
      {"storagePath", record.storagePath + record.fileName},
      {"fileName", record.fileName},
      {"mimeType", record.mimeType},
      {"source", "user"},
  });
  // A label is sent only when it says more than the file name: "report.pdf" as the label of
  // "report.pdf" is left out.
  if (record.label && !record.label->empty() && *record.label != record.fileName) value["label"] = *record.label;
  return value;
}

core::JSONValue draftValue(const UploadRecord& record, const std::string& name,
                           const std::optional<std::string>& dataURI) {
  // Unlike in attachmentPayload(), storagePath stays the folder alone, so that
  // readDraftAttachment() can restore the record's fields separately.
  auto value = core::JSONValue::object({
      {"fileId", record.id},
      {"fileName", record.fileName},
      {"storagePath", record.storagePath},
      {"mimeType", record.mimeType},
      {"isImage", record.isImage},
      {"name", name},
  });
  if (dataURI) value["dataURI"] = *dataURI;
  return value;
}

std::optional<DraftAttachment> readDraftAttachment(const core::JSONValue& value) {
  const auto id = value.string("fileId");
  const auto fileName = value.string("fileName");
  const auto storagePath = value.string("storagePath");
  if (!id || !fileName || !storagePath) return std::nullopt;
  DraftAttachment out;
  out.record.id = *id;
  out.record.fileName = *fileName;
  out.record.storagePath = *storagePath;
  // A draft without the flag is judged by its file name.
  out.record.isImage = value.flag("isImage").value_or(isImageFileName(*fileName));
  out.record.mimeType = value.string("mimeType").value_or("application/octet-stream");
  // The draft's name also becomes the record's label, so attachmentPayload() sends it when it
  // differs from the file name. A draft without a name gets no label, while out.name falls back to
  // the file name.
  out.record.label = value.string("name");
  out.name = value.string("name").value_or(*fileName);
  out.dataURI = value.string("dataURI");
  return out;
}

}  // namespace corvane::composer
