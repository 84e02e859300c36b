// The composer's attachments against the embedded backend's storage.

#include "composer/attachment_store.h"

#include <fstream>

#include <gtest/gtest.h>

#include "corvane/backend/local_backend.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

// Runs the attachment store against a real LocalBackend in a temporary folder, so uploads and
// deletions can be checked in its storage and database. The files belong to user-1 of school1.
class CloudAttachmentStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path() / "backend";
    backend_ = backend::LocalBackend::open(config);
    // Upload processing calls this function; answering success lets an upload finish, and a test
    // can register another answer under the same name.
    backend_->localFunctions().registerHandler(
        "verwerkBestand",
        [](const core::JSONValue&, const backend::CallContext&) { return core::JSONValue::object({{"success", true}}); });
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
    files_ = std::make_unique<foundation::CloudFileStore>(*backend_, *gateway_,
                                                          foundation::SignedInContext{"user-1", {"school1"}}, clock_, uuids_);
  }

  // Members are destroyed in reverse order: files_ goes before the gateway, clock and id source it
  // was built with, gateway_ before backend_, and the temporary folder last.
  corvane::testing::TempDir dir_;
  core::ManualClock clock_;
  core::SequenceUuidSource uuids_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
  std::unique_ptr<foundation::CloudFileStore> files_;
};

TEST_F(CloudAttachmentStoreTest, DiscardDeletesTheStoredObjectAndItsRecord) {
  const auto file = dir_.path() / "Notes.txt";
  std::ofstream(file) << "some notes";
  CloudAttachmentStore store(*files_, *backend_);
  const auto record = store.upload(file, {}, {});
  // storagePath ends in a slash, so plain joining gives the object's full name.
  const auto object = record.storagePath + record.fileName;
  const backend::DocumentPath path = backend::DocumentPath::fromSegments({"bestanden", record.id});
  // metadata() throws for an object that does not exist, which makes it the existence check.
  // Object and record must both be there first, or the checks after discard() would pass without
  // it deleting anything.
  EXPECT_NO_THROW(backend_->storage().metadata(object));
  EXPECT_TRUE(backend_->database().get(path).data.has_value());
  store.discard(record);
  EXPECT_ANY_THROW(backend_->storage().metadata(object));
  EXPECT_FALSE(backend_->database().get(path).data.has_value());
}

// An upload the processing refuses has stored its object and record; the
// steps it leaves find both, and discarding them leaves nothing.
TEST_F(CloudAttachmentStoreTest, DiscardingAFailedUploadsStepsDeletesWhatItStored) {
  // Replaces the fixture's answer, so processing refuses the file after its object and record are
  // stored.
  backend_->localFunctions().registerHandler(
      "verwerkBestand",
      [](const core::JSONValue&, const backend::CallContext&) { return core::JSONValue::object({{"success", false}}); });
  const auto file = dir_.path() / "Report.pdf";
  std::ofstream(file) << "%PDF-1.4 not really";
  CloudAttachmentStore store(*files_, *backend_);
  foundation::CloudFileStore::UploadSteps steps;
  EXPECT_ANY_THROW(store.resumeUpload(file, {}, steps, {}));
  ASSERT_TRUE(steps.uploaded && steps.metadataSaved);
  // resumeUpload() threw and returned no record, so it is rebuilt from the file and the steps.
  const auto record = files_->uploadedRecord(file, steps);
  const auto object = record.storagePath + record.fileName;
  const backend::DocumentPath path = backend::DocumentPath::fromSegments({"bestanden", steps.id});
  EXPECT_NO_THROW(backend_->storage().metadata(object));
  EXPECT_TRUE(backend_->database().get(path).data.has_value());
  store.discardSteps(file, steps);
  EXPECT_ANY_THROW(backend_->storage().metadata(object));
  EXPECT_FALSE(backend_->database().get(path).data.has_value());
  // Steps that stored nothing delete nothing.
  EXPECT_NO_THROW(store.discardSteps(file, foundation::CloudFileStore::UploadSteps{}));
}

// Takes an attachment through its two forms without a backend: the draft entry, which must read
// back with its data URI, and the payload.
TEST(AttachmentFormsTest, DraftEntriesReadBackAndBadOnesAreSkipped) {
  UploadRecord record{"f1", "f1.png", "u/", "image/png", true, "Photo.png"};
  const auto value = draftValue(record, "Photo.png", std::string("data:image/jpeg;base64,AA=="));
  const auto read = readDraftAttachment(value);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->record.id, "f1");
  EXPECT_EQ(read->record.label, "Photo.png");
  EXPECT_TRUE(read->record.isImage);
  EXPECT_EQ(read->dataURI, "data:image/jpeg;base64,AA==");
  // An entry lacking the other fields and a value that is no object are both refused.
  EXPECT_FALSE(readDraftAttachment(core::JSONValue::object({{"fileId", "f"}, {"fileName", "x"}})));
  EXPECT_FALSE(readDraftAttachment(core::JSONValue("text")));
  const auto payload = attachmentPayload(record);
  EXPECT_EQ(payload.string("type"), "image");
  EXPECT_EQ(payload.string("storagePath"), "u/f1.png");
  EXPECT_EQ(payload.string("label"), "Photo.png");
  // A label equal to the stored file name says nothing new and is left out of the payload.
  record.label = "f1.png";
  EXPECT_FALSE(attachmentPayload(record).member("label"));
}

}  // namespace
}  // namespace corvane::composer

#include "composer/cloud_file_library.h"
#include "corvane/backend/write_batch.h"

namespace corvane::composer {
namespace {

// Lists the library after one real upload and two hand-written records, then downloads the upload
// again. Each of the two records is unfit for its own reason, so a single listed row proves both
// exclusions.
TEST_F(CloudAttachmentStoreTest, TheLibraryListsTheUsersOwnStoredFiles) {
  const auto file = dir_.path() / "Essay.txt";
  std::ofstream(file) << "an essay";
  CloudAttachmentStore store(*files_, *backend_);
  const auto mine = store.upload(file, {}, {});
  const auto made = [](const std::string& uid) {
    return backend::DocumentData{{"createdBy", uid}, {"createdDate", backend::DocumentValue::serverTimestamp()}};
  };
  // Complete apart from its owner, so only user-2 can be the reason it is left out.
  backend_->database().commit(backend::WriteBatch().set(
      backend::DocumentPath::fromSegments({"bestanden", "other"}),
      backend::DocumentData{
          {"file", "x.txt"}, {"storagePath", "uploads/other/"}, {"type", "files"}, {"_fl_meta_", made("user-2")}}));
  // Belongs to the listing user but has neither file nor storagePath.
  backend_->database().commit(backend::WriteBatch().set(
      backend::DocumentPath::fromSegments({"bestanden", "broken"}),
      backend::DocumentData{{"type", "files"}, {"_fl_meta_", made("user-1")}}));
  BackendCloudFileLibrary library(*backend_, "user-1");
  std::vector<CloudFileRecord> listed;
  for (const auto& document : library.documents({}, {})) {
    // cloudFileRecord() gives none for a document it cannot use, and such a document is skipped,
    // not treated as an error.
    if (auto record = cloudFileRecord(document.id, document.data)) listed.push_back(std::move(*record));
  }
  ASSERT_EQ(listed.size(), 1u);  // not another user's, not one without a stored name
  EXPECT_EQ(listed[0].id, mine.id);
  // file is the name in storage, name the one the user's file had.
  EXPECT_EQ(listed[0].file, mine.fileName);
  EXPECT_EQ(listed[0].name, "Essay.txt");
  EXPECT_EQ(listed[0].folder, mine.storagePath);
  EXPECT_FALSE(listed[0].isImage);

  // A stored object comes back for a preview.
  const auto copy = dir_.path() / "copy.txt";
  // Reading the text back shows that the stored bytes, not just the record, survive the round
  // trip.
  store.download(mine, copy, {});
  std::ifstream in(copy);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "an essay");
}

}  // namespace
}  // namespace corvane::composer
