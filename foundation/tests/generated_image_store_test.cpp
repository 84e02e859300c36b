// Generated images stored into the user's files against both backends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "corvane/backend/backend_error.h"
#include "corvane/core/base64.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/generated_image_store.h"
#include "record_test_backends.h"
#include "user_files_fixture.h"

namespace corvane::foundation::testing {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

// Eight bytes, including ones that are not text.
const core::Bytes kImageBytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x00};

// Saves images through a real backend and reads back both the record and the stored object. The
// clock, id source and gateway come from the base fixture.
class GeneratedImageStoreTest : public UserFilesTest {
 protected:
  // Each call builds a new store, but all share the fixture's id source, so successive saves in
  // one test get successive ids.
  GeneratedImageStore store(SignedInContext context = {kUid, {kTenant}}) {
    return GeneratedImageStore(backend(), *gateway_, std::move(context), clock_, uuids_);
  }
  static agent::GeneratedImage image(std::string fileName, std::string mimeType = "image/png") {
    return {core::base64Encode(kImageBytes), std::move(mimeType), std::move(fileName)};
  }
  std::optional<DocumentData> record(const std::string& id) {
    return backend().database().get(DocumentPath("bestanden/" + id)).data;
  }
  // Goes through a file opened in binary mode, so that the carriage return, line feed and zero
  // byte in the sample come back unchanged.
  core::Bytes storedBytes(const std::string& objectPath) {
    const auto file = folder_.path() / "download";
    backend().storage().downloadToFile(objectPath, file);
    std::ifstream in(file, std::ios::binary);
    return core::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Ends in a slash, as the record's storagePath does; callers append the object name to it.
  static std::string folderOf(const std::string& id) {
    return std::string("tenantDocs/") + kTenant + "/userDocs/" + kUid + "/files/" + id + "/";
  }
};

TEST_P(GeneratedImageStoreTest, StoresTheDecodedBytesAndAGeneratedImageRecord) {
  const std::string id = store().save(image("zonsondergang.png"));
  EXPECT_EQ(id, kFirstId);
  EXPECT_EQ(storedBytes(folderOf(id) + "zonsondergang.png"), kImageBytes);
  EXPECT_EQ(backend().storage().metadata(folderOf(id) + "zonsondergang.png").contentType, "image/png");

  auto stored = record(id);
  ASSERT_TRUE(stored);
  auto meta = stored->at("_fl_meta_");
  // The creation time is checked only for being a timestamp, then removed so that the rest can be
  // compared exactly.
  ASSERT_TRUE(meta.member("createdDate") && meta.member("createdDate")->timestampValue());
  meta.mutableMap()->erase("createdDate");
  // `meta` is a copy, so the nested map is taken out of the record here and compared on its own
  // below.
  stored->erase("_fl_meta_");
  const DocumentData expected{
      {"id", id},
      {"contentType", "image/png"},
      {"isGegenereerd", true},
      {"file", "zonsondergang.png"},
      {"originalFileName", "zonsondergang.png"},
      {"type", "images"},
      {"status", "afgerond"},
      {"storagePath", folderOf(id)},
      {"tenant", kTenant},
      {"ownerUid", kUid},
      {"visibility", "owner"},
      {"isOpenbaar", false},
      {"folderId", DocumentReference{"(default)", std::string("folders/") + kUid}},
      {"vervaltOp", nullptr},
  };
  // Compares whole maps, so an unexpected extra field fails just like a missing one.
  EXPECT_EQ(*stored, expected);
  EXPECT_EQ(meta, DocumentValue(DocumentValue::Map{{"createdBy", kUid}, {"docId", id}, {"locale", kTenant}}));
  // The record's folderId refers to this document, so saving must leave it in place.
  EXPECT_TRUE(backend().database().get(DocumentPath(std::string("folders/") + kUid)).exists());
  EXPECT_TRUE(calls_.empty()) << "generated images are never processed";
}

// The object name is trimmed, cut to its last path part and cleared of unsuitable characters,
// while originalFileName keeps the name as given: "a:b?.png" is stored as "a_b_.png" but
// remembered unchanged. A blank name becomes the id plus ".png" in both fields. An empty MIME type
// becomes image/png whatever the extension, as "kat.webp" shows.
TEST_P(GeneratedImageStoreTest, NamesAndContentTypesFollowTheImage) {
  struct Case {
    const char* fileName;
    const char* mimeType;
    const char* objectName;  // "" for the id followed by ".png"
    const char* originalFileName;  // "" for the object name
    const char* contentType;
  } cases[] = {
      {"kat.jpg", "image/jpeg", "kat.jpg", "", "image/jpeg"},
      {"kat.webp", "", "kat.webp", "", "image/png"},
      {"", "", "", "", "image/png"},
      {"   ", "image/png", "", "", "image/png"},
      {" \t ", "image/png", "", "", "image/png"},
      {"  kat.png ", "image/png", "kat.png", "  kat.png ", "image/png"},
      {"../../other/kat.png", "image/png", "kat.png", "../../other/kat.png", "image/png"},
      {"a:b?.png", "image/png", "a_b_.png", "a:b?.png", "image/png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    // Every save gets its own id and so its own folder, which keeps the cases that end up as
    // "kat.png" apart.
    const std::string id = store().save(image(c.fileName, c.mimeType));
    const std::string objectName = *c.objectName ? c.objectName : id + ".png";
    const std::string original = *c.originalFileName ? c.originalFileName : objectName;
    const auto stored = record(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("file"), DocumentValue(objectName));
    EXPECT_EQ(stored->at("originalFileName"), DocumentValue(original));
    EXPECT_EQ(stored->at("contentType"), DocumentValue(c.contentType));
    EXPECT_EQ(stored->at("storagePath"), DocumentValue(folderOf(id)));
    // The type must agree in two places, the record and the stored object's metadata.
    EXPECT_EQ(backend().storage().metadata(folderOf(id) + objectName).contentType, c.contentType);
    EXPECT_EQ(storedBytes(folderOf(id) + objectName), kImageBytes);
  }
}

// Decoding is strict: each text is close to valid base64 and must still be refused. For stray
// bits, eight bytes leave two unused low bits in the last character before the padding: "o" is 40,
// binary 101000, and fits, while "p" is 41, binary 101001, and does not.
TEST_P(GeneratedImageStoreTest, DataThatIsNotBase64IsAProcessingErrorAndStoresNothing) {
  const char* texts[] = {
      "iVBORw0KGgo",          // padding missing
      "iVBORw0K Ggo=",        // a space inside
      "iVBORw0KGgo=\n",       // a line break after it
      "iVBORw0KGgp=",         // stray bits in the last character
      "iVBORw0K_-o=",         // the URL-safe alphabet
      "data:image/png;base64,iVBORw0KGgo=",
  };
  for (const char* text : texts) {
    try {
      // The text goes in directly, since the image() helper would encode it and make it valid.
      store().save({text, "image/png", "kat.png"});
      // Records a failure without ending the test, so the remaining texts are still tried.
      ADD_FAILURE() << text << " was stored";
    } catch (const CloudFileError& error) {
      EXPECT_EQ(error.code(), CloudFileErrorCode::processing);
    }
  }
  EXPECT_EQ(fileRecords(), 0u);
  // Nothing was stored, not even under the first id.
  EXPECT_EQ(uuids_.next(), kFirstId);
}

// The user and tenant ids become parts of the storage path, so "../other", an empty uid or a
// tenant with a space is refused just like a file name. Neither ".." nor "kat/" leaves a usable
// last part.
TEST_P(GeneratedImageStoreTest, UnusableNamesAndIdentitiesFailBeforeAnythingIsStored) {
  struct Case {
    const char* fileName;
    SignedInContext context;
  } cases[] = {
      {"..", {kUid, {kTenant}}},
      {"kat/", {kUid, {kTenant}}},
      {"kat.png", {"../other", {kTenant}}},
      {"kat.png", {"", {kTenant}}},
      {"kat.png", {kUid, {"school 1"}}},
      {"kat.png", {kUid, {"../default"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    try {
      store(c.context).save(image(c.fileName));
      ADD_FAILURE() << c.fileName << " for " << c.context.uid << "/" << c.context.tenant.tenant << " was stored";
    } catch (const FileFailure& failure) {
      EXPECT_EQ(failure.code(), FileFailureCode::invalidName);
    }
  }
  EXPECT_EQ(fileRecords(), 0u);
  // Asking for the metadata of an object that does not exist throws, which shows that no bytes
  // were stored under the first id.
  EXPECT_THROW(backend().storage().metadata(folderOf(kFirstId) + "kat.png"), backend::BackendError);
}

// Every TEST_P above runs once per backend, so an expectation changed there has to hold for both.
INSTANTIATE_TEST_SUITE_P(Local, GeneratedImageStoreTest, ::testing::Values(localStoreBackend()), storeBackendName);
INSTANTIATE_TEST_SUITE_P(Firebase, GeneratedImageStoreTest, ::testing::Values(firebaseStoreBackend()),
                         storeBackendName);

}  // namespace
}  // namespace corvane::foundation::testing
