// The user's external drive links on both backends: listed oldest first,
// switched with a server time, deleted; and what a row shows of each kind.

#include <gtest/gtest.h>

#include "corvane/backend/backend_error.h"
#include "corvane/foundation/drive_links.h"
#include "record_test_backends.h"

namespace corvane::foundation::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using backend::Timestamp;

struct KindCase {
  const char* type;  // nullptr: no "type" field
  const char* titleKey;
  const char* icon;
};

TEST(DriveLinkKinds, EachKindHasItsTitleAndSymbol) {
  // An unknown type, an empty one and a missing one share one fallback: the general title with the
  // same symbol as google_drive.
  const KindCase cases[] = {
      {"google_drive", "SETTINGS.EXTERNAL_DRIVE.TYPES.GOOGLE_DRIVE", "externaldrive.connected.to.line.below"},
      {"gedeelde_drive", "SETTINGS.EXTERNAL_DRIVE.TYPES.SHARED_DRIVE", "person.2"},
      {"sharepoint", "SETTINGS.EXTERNAL_DRIVE.TYPES.SHAREPOINT", "building.2"},
      {"onedrive", "SETTINGS.EXTERNAL_DRIVE.TYPES.ONEDRIVE", "cloud"},
      {"dropbox", "SETTINGS.EXTERNAL_DRIVE.TITLE", "externaldrive.connected.to.line.below"},
      {"", "SETTINGS.EXTERNAL_DRIVE.TITLE", "externaldrive.connected.to.line.below"},
      {nullptr, "SETTINGS.EXTERNAL_DRIVE.TITLE", "externaldrive.connected.to.line.below"},
  };
  for (const auto& c : cases) {
    DocumentData data;
    // The field is left out entirely for a null type, which keeps "missing" apart from the empty
    // string case.
    if (c.type != nullptr) data["type"] = c.type;
    EXPECT_EQ(externalDriveTitleKey(data), c.titleKey) << (c.type ? c.type : "(none)");
    EXPECT_EQ(externalDriveIcon(data), c.icon) << (c.type ? c.type : "(none)");
  }
  // A type that is not text counts as no type and must not throw.
  EXPECT_EQ(externalDriveTitleKey({{"type", 3}}), "SETTINGS.EXTERNAL_DRIVE.TITLE");
}

TEST(DriveLinkKinds, TheFolderIsThePathElseTheNameAndActiveOnlyWhenTrue) {
  // A path wins only when it is non-empty text. An empty path falls through to the name, and a
  // number with no name beside it gives nullopt.
  EXPECT_EQ(externalDriveFolderName({{"doelFolderPad", "/Lessen/2026"}, {"doelFolderNaam", "2026"}}), "/Lessen/2026");
  EXPECT_EQ(externalDriveFolderName({{"doelFolderPad", ""}, {"doelFolderNaam", "2026"}}), "2026");
  EXPECT_EQ(externalDriveFolderName({{"doelFolderNaam", "2026"}}), "2026");
  EXPECT_EQ(externalDriveFolderName({{"doelFolderPad", 7}}), std::nullopt);
  EXPECT_EQ(externalDriveFolderName({}), std::nullopt);

  EXPECT_TRUE(driveLinkActive({{"isActief", true}}));
  EXPECT_FALSE(driveLinkActive({{"isActief", false}}));
  // Only the boolean true counts; the text "true" is not converted.
  EXPECT_FALSE(driveLinkActive({{"isActief", "true"}}));
  EXPECT_FALSE(driveLinkActive({}));
}

class DriveLinksTest : public ::testing::TestWithParam<StoreBackendKind> {
 protected:
  void SetUp() override { store_ = GetParam().make(folder_.path()); }
  backend::DocumentDatabase& db() { return store_->backend().database(); }
  // Writes the document straight to the database, so a test picks the creation time itself. The
  // time is in whole seconds.
  void seed(const std::string& id, std::int64_t created, bool active, const char* type) {
    db().commit(backend::WriteBatch().set(driveLinksCollection(kUid).document(id),
                                          {{"type", type}, {"isActief", active}, {"aangemaakt", Timestamp{created, 0}}}));
  }

  // Declared before store_, so it is destroyed after it: the backend is gone before the folder it
  // was given.
  ScratchFolder folder_;
  std::unique_ptr<StoreBackend> store_;
};

TEST_P(DriveLinksTest, ListsOldestFirstSwitchesWithAServerTimeAndDeletes) {
  // The times are seeded as 2000, 1000, 1500. The expected order first, middle, later matches
  // neither the order of writing nor the alphabetical order of the IDs (first, later, middle), so
  // it can only come from "aangemaakt".
  seed("later", 2'000, true, "onedrive");
  seed("first", 1'000, false, "sharepoint");
  seed("middle", 1'500, true, "google_drive");
  auto links = readDriveLinks(db(), kUid);
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].id, "first");
  EXPECT_EQ(links[1].id, "middle");
  EXPECT_EQ(links[2].id, "later");
  EXPECT_EQ(externalDriveIcon(links[0].data), "building.2");

  // This link was seeded as inactive, so an active result below shows that the write took effect.
  writeDriveLinkActive(db(), kUid, "first", true);
  links = readDriveLinks(db(), kUid);
  EXPECT_TRUE(driveLinkActive(links[0].data));
  EXPECT_EQ(links[0].data.at("type").stringValue() != nullptr, true);  // other fields kept
  // seed() writes no "bijgewerkt", so its presence comes from the switch. The check is fatal
  // because the next line looks the field up.
  ASSERT_TRUE(links[0].data.contains("bijgewerkt"));
  EXPECT_TRUE(links[0].data.at("bijgewerkt").timestampValue().has_value());

  removeDriveLink(db(), kUid, "middle");
  links = readDriveLinks(db(), kUid);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[1].id, "later");
}

TEST_P(DriveLinksTest, SwitchingALinkThatIsGoneFailsAndMakesNoDocument) {
  // Switching must not act as an upsert: a write that created the record would leave a link with a
  // state but no type or folder.
  EXPECT_THROW(writeDriveLinkActive(db(), kUid, "gone", true), backend::BackendError);
  EXPECT_TRUE(readDriveLinks(db(), kUid).empty());
}

INSTANTIATE_TEST_SUITE_P(Local, DriveLinksTest, ::testing::Values(localStoreBackend()), storeBackendName);
INSTANTIATE_TEST_SUITE_P(Firebase, DriveLinksTest, ::testing::Values(firebaseStoreBackend()), storeBackendName);

}  // namespace
}  // namespace corvane::foundation::testing
