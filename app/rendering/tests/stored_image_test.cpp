/*
 * Checks how image tiles and attachment chips load, show, open, save and copy files that live in
 * storage. Each test fills the in-memory store, points a model at the shared stored files, and
 * runs the event loop until the model reports an image, a failure or a notice. The download and
 * read counters then show whether the cache was used, and the recording opener shows what would
 * have reached the desktop. Checks placed directly after a call, without a wait, pin down what the
 * model does before control returns to the event loop.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "corvane/testing/temp_dir.h"
#include "rendering/prompt_attachments_model.h"
#include "rendering/stored_image_model.h"
#include "rendering/ui_text.h"
#include "stored_fixture.h"

namespace corvane::rendering {
namespace {

using fixture::waitFor;
namespace fs = std::filesystem;

class StoredImageTest : public ::testing::Test {
 protected:
  corvane::testing::TempDir dir_;
  // Declared after the temporary folder, whose path it needs, and destroyed before it, so the
  // cache is gone before the folder is. Each test gets a fresh world, hence counters that start at
  // 0.
  fixture::StoredWorld world_{dir_.path()};
};

// Both models ask before the event loop runs, so the second request has to join the first or find
// its result; two separate fetches would make the counter 2. The size follows from the 40 x 30
// source: a short edge of 20 gives a width of 40 * 20 / 30 = 26.67, cut to 26.
TEST_F(StoredImageTest, TwoThumbnailsOfOnePathShareOneDownload) {
  world_.store.putImage("flamelink/media/a.png", Qt::red);
  StoredImageModel first, second;
  for (auto* model : {&first, &second}) {
    model->setMaxShortEdge(20);
    model->setReference("flamelink/media/a.png");
    model->setFiles(&world_.files);
  }
  ASSERT_TRUE(waitFor([&] { return first.hasImage() && second.hasImage(); }));
  EXPECT_EQ(world_.store.downloads.load(), 1);
  EXPECT_EQ(first.file(), second.file());
  EXPECT_EQ(first.status(), "ready");
  // Made smaller to the asked short edge, aspect kept.
  EXPECT_EQ(first.image().size(), QSize(26, 20));
  EXPECT_EQ(first.image().pixelColor(5, 5), QColor(Qt::red));
  EXPECT_EQ(world_.store.reads.load(), 0);  // a storage path needs no record
}

// A failure must not be remembered for the path. The object is put in after the first attempt
// failed, and a new model gets it: one failed and one good attempt make 2 downloads.
TEST_F(StoredImageTest, FailedDownloadKeepsNothingAndTheNextRequestTriesAgain) {
  StoredImageModel thumbnail;
  thumbnail.setFiles(&world_.files);
  thumbnail.setReference("flamelink/media/missing.png");
  ASSERT_TRUE(waitFor([&] { return thumbnail.status() == "failed"; }));
  EXPECT_FALSE(thumbnail.hasImage());
  EXPECT_TRUE(thumbnail.file().isEmpty());

  world_.store.putImage("flamelink/media/missing.png", Qt::blue);
  StoredImageModel again;
  again.setFiles(&world_.files);
  again.setReference("flamelink/media/missing.png");
  ASSERT_TRUE(waitFor([&] { return again.hasImage(); }));
  EXPECT_EQ(world_.store.downloads.load(), 2);
}

// The sized path is never put in the store, so the green picture can only have come from the
// fallback.
TEST_F(StoredImageTest, AMissingSizedCopyFallsBackToTheOriginalOnce) {
  world_.store.putImage("files/f1/foto.png", Qt::green);
  StoredImageModel thumbnail;
  thumbnail.setMaxShortEdge(20);
  thumbnail.setFallback("files/f1/foto.png");
  thumbnail.setReference("files/f1/sized/240/foto.png");
  thumbnail.setFiles(&world_.files);
  ASSERT_TRUE(waitFor([&] { return thumbnail.hasImage(); }));
  EXPECT_EQ(thumbnail.image().pixelColor(5, 5), QColor(Qt::green));

  // Neither there: one try of each, then the failure.
  StoredImageModel missing;
  missing.setFallback("files/f2/weg.png");
  missing.setReference("files/f2/sized/240/weg.png");
  // Read before the files are set, because that call is what lets the load begin. The counter
  // already holds the attempts of the first model, so just the difference is compared.
  const int before = world_.store.downloads.load();
  missing.setFiles(&world_.files);
  ASSERT_TRUE(waitFor([&] { return missing.status() == "failed"; }));
  EXPECT_EQ(world_.store.downloads.load() - before, 2);

  // A fallback equal to the reference is not tried again.
  StoredImageModel same;
  same.setFallback("files/f3/x.png");
  same.setReference("files/f3/x.png");
  const int once = world_.store.downloads.load();
  same.setFiles(&world_.files);
  ASSERT_TRUE(waitFor([&] { return same.status() == "failed"; }));
  EXPECT_EQ(world_.store.downloads.load() - once, 1);
}

// The download succeeds here and the decoding fails, which must end in the same "failed" status as
// a missing object.
TEST_F(StoredImageTest, AFileThatIsNoImageFails) {
  world_.store.putBytes("flamelink/media/not.png", "%PDF-1.4 not an image");
  StoredImageModel tile;
  tile.setResolveReference(true);
  tile.setFiles(&world_.files);
  tile.setReference("flamelink/media/not.png");
  ASSERT_TRUE(waitFor([&] { return tile.status() == "failed"; }));
  EXPECT_FALSE(tile.hasImage());
  // The copy is there, but without an image there is nothing to copy.
  QGuiApplication::clipboard()->setText("kept");
  tile.copyImage();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

// One reference as a tile may receive it, with the outcome and the number of record lookups it may
// cost.
struct TileCase {
  const char* name;
  const char* reference;
  bool hasImage;
  int reads;
};

class TileReferences : public StoredImageTest, public ::testing::WithParamInterface<TileCase> {};

// A reference is either a storage path, used as it is, or ends in a record id. For
// "some/where/rec2" the last piece, "rec2", is looked up, and that record's folder and file name
// the object tenantDocs/t/g.png. A record without a file, or no record at all, costs one lookup
// and then fails; "//" has no piece to look up, so it fails with 0 reads.
TEST_P(TileReferences, ResolveThenLoad) {
  world_.store.putImage("flamelink/media/g.png", Qt::green);
  world_.store.putImage("tenantDocs/t/g.png", Qt::green);
  world_.store.putRecord("rec1", {{"file", "g.png"}});
  world_.store.putRecord("rec2", {{"file", "g.png"}, {"storagePath", "tenantDocs/t"}});
  world_.store.putRecord("nofile", {{"storagePath", "tenantDocs/t/"}});
  StoredImageModel tile;
  tile.setResolveReference(true);
  tile.setFiles(&world_.files);
  tile.setReference(GetParam().reference);
  // Relies on the status being "loading" by the time setReference() returns; with an earlier
  // status the wait would end at once and the checks below would run too soon.
  ASSERT_TRUE(waitFor([&] { return tile.status() != "loading"; }));
  EXPECT_EQ(tile.hasImage(), GetParam().hasImage);
  EXPECT_EQ(tile.status(), GetParam().hasImage ? "ready" : "failed");
  EXPECT_EQ(world_.store.reads.load(), GetParam().reads);
  if (GetParam().hasImage) {
    EXPECT_EQ(tile.fileName(), "g.png");
  }
}

// The last argument turns each case's name into the test's name, so names must be unique and hold
// letters and digits only, or the suite will not register.
INSTANTIATE_TEST_SUITE_P(Cases, TileReferences,
                         ::testing::Values(TileCase{"Path", "flamelink/media/g.png", true, 0},
                                           TileCase{"RecordInMedia", "rec1", true, 1},
                                           TileCase{"RecordWithFolder", "some/where/rec2", true, 1},
                                           TileCase{"RecordWithoutFile", "nofile", false, 1},
                                           TileCase{"NoRecord", "absent", false, 1},
                                           TileCase{"NoPieces", "//", false, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(StoredImageTest, ARestartKeepsTheImageUntilItsLoadEnds) {
  world_.store.putImage("flamelink/media/a.png", Qt::red);
  StoredImageModel tile;
  tile.setFiles(&world_.files);
  tile.setReference("flamelink/media/a.png");
  ASSERT_TRUE(waitFor([&] { return tile.hasImage(); }));
  tile.setReference("flamelink/media/gone.png");
  // Checked before the event loop runs again: a new reference alone must not blank the tile.
  EXPECT_TRUE(tile.hasImage());
  ASSERT_TRUE(waitFor([&] { return tile.failed(); }));
  EXPECT_EQ(world_.store.downloads.load(), 2);
  // The failed load leaves the red image in place.
  EXPECT_TRUE(tile.hasImage());
  EXPECT_EQ(tile.image().pixelColor(1, 1), QColor(Qt::red));
}

// A picture stored under a launcher's name is shown but not opened; the
// tile says why, with the name, until the user taps it away.
TEST_F(StoredImageTest, OpeningALauncherIsRefusedAndTheTileSaysSo) {
  world_.store.putImage("flamelink/media/start.desktop", Qt::red);
  StoredImageModel tile;
  tile.setFiles(&world_.files);
  tile.setReference("flamelink/media/start.desktop");
  ASSERT_TRUE(waitFor([&] { return tile.hasImage(); }));
  EXPECT_TRUE(tile.notice().isEmpty());
  tile.open();
  // No wait is needed, as the refusal is decided within open() itself once the local copy is
  // there.
  EXPECT_TRUE(world_.opener.opened.isEmpty());
  EXPECT_TRUE(tile.notice().contains(QStringLiteral("start.desktop"))) << tile.notice().toStdString();
  tile.setNotice({});
  EXPECT_TRUE(tile.notice().isEmpty());
}

TEST_F(StoredImageTest, OpenSaveAndCopyNeedTheLocalCopy) {
  world_.store.putImage("flamelink/media/x-1.png", Qt::red, {64, 48});
  StoredImageModel tile;
  const fs::path target = dir_ / "saved.png";
  // Without files and a reference there is no local copy yet, so saving reports false and opening
  // does nothing.
  EXPECT_FALSE(tile.saveCopy(QUrl::fromLocalFile(QString::fromStdString(target.string()))));
  tile.open();
  EXPECT_TRUE(world_.opener.opened.isEmpty());

  // Makes the shown image smaller than the file, 16 x 12 against 64 x 48, so the size checks below
  // can tell which of the two was saved or copied.
  tile.setMaxShortEdge(12);
  tile.setFiles(&world_.files);
  tile.setReference("flamelink/media/x-1.png");
  ASSERT_TRUE(waitFor([&] { return tile.hasImage(); }));
  tile.open();
  ASSERT_EQ(world_.opener.opened.size(), 1);
  EXPECT_EQ(world_.opener.opened[0], tile.file().toLocalFile());

  // The target already exists, so saving has to replace it; reading it back as a 64 x 48 image
  // shows that the old text is gone.
  std::ofstream(target) << "older";
  EXPECT_TRUE(tile.saveCopy(QUrl::fromLocalFile(QString::fromStdString(target.string()))));
  EXPECT_EQ(QImage(QString::fromStdString(target.string())).size(), QSize(64, 48));
  // Two targets that must be refused: one that is not a local file, and one whose folder does not
  // exist and is not created.
  EXPECT_FALSE(tile.saveCopy(QUrl("https://example.org/x.png")));
  EXPECT_FALSE(tile.saveCopy(QUrl::fromLocalFile(QString::fromStdString((dir_ / "no/such/dir/x.png").string()))));

  tile.copyImage();
  // The copy is the image at its own size, not the smaller one shown.
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(64, 48));
}

TEST_F(StoredImageTest, ChipsOpenTheirFileOrTellTheFailure) {
  world_.store.putBytes("flamelink/media/report.pdf", "%PDF");
  // The first value of an entry is the id that open() and loading() use; the third is the place in
  // storage, which may be absent.
  PromptAttachmentsModel chips;
  chips.setFiles(&world_.files);
  chips.setAttachmentList({{"flamelink/media/report.pdf", "report.pdf", "flamelink/media/report.pdf", false},
                           {"tenantDocs/gone.docx", "gone.docx", "tenantDocs/gone.docx", false},
                           {"local.png", "local.png", std::nullopt, true}});
  const QVariantList rows = chips.chips();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows[0].toMap()["enabled"].toBool());
  EXPECT_EQ(rows[0].toMap()["symbol"].toString(), "doc.richtext");
  // Without a place in storage: disabled, its symbol even for an image.
  EXPECT_FALSE(rows[2].toMap()["enabled"].toBool());
  EXPECT_FALSE(rows[2].toMap()["thumbnail"].toBool());
  EXPECT_EQ(rows[2].toMap()["symbol"].toString(), "photo");

  // Connected before the first open(), since a spy records only what is emitted after it was made.
  QSignalSpy notices(&chips, &PromptAttachmentsModel::noticeRequested);
  // A disabled chip ignores the click: nothing starts loading, and the count of 0 further down
  // shows that it gave no notice either.
  chips.open("local.png");
  EXPECT_TRUE(chips.loading().isEmpty());
  chips.open("flamelink/media/report.pdf");
  // True before any event is processed, so the row can show its progress from the click on.
  EXPECT_EQ(chips.loading(), "flamelink/media/report.pdf");
  EXPECT_TRUE(chips.chips()[0].toMap()["loading"].toBool());
  ASSERT_TRUE(waitFor([&] { return chips.loading().isEmpty(); }));
  ASSERT_EQ(world_.opener.opened.size(), 1);
  EXPECT_TRUE(world_.opener.opened[0].endsWith("/report.pdf"));
  EXPECT_EQ(notices.count(), 0);

  // A second click opens the cached copy without a new download.
  chips.open("flamelink/media/report.pdf");
  EXPECT_TRUE(chips.loading().isEmpty());
  EXPECT_EQ(world_.opener.opened.size(), 2);
  EXPECT_EQ(world_.store.downloads.load(), 1);

  chips.open("tenantDocs/gone.docx");
  ASSERT_TRUE(waitFor([&] { return notices.count() == 1; }));
  // The notice names the file as the user knows it, without its storage folder, and the opener's
  // count stays at 2.
  EXPECT_EQ(notices[0][0].toString(), text(kNamedDownloadFailedKey, {{"name", "gone.docx"}}));
  EXPECT_FALSE(notices[0][0].toString().contains("tenantDocs"));
  EXPECT_TRUE(chips.loading().isEmpty());
  EXPECT_EQ(world_.opener.opened.size(), 2);

}

// A chip of a file someone sent whose type runs a program (a launcher, a
// script) fetches its copy but never hands it to the desktop, and says so.
TEST_F(StoredImageTest, AChipOfAProgramOrLauncherOpensNothingAndSaysWhy) {
  world_.store.putBytes("flamelink/media/start.desktop", "[Desktop Entry]\nExec=sh");
  // The name says plain text but the content starts with a script line, so a check of the file
  // extension alone would let this one through.
  world_.store.putBytes("flamelink/media/notes.txt", "#!/bin/sh\nrm -rf ~");
  PromptAttachmentsModel chips;
  chips.setFiles(&world_.files);
  chips.setAttachmentList({{"flamelink/media/start.desktop", "start.desktop", "flamelink/media/start.desktop", false},
                           {"flamelink/media/notes.txt", "notes.txt", "flamelink/media/notes.txt", false}});
  QSignalSpy notices(&chips, &PromptAttachmentsModel::noticeRequested);
  // Notices pile up in one spy, so each round waits for one more than before and reads the newest
  // at this index.
  int expected = 0;
  for (const char* name : {"start.desktop", "notes.txt"}) {
    SCOPED_TRACE(name);
    chips.open(QString("flamelink/media/") + name);
    ASSERT_TRUE(waitFor([&] { return notices.count() == expected + 1; }));
    EXPECT_EQ(notices[expected][0].toString(),
              text("NATIVE.FILES.OPEN_REFUSED_PROGRAM", {{"name", name}}));
    ++expected;
  }
  EXPECT_TRUE(world_.opener.opened.isEmpty());
}

// Both models are destroyed with their requests under way, so a result that arrives later must not
// reach them. Their shared download has to go on all the same.
TEST_F(StoredImageTest, ModelsGoingAwayMidLoadIsSafe) {
  world_.store.putImage("flamelink/media/a.png", Qt::red);
  {
    StoredImageModel tile;
    tile.setResolveReference(true);
    tile.setFiles(&world_.files);
    tile.setReference("flamelink/media/a.png");
  }
  {
    PromptAttachmentsModel chips;
    chips.setFiles(&world_.files);
    chips.setAttachmentList({{"p", "p.png", "flamelink/media/a.png", true}});
    chips.open("p");
  }
  // The download still finishes and lands in the cache.
  ASSERT_TRUE(waitFor([&] { return world_.store.downloads.load() == 1; }));
  StoredImageModel later;
  later.setFiles(&world_.files);
  later.setReference("flamelink/media/a.png");
  ASSERT_TRUE(waitFor([&] { return later.hasImage(); }));
  EXPECT_EQ(world_.store.downloads.load(), 1);
}

}  // namespace
}  // namespace corvane::rendering
