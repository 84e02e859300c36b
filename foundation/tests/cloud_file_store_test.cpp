// Uploads and downloads of the user's files against both backends.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stop_token>

#include "corvane/backend/backend_error.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/private_cache_folder.h"
#include "record_test_backends.h"
#include "user_files_fixture.h"

namespace corvane::foundation::testing {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

// Runs uploads and downloads with the clock and id sequence of the fixture, so tests can predict
// ids and dates. Because it changes environment variables of the whole process, TearDown has to
// put them back for the tests that follow.
class CloudFileStoreTest : public UserFilesTest {
 protected:
  void SetUp() override {
    // Downloads go to the user's private temporary folder under ids from a
    // fixed sequence; each test gets a cache and a system temporary folder of
    // its own so parallel test processes never meet there, and can see that
    // nothing lands in the shared one.
    for (const auto& [name, saved] : {std::pair{"TMPDIR", &previousTmpdir_}, std::pair{"XDG_CACHE_HOME", &previousCache_}}) {
      // The value is copied at once, because the pointer from getenv may not survive the setenv
      // calls below. The optional stays empty for a variable that was not set, which TearDown
      // needs to tell unset from empty.
      if (const char* previous = std::getenv(name)) *saved = previous;
    }
    // temp_directory_path() fails when TMPDIR names no existing directory, so this one is made
    // here. The cache folder is left for the store to create.
    std::filesystem::create_directories(folder_.path() / "tmp");
    ::setenv("TMPDIR", (folder_.path() / "tmp").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder_.path() / "cache").c_str(), 1);
    // Called after the variables are set, so that whatever the base class builds already sees the
    // private folders.
    UserFilesTest::SetUp();
  }
  void TearDown() override {
    // The base class cleans up while the variables still point into the test's folders; they are
    // restored afterwards.
    UserFilesTest::TearDown();
    for (const auto& [name, saved] : {std::pair{"TMPDIR", &previousTmpdir_}, std::pair{"XDG_CACHE_HOME", &previousCache_}}) {
      if (*saved) {
        ::setenv(name, (*saved)->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

  std::optional<std::string> previousTmpdir_;
  std::optional<std::string> previousCache_;

  CloudFileStore store(SignedInContext context = {kUid, {kTenant}}) {
    // Each call builds a new store, but clock and id source belong to the fixture. Tests pass
    // another context to try out bad identities.
    return CloudFileStore(backend(), *gateway_, std::move(context), clock_, uuids_);
  }
  std::filesystem::path localFile(const std::string& name, std::size_t size = 10) {
    const auto path = folder_.path() / name;
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the path is handed out. An existing file of that name is overwritten.
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path;
  }
  std::optional<DocumentData> record(const std::string& path) {
    return backend().database().get(DocumentPath(path)).data;
  }
  // Ends with a slash, so the full path of a stored object is this folder followed directly by the
  // file name.
  static std::string folderOf(const std::string& id) {
    return std::string("tenantDocs/") + kTenant + "/userDocs/" + kUid + "/files/" + id + "/";
  }
};

TEST_P(CloudFileStoreTest, UploadOfADocumentWritesTheWholeRecordAndAsksForProcessing) {
  // A retention of 0 for bestanden makes the expected vervaltOp equal to the clock's current time.
  // The image test writes no such record and expects null there.
  FlamelinkStore(backend(), kUid, kTenant, clock_)
      .create("dataRetentie", "r",
              {{"bewaartermijn", DocumentValue(DocumentValue::Array{DocumentValue(
                                     DocumentValue::Map{{"collectie", "bestanden"}, {"retentie", 0}})})}});
  const auto uploaded = store().upload(localFile("Verslag.PDF"), false);
  const std::string id = uploaded.id;
  EXPECT_TRUE(core::isUuidText(id));
  // The stored name is the id with the extension in lower case, while the label and
  // originalFileName keep "Verslag.PDF" as the user had it.
  EXPECT_EQ(uploaded.fileName, id + ".pdf");
  EXPECT_EQ(uploaded.storagePath, folderOf(id));
  EXPECT_EQ(uploaded.mimeType, "application/pdf");
  EXPECT_FALSE(uploaded.isImage);
  EXPECT_EQ(uploaded.label, "Verslag.PDF");

  auto stored = record("bestanden/" + id);
  ASSERT_TRUE(stored);
  auto meta = stored->at("_fl_meta_");
  // The creation date is only checked for being a timestamp and then removed. The metadata, copied
  // out first, is compared separately, so both comparisons cover whole maps and an extra or
  // missing field fails.
  ASSERT_TRUE(meta.member("createdDate") && meta.member("createdDate")->timestampValue());
  meta.mutableMap()->erase("createdDate");
  stored->erase("_fl_meta_");
  const DocumentData expected{
      {"id", id},
      {"contentType", "application/pdf"},
      {"isGegenereerd", false},
      {"file", id + ".pdf"},
      {"originalFileName", "Verslag.PDF"},
      {"type", "files"},
      {"status", "afgerond"},
      {"storagePath", folderOf(id)},
      {"tenant", kTenant},
      {"ownerUid", kUid},
      {"visibility", "owner"},
      {"isOpenbaar", false},
      {"folderId", DocumentReference{"(default)", std::string("folders/") + kUid}},
      {"vervaltOp", backend::Timestamp::fromTimePoint(clock_.now())},
  };
  EXPECT_EQ(*stored, expected);
  EXPECT_EQ(meta, DocumentValue(DocumentValue::Map{{"createdBy", kUid}, {"docId", id}, {"locale", kTenant}}));

  // Exactly one processing request per document, and it names the file by id and tenant; neither
  // path nor contents are sent along.
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0], JSONValue::object({{"fileId", id}, {"locale", kTenant}}));
  EXPECT_EQ(backend().storage().metadata(folderOf(id) + id + ".pdf").contentType, "application/pdf");

  // The upload also leaves a chain of folders behind: the user's folder hangs under the tenant's,
  // and that one under folders/root. The record's folderId points at the user's folder, the last
  // link.
  const auto tenantFolder = record(std::string("folders/") + kTenant);
  ASSERT_TRUE(tenantFolder);
  EXPECT_EQ(tenantFolder->at("parentId"), DocumentValue(DocumentReference{"(default)", "folders/root"}));
  EXPECT_EQ(tenantFolder->at("order"), DocumentValue(0));
  const auto userFolder = record(std::string("folders/") + kUid);
  ASSERT_TRUE(userFolder);
  EXPECT_EQ(userFolder->at("parentId"),
            DocumentValue(DocumentReference{"(default)", std::string("folders/") + kTenant}));
  EXPECT_EQ(userFolder->at("name"), DocumentValue(kUid));
}

TEST_P(CloudFileStoreTest, ImagesAreNotProcessedAndUnknownTypesAreOctetStreams) {
  const auto photo = store().upload(localFile("foto.HEIC"), true);
  EXPECT_TRUE(photo.isImage);
  EXPECT_EQ(photo.fileName, photo.id + ".heic");
  EXPECT_EQ(record("bestanden/" + photo.id)->at("type"), DocumentValue("images"));
  // Follows the second argument of upload: true here, false in the document test.
  EXPECT_EQ(record("bestanden/" + photo.id)->at("isGegenereerd"), DocumentValue(true));
  EXPECT_EQ(record("bestanden/" + photo.id)->at("vervaltOp"), DocumentValue(nullptr));
  // Checked before the next upload, which is no image and may add a call of its own.
  EXPECT_TRUE(calls_.empty());

  const auto odd = store().upload(localFile("data.xyzq"), false);
  EXPECT_EQ(odd.mimeType, "application/octet-stream");
  EXPECT_EQ(record("bestanden/" + odd.id)->at("contentType"), DocumentValue("application/octet-stream"));
}

TEST_P(CloudFileStoreTest, BadNamesAndIdentitiesFailBeforeAnythingIsSent) {
  struct Case {
    const char* fileName;
    SignedInContext context;
  };
  // In order: a name without an extension, an extension of 34 letters, a user id that would climb
  // out of its folder, a tenant id with a space, and an empty user id. The ids end up in storage
  // and record paths, which is why they are checked as strictly as the names.
  const Case cases[] = {
      {"README", {kUid, {kTenant}}},
      {"a.thisextensionislongerthanthirtytwo", {kUid, {kTenant}}},
      {"notes.txt", {"../other", {kTenant}}},
      {"notes.txt", {kUid, {"school 1"}}},
      {"notes.txt", {"", {kTenant}}},
  };
  for (const auto& c : cases) {
    try {
      store(c.context).upload(localFile(c.fileName), false);
      ADD_FAILURE() << c.fileName << " was uploaded";
    } catch (const FileFailure& failure) {
      EXPECT_EQ(failure.code(), FileFailureCode::invalidName);
    }
  }
  EXPECT_EQ(fileRecords(), 0u);
  EXPECT_TRUE(calls_.empty());
  EXPECT_THROW(backend().storage().metadata(folderOf(kFirstId) + std::string(kFirstId)), backend::BackendError);
}

TEST_P(CloudFileStoreTest, AFileOverTheLimitIsRefusedBeforeAnythingIsSent) {
  // Sparse files: their size is set without writing their bytes.
  const auto largest = folder_.path() / "opname.txt";
  std::ofstream(largest, std::ios::binary).close();
  // One byte over the limit, the smallest size that must be refused. The file has to exist before
  // it can be resized, hence the empty one made above.
  std::filesystem::resize_file(largest, CloudFileStore::kMaxUploadBytes + 1);
  try {
    store().upload(largest, false);
    ADD_FAILURE() << "a file over the limit was uploaded";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure.code(), FileFailureCode::tooLarge);
  }
  EXPECT_EQ(fileRecords(), 0u);
  EXPECT_TRUE(calls_.empty());
  // This is the path a first upload of a .txt file would have used, so the failing lookup shows
  // that no object was stored.
  EXPECT_THROW(backend().storage().metadata(folderOf(kFirstId) + std::string(kFirstId) + ".txt"), backend::BackendError);
}

TEST_P(CloudFileStoreTest, UnconfirmedProcessingFailsAndKeepsTheRecord) {
  // None of these holds the boolean true under success: it is false, absent, the text "true", or
  // the whole answer is a bare true. Each must count as a failure.
  const JSONValue answers[] = {JSONValue::object({{"success", false}}), JSONValue::object(),
                               JSONValue::object({{"success", "true"}}), JSONValue(true)};
  for (const auto& answer : answers) {
    answer_ = answer;
    // Taken anew in each round because the records of earlier rounds stay: the four failed uploads
    // leave four records behind.
    const std::size_t before = fileRecords();
    try {
      store().upload(localFile("notes.txt"), false);
      ADD_FAILURE() << answer.jsonString() << " counted as success";
    } catch (const CloudFileError& error) {
      EXPECT_EQ(error.code(), CloudFileErrorCode::processing);
      // The text the user sees: the catalogue's, in the current language
      // (Dutch while no language is applied).
      EXPECT_EQ(std::string(error.what()), L10n::localized(CloudFileError::kMessageKey));
      // The literal text pins the wording; the lookup above would also agree with itself if the
      // catalogue entry were missing.
      EXPECT_EQ(std::string(error.what()), "Het bestand kon niet worden verwerkt. Probeer het opnieuw.");
    }
    EXPECT_EQ(fileRecords(), before + 1);
  }
}

TEST(CloudFileMimeTypes, ComeFromTheSharedMimeDatabase) {
  struct Case {
    const char* extension;
    const char* mimeType;
  };
  // Upper and lower case give the same type. An unknown extension, an empty one and one with a
  // slash fall back to application/octet-stream.
  const Case cases[] = {
      {"pdf", "application/pdf"},
      {"PDF", "application/pdf"},
      {"py", "text/x-python"},
      {"epub", "application/epub+zip"},
      {"ogg", "audio/ogg"},
      {"md", "text/markdown"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"png", "image/png"},
      {"xyzq", "application/octet-stream"},
      {"", "application/octet-stream"},
      {"a/b", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(mimeTypeForExtension(c.extension), c.mimeType) << c.extension;
}

TEST_P(CloudFileStoreTest, AttachmentFormNamesTheStoredObject) {
  auto uploaded = store().upload(localFile("notes.txt"), false);
  // Here storagePath is the full path of the object, folder plus file name, whereas the
  // storagePath field of the upload holds the folder alone.
  const auto fields = uploaded.attachmentFields();
  const std::map<std::string, std::string> expected{
      {"type", "file"},          {"role", "context"},
      {"fileId", uploaded.id},   {"storagePath", folderOf(uploaded.id) + uploaded.id + ".txt"},
      {"fileName", uploaded.id + ".txt"}, {"mimeType", "text/plain"},
      {"source", "user"},        {"label", "notes.txt"},
  };
  EXPECT_EQ(fields, expected);
  // A label that adds nothing is left out of the fields: when it is empty, not set, or equal to
  // the file name.
  uploaded.label = "";
  EXPECT_EQ(uploaded.attachmentFields().count("label"), 0u);
  uploaded.label.reset();
  EXPECT_EQ(uploaded.attachmentFields().count("label"), 0u);
  uploaded.label = uploaded.fileName;
  EXPECT_EQ(uploaded.attachmentFields().count("label"), 0u);
}

TEST_P(CloudFileStoreTest, ProgressRisesToOne) {
  std::vector<double> reports;
  store().upload(localFile("big.pdf", 300'000), false, [&](double fraction) { reports.push_back(fraction); });
  ASSERT_FALSE(reports.empty());
  // Equal neighbours are allowed, so a fraction may be reported twice, but it may never fall. The
  // last report must be the full 1.0.
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_GE(reports.front(), 0.0);
  EXPECT_DOUBLE_EQ(reports.back(), 1.0);
}

TEST_P(CloudFileStoreTest, CancelledUploadWritesNoRecord) {
  std::stop_source stop;
  // The stop is requested from the progress callback, so it falls during the transfer. The record
  // and the processing call must therefore come after the bytes, or a cancelled upload would leave
  // them behind.
  EXPECT_THROW(store().upload(localFile("big.pdf", 300'000), false, [&](double) { stop.request_stop(); },
                              stop.get_token()),
               backend::BackendError);
  EXPECT_EQ(fileRecords(), 0u);
  EXPECT_TRUE(calls_.empty());
}

TEST_P(CloudFileStoreTest, DownloadGoesToAPrivateFolderRemovedAfterUse) {
  backend().storage().putBytes("tenantDocs/school1/x/f.png", core::byteView("image bytes"));
  std::filesystem::path folder;
  {
    const auto download = store().downloadToTemporaryFile("tenantDocs/school1/x/f.png");
    // Copied out of the block, because the download object removes its folder when it is destroyed
    // and the path is needed for the check afterwards.
    folder = download.folder();
    EXPECT_EQ(download.path().filename(), "f.png");
    EXPECT_EQ(download.path().parent_path(), folder);
    // In the user's own cache, never the shared temporary folder.
    EXPECT_EQ(folder.parent_path(), privateTemporaryRoot());
    EXPECT_EQ(folder.parent_path(), folder_.path() / "cache" / "corvane" / "temporary");
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::temp_directory_path()));
    EXPECT_EQ(folder.filename(), "00000000-0000-4000-8000-000000000001");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::ifstream in(download.path(), std::ios::binary);
    std::string content(64, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // The read asks for 64 bytes and meets the end of the file after 11, so the buffer is cut to
    // what was really read before comparing.
    content.resize(static_cast<std::size_t>(in.gcount()));
    EXPECT_EQ(content, "image bytes");
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_P(CloudFileStoreTest, DownloadNamesAreSanitisedAndFailuresLeaveNoFolder) {
  backend().storage().putBytes("x/a:b.png", core::byteView("z"));
  // The colon becomes an underscore in the local name. The download is a temporary, so its folder,
  // the first id of the sequence, is gone again after this statement.
  EXPECT_EQ(store().downloadToTemporaryFile("x/a:b.png").path().filename(), "a_b.png");
  EXPECT_THROW(store().downloadToTemporaryFile("x/missing.png"), backend::BackendError);
  // The last part of this path is "..", which cannot serve as a file name and would point outside
  // the download folder.
  EXPECT_THROW(store().downloadToTemporaryFile("x/.."), backend::BackendError);
  // The second id belongs to the download of the missing object, so a folder made for it must have
  // been removed when the download failed.
  EXPECT_FALSE(std::filesystem::exists(privateTemporaryRoot() / "00000000-0000-4000-8000-000000000002"));
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::temp_directory_path()));
}

// The same tests are instantiated once per backend, and the prefixes Local and Firebase let a test
// filter pick one of them.
INSTANTIATE_TEST_SUITE_P(Local, CloudFileStoreTest, ::testing::Values(localStoreBackend()), storeBackendName);
INSTANTIATE_TEST_SUITE_P(Firebase, CloudFileStoreTest, ::testing::Values(firebaseStoreBackend()), storeBackendName);

}  // namespace
}  // namespace corvane::foundation::testing
