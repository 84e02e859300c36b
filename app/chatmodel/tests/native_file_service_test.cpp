/*
 * Checks how a user's files are admitted, located in storage, copied for preview and removed
 * again. The first tests feed hand-made policy answers and file records to free functions, without
 * a backend. The others share a fixture with a local backend signed in as u-1, and follow a file
 * from its record to a storage path and on to a copy on disk. Backend data and preview copies live
 * under one temporary folder, so a test can also look for leftovers after a refusal.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "chatmodel/native_file_service.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/base64.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::chatmodel {
namespace {

namespace fs = std::filesystem;
using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;
using foundation::FileFailure;
using foundation::FileFailureCode;

// Gives the code of a FileFailure, or nothing when the call succeeds, so comparing with an
// expected code also fails if no refusal came. Exceptions of other types are not caught and fail
// the test by themselves.
template <class Call>
std::optional<FileFailureCode> fileFailureOf(Call&& call) {
  try {
    call();
  } catch (const FileFailure& failure) {
    return failure.code();
  }
  return std::nullopt;
}

// Owner and tenant go into the nested _fl_meta_ map as createdBy and locale, which is where the
// ownership checks find them. Without a storagePath the key is left out altogether, which differs
// from an empty text.
DocumentData fileRecord(const std::string& owner, const std::string& tenant, const std::string& file,
                        std::optional<std::string> storagePath) {
  DocumentData record{{"file", DocumentValue(file)},
                      {"_fl_meta_", DocumentValue(DocumentData{{"createdBy", DocumentValue(owner)},
                                                               {"locale", DocumentValue(tenant)}})}};
  if (storagePath) record["storagePath"] = DocumentValue(*storagePath);
  return record;
}

// A full answer with all five keys. Only closed mode and uploads vary; a test that needs a broken
// answer starts from this one and spoils a single key.
JSONValue policyAnswer(bool closed, bool uploads) {
  return JSONValue::object({{"geslotenModus", closed},
                            {"transcriptionAllowed", true},
                            {"fileUploadAllowed", uploads},
                            {"assistantsAllowed", true},
                            {"supportAllowed", true}});
}

TEST(UploadPolicy, FilesComeInOnlyOutOfClosedModeWithUploadsAllowedAndAFullAnswer) {
  JSONValue withoutSupport = policyAnswer(false, true);
  // The erased key has nothing to do with uploads, and the answer is refused all the same: an
  // incomplete answer counts as no permission.
  withoutSupport.mutableObject()->erase("supportAllowed");
  JSONValue textFlag = policyAnswer(false, true);
  // The text "true" must not pass for the boolean.
  textFlag["fileUploadAllowed"] = "true";
  const struct {
    const char* what;
    JSONValue answer;
    bool allows;
  } cases[] = {
      {"open, uploads allowed", policyAnswer(false, true), true},
      {"closed, uploads allowed", policyAnswer(true, true), false},
      {"closed, no uploads", policyAnswer(true, false), false},
      {"open, no uploads", policyAnswer(false, false), false},
      {"a key missing", withoutSupport, false},
      {"a flag as text", textFlag, false},
      {"wrapped in data", JSONValue::object({{"data", policyAnswer(false, true)}}), false},
      {"not an object", JSONValue::array({}), false},
  };
  // Only the first case is allowed. An answer still inside its "data" wrapper is refused too, so
  // it has to be unwrapped before it gets here.
  for (const auto& c : cases) EXPECT_EQ(uploadPolicyAllows(c.answer), c.allows) << c.what;
}

TEST(FileRecordAttachment, TheObjectPathIsTheFolderAndTheFileOrTheStoredPathAsItIs) {
  const std::string folder = "tenantDocs/school-a/userDocs/u-1/files/f-1/";
  const struct {
    std::optional<std::string> storagePath;
    std::string path;
  } cases[] = {
      {folder, folder + "f-1.pdf"},
      {folder.substr(0, folder.size() - 1), folder + "f-1.pdf"},
      {folder + "f-1.pdf", folder + "f-1.pdf"},
      {std::nullopt, "flamelink/media/f-1.pdf"},
  };
  // A path that does not end in the file name is taken as a folder: "files/f-1" gets a slash and
  // then "f-1.pdf". One that already ends in the file name stays as it is, and a record without a
  // path falls back to flamelink/media.
  for (const auto& c : cases) {
    const auto attachment = fileRecordAttachment("f-1", fileRecord("u-1", "school-a", "f-1.pdf", c.storagePath), "u-1", "school-a");
    EXPECT_EQ(attachment.storagePath, c.path) << c.storagePath.value_or("(none)");
    EXPECT_EQ(attachment.fileId, "f-1");
    EXPECT_EQ(attachment.fileName, "f-1.pdf");
    EXPECT_EQ(attachment.type, "file");
    EXPECT_EQ(attachment.role, "context");
    EXPECT_EQ(attachment.source, "user");
    // The type is not guessed from the name: a .pdf without a contentType in its record stays a
    // plain octet stream.
    EXPECT_EQ(attachment.mimeType, "application/octet-stream");
  }
  DocumentData image = fileRecord("u-1", "school-a", "f-2.png", folder);
  // The record holds the plural "images", while the attachment's type is the singular "image".
  image["type"] = DocumentValue(std::string("images"));
  image["contentType"] = DocumentValue(std::string("image/png"));
  const auto picture = fileRecordAttachment("f-2", image, "u-1", "school-a");
  EXPECT_EQ(picture.type, "image");
  EXPECT_EQ(picture.mimeType, "image/png");
}

TEST(FileRecordAttachment, ARecordOfAnotherOwnerTenantOrFolderIsRefused) {
  // A folder that suits u-1 of school-a, so each case using it fails for the one thing its name
  // says. The climbing case uses its own path, which starts with the right tenant prefix;
  // comparing prefixes alone would let it through. The last record has no _fl_meta_ at all, and an
  // unknown owner counts as a wrong one.
  const std::string folder = "tenantDocs/school-a/userDocs/u-1/files/f-1/";
  const struct {
    const char* what;
    std::string id;
    DocumentData record;
  } cases[] = {
      {"another owner", "f-1", fileRecord("u-2", "school-a", "f-1.pdf", folder)},
      {"another tenant", "f-1", fileRecord("u-1", "school-b", "f-1.pdf", folder)},
      {"another tenant's folder", "f-1", fileRecord("u-1", "school-a", "f-1.pdf", "tenantDocs/school-b/userDocs/u-1/")},
      {"a folder climbing out", "f-1", fileRecord("u-1", "school-a", "f-1.pdf", "tenantDocs/school-a/../school-b/")},
      {"a file with a slash", "f-1", fileRecord("u-1", "school-a", "a/f-1.pdf", folder)},
      {"an id with a slash", "f/1", fileRecord("u-1", "school-a", "f-1.pdf", folder)},
      {"no maker", "f-1", DocumentData{{"file", DocumentValue(std::string("f-1.pdf"))}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fileFailureOf([&] { fileRecordAttachment(c.id, c.record, "u-1", "school-a"); }), FileFailureCode::unavailable)
        << c.what;
}

class NativeFileServiceTest : public ::testing::Test {
 protected:
  // The order is fixed: the backend must be open before a token can be made, and the gateway is
  // built on that backend. Tests start with u-1 signed in.
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path() / "data";
    backend_ = backend::LocalBackend::open(config);
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1"));
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
  }
  fs::path root() const { return dir_.path() / "tmp"; }
  // Members are destroyed in reverse order: the gateway before the backend it was built on, and
  // the backend before the folder that holds its data. Keep this declaration order.
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
};

TEST_F(NativeFileServiceTest, ThePolicyIsAskedWithTheTenantAndOnlyForTheSignedInUser) {
  std::vector<JSONValue> asked;
  // The handler captures this by reference, so assigning a new value later changes the next answer
  // without registering again.
  JSONValue answer = policyAnswer(false, true);
  backend_->localFunctions().registerHandler(std::string(kUploadPolicyCallable),
                                             [&](const JSONValue& data, const backend::CallContext&) {
                                               asked.push_back(data);
                                               return answer;
                                             });
  NativeFileService files(*backend_, gateway_.get(), {"u-1", {"school-a"}});
  EXPECT_NO_THROW(files.checkUploadPolicy());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], JSONValue::object({{"locale", "school-a"}}));
  answer = policyAnswer(true, true);
  EXPECT_EQ(fileFailureOf([&] { files.checkUploadPolicy(); }), FileFailureCode::unavailable);

  // Another user's service, or one without a user, asks nothing.
  for (const char* uid : {"u-2", ""}) {
    NativeFileService other(*backend_, gateway_.get(), {uid, {"school-a"}});
    EXPECT_EQ(fileFailureOf([&] { other.checkUploadPolicy(); }), FileFailureCode::unavailable) << uid;
  }
  // Still the two calls of the first service: the others were refused before anything was sent.
  EXPECT_EQ(asked.size(), 2u);
  // The call's own failure passes as it is.
  backend_->localFunctions().registerHandler(std::string(kUploadPolicyCallable),
                                             [](const JSONValue&, const backend::CallContext&) -> JSONValue {
                                               throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "down");
                                             });
  // A failed call keeps its own type and is not turned into a FileFailure, so callers can tell a
  // backend that is down from a policy that says no.
  EXPECT_THROW(files.checkUploadPolicy(), backend::FunctionsError);
}

TEST_F(NativeFileServiceTest, AStoredFileOpensFromItsRecordIntoAPreviewCopyThatGoesWithItsFolder) {
  const auto source = dir_.path() / "verslag.txt";
  // The unnamed stream closes at the end of the statement, so the text is on disk before putFile
  // reads it.
  std::ofstream(source) << "Verslag";
  const std::string folder = "tenantDocs/school-a/userDocs/u-1/files/f-1/";
  backend_->storage().putFile(folder + "f-1.txt", source);
  // The record is stored under the file's id and names only the folder, so the service has to add
  // "f-1.txt" to reach the object stored above.
  backend_->database().commit(backend::WriteBatch().set(backend::DocumentPath::fromSegments({"bestanden", "f-1"}),
                                                        fileRecord("u-1", "school-a", "f-1.txt", folder)));
  NativeFileService files(*backend_, gateway_.get(), {"u-1", {"school-a"}});
  const NativeAttachment attachment = files.attachment("f-1");
  EXPECT_EQ(attachment.storagePath, folder + "f-1.txt");
  const PreviewCopy copy = files.previewCopy(attachment, root());
  std::ifstream in(copy.file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Verslag");
  EXPECT_EQ(copy.file.filename(), "f-1.txt");
  // Each copy sits in a folder of its own directly under native-preview; removing by file path
  // takes that folder along.
  EXPECT_EQ(copy.folder.parent_path(), root() / "native-preview");
  EXPECT_TRUE(isPreviewCopy(copy.file, root()));
  removePreviewCopy(copy.file, root());
  EXPECT_FALSE(fs::exists(copy.folder));

  // Another user's service reads nothing; an unsafe id is refused before a read.
  NativeFileService other(*backend_, gateway_.get(), {"u-2", {"school-a"}});
  // The record exists and u-1 is still signed in; what differs is the user the service was made
  // for.
  EXPECT_EQ(fileFailureOf([&] { other.attachment("f-1"); }), FileFailureCode::unavailable);
  EXPECT_EQ(fileFailureOf([&] { files.attachment("../f-1"); }), FileFailureCode::unavailable);
  EXPECT_EQ(fileFailureOf([&] { files.attachment("f-missing"); }), FileFailureCode::unavailable);
  // A missing object leaves no folder behind.
  NativeAttachment gone = attachment;
  // Changing the attachment by hand skips the record lookup, so the failure comes from storage,
  // when a copy is already under way.
  gone.storagePath = folder + "weg.txt";
  EXPECT_ANY_THROW(files.previewCopy(gone, root()));
  EXPECT_TRUE(fs::is_empty(root() / "native-preview"));
}

TEST_F(NativeFileServiceTest, Base64ContentIsCappedBeforeAndAfterDecodingAndLeavesNothingWhenRefused) {
  // These two texts sit on either side of the decoded limit, so a slip between "less than" and "at
  // most" fails one of them.
  const std::string fits(kBase64PreviewMaxBytes, 'a');
  const std::string over(kBase64PreviewMaxBytes + 1, 'a');
  const struct {
    const char* what;
    std::string text;
    bool shown;
  } cases[] = {
      {"a small text", core::base64Encode(std::string_view("Hallo")), true},
      {"exactly the decoded limit", core::base64Encode(std::string_view(fits)), true},
      {"one byte over the decoded limit", core::base64Encode(std::string_view(over)), false},
      {"one character over the text limit", std::string(kBase64PreviewMaxCharacters + 1, 'A'), false},
      {"a line break inside", "SGFs\nbG8=", false},
      {"outside the alphabet", "SGFs*bG8=", false},
  };
  // Without its line break, "SGFs\nbG8=" would be valid and decode to "Hallo". Decoding must be
  // strict and not skip characters it does not know.
  for (const auto& c : cases) {
    if (c.shown) {
      const PreviewCopy copy = base64PreviewCopy(c.text, "../notes?.txt", root());
      // The directory part is dropped and the question mark becomes an underscore, so
      // "../notes?.txt" ends up as "notes_.txt" inside the copy's own folder.
      EXPECT_EQ(copy.file.filename(), "notes_.txt") << c.what;
      EXPECT_EQ(static_cast<std::size_t>(fs::file_size(copy.file)), core::base64Decode(c.text)->size()) << c.what;
      // Removed at once, so that anything found after the loop was left by a refused case.
      removePreviewCopy(copy.file, root());
    } else {
      EXPECT_EQ(fileFailureOf([&] { base64PreviewCopy(c.text, "notes.txt", root()); }), FileFailureCode::unavailable)
          << c.what;
    }
  }
  // The existence check has to come first, because is_empty throws for a path that does not exist.
  EXPECT_TRUE(!fs::exists(root() / "native-preview") || fs::is_empty(root() / "native-preview"));
  // A name that cannot be cleaned says so.
  EXPECT_EQ(fileFailureOf([&] { base64PreviewCopy("SGFsbG8=", "..", root()); }), FileFailureCode::invalidName);
}

TEST_F(NativeFileServiceTest, OnlyCopiesInsideThePreviewFolderAreEverDeleted) {
  const auto outside = dir_.path() / "eigen.txt";
  std::ofstream(outside) << "blijft";
  EXPECT_FALSE(isPreviewCopy(outside, root()));
  // For a path outside the preview folder this does nothing and throws nothing; the file must
  // still be there afterwards.
  removePreviewCopy(outside, root());
  EXPECT_TRUE(fs::exists(outside));
  // The path begins with the preview folder but leaves it: the first ".." cancels "x", the second
  // cancels "native-preview", and what remains is eigen.txt directly under the root. The check
  // must therefore resolve the dots before it compares.
  const auto climbing = root() / "native-preview" / "x" / ".." / ".." / "eigen.txt";
  EXPECT_FALSE(isPreviewCopy(climbing, root()));
}

}  // namespace
}  // namespace corvane::chatmodel
