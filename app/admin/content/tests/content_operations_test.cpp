// The content operations on both backends: the video library read in
// pages and limited to the selected school, uploads with their refusals
// and their clean-up (a failed upload leaves neither object nor record),
// the save of a video that refuses media that are missing and records
// changed meanwhile, and the quiz translation merged into the quiz.
#include "admin/content/content_operations.h"

#include <gtest/gtest.h>

#include <fstream>

#include "admin/content/quiz_document.h"
#include "admin/content/video_media.h"
#include "admin/model/admin_tables.h"
#include "admin_fixture.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "testing/refused_writes.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

// The store of the backend, except that it reports a stored size one byte
// short: the upload's size check fails after the object was stored.
class ShortStorage final : public backend::ObjectStorage {
 public:
  // The wrapped store is held by reference and not owned, so it has to outlive this object; the
  // tests pass the fixture's own store.
  explicit ShortStorage(backend::ObjectStorage& inner) : inner_(inner) {}
  using backend::ObjectStorage::putBytes;
  // The inner store has already taken the whole file when the size is lowered. A 4096 byte clip is
  // therefore stored in full and reported as 4095, so the uploader meets the mismatch at a point
  // where there is something to clean up.
  backend::ObjectMetadata putFile(const std::string& path, const std::filesystem::path& file,
                                  const backend::UploadOptions& options, const backend::TransferProgress& progress,
                                  std::stop_token stop) override {
    auto metadata = inner_.putFile(path, file, options, progress, stop);
    metadata.size -= 1;
    return metadata;
  }
  backend::ObjectMetadata putBytes(const std::string& path, core::ByteView bytes, const backend::UploadOptions& options,
                                   std::stop_token stop) override {
    return inner_.putBytes(path, bytes, options, stop);
  }
  backend::ObjectMetadata downloadToFile(const std::string& path, const std::filesystem::path& file,
                                         const backend::TransferProgress& progress, std::stop_token stop) override {
    return inner_.downloadToFile(path, file, progress, stop);
  }
  backend::ObjectMetadata metadata(const std::string& path, std::stop_token stop) override {
    return inner_.metadata(path, stop);
  }
  // The path is noted before the call is passed on, so an attempted removal is listed even if the
  // inner store throws.
  void remove(const std::string& path, std::stop_token stop) override {
    removed.push_back(path);
    inner_.remove(path, stop);
  }
  // Paths in the order of the removal calls. The uploader picks the object's path itself, so this
  // is how a test learns where the object had been.
  std::vector<std::string> removed;

 private:
  backend::ObjectStorage& inner_;
};

// Fixture for the tests that need a backend. It gives each test a tenant administrator's model
// with school s1 selected, and helpers for the two forms a video takes: the stored document made
// by video() and the editor's JSON made by values(). The tests upload through storage(), save what
// saving() assembles and read the databases back to see what was really written.
class ContentOperationsTest : public AdminFixture {
 protected:
  // The base class comes first because the store, folder and services used by the helpers belong
  // to it. The school must be selected for this administrator, since loadVideos refuses the model
  // without one.
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    model_ = makeModel({"admin"});
    model_->setSchoolID("s1");
  }

  // A video as it lies in the database: the school is a reference into the tenant and the CMS
  // metadata is present, unlike the editor's values. The order decides the place in the list.
  DocumentData video(const std::string& title, const std::string& school, int order) {
    return {{"titel", DocumentValue(title)},
            {"order", DocumentValue(order)},
            {"school", ref(kTenant, "scholen/" + school)},
            {"_fl_meta_", DocumentValue(cmsMeta("videos"))}};
  }

  // Writes exactly the given number of bytes, so 0 gives an empty file. The content is just the
  // letter x: a png or mov made here is one by name only. The stream closes as the function
  // returns, so the caller finds the file complete, and a repeated name overwrites the earlier
  // file.
  std::filesystem::path file(const std::string& name, std::size_t bytes) {
    const auto path = folder_->path() / name;
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'x');
    return path;
  }

  backend::ObjectStorage& storage() { return store_->backend().storage(); }

  // Editor values that a save accepts as they are; tests alter single fields to provoke one
  // refusal at a time. The media fields are empty, so an unaltered set refers to no stored file.
  // The _nativeStatus field is an editor field: after a save it is found as the status in the
  // metadata, not under its own name.
  JSONValue values(const std::string& title) {
    return JSONValue::object({{"titel", title},
                              {"beschrijving", "Uitleg"},
                              {"categorie", "leren"},
                              {"visibility", "public"},
                              {"order", 3},
                              {"_nativeStatus", "publish"},
                              {"heeftVerwerking", false},
                              {"afbeelding", JSONValue::array()},
                              {"videoFiles", JSONValue::object()},
                              {"bestanden", JSONValue::array()}});
  }

  // The original is the record as it was when editing began, against which a save detects a change
  // made meanwhile. Leaving it out stands for a video that was not loaded from the list. The
  // knowledge and news flags keep their defaults and are set by the tests that need them.
  static VideoSave saving(std::string id, bool remove, JSONValue values,
                          std::optional<AdminManagedRecord> original = std::nullopt) {
    VideoSave save;
    save.id = std::move(id);
    save.remove = remove;
    save.values = std::move(values);
    save.original = std::move(original);
    return save;
  }

  std::unique_ptr<NativeAdminModel> model_;
};

TEST_P(ContentOperationsTest, TheLibraryIsReadInPagesAndLimitedToTheSelectedSchool) {
  // 201 videos need two pages of 200; the video of the other school and
  // one of another tenant are not listed.
  for (int i = 0; i < 201; i += 50) {
    // The outer loop starts a batch at 0, 50, 100, 150 and 200, so four batches hold 50 videos and
    // the last holds one.
    backend::WriteBatch batch;
    // Ids and order run in opposite directions: v1000 gets order 201 and v1200 gets order 1. A
    // list sorted by id instead of by order would fail the checks on the first and last record.
    for (int j = i; j < std::min(201, i + 50); ++j)
      batch.set(DocumentPath("videos/v" + std::to_string(1000 + j)), video("Video " + std::to_string(j), "s1", 201 - j));
    tenantDb().commit(batch);
  }
  put(tenantDb(), "videos/other", video("Zuid", "s2", 1));
  DocumentData foreign = video("Elders", "s1", 0);
  // This record names the selected school and lies in the same database, so the metadata alone can
  // keep it out. Its order of 0 would put it first in the list if it slipped through.
  foreign["_fl_meta_"] = DocumentValue(cmsMeta("videos", "publish", "anders"));
  put(tenantDb(), "videos/foreign", foreign);

  const auto records = loadVideos(*model_);
  ASSERT_EQ(records.size(), 201u);
  EXPECT_EQ(records.front().id, "v1200");  // order 1 first
  EXPECT_EQ(records.back().id, "v1000");
  // The same model is used again, so the second read has to follow the current selection and not
  // the one made in SetUp.
  model_->setSchoolID("s2");
  const auto other = loadVideos(*model_);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other.front().id, "other");
  // Without a selected school a tenant administrator is refused.
  model_->setSchoolID("");
  EXPECT_THROW(loadVideos(*model_), foundation::FileFailure);
  // A signed-out user is refused before anything is read.
  model_->setSchoolID("s1");
  // School s1 is selected again beforehand, so this refusal cannot come from a missing selection.
  // The type of the exception is left open.
  services_->signOut();
  EXPECT_ANY_THROW(loadVideos(*model_));
}

TEST_P(ContentOperationsTest, AnUploadStoresTheFileAndItsMediaRecord) {
  // Filled by the callback during the upload. The test asks only that something was reported, not
  // how often or with which fractions.
  std::vector<double> progress;
  const auto record = uploadContentMedia(*model_, storage(), file("Intro Film.MOV", 2048), "videos",
                                         [&](double fraction) { progress.push_back(fraction); });
  // The busy flag and the upload's id and progress must be released by the time the call returns,
  // or the model would look as if a transfer were still running.
  EXPECT_FALSE(model_->busy());
  EXPECT_FALSE(model_->videoUploadID());
  EXPECT_FALSE(model_->videoUploadProgress());
  EXPECT_FALSE(progress.empty());
  // Media records live in the default database, not in the tenant's, although a tenant
  // administrator uploads them.
  const auto stored = read(defaultDb(), "bestanden/" + record.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->at("originalFileName"), DocumentValue("Intro Film.MOV"));
  EXPECT_EQ(record.data.at("naam"), DocumentValue("Intro Film.MOV"));
  // The name of the stored object differs from the name the user chose: the extension .MOV becomes
  // .mov, while both name fields checked above keep the capitals and the space.
  const std::string name = *stored->at("file").stringValue();
  EXPECT_TRUE(name.ends_with(".mov")) << name;
  const std::string folder = *stored->at("storagePath").stringValue();
  // The object's path is storagePath followed directly by the file name. No separator is added, so
  // storagePath has to end with its own.
  EXPECT_EQ(storage().metadata(folder + name).size, 2048);
  EXPECT_TRUE(read(defaultDb(), std::string("folders/") + kTenant));
  EXPECT_TRUE(read(defaultDb(), std::string("folders/") + kAdminUid));
  // Usability depends on the kind asked for: the same .mov record serves as a video and is turned
  // down as an image.
  EXPECT_TRUE(isUsableMediaRecord(*model_, *stored, "videos", 0));
  EXPECT_FALSE(isUsableMediaRecord(*model_, *stored, "images", 0));
}

// One upload that must be refused, with the code expected for it. The kind is what the caller
// claims the file to be, which need not fit its extension; the name only labels a failing case in
// the output.
struct Refusal {
  const char* name;
  const char* file;
  std::size_t bytes;
  const char* kind;
  foundation::FileFailureCode code;
};

TEST_P(ContentOperationsTest, RefusedUploadsChangeNothing) {
  // The large image is one byte over 10 MiB, as 10 x 1024 x 1024 is 10'485'760. An empty file is
  // refused with the same code as one that is too large. A missing extension gives invalidName,
  // while an extension or a kind that is not accepted gives unavailable.
  const Refusal cases[] = {
      {"empty", "leeg.png", 0, "images", foundation::FileFailureCode::tooLarge},
      {"tooLargeImage", "groot.png", 10'485'761, "images", foundation::FileFailureCode::tooLarge},
      {"svg", "tekening.svg", 10, "images", foundation::FileFailureCode::unavailable},
      {"noMovie", "tekst.txt", 10, "videos", foundation::FileFailureCode::unavailable},
      {"noExtension", "zonder", 10, "files", foundation::FileFailureCode::invalidName},
      {"unknownKind", "a.pdf", 10, "documents", foundation::FileFailureCode::unavailable},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    // A plain try block is used because the code inside the exception is compared as well. An
    // exception of another type escapes and fails the test, and ADD_FAILURE lets the remaining
    // cases run.
    try {
      uploadContentMedia(*model_, storage(), file(refusal.file, refusal.bytes), refusal.kind);
      ADD_FAILURE() << "accepted";
    } catch (const foundation::FileFailure& failure) {
      EXPECT_EQ(failure.code(), refusal.code);
    }
    // A flag left set would make the next case fail for being busy instead of for its own reason.
    EXPECT_FALSE(model_->busy());
  }
  // One query after the loop covers the six cases together, since a record left by one of them
  // would still be there.
  EXPECT_TRUE(fetchAllDocuments(*model_, defaultDb(), backend::Query(backend::CollectionPath("bestanden"))).empty());
  // A busy model uploads nothing either.
  ASSERT_TRUE(model_->claimBusy());
  // A small png is otherwise accepted, so the claimed model is the only reason for this refusal.
  // The test made the claim and gives it back itself.
  EXPECT_THROW(uploadContentMedia(*model_, storage(), file("a.png", 10), "images"), foundation::FileFailure);
  model_->setBusy(false);
}

TEST_P(ContentOperationsTest, AFailedUploadLeavesNoObjectAndNoRecord) {
  ShortStorage shortStore(storage());
  EXPECT_THROW(uploadContentMedia(*model_, shortStore, file("clip.mp4", 4096), "videos"), foundation::FileFailure);
  // This is an assertion that stops the test, because front() on an empty vector would be
  // undefined. A single entry also shows that the clean-up ran once.
  ASSERT_EQ(shortStore.removed.size(), 1u);
  // The question goes to the real store and not to the wrapper, so it proves that the object
  // itself is gone. Asking for the metadata of an absent object throws.
  EXPECT_ANY_THROW(storage().metadata(shortStore.removed.front()));
  EXPECT_TRUE(fetchAllDocuments(*model_, defaultDb(), backend::Query(backend::CollectionPath("bestanden"))).empty());
  EXPECT_FALSE(model_->busy());
  EXPECT_FALSE(model_->videoUploadID());
  // A cancelled transfer ends the same way.
  std::stop_source cancel;
  // The stop is requested before the upload begins, so the token is already set when the call
  // receives it. The empty braces in the call pass no progress callback.
  cancel.request_stop();
  EXPECT_ANY_THROW(uploadContentMedia(*model_, storage(), file("clip.mp4", 4096), "videos", {}, cancel.get_token()));
  EXPECT_TRUE(fetchAllDocuments(*model_, defaultDb(), backend::Query(backend::CollectionPath("bestanden"))).empty());
  EXPECT_FALSE(model_->busy());
}

TEST_P(ContentOperationsTest, AVideoSavedWithUploadsNamesOnlyStoredMedia) {
  // Collects the requests sent to the backend, so the test can count them and look at their
  // content.
  std::vector<JSONValue> authorised;
  registerCallable("authorizeContentMedia", [&](const JSONValue& data) {
    authorised.push_back(data);
    return JSONValue::object({{"success", true}});
  });
  const auto image = uploadContentMedia(*model_, storage(), file("poster.png", 100), "images");
  const auto attachment = uploadContentMedia(*model_, storage(), file("werkblad.pdf", 100), "files");
  // The video upload fails: the editor's values never name it.
  ShortStorage shortStore(storage());
  EXPECT_ANY_THROW(uploadContentMedia(*model_, shortStore, file("film.mp4", 100), "videos"));

  JSONValue edited = values("Breuken");
  // The media fields have different shapes: images are plain ids, attachments are objects with an
  // id and a display name, and video files are lists of ids under a language.
  edited["afbeelding"] = JSONValue::array({image.id});
  edited["bestanden"] = JSONValue::array({JSONValue::object({{"id", attachment.id}, {"displayName", "werkblad.pdf"}})});
  // A value naming a medium that does not exist is refused, nothing written.
  JSONValue ghost = edited;
  // The copy keeps the valid image and attachment, so a single unknown id is enough to refuse the
  // whole save.
  ghost["videoFiles"] = JSONValue::object({{"nl", JSONValue::array({"ghost-file"})}});
  const VideoSave refused = saving("video-1", false, ghost);
  EXPECT_THROW(saveVideo(*model_, refused), foundation::FileFailure);
  EXPECT_FALSE(read(tenantDb(), "videos/video-1"));

  const VideoSave save = saving("video-1", false, edited);
  saveVideo(*model_, save);
  const auto stored = read(tenantDb(), "videos/video-1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->at("titel"), DocumentValue("Breuken"));
  // The editor's values hold no school; the stored reference matches the school selected in the
  // model.
  EXPECT_EQ(stored->at("school"), ref(kTenant, "scholen/s1"));
  EXPECT_FALSE(stored->contains("_nativeStatus"));
  // The editor's _nativeStatus of publish arrives here as the status, and the locale field carries
  // the tenant's id.
  const auto& meta = *stored->at("_fl_meta_").mapValue();
  EXPECT_EQ(meta.at("status"), DocumentValue("publish"));
  EXPECT_EQ(meta.at("locale"), DocumentValue(kTenant));
  const auto& images = *stored->at("afbeelding").arrayValue();
  ASSERT_EQ(images.size(), 1u);
  // The plain id in the editor's values has become a reference to the media record.
  EXPECT_EQ(images[0].referenceValue()->path, "bestanden/" + image.id);
  // The used media no longer expire; the backend authorised them.
  EXPECT_EQ(read(defaultDb(), "bestanden/" + image.id)->at("vervaltOp"), DocumentValue());
  // One request covers the image and the attachment together. The count also shows that the
  // refused save above asked for no authorisation.
  ASSERT_EQ(authorised.size(), 1u);
  EXPECT_EQ(authorised[0].string("sourceId"), "video-1");
  EXPECT_EQ(authorised[0].member("fileIds")->arrayValue()->size(), 2u);
  // The listed video reloads as the library shows it.
  const auto listed = loadVideos(*model_);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, "video-1");
}

TEST_P(ContentOperationsTest, ASaveOrDeletionOfARecordChangedMeanwhileIsRefused) {
  registerCallable("authorizeContentMedia", [](const JSONValue&) { return JSONValue::object(); });
  put(tenantDb(), "videos/v1", video("Oud", "s1", 1));
  const auto listed = loadVideos(*model_);
  ASSERT_EQ(listed.size(), 1u);
  // The whole document is replaced under the same id, which makes listed[0] outdated. Both
  // attempts that follow carry this outdated record.
  put(tenantDb(), "videos/v1", video("Door een ander", "s1", 1));
  const VideoSave save = saving("v1", false, values("Nieuw"), listed[0]);
  EXPECT_THROW(saveVideo(*model_, save), foundation::FileFailure);
  // A deletion takes no values, so an empty object is passed; the comparison with the original
  // applies to it all the same.
  const VideoSave removal = saving("v1", true, JSONValue::object(), listed[0]);
  EXPECT_THROW(saveVideo(*model_, removal), foundation::FileFailure);
  EXPECT_EQ(read(tenantDb(), "videos/v1")->at("titel"), DocumentValue("Door een ander"));
  // Invalid values and a malformed id are refused before anything is read.
  const auto fresh = loadVideos(*model_);
  // A title of two spaces counts as blank. The freshly read record is passed so that an outdated
  // original cannot be the cause of the refusal.
  const VideoSave blank = saving("v1", false, values("  "), fresh[0]);
  EXPECT_THROW(saveVideo(*model_, blank), foundation::FileFailure);
  // The values are valid here, which leaves the id with its path characters as the only fault.
  const VideoSave badID = saving("../v1", false, values("Nieuw"));
  EXPECT_THROW(saveVideo(*model_, badID), foundation::FileFailure);
  // The fresh record deletes.
  const VideoSave deletion = saving("v1", true, JSONValue::object(), fresh[0]);
  // This works with the record read before the two refused attempts above, so it also shows that
  // neither of them altered the stored video.
  saveVideo(*model_, deletion);
  EXPECT_FALSE(read(tenantDb(), "videos/v1"));
}

TEST_P(ContentOperationsTest, TheQuizTranslationIsMergedIntoTheQuiz) {
  // Each helper returns a new document, so the calls nest: a starting document, then a page, then
  // a question on it. Both indices are 0 from here on.
  JSONValue document = quiz::addQuestion(quiz::addPage(quiz::startingDocument()), 0, "radiogroup", "Kleur?", "Rood");
  // Plays the translation service. It replaces the title and the choice with English text alone,
  // so Dutch text in the result can only have come from merging the answer into the original. The
  // choice keeps its value Rood.
  registerCallable("translateQuiz", [](const JSONValue& data) {
    JSONValue localized = *data.member("quizJson");
    JSONValue question = quiz::questionAt(localized, 0, 0);
    question["title"] = JSONValue::object({{"en", "Colour?"}});
    question["choices"] = JSONValue::array({JSONValue::object({{"value", "Rood"}, {"text", JSONValue::object({{"en", "Red"}})}})});
    return JSONValue::object({{"success", true}, {"localizedQuiz", quiz::replaceQuestion(localized, 0, 0, question)}});
  });
  const JSONValue merged = translateQuizDocument(*model_, document);
  const JSONValue question = quiz::questionAt(merged, 0, 0);
  EXPECT_EQ(text(question.member("title"), "en"), "Colour?");
  // The Dutch title was absent from the answer and must survive the merge.
  EXPECT_EQ(text(question.member("title"), "nl"), "Kleur?");
  EXPECT_EQ(choiceLabel((*question.member("choices")->arrayValue())[0], "en"), "Red");
  EXPECT_FALSE(model_->busy());
  // An answer that does not fit the quiz is refused.
  registerCallable("translateQuiz", [](const JSONValue&) {
    // The answer reports success but has no question to match the one sent, so the success flag
    // alone must not be enough. This registration takes the place of the earlier one under the
    // same name.
    return JSONValue::object({{"success", true}, {"localizedQuiz", quiz::startingDocument()}});
  });
  EXPECT_THROW(translateQuizDocument(*model_, document), foundation::FileFailure);
  // An incomplete quiz is not sent.
  EXPECT_THROW(translateQuizDocument(*model_, quiz::startingDocument()), foundation::FileFailure);
  // Refused answers and refused input must release the model just as a successful translation
  // does.
  EXPECT_FALSE(model_->busy());
}

TEST_P(ContentOperationsTest, TheTitleAndDescriptionTranslationIsCheckedBeforeUse) {
  // The callable returns this variable by reference capture, so assigning to it later changes the
  // next answer without registering again. The translations hold titles only, which shows that a
  // missing description is allowed.
  JSONValue answer = JSONValue::parse(R"({"success": true, "translations": {"en": {"titel": "Fractions"}, "de": {"titel": "Brüche"}}})");
  std::vector<JSONValue> calls;
  registerCallable("translateContent", [&](const JSONValue& data) {
    calls.push_back(data);
    return answer;
  });
  const JSONValue translated = translateVideoContent(*model_, "video-1", values("Breuken"));
  EXPECT_EQ(translated.member("de")->string("titel"), "Brüche");
  ASSERT_EQ(calls.size(), 1u);
  // Of the ten editor fields only the title and the description leave the program.
  EXPECT_EQ(calls[0], JSONValue::parse(R"({"collection": "videos", "docId": "video-1",
                                           "documentData": {"titel": "Breuken", "beschrijving": "Uitleg"}})"));
  EXPECT_FALSE(model_->busy());
  // An unknown language, a failed answer or a malformed id is refused.
  answer = JSONValue::parse(R"({"success": true, "translations": {"klingon": {"titel": "?"}}})");
  EXPECT_THROW(translateVideoContent(*model_, "video-1", values("Breuken")), foundation::FileFailure);
  answer = JSONValue::parse(R"({"success": false})");
  EXPECT_THROW(translateVideoContent(*model_, "video-1", values("Breuken")), foundation::FileFailure);
  EXPECT_THROW(translateVideoContent(*model_, "video/1", values("Breuken")), foundation::FileFailure);
  // The first translation, the unknown language and the failed answer make three calls. The id
  // with a slash adds none, so it was turned down before the service was asked.
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_FALSE(model_->busy());
}

TEST_P(ContentOperationsTest, VideoPlatformMetadataIsAskedOnlyForAPlatformLinkAndMustNameThatVideo) {
  JSONValue answer = JSONValue::object({{"id", "abcdefghijk"}, {"title", "Breuken uitgelegd"}, {"duration", "PT4M"}});
  std::vector<JSONValue> calls;
  registerCallable("getYouTubeMetadata", [&](const JSONValue& data) {
    calls.push_back(data);
    return answer;
  });
  // The video's id is taken from the v parameter of the link, and the request carries that id
  // instead of the link.
  const JSONValue metadata = fetchYouTubeMetadata(*model_, "https://www.youtube.com/watch?v=abcdefghijk");
  EXPECT_EQ(metadata.string("title"), "Breuken uitgelegd");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], JSONValue::object({{"videoId", "abcdefghijk"}}));
  // Each link departs from the accepted one in a single respect: the scheme is http, the host is a
  // different one, or the id has 5 characters instead of 11.
  for (const char* link : {"http://www.youtube.com/watch?v=abcdefghijk", "https://example.org/watch?v=abcdefghijk",
                           "https://www.youtube.com/watch?v=short"})
    EXPECT_THROW(fetchYouTubeMetadata(*model_, link), foundation::FileFailure) << link;
  // Still the one call of the accepted link: bad links are refused locally.
  EXPECT_EQ(calls.size(), 1u);
  // The answer now names another video than the link that follows.
  answer = JSONValue::object({{"id", "zzzzzzzzzzz"}});
  EXPECT_THROW(fetchYouTubeMetadata(*model_, "https://youtu.be/abcdefghijk"), foundation::FileFailure);
}

TEST_P(ContentOperationsTest, TheExerciseCountsAsChangedOnlyWhenItDiffers) {
  const JSONValue quizDocument = quiz::addQuestion(quiz::addPage(quiz::startingDocument()), 0, "text", "Waarom?", "");
  // The stored side holds document values and the edited side holds JSON, so the comparison has to
  // find the same exercise equal across the two forms.
  AdminManagedRecord stored{"v1", video("Oud", "s1", 1)};
  stored.data["heeftVerwerking"] = DocumentValue(true);
  stored.data["verwerking"] = DocumentValue::fromJSON(quizDocument);
  JSONValue edited = values("Oud");
  edited["heeftVerwerking"] = true;
  edited["verwerking"] = quizDocument;
  EXPECT_TRUE(processingChanged(edited, std::nullopt));  // a new video
  EXPECT_FALSE(processingChanged(edited, stored));
  edited["heeftVerwerking"] = false;
  EXPECT_TRUE(processingChanged(edited, stored));
  edited.mutableObject()->erase("heeftVerwerking");
  EXPECT_TRUE(processingChanged(edited, stored));  // stored on, now missing
  edited["heeftVerwerking"] = true;
  // The exercise is switched on again first, so the question's title is now the only difference
  // from the stored record.
  edited["verwerking"] = quiz::setQuestionTitle(quizDocument, 0, 0, "Hoe?", "nl");
  EXPECT_TRUE(processingChanged(edited, stored));
  // An unchanged stored exercise never blocks a save, even an incomplete one.
  stored.data["verwerking"] = DocumentValue::fromJSON(quiz::startingDocument());
  edited["verwerking"] = quiz::startingDocument();
  EXPECT_FALSE(processingChanged(edited, stored));
  // The second argument says whether the exercise has to be complete. The starting document has no
  // question: it passes when unchanged, as here, and fails below when the check is demanded.
  EXPECT_TRUE(isValidVideoRecord(edited, processingChanged(edited, stored)));
  EXPECT_FALSE(isValidVideoRecord(edited, true));
}

TEST_P(ContentOperationsTest, TheLibraryFilterMatchesCategoryThenTitleOrDescription) {
  // The word leren occurs in the category alone, which lets the cases tell a search in the texts
  // from a choice of category.
  const DocumentData data{{"titel", DocumentValue("Breuken")}, {"beschrijving", DocumentValue("Rekenen met delen")},
                          {"categorie", DocumentValue("leren")}};
  struct Case {
    const char* search;
    const char* category;
    bool shown;
  };
  // A search of blanks counts as no search. Text is matched in part and without regard to case, so
  // breuk finds Breuken and DELEN finds the description, but the category is not searched. The
  // category itself must match exactly, as Leren fails, and both conditions must hold: breuk fits
  // the title, yet ontdekken hides the video.
  for (const Case& c : {Case{"", "", true}, Case{"  \n", "", true}, Case{"breuk", "", true}, Case{"DELEN", "", true},
                        Case{"leren", "", false}, Case{"", "leren", true}, Case{"", "Leren", false},
                        Case{"breuk", "ontdekken", false}})
    EXPECT_EQ(videoMatches(data, c.search, c.category), c.shown) << c.search << "/" << c.category;
}

TEST_P(ContentOperationsTest, VideoWorkflowsArePlatformOnlyAndCheckTheirInputAndAnswers) {
  JSONValue answer = JSONValue::object({{"workflow", "videoCreate"}, {"status", 202}, {"chatId", "chat-9"}});
  std::vector<JSONValue> calls;
  registerCallable("triggerN8nWorkflow", [&](const JSONValue& data) {
    calls.push_back(data);
    return answer;
  });
  // A school administrator may start none.
  EXPECT_THROW(triggerVideoWorkflow(*model_, "videoCreate", std::nullopt, "/"), foundation::FileFailure);
  services_->signIn(kAdminUid);
  // A second model for the default tenant, next to the school administrator's model_, which has
  // just been refused. The remaining workflow checks run on this one.
  auto central = makeModel({"super"}, "default", "default");
  EXPECT_THROW(triggerVideoWorkflow(*central, "videoDelete", std::nullopt, "/"), foundation::FileFailure);
  // The paths fail for different reasons: no leading slash, a step to the parent folder, and a
  // length of 1001 characters counting the slash.
  for (const std::string& bad : std::vector<std::string>{"Video Team", "/Video/../Team", "/" + std::string(1000, 'a')}) {
    EXPECT_THROW(triggerVideoWorkflow(*central, "videoCreate", std::nullopt, bad), foundation::FileFailure) << bad;
    EXPECT_FALSE(central->busy());
  }
  // Everything refused so far, including the school administrator's attempt, was stopped before
  // the service was called.
  EXPECT_TRUE(calls.empty());
  // The result is the identifier found in the answer: chatId here, runId for the publication
  // further down.
  EXPECT_EQ(triggerVideoWorkflow(*central, "videoCreate", std::nullopt, "/"), "chat-9");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], JSONValue::parse(R"({"workflow": "videoCreate", "payload": {"nextcloudFolderPath": "/"}})"));
  EXPECT_FALSE(central->busy());
  // An answer for another workflow, or a failed status, is refused.
  answer = JSONValue::object({{"workflow", "videoCreate"}, {"status", 500}});
  // The answer names the right workflow, so the status of 500 is what refuses it.
  EXPECT_THROW(triggerVideoWorkflow(*central, "videoCreate", std::nullopt, "/Video Team/"), foundation::FileFailure);
  EXPECT_FALSE(central->busy());

  // A publication of a record changed since the list was read calls nothing.
  DocumentData stored = video("Centraal", "s1", 1);
  // A central video belongs to no school. The list below is read without a school being selected
  // in this model.
  stored.erase("school");
  stored["_fl_meta_"] = DocumentValue(cmsMeta("videos", "publish", "default"));
  put(defaultDb(), "videos/c1", stored);
  const auto listed = loadVideos(*central);
  ASSERT_EQ(listed.size(), 1u);
  // The changed document is built in a lambda that is called on the spot, which leaves the copy in
  // stored as it was. The record in listed is outdated from here on.
  put(defaultDb(), "videos/c1", [&] {
    DocumentData changed = stored;
    changed["titel"] = DocumentValue("Anders");
    return changed;
  }());
  // Counted only now, because the failed status above did reach the service and is already among
  // the calls.
  const std::size_t before = calls.size();
  EXPECT_THROW(triggerVideoWorkflow(*central, "videoYoutubePublish", listed[0], ""), foundation::FileFailure);
  EXPECT_EQ(calls.size(), before);
  answer = JSONValue::object({{"workflow", "videoYoutubePublish"}, {"status", 200}, {"runId", "run-1"}});
  // Reading the list again supplies the current record, and the same publication goes through.
  EXPECT_EQ(triggerVideoWorkflow(*central, "videoYoutubePublish", loadVideos(*central)[0], ""), "run-1");
  EXPECT_EQ(calls.back(), JSONValue::parse(R"({"workflow": "videoYoutubePublish", "payload": {"docId": "c1"}})"));
}

TEST_P(ContentOperationsTest, AFolderListingIsTakenWholeOrNotAtAll) {
  JSONValue answer = JSONValue::parse(R"({"workflow": "nextcloudListFolders", "status": 200, "result": {
      "currentPath": "/Video Team/", "parentPath": "/",
      "folders": [{"name": "Les 1", "path": "/Video Team/Les 1"}, {"name": "Les 2", "path": "/Video Team/Les 2"}]}})");
  // Folder listings go through the same callable as the video workflows; the workflow name in the
  // answer tells them apart.
  registerCallable("triggerN8nWorkflow", [&](const JSONValue&) { return answer; });
  services_->signIn(kAdminUid);
  auto central = makeModel({"super"}, "default", "default");
  const auto listing = listMediaServerFolders(*central, "/Video Team/");
  EXPECT_EQ(listing.currentPath, "/Video Team/");
  EXPECT_EQ(listing.parentPath, "/");
  ASSERT_EQ(listing.folders.size(), 2u);
  // Compares name and path together, and the position shows that the order of the answer is kept.
  EXPECT_EQ(listing.folders[1], (MediaServerFolder{"Les 2", "/Video Team/Les 2"}));
  // One entry escaping the tree refuses all of it.
  answer = JSONValue::parse(R"({"workflow": "nextcloudListFolders", "status": 200, "result": {
      "currentPath": "/", "folders": [{"name": "ok", "path": "/ok"}, {"name": "uit", "path": "/../etc"}]}})");
  EXPECT_THROW(listMediaServerFolders(*central, "/"), foundation::FileFailure);
  EXPECT_THROW(listMediaServerFolders(*central, "relative"), foundation::FileFailure);
}

// The translation answer merged into the record's translations.
TEST(VideoTranslationMergeTest, AnsweredFieldsReplaceAndTheRestStays) {
  struct Case {
    const char* name;
    const char* stored;  // null: no translations yet
    const char* answered;
    const char* expected;
  };
  // The merge works per field within a language: de keeps Bleibt while its title Alt becomes Neu.
  // A stored value that is no object, like the text kapot, is treated as if there were no
  // translations, and an empty answer changes nothing.
  const std::vector<Case> cases{
      {"into none", nullptr, R"({"de": {"titel": "T"}})", R"({"de": {"titel": "T"}})"},
      {"a stored value of another shape", R"("kapot")", R"({"en": {"titel": "T"}})", R"({"en": {"titel": "T"}})"},
      {"only the title of a language",
       R"({"de": {"titel": "Alt", "beschrijving": "Bleibt"}})", R"({"de": {"titel": "Neu"}})",
       R"({"de": {"titel": "Neu", "beschrijving": "Bleibt"}})"},
      {"other languages stay", R"({"fr": {"titel": "F"}})", R"({"en": {"titel": "E"}})",
       R"({"fr": {"titel": "F"}, "en": {"titel": "E"}})"},
      {"an empty answer", R"({"fr": {"titel": "F"}})", R"({})", R"({"fr": {"titel": "F"}})"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The parsed value is kept in a variable because the merge takes a pointer, which must stay
    // valid during the call. A null in the table becomes a null pointer, meaning no translations
    // yet.
    const std::optional<JSONValue> stored = test.stored ? std::optional(JSONValue::parse(test.stored)) : std::nullopt;
    EXPECT_EQ(mergeVideoTranslations(stored ? &*stored : nullptr, JSONValue::parse(test.answered)),
              JSONValue::parse(test.expected));
  }
}

// What the values name as media, by kind: the cases that refuse a save
// before anything is read.
TEST(VideoMediaKindsTest, EachIdHasOneKindAndTheCountIsLimited) {
  const auto named = [](JSONValue images, JSONValue files, JSONValue attachments) {
    return JSONValue::object({{"afbeelding", std::move(images)}, {"videoFiles", std::move(files)}, {"bestanden", std::move(attachments)}});
  };
  // The ids img0, img1 and so on are all different, so the number of ids equals the number of
  // distinct media.
  const auto many = [](std::size_t count) {
    JSONValue::Array ids;
    for (std::size_t i = 0; i < count; ++i) ids.emplace_back("img" + std::to_string(i));
    return JSONValue(std::move(ids));
  };
  // Without a refusal the case must succeed with the given number of media; with one, the count is
  // not looked at.
  struct Case {
    const char* name;
    JSONValue values;
    std::optional<foundation::FileFailureCode> refusal;
    std::size_t count;
  };
  // Ids are counted once however often they occur: a named twice gives 1, and i, v in two
  // languages and f give 3. The same id under two kinds is refused because it could not be given
  // one kind. A hundred ids still pass and 101 do not. A malformed id reports the same code as too
  // many.
  const std::vector<Case> cases{
      {"an image twice", named(JSONValue::array({"a", "a"}), JSONValue::object(), JSONValue::array()), std::nullopt, 1},
      {"an image that is also a video file",
       named(JSONValue::array({"a"}), JSONValue::object({{"nl", JSONValue::array({"a"})}}), JSONValue::array()),
       foundation::FileFailureCode::unavailable, 0},
      {"an attachment without a text id",
       named(JSONValue::array(), JSONValue::object(), JSONValue::array({JSONValue::object({{"id", 7}})})),
       foundation::FileFailureCode::unavailable, 0},
      {"100 ids", named(many(100), JSONValue::object(), JSONValue::array()), std::nullopt, 100},
      {"101 ids", named(many(101), JSONValue::object(), JSONValue::array()), foundation::FileFailureCode::tooLarge, 0},
      {"an id with a space", named(JSONValue::array({"a b"}), JSONValue::object(), JSONValue::array()),
       foundation::FileFailureCode::tooLarge, 0},
      {"all three kinds",
       named(JSONValue::array({"i"}), JSONValue::object({{"nl", JSONValue::array({"v"})}, {"en", JSONValue::array({"v"})}}),
             JSONValue::array({JSONValue::object({{"id", "f"}})})),
       std::nullopt, 3},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.refusal) {
      try {
        (void)videoMediaKinds(test.values);
        ADD_FAILURE() << "not refused";
      } catch (const foundation::FileFailure& failure) {
        EXPECT_EQ(failure.code(), *test.refusal);
      }
    } else {
      EXPECT_EQ(videoMediaKinds(test.values).size(), test.count);
    }
  }
}

TEST_P(ContentOperationsTest, ACentralCourseVideoUsesProtectedCopiesOfItsFiles) {
  std::vector<JSONValue> requests;
  // Maps the id of each file to the id of its protected copy. Later answers leave out or spoil
  // parts of this map.
  JSONValue answer = JSONValue::parse(R"({"success": true, "protectedFiles": {"clip": {"id": "clip-p"}, "sheet": {"id": "sheet-p"}}})");
  registerCallable("authorizeContentMedia", [&](const JSONValue& data) {
    requests.push_back(data);
    return answer;
  });
  services_->signIn(kAdminUid);
  auto central = makeModel({"super"}, "default", "default");
  JSONValue course = values("Cursus");
  course["visibility"] = "e-learning";
  course["videoFiles"] = JSONValue::object({{"nl", JSONValue::array({"clip"})}});
  // Three attachments for three situations: one with a display name, one that is also the video
  // file, and one without an id, which has nothing to protect.
  course["bestanden"] = JSONValue::array({JSONValue::object({{"id", "sheet"}, {"displayName", "Blad"}}),
                                          JSONValue::object({{"id", "clip"}}), JSONValue::object({{"displayName", "los"}})});
  const CourseFiles files = protectCourseFiles(*central, "cursus", course, false);
  ASSERT_EQ(requests.size(), 1u);
  // The file clip is used both as video and as attachment but is requested once.
  EXPECT_EQ(requests[0], JSONValue::parse(R"({"tenant": "default", "sourceId": "cursus", "kind": "video",
      "fileIds": ["clip", "sheet"], "protectCourseFiles": true})"));
  EXPECT_EQ(files.videoFiles, JSONValue::parse(R"({"nl": ["clip-p"]})"));
  // Only the ids are exchanged. Display names, the order of the entries and the entry without an
  // id come back as they were.
  EXPECT_EQ(files.bestanden, JSONValue::parse(R"([{"id": "sheet-p", "displayName": "Blad"}, {"id": "clip-p"}, {"displayName": "los"}])"));
  EXPECT_EQ(files.protectedIds, (std::set<std::string>{"clip-p", "sheet-p"}));
  // Another visibility, a deletion or a school tenant ask nothing.
  JSONValue open = course;
  open["visibility"] = "public";
  EXPECT_TRUE(protectCourseFiles(*central, "cursus", open, false).protectedIds.empty());
  EXPECT_TRUE(protectCourseFiles(*central, "cursus", course, true).protectedIds.empty());
  EXPECT_TRUE(protectCourseFiles(*model_, "cursus", course, false).protectedIds.empty());
  // The three calls above each change one condition, namely the visibility, the deletion flag or
  // the tenant, and none of them reaches the service.
  EXPECT_EQ(requests.size(), 1u);
  // An answer missing one copy, or not successful, is refused as a whole.
  answer = JSONValue::parse(R"({"success": true, "protectedFiles": {"clip": {"id": "clip-p"}}})");
  EXPECT_THROW(protectCourseFiles(*central, "cursus", course, false), foundation::FileFailure);
  answer = JSONValue::parse(R"({"success": false, "protectedFiles": {"clip": {"id": "clip-p"}, "sheet": {"id": "sheet-p"}}})");
  EXPECT_THROW(protectCourseFiles(*central, "cursus", course, false), foundation::FileFailure);
  // This answer is successful and complete, so the malformed id of one copy is the only ground for
  // refusal.
  answer = JSONValue::parse(R"({"success": true, "protectedFiles": {"clip": {"id": "../x"}, "sheet": {"id": "sheet-p"}}})");
  EXPECT_THROW(protectCourseFiles(*central, "cursus", course, false), foundation::FileFailure);
}

// A stored video keeps media it already used even when they would no
// longer be offered; a new use of the same record is refused. The linked
// knowledge item is made, and its images authorised, once.
TEST_P(ContentOperationsTest, StoredMediaStayUsableAndTheKnowledgeItemIsMadeOnce) {
  std::vector<JSONValue> authorised;
  registerCallable("authorizeContentMedia", [&](const JSONValue& data) {
    authorised.push_back(data);
    return JSONValue::object({{"success", true}});
  });
  const auto image = uploadContentMedia(*model_, storage(), file("poster.png", 100), "images");
  JSONValue edited = values("Breuken");
  edited["afbeelding"] = JSONValue::array({image.id});
  VideoSave save = saving("breuken", false, edited);
  save.makeKnowledge = true;
  saveVideo(*model_, save);
  // The first request is for the video and the second for the knowledge item, which is a source of
  // its own with an id derived from the video's: breuken becomes native-video-breuken.
  ASSERT_EQ(authorised.size(), 2u);
  EXPECT_EQ(authorised[1].string("kind"), "knowledge");
  EXPECT_EQ(authorised[1].string("sourceId"), "native-video-breuken");
  EXPECT_EQ(*authorised[1].member("fileIds"), JSONValue::array({image.id}));
  const auto item = read(tenantDb(), "documentatie/native-video-breuken");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->at("videoReference"), ref(kTenant, "videos/breuken"));

  // The image is hidden from the file manager now: no longer offered.
  put(defaultDb(), "bestanden/" + image.id, [&] {
    // The record is read back and gets one extra field, so nothing else about the image can
    // explain a refusal later.
    auto data = *read(defaultDb(), "bestanden/" + image.id);
    data["hiddenInFileManager"] = DocumentValue(true);
    return data;
  }());
  const auto listed = loadVideos(*model_);
  ASSERT_EQ(listed.size(), 1u);
  // The record passed as original already names the image. The last save of this test names the
  // same image without such a record and is refused.
  VideoSave again = saving("breuken", false, values("Breuken herzien"), listed[0]);
  again.values["afbeelding"] = JSONValue::array({image.id});
  again.makeKnowledge = true;
  // Emptied so that the count below concerns the second save alone.
  authorised.clear();
  saveVideo(*model_, again);
  EXPECT_EQ(read(tenantDb(), "videos/breuken")->at("titel"), DocumentValue("Breuken herzien"));
  ASSERT_EQ(authorised.size(), 1u);  // the video only: its item exists
  // The second save asked for a knowledge item too, yet the collection still holds the one made
  // first.
  EXPECT_EQ(fetchAllDocuments(*model_, tenantDb(), backend::Query(backend::CollectionPath("documentatie"))).size(), 1u);
  // Another video may not start using it.
  JSONValue other = values("Anders");
  other["afbeelding"] = JSONValue::array({image.id});
  EXPECT_THROW(saveVideo(*model_, saving("anders", false, other)), foundation::FileFailure);
  EXPECT_FALSE(read(tenantDb(), "videos/anders"));
}

// A save whose video, knowledge item or news item cannot be written fails
// as a whole: nothing of it is left, and the next save writes all three.
TEST_P(ContentOperationsTest, AVideoSaveWithARefusedWriteLeavesNothingHalfSaved) {
  // GTEST_SKIP leaves the test body, so on the other backend nothing below runs.
  if (GetParam().name != foundation::testing::localStoreBackend().name) GTEST_SKIP() << "the embedded store refuses";
  registerCallable("authorizeContentMedia", [](const JSONValue&) { return JSONValue::object({{"success", true}}); });
  services_->signIn(kAdminUid);
  auto central = makeModel({"super"}, "default", "default");
  // The same save is used for the three failures and for the final success. It carries no
  // original, so it stands for a new video each time, and it names no media.
  VideoSave save = saving("breuken", false, values("Breuken"));
  save.makeKnowledge = true;
  save.makeNews = true;
  // Refuses the three collections in turn. Whichever write fails, the other two records must be
  // missing as well, so the checks after the block are the same in each round.
  for (const char* refused : {"videos", "documentatie", "nieuws"}) {
    {
      // The inner block ends the life of this object before the databases are read and before the
      // next round begins.
      app::testing::RefusedWrites refusing(folder_->path(), refused);
      EXPECT_THROW(saveVideo(*central, save), std::exception) << refused;
    }
    EXPECT_FALSE(read(central->db(), "videos/breuken")) << refused;
    EXPECT_FALSE(read(central->db(), "documentatie/native-video-breuken")) << refused;
    // The news item belongs to the global database, while the video and the knowledge item are in
    // the model's own. The save therefore has to hold together across both handles.
    EXPECT_FALSE(read(central->global(), "nieuws/native-video-breuken")) << refused;
  }
  saveVideo(*central, save);
  EXPECT_TRUE(read(central->db(), "videos/breuken"));
  EXPECT_TRUE(read(central->db(), "documentatie/native-video-breuken"));
  EXPECT_TRUE(read(central->global(), "nieuws/native-video-breuken"));
}

// Runs each TEST_P of the fixture once per backend, with backendName supplying the suffix of the
// test name. The merge and media kind tests are plain TESTs and run once, as they touch no store.
INSTANTIATE_TEST_SUITE_P(Backends, ContentOperationsTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
