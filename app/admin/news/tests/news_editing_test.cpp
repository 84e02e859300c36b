// The news editor's backend work on both backends: a new item is saved
// first in the list with its image (which stops expiring) and its
// translations; an update refuses a record changed meanwhile or locked by a
// mail run and removes a dropped video; an image is stored under the news
// folder with its public record and read back for the preview; the texts
// go to "translateContent" and only a well-formed answer is taken.

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "admin/model/native_admin_model.h"
#include "admin/news/news_editing.h"
#include "admin/news/news_operations.h"
#include "admin_fixture.h"
#include "corvane/backend/object_storage.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::Timestamp;
using core::JSONValue;

// Object storage in memory.
class MemoryStorage final : public backend::ObjectStorage {
 public:
  using ObjectStorage::putBytes;
  // Uploads from a file on disk are refused with invalidArgument, so code that took this road
  // instead of putBytes would fail its test at once.
  backend::ObjectMetadata putFile(const std::string& path, const std::filesystem::path&, const backend::UploadOptions&,
                                  const backend::TransferProgress&, std::stop_token) override {
    throw backend::BackendError(backend::BackendErrorCode::invalidArgument, "not here: " + path);
  }
  // Keeps a copy of the bytes together with the content type and replaces whatever stood under the
  // path. The returned metadata carries path, size and type; the rest stays empty.
  backend::ObjectMetadata putBytes(const std::string& path, core::ByteView bytes, const backend::UploadOptions& options,
                                   std::stop_token) override {
    std::lock_guard lock(mutex);
    objects[path] = {core::Bytes(bytes.begin(), bytes.end()), options.contentType};
    return {path, static_cast<std::int64_t>(bytes.size()), options.contentType, {}, std::nullopt};
  }
  backend::ObjectMetadata downloadToFile(const std::string& path, const std::filesystem::path&,
                                         const backend::TransferProgress&, std::stop_token) override {
    throw backend::BackendError(backend::BackendErrorCode::notFound, path);
  }
  // Answers from the stored copy: the size is the length of the bytes and the type is the one
  // given at upload. An unknown path throws notFound, as in getBytes.
  backend::ObjectMetadata metadata(const std::string& path, std::stop_token) override {
    std::lock_guard lock(mutex);
    const auto it = objects.find(path);
    if (it == objects.end()) throw backend::BackendError(backend::BackendErrorCode::notFound, path);
    return {path, static_cast<std::int64_t>(it->second.first.size()), it->second.second, {}, std::nullopt};
  }
  // Erasing a path that holds nothing is no error here, unlike the reads, which throw notFound.
  void remove(const std::string& path, std::stop_token) override {
    std::lock_guard lock(mutex);
    objects.erase(path);
  }
  // The limit is inclusive: an object of exactly maxBytes is returned and one byte more throws
  // resourceExhausted. The image test depends on this when it reads back a picture of the largest
  // size allowed for upload.
  core::Bytes getBytes(const std::string& path, std::int64_t maxBytes, std::stop_token) override {
    std::lock_guard lock(mutex);
    const auto it = objects.find(path);
    if (it == objects.end()) throw backend::BackendError(backend::BackendErrorCode::notFound, path);
    if (static_cast<std::int64_t>(it->second.first.size()) > maxBytes)
      throw backend::BackendError(backend::BackendErrorCode::resourceExhausted, path);
    return it->second.first;
  }
  // Held by each method that touches the objects. The tests read the map without it, after the
  // upload calls have returned.
  std::mutex mutex;
  // Path to bytes and content type, open to the tests so they can count what was really stored.
  std::map<std::string, std::pair<core::Bytes, std::string>> objects;
};

// Bytes that begin with the PNG signature and are zero after it; no decodable picture. The size
// must be at least 8, since the signature is copied in without a check; callers pass 64, the
// upload limit or one more.
core::Bytes png(std::size_t size) {
  core::Bytes bytes(size, 0);
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  std::copy(signature.begin(), signature.end(), bytes.begin());
  return bytes;
}

// The record of a public news image that still has an expiry, so that a save can be seen clearing
// it. Tests that need an unusable image change one field of this record.
DocumentData newsImage() {
  return {{"isOpenbaar", DocumentValue(true)},
          {"type", DocumentValue("images")},
          {"storagePath", DocumentValue("openbaar/native-news/")},
          {"file", DocumentValue("IMG.png")},
          {"originalFileName", DocumentValue("Open dag.png")},
          {"vervaltOp", DocumentValue(Timestamp{1900000000, 0})},
          {"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("default")}})}};
}

// A listed item with only the fields the ordering and the mail lock look at. A test picks the
// order number, from which the place of the next new item follows.
DocumentData storedNews(const std::string& title, std::int64_t order, const std::string& emails = "geen") {
  return {{"titel", DocumentValue(title)},
          {"order", DocumentValue(order)},
          {"datum", DocumentValue("5 mrt 2026")},
          {"emails", DocumentValue(emails)},
          {"_fl_meta_", DocumentValue(cmsMeta("nieuws", "publish", "default"))}};
}

// Values that saveNews accepts as they stand: the form's defaults for a new item plus title,
// summary, body and image. The image is the bare id "IMG"; saving turns it into a reference. Tests
// of refusals start here and spoil one value.
NewsValues itemValues() {
  NewsValues values = newsFormOf(nullptr, Timestamp{1772704800, 0})->values;
  values["titel"] = DocumentValue("Open dag");
  values["korteBeschrijving"] = DocumentValue("Kom kijken");
  values["beschrijving"] = DocumentValue("Op **zaterdag**.");
  values["beeld"] = DocumentValue("IMG");
  return values;
}

// Each test runs once for each backend named at the end of the file, so the expectations must hold
// for both stores alike.
class NewsEditingTest : public AdminFixture {
 protected:
  // Signs in without a tenant and then builds the model on the default tenant with the super role.
  // The tests rely on this combination being allowed to save news.
  std::unique_ptr<NativeAdminModel> central() {
    services_->signIn(kAdminUid, std::nullopt);
    return makeModel({"super"}, "default", "default");
  }
  // True only if the operation throws a FileFailure with the expected code. No exception, or
  // another code, gives false; an exception of another type passes through and fails the test, so
  // a wrong kind of error is not mistaken for a refusal.
  static bool refused(const std::function<void()>& operation,
                      foundation::FileFailureCode code = foundation::FileFailureCode::unavailable) {
    try {
      operation();
    } catch (const foundation::FileFailure& failure) {
      return failure.code() == code;
    }
    return false;
  }
  // Reads the document afresh into stored_ and returns a reference into it, so a result is valid
  // only until the next call. A missing document or key gives the shared default value instead of
  // an exception.
  const DocumentValue& field(const std::string& path, const std::string& key) {
    stored_ = read(defaultDb(), path).value_or(DocumentData{});
    static const DocumentValue none;
    const auto it = stored_.find(key);
    return it == stored_.end() ? none : it->second;
  }
  // The document last read by field(), kept so that a test can also ask whether a key exists at
  // all.
  DocumentData stored_;
  MemoryStorage storage_;
};

// The stored orders are 5 and 7, so a new item must go below the smallest to be listed first: 5 -
// 1 = 4.
TEST_P(NewsEditingTest, ANewItemIsSavedFirstWithItsImageAndTranslations) {
  put(defaultDb(), "bestanden/IMG", newsImage());
  put(defaultDb(), "nieuws/oud", storedNews("Oud", 5));
  put(defaultDb(), "nieuws/geen-order", storedNews("Zonder", 7));
  auto model = central();
  NewsValues values = itemValues();
  // The chosen status travels among the values but is not stored as a field: it ends up as
  // "status" in _fl_meta_, which is checked below.
  values["_nativeStatus"] = DocumentValue("draft");
  values["tags"] = DocumentValue(DocumentValue::Array{DocumentValue("Sport")});
  const NewsTranslations translations{{"en", {{"titel", "Open day"}}}};
  // No opened record means a new item: the id must not exist yet.
  saveNews(*model, "NIEUW-1", newsRecordValues(values, translations), std::nullopt);

  const auto saved = read(defaultDb(), "nieuws/NIEUW-1");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->at("order"), DocumentValue(std::int64_t{4}));
  EXPECT_EQ(saved->at("emails"), DocumentValue("geen"));
  EXPECT_EQ(saved->at("id"), DocumentValue("NIEUW-1"));
  EXPECT_EQ(saved->at("datum"), DocumentValue(newsDateText(Timestamp{1772704800, 0})));
  EXPECT_EQ(saved->at("externeLink"), DocumentValue(false));
  // The plain id from the form is stored as a list with one reference into this database.
  EXPECT_EQ(saved->at("beeld"),
            DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{defaultDb().name(), "bestanden/IMG"})}));
  EXPECT_EQ(saved->at("translations"), translationsValue(translations));
  EXPECT_FALSE(saved->contains("_nativeStatus"));
  EXPECT_FALSE(saved->contains("videoReference"));
  const auto& meta = *saved->at("_fl_meta_").mapValue();
  EXPECT_EQ(meta.at("status"), DocumentValue("draft"));
  EXPECT_EQ(meta.at("createdBy"), DocumentValue(kAdminUid));
  EXPECT_EQ(meta.at("docId"), DocumentValue("NIEUW-1"));
  EXPECT_TRUE(isNewsRecord(*saved));
  // The image no longer expires.
  EXPECT_TRUE(field("bestanden/IMG", "vervaltOp").isNull());
  // Tells an expiry set to null from a field that was removed: field() gives a default value for a
  // missing key, so the check above could not see the difference by itself.
  EXPECT_TRUE(stored_.contains("vervaltOp"));

  // Listed first; the same id again is refused.
  EXPECT_EQ(loadNews(*model).front().id, "NIEUW-1");
  // Without an opened record the save may not overwrite, so the existing item is refused even
  // though the values themselves were accepted a moment ago.
  EXPECT_TRUE(refused([&] { saveNews(*model, "NIEUW-1", newsRecordValues(values, {}), std::nullopt); }));
}

TEST_P(NewsEditingTest, WhatASaveRefusesBeforeWritingAnything) {
  put(defaultDb(), "bestanden/IMG", newsImage());
  // Differs from the good image in isOpenbaar alone, so its refusal can only come from the image
  // not being public.
  put(defaultDb(), "bestanden/PRIVE", [] {
    DocumentData file = newsImage();
    file["isOpenbaar"] = DocumentValue(false);
    return file;
  }());
  auto model = central();
  struct Case {
    const char* name;
    std::function<void(NewsValues&)> change;
  };
  // Each case spoils one thing in values that are otherwise accepted; the save of N2 further down
  // shows that the unspoiled values do pass.
  const Case cases[] = {
      {"a key outside the news fields", [](NewsValues& v) { v["emails"] = DocumentValue("verzenden"); }},
      {"an id of its own", [](NewsValues& v) { v["id"] = DocumentValue("x"); }},
      {"an image id that leaves its folder", [](NewsValues& v) { v["beeld"] = DocumentValue("../IMG"); }},
      {"a private image", [](NewsValues& v) { v["beeld"] = DocumentValue("PRIVE"); }},
      {"a missing image", [](NewsValues& v) { v["beeld"] = DocumentValue("WEG"); }},
      {"a video that is not there",
       [](NewsValues& v) {
         // The link type must be set to video as well, so that the reference to the missing video
         // counts.
         v["linkType"] = DocumentValue("video");
         v["videoReference"] = DocumentValue("v1");
       }},
      {"no body", [](NewsValues& v) { v["beschrijving"] = DocumentValue(" "); }},
  };
  // All cases share the id N1, so the single read after the loop shows that none of them wrote a
  // record.
  for (const auto& c : cases) {
    NewsValues values = itemValues();
    c.change(values);
    EXPECT_TRUE(refused([&] { saveNews(*model, "N1", values, std::nullopt); })) << c.name;
  }
  // A slash in the id would make it name a deeper path than a document in the news collection.
  EXPECT_TRUE(refused([&] { saveNews(*model, "a/b", itemValues(), std::nullopt); }));
  EXPECT_FALSE(read(defaultDb(), "nieuws/N1").has_value());

  // No order left below the smallest.
  put(defaultDb(), "nieuws/laagste", storedNews("Laag", -kNewsOrderLimit));
  // The smallest order already stands on the limit, so one lower would fall outside the range.
  // This has its own code, tooLarge, unlike the refusals above.
  EXPECT_TRUE(refused([&] { saveNews(*model, "N2", itemValues(), std::nullopt); }, foundation::FileFailureCode::tooLarge));
  // One step of room: from -limit + 1 the new item gets exactly -limit, which is still allowed.
  put(defaultDb(), "nieuws/laagste", storedNews("Laag", -kNewsOrderLimit + 1));
  saveNews(*model, "N2", itemValues(), std::nullopt);
  EXPECT_EQ(field("nieuws/N2", "order"), DocumentValue(-kNewsOrderLimit));

  // A tenant's administrator saves nothing.
  services_->signIn(kAdminUid, std::string(kAuthTenant));
  // Has the admin role and super too, yet is refused in all four operations: being signed in to a
  // tenant decides, not the roles.
  auto tenantAdmin = makeModel({"admin", "super"});
  EXPECT_TRUE(refused([&] { saveNews(*tenantAdmin, "N3", itemValues(), std::nullopt); }));
  EXPECT_TRUE(refused([&] { loadNewsMedia(*tenantAdmin, true); }));
  EXPECT_TRUE(refused([&] { uploadNewsImage(*tenantAdmin, storage_, png(64), "x"); }));
  EXPECT_TRUE(refused([&] { translateNews(*tenantAdmin, "N3", itemValues()); }));
}

// Saves a video item, edits it through the form and then tries to save against copies of the
// record that are out of date or locked.
TEST_P(NewsEditingTest, AnUpdateHoldsOnlyForTheRecordAsOpened) {
  put(defaultDb(), "bestanden/IMG", newsImage());
  put(defaultDb(), "videos/v1", {{"titel", DocumentValue("Rondleiding")},
                                 {"_fl_meta_", DocumentValue(cmsMeta("videos", "publish", "default"))}});
  auto model = central();
  NewsValues values = itemValues();
  values["linkType"] = DocumentValue("video");
  values["videoReference"] = DocumentValue("v1");
  saveNews(*model, "N1", values, std::nullopt);
  // Saving turns the bare video id into a reference, after checking that the video exists.
  EXPECT_EQ(field("nieuws/N1", "videoReference"), DocumentValue(DocumentReference{defaultDb().name(), "videos/v1"}));

  // The record as an editor would have opened it. It serves twice: first as the current state,
  // later as the outdated one.
  const AdminManagedRecord opened{"N1", *read(defaultDb(), "nieuws/N1")};
  auto form = newsFormOf(&opened.data, Timestamp{0, 0});
  ASSERT_TRUE(form.has_value());
  // Opening the form goes the other way and gives the bare id back, so the values can be saved
  // again unchanged in kind.
  EXPECT_EQ(form->values.at("videoReference"), DocumentValue("v1"));
  // Only the link type changes; the form still holds "v1". The save has to drop the stored
  // reference by itself, which is checked after it.
  form->values["linkType"] = DocumentValue("none");
  form->values["titel"] = DocumentValue("Open dag (verzet)");
  saveNews(*model, "N1", newsRecordValues(form->values, {}), opened);
  const auto updated = read(defaultDb(), "nieuws/N1");
  EXPECT_EQ(updated->at("titel"), DocumentValue("Open dag (verzet)"));
  EXPECT_FALSE(updated->contains("videoReference"));
  EXPECT_EQ(updated->at("emails"), DocumentValue("geen"));
  EXPECT_EQ(updated->at("id"), DocumentValue("N1"));
  EXPECT_EQ(updated->at("_fl_meta_").member("lastModifiedBy")->stringValue() != nullptr, true);
  EXPECT_EQ(*updated->at("_fl_meta_").member("lastModifiedBy")->stringValue(), kAdminUid);
  // An update keeps who created the item and only adds who changed it last.
  EXPECT_EQ(*updated->at("_fl_meta_").member("createdBy"), *opened.data.at("_fl_meta_").member("createdBy"));

  // The copy opened before that save is stale now.
  EXPECT_TRUE(refused([&] { saveNews(*model, "N1", newsRecordValues(form->values, {}), opened); }));
  // A pending mail run locks the item; once sent it saves again.
  DocumentData locked = *updated;
  // The "testen" state stands for a mail run that has not finished.
  locked["emails"] = DocumentValue("testen");
  put(defaultDb(), "nieuws/N1", locked);
  // The opened record passed here equals the stored one, so the refusal cannot come from a stale
  // copy, only from the mail state.
  EXPECT_TRUE(refused([&] { saveNews(*model, "N1", newsRecordValues(form->values, {}), AdminManagedRecord{"N1", locked}); }));
  locked["emails"] = DocumentValue("test_verzonden");
  put(defaultDb(), "nieuws/N1", locked);
  // The same values pass once the mail state has moved on; a refusal here would throw and fail the
  // test.
  saveNews(*model, "N1", newsRecordValues(form->values, {}), AdminManagedRecord{"N1", locked});
}

TEST_P(NewsEditingTest, AnImageIsStoredInTheNewsFolderAndReadBackForItsPreview) {
  auto model = central();
  // Exactly the largest size allowed, to show that the limit itself is still accepted.
  const core::Bytes bytes = png(kMaxNewsImageUploadBytes);
  // The blanks and the line break around the title are trimmed and the extension is added, giving
  // "Open dag.png" as the name.
  const AdminManagedRecord record = uploadNewsImage(*model, storage_, bytes, "  Open dag\n");
  // The upload claims the model while it works and has to release it, or later actions would be
  // refused.
  EXPECT_FALSE(model->busy());
  const std::string object = "openbaar/native-news/" + record.id + ".png";
  ASSERT_EQ(storage_.objects.count(object), 1u);
  EXPECT_EQ(storage_.objects[object].second, "image/png");
  // The new id is 36 characters long and, by the comparison below, has no lowercase letter.
  EXPECT_EQ(record.id.size(), 36u);
  EXPECT_EQ(record.id, [&] {
    std::string upper = record.id;
    // Going through unsigned char matters: toupper is undefined for negative char values.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper;
  }());
  const auto file = read(defaultDb(), "bestanden/" + record.id);
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(isNewsImageFile(*file));
  EXPECT_EQ(file->at("storagePath"), DocumentValue("openbaar/native-news/"));
  EXPECT_EQ(file->at("originalFileName"), DocumentValue("Open dag.png"));
  // The file is filed under the folder of the signed-in user.
  EXPECT_EQ(file->at("folderId"), DocumentValue(DocumentReference{defaultDb().name(), std::string("folders/") + kAdminUid}));
  EXPECT_EQ(record.data.at("naam"), DocumentValue("Open dag.png"));
  // Compares each byte, so the round trip through storage may not change or cut the picture.
  EXPECT_EQ(loadNewsImage(*model, storage_, record.id), bytes);

  const auto images = loadNewsMedia(*model, true);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images.front().id, record.id);

  // One byte over the limit is refused.
  EXPECT_TRUE(refused([&] { uploadNewsImage(*model, storage_, png(kMaxNewsImageUploadBytes + 1), "x"); }));
  // Bytes that do not start with the PNG signature are refused, however small they are.
  EXPECT_TRUE(refused([&] { uploadNewsImage(*model, storage_, core::Bytes{0xff, 0xd8, 0xff, 0xe0}, "x"); }));
  EXPECT_TRUE(refused([&] { loadNewsImage(*model, storage_, "../x"); }));
  // Holds the model as another running action would. The upload must then refuse instead of
  // waiting, and the flag is freed by hand because the test claimed it.
  ASSERT_TRUE(model->claimBusy());
  EXPECT_TRUE(refused([&] { uploadNewsImage(*model, storage_, png(64), "x"); }));
  model->setBusy(false);
  // Still only the first picture: none of the refused uploads left an object behind.
  EXPECT_EQ(storage_.objects.size(), 1u);
}

TEST_P(NewsEditingTest, TheTextsAreTranslatedByTheBackendAndOnlyAWellFormedAnswerIsTaken) {
  // The handler returns whatever stands here at the moment of the call, so the test can change the
  // answer between two requests. The mutex covers both sides, since the handler may run on another
  // thread.
  JSONValue answer = JSONValue::parse(R"({"success": true, "translations": {"en": {"titel": "Open day"}}})");
  std::mutex mutex;
  registerCallable("translateContent", [&](const JSONValue&) {
    std::lock_guard lock(mutex);
    return answer;
  });
  auto model = central();
  NewsValues values;
  values["titel"] = DocumentValue("Open dag");
  values["link"] = DocumentValue("/a");
  const NewsTranslations translated = translateNews(*model, "N1", values);
  EXPECT_EQ(translated, (NewsTranslations{{"en", {{"titel", "Open day"}}}}));
  // The model is released after a good answer, and below also after a refused one.
  EXPECT_FALSE(model->busy());
  const auto requests = services_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().first, "translateContent");
  // All eight text fields are sent, those without a value as empty strings. The link is in the
  // values but not in the request, because it is not a text.
  EXPECT_EQ(requests.back().second, JSONValue::parse(R"({"collection": "nieuws", "docId": "N1", "documentData": {
      "titel": "Open dag", "subtitel": "", "korteBeschrijving": "", "beschrijving": "", "afsluiting": "",
      "titelButton": "", "linkedinTekst": "", "websiteTekst": ""}})"));

  {
    std::lock_guard lock(mutex);
    // Reports success but translates "link", which is not one of the text fields; the whole answer
    // is refused for it.
    answer = JSONValue::parse(R"({"success": true, "translations": {"en": {"link": "/b"}}})");
  }
  EXPECT_TRUE(refused([&] { translateNews(*model, "N1", values); }));
  EXPECT_FALSE(model->busy());
  // Only a link: nothing to translate, nothing asked.
  const std::size_t asked = services_->requests().size();
  // The count taken before is compared at the end to prove that the refusal came before any
  // request was sent.
  EXPECT_TRUE(refused([&] { translateNews(*model, "N1", {{"link", DocumentValue("/a")}}); }));
  // One byte more than a text may have, reported as tooLarge and also without asking the backend.
  EXPECT_TRUE(refused(
      [&] { translateNews(*model, "N1", {{"beschrijving", DocumentValue(std::string(kNewsTextBytes + 1, 'a'))}}); },
      foundation::FileFailureCode::tooLarge));
  EXPECT_EQ(services_->requests().size(), asked);
}

// Runs the whole suite on the local store and on the Firebase store; backendName labels the runs
// in the output.
INSTANTIATE_TEST_SUITE_P(Backends, NewsEditingTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
