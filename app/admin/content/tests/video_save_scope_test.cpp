// A video's save reads its school and subject again and puts a new video
// at the top of the library; refused saves write nothing.
#include "admin/content/video_save_scope.h"

#include <gtest/gtest.h>

#include "admin_fixture.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// An order of std::nullopt leaves the field out of the record altogether, so the table can tell a
// missing order from a stored one of the wrong kind.
AdminManagedRecord listed(std::string id, std::optional<DocumentValue> order) {
  AdminManagedRecord record;
  record.id = std::move(id);
  if (order) record.data["order"] = *order;
  return record;
}

TEST(NewVideoPlace, TheNewVideoComesBeforeTheSmallestListedOrder) {
  struct Case {
    const char* what;
    std::vector<AdminManagedRecord> library;
    std::int64_t order;
    // Empty when no record may be named, as with an empty library.
    std::optional<std::string> first;
  };
  const std::vector<Case> cases = {
      {"empty library", {}, 0, std::nullopt},
      {"smallest is 5", {listed("a", DocumentValue(7)), listed("b", DocumentValue(5))}, 4, "b"},
      {"equal orders: the earliest", {listed("a", DocumentValue(2)), listed("b", DocumentValue(2))}, 1, "a"},
      {"missing order counts as 0", {listed("a", DocumentValue(3)), listed("b", std::nullopt)}, -1, "b"},
      {"a fraction counts as 0", {listed("a", DocumentValue(1.5)), listed("b", DocumentValue(4))}, -1, "a"},
      {"a text counts as 0", {listed("a", DocumentValue("9")), listed("b", DocumentValue(4))}, -1, "a"},
      {"a whole double", {listed("a", DocumentValue(6.0))}, 5, "a"},
      {"the upper bound", {listed("a", DocumentValue(kVideoOrderBound))}, kVideoOrderBound - 1, "a"},
  };
  for (const auto& c : cases) {
    const NewVideoPlace place = newVideoPlace(c.library);
    EXPECT_EQ(place.order, c.order) << c.what;
    EXPECT_EQ(place.firstListed ? std::optional<std::string>(place.firstListed->id) : std::nullopt, c.first) << c.what;
  }
  // The table above accepts kVideoOrderBound itself, so the first order refused at the top is one
  // higher. At the bottom -kVideoOrderBound is refused already, because the new video would need
  // an order one lower still.
  for (const std::int64_t edge : {-kVideoOrderBound, kVideoOrderBound + 1}) {
    try {
      newVideoPlace({listed("a", DocumentValue(edge))});
      // Reached only when nothing was thrown. An exception of another type passes the catch below
      // and fails the test as well.
      ADD_FAILURE() << edge;
    } catch (const foundation::FileFailure& failure) {
      EXPECT_EQ(failure.code(), foundation::FileFailureCode::tooLarge) << edge;
    }
  }
}

// An admin with school s1 selected, and five subjects that differ in what a save checks: one of
// s1, one of s2, a draft, one without a school and one whose meta names "anders".
class VideoSaveScopeTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    model_ = makeModel({"admin"});
    model_->setSchoolID("s1");
    put(tenantDb(), "vakken/rekenen",
        {{"naam", DocumentValue("Rekenen")}, {"schoolRef", ref(kTenant, "scholen/s1")},
         {"_fl_meta_", DocumentValue(cmsMeta("vakken"))}});
    put(tenantDb(), "vakken/zuid",
        {{"naam", DocumentValue("Zuid")}, {"schoolRef", ref(kTenant, "scholen/s2")},
         {"_fl_meta_", DocumentValue(cmsMeta("vakken"))}});
    put(tenantDb(), "vakken/concept",
        {{"naam", DocumentValue("Concept")}, {"_fl_meta_", DocumentValue(cmsMeta("vakken", "draft"))}});
    // Without a schoolRef the subject belongs to no single school, and a save from s1 may use it.
    put(tenantDb(), "vakken/overal", {{"naam", DocumentValue("Overal")}, {"_fl_meta_", DocumentValue(cmsMeta("vakken"))}});
    put(tenantDb(), "vakken/elders",
        {{"naam", DocumentValue("Elders")}, {"_fl_meta_", DocumentValue(cmsMeta("vakken", "publish", "anders"))}});
  }

  // These records form the library a new video is placed above, so their order decides the order
  // the test expects.
  void putVideo(const std::string& id, int order) {
    put(tenantDb(), "videos/" + id,
        {{"titel", DocumentValue(id)},
         {"order", DocumentValue(order)},
         {"school", ref(kTenant, "scholen/s1")},
         {"_fl_meta_", DocumentValue(cmsMeta("videos"))}});
  }

  // The original stays unset, which makes this the save of a new video. The order 12 is there to
  // be overruled. An empty subject leaves "vak" out, which differs from sending an empty text.
  static VideoSave newVideo(const std::string& id, const std::string& subject) {
    VideoSave save;
    save.id = id;
    save.values = JSONValue::object({{"titel", "Breuken"},
                                     {"visibility", "public"},
                                     {"order", 12},
                                     {"_nativeStatus", "publish"},
                                     {"heeftVerwerking", false}});
    if (!subject.empty()) save.values["vak"] = subject;
    return save;
  }

  std::unique_ptr<NativeAdminModel> model_;
};

TEST_P(VideoSaveScopeTest, ANewVideoIsStoredFirstUnderItsPublishedSubject) {
  putVideo("oud", 5);
  putVideo("ouder", 8);
  saveVideoRecord(*model_, newVideo("nieuw", "rekenen"));
  const auto stored = read(tenantDb(), "videos/nieuw");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->at("order"), DocumentValue(4));  // not the 12 typed in the editor
  EXPECT_EQ(stored->at("vak"), ref(kTenant, "vakken/rekenen"));
  // A subject of every school is fine too; the next new video goes on top.
  saveVideoRecord(*model_, newVideo("nieuwer", "overal"));
  // The stored orders are now 4, 5 and 8, so the smallest less one is 3.
  EXPECT_EQ(read(tenantDb(), "videos/nieuwer")->at("order"), DocumentValue(3));
}

// A video of a subject loses its category; one whose subject is emptied
// loses the field (never a null left in the record).
TEST_P(VideoSaveScopeTest, TheSubjectReplacesTheCategoryAndAnEmptyOneIsRemoved) {
  put(tenantDb(), "videos/les",
      {{"titel", DocumentValue("les")},
       {"order", DocumentValue(5)},
       {"categorie", DocumentValue("leren")},
       {"school", ref(kTenant, "scholen/s1")},
       {"_fl_meta_", DocumentValue(cmsMeta("videos"))}});
  // Finds the record through loadVideos, so the original handed to the save has the form that
  // function returns. Empty when the video is not listed.
  const auto stored = [&] {
    for (auto& video : loadVideos(*model_))
      if (video.id == "les") return std::optional<AdminManagedRecord>(std::move(video));
    return std::optional<AdminManagedRecord>();
  };
  VideoSave save = newVideo("les", "rekenen");
  // Sent along with the subject on purpose: the missing field below then shows that the save
  // itself drops it.
  save.values["categorie"] = "leren";
  save.original = stored();
  // Without an original the next call would save a new video, and the test would no longer cover a
  // change to a stored one.
  ASSERT_TRUE(save.original);
  saveVideoRecord(*model_, save);
  auto record = read(tenantDb(), "videos/les");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->at("vak"), ref(kTenant, "vakken/rekenen"));
  EXPECT_EQ(record->count("categorie"), 0u);

  save = newVideo("les", "");
  // newVideo left the key out; the empty text is what asks for the stored subject to be removed.
  save.values["vak"] = "";
  save.values["categorie"] = "ontdekken";
  // Read again because the first save changed the record: it now has a subject and no category.
  save.original = stored();
  saveVideoRecord(*model_, save);
  record = read(tenantDb(), "videos/les");
  ASSERT_TRUE(record);
  // Counting the key proves the field is gone; a stored null would still count as 1.
  EXPECT_EQ(record->count("vak"), 0u);
  EXPECT_EQ(record->at("categorie"), DocumentValue("ontdekken"));

  // A new video of a subject is stored without a category.
  VideoSave fresh = newVideo("nieuw", "rekenen");
  fresh.values["categorie"] = "leren";
  saveVideoRecord(*model_, fresh);
  EXPECT_EQ(read(tenantDb(), "videos/nieuw")->count("categorie"), 0u);
}

// The same id serves for each refusal, which works because a refused save leaves no record behind
// for the next round.
TEST_P(VideoSaveScopeTest, ASubjectOrSchoolThatIsGoneOrOutOfScopeRefusesTheSave) {
  const std::vector<std::pair<const char*, std::string>> subjects = {
      {"another school's subject", "zuid"},
      {"an unpublished subject", "concept"},
      {"another tenant's subject", "elders"},
      {"a deleted subject", "weg"},
      {"a malformed subject id", "../vakken/rekenen"},
  };
  for (const auto& [what, subject] : subjects) {
    EXPECT_THROW(saveVideoRecord(*model_, newVideo("nieuw", subject)), foundation::FileFailure) << what;
    EXPECT_FALSE(read(tenantDb(), "videos/nieuw")) << what;
  }
  // The selected school withdrawn from publication: nothing is written.
  put(tenantDb(), "scholen/s1", {{"naam", DocumentValue("Noord")}, {"_fl_meta_", DocumentValue(cmsMeta("scholen", "draft"))}});
  // No subject is sent, so the refusal comes from the school and not from the subject check.
  EXPECT_THROW(saveVideoRecord(*model_, newVideo("nieuw", "")), foundation::FileFailure);
  EXPECT_FALSE(read(tenantDb(), "videos/nieuw"));
}

// Runs the TEST_P cases against both stores. The NewVideoPlace test is a plain TEST without a
// store and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, VideoSaveScopeTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
