// Before any Qt header: Qt's `emit` macro would rename a member of it.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>

#include "corvane/backend/document_database.h"
#include "corvane/testing/temp_dir.h"
#include "rendering/message_view_model.h"
#include "rendering/stored_files.h"
#include "shell/qml_registration.h"
#include "stored_fixture.h"
#include "testing/view_harness.h"

namespace corvane::rendering {
namespace {

namespace fs = std::filesystem;
using fixture::waitFor;
using UsageKind = chatmodel::SourceUsage::Kind;

// Builds a usage entry in one expression. The defaults describe a file that was read completely;
// the part counts matter to the tests only where a selection was read.
chatmodel::SourceUsage usage(std::string id, std::string name, UsageKind kind = UsageKind::volledig, int read = 0, int total = 0) {
  chatmodel::SourceUsage entry;
  entry.id = std::move(id);
  entry.name = std::move(name);
  entry.kind = kind;
  entry.partsRead = read;
  entry.partsTotal = total;
  return entry;
}

// `path` is empty when the reference leads to no file. `reads` tells whether the record reader may
// be asked at all: a reference that is already a path must be settled without a read.
struct ResolveCase {
  const char* name;
  const char* reference;
  std::optional<std::string> path;
  bool reads;
};

class ResolveStoragePath : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveStoragePath, PathOrRecord) {
  // Keeps the ids the reader was asked for, so the test can tell a path taken as it stands from
  // one found through a record.
  std::vector<std::string> asked;
  const FileRecordReader read = [&](const std::string& id) -> std::optional<backend::DocumentData> {
    asked.push_back(id);
    // Each id stands for one shape of record. Without a storagePath the file is looked for in the
    // media folder; with one, that folder is joined to the file name.
    if (id == "inMedia") return backend::DocumentData{{"file", "a.png"}};
    if (id == "inFolder") return backend::DocumentData{{"file", "b.png"}, {"storagePath", "tenantDocs/t1"}};
    if (id == "slashed") return backend::DocumentData{{"file", "c.png"}, {"storagePath", "tenantDocs/t1/"}};
    if (id == "numberFolder") return backend::DocumentData{{"file", "d.png"}, {"storagePath", 7}};
    if (id == "noFile") return backend::DocumentData{{"storagePath", "tenantDocs/"}};
    if (id == "numberFile") return backend::DocumentData{{"file", 3}};
    // A read that throws must come out as "no path" and may not reach the caller.
    if (id == "broken") throw std::runtime_error("read failed");
    return std::nullopt;
  };
  // Has to come before the next check, since this call fills `asked`.
  EXPECT_EQ(resolveStoragePath(GetParam().reference, read), GetParam().path);
  EXPECT_EQ(!asked.empty(), GetParam().reads);
}

// "TenantDocs/inMedia" shows that known folders are matched by exact capitals: it is no path, so
// its last piece "inMedia" is used as a record id. In "bestanden/inFolder/" the closing slash is
// ignored, the id is "inFolder", and its folder "tenantDocs/t1" plus "b.png" gives
// "tenantDocs/t1/b.png". A folder that already ends in a slash does not get a second one. An empty
// reference or one of slashes alone has no id, so nothing is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveStoragePath,
    ::testing::Values(
        ResolveCase{"TenantPath", "tenantDocs/u/x.pdf", "tenantDocs/u/x.pdf", false},
        ResolveCase{"CmsPathOutsideMedia", "flamelink/other/x.pdf", "flamelink/other/x.pdf", false},
        ResolveCase{"OtherCapitalsIsARecord", "TenantDocs/inMedia", "flamelink/media/a.png", true},
        ResolveCase{"RecordInMedia", "inMedia", "flamelink/media/a.png", true},
        ResolveCase{"LastPieceIsTheId", "bestanden/inFolder/", "tenantDocs/t1/b.png", true},
        ResolveCase{"FolderKeepsItsSlash", "slashed", "tenantDocs/t1/c.png", true},
        ResolveCase{"FolderNotTextIsMedia", "numberFolder", "flamelink/media/d.png", true},
        ResolveCase{"NoFile", "noFile", std::nullopt, true},
        ResolveCase{"FileNotText", "numberFile", std::nullopt, true},
        ResolveCase{"NoRecord", "absent", std::nullopt, true},
        ResolveCase{"FailedRead", "broken", std::nullopt, true},
        ResolveCase{"Empty", "", std::nullopt, false},
        ResolveCase{"OnlySlashes", "///", std::nullopt, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LocalFileName, StaysInsideItsFolder) {
  // The result is joined to a local folder, so it may never be empty, "." or "..", which would
  // name the folder itself or its parent. In those cases the fixed name "file" is used.
  const std::pair<const char*, const char*> cases[] = {
      {"flamelink/media/a.png", "a.png"}, {"tenantDocs/u/", "file"}, {"a/..", "file"},
      {"a/.", "file"},                     {"plain.txt", "plain.txt"}, {"", "file"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(localFileName(path), name) << path;
}

TEST(DecodeImageFile, SmallerToTheShortEdgeOrNull) {
  corvane::testing::TempDir dir;
  // Four times as wide as high, which shows that the limit applies to the short edge: with 50 the
  // height becomes 50 and the width follows to 200.
  QImage image(QSize(400, 100), QImage::Format_RGB32);
  image.fill(Qt::red);
  const fs::path png = dir / "wide.png";
  image.save(QString::fromStdString(png.string()));
  EXPECT_EQ(decodeImageFile(png, 50).size(), QSize(200, 50));
  // Zero means no limit, so the picture keeps its own size.
  EXPECT_EQ(decodeImageFile(png, 0).size(), QSize(400, 100));
  EXPECT_EQ(decodeImageFile(png, 500).size(), QSize(400, 100));  // never larger
  // Content that is no picture and a file that does not exist both give a null image, so callers
  // have one result to check for.
  std::ofstream(dir / "fake.png") << "not a picture";
  EXPECT_TRUE(decodeImageFile(dir / "fake.png", 50).isNull());
  EXPECT_TRUE(decodeImageFile(dir / "absent.png", 50).isNull());
}

// A stored SVG that draws in a picture of this computer (by its path or
// beside the copy) is no picture here; one drawing only itself shows.
TEST(DecodeImageFile, AnSVGNamingOtherFilesIsNull) {
  corvane::testing::TempDir dir;
  // A real, readable picture, so that a null result below cannot be put down to a broken or absent
  // file.
  QImage secret(QSize(8, 8), QImage::Format_RGB32);
  secret.fill(Qt::magenta);
  const fs::path picture = dir / "secret.png";
  ASSERT_TRUE(secret.save(QString::fromStdString(picture.string())));
  // Wraps the body in an SVG with a fixed size of 40 by 20, the size the accepted drawing must
  // have.
  const auto svg = [](const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">" + body + "</svg>";
  };
  std::ofstream(dir / "by-path.svg") << svg("<image href=\"" + picture.string() + "\" width=\"40\" height=\"20\"/>");
  // A relative reference to the picture in the same folder, in SVG text saved under a .png name:
  // neither the ending nor the short path may let it through.
  std::ofstream(dir / "beside.png") << svg("<image href=\"secret.png\" width=\"40\" height=\"20\"/>");
  std::ofstream(dir / "plain.svg") << svg("<rect width=\"40\" height=\"20\" fill=\"#00ff00\"/>");
  EXPECT_TRUE(decodeImageFile(dir / "by-path.svg", 0).isNull());
  EXPECT_TRUE(decodeImageFile(dir / "beside.png", 0).isNull());
  // The counterpart of the two refusals: it proves that SVG can be decoded here at all, so the
  // nulls above come from the references and not from a missing image format.
  EXPECT_EQ(decodeImageFile(dir / "plain.svg", 0).size(), QSize(40, 20));
}

// Runs the record reader and the downloader against an embedded backend in a temporary folder, to
// show that they work together: a record id becomes a path and that path becomes a local file.
TEST(BackendStoredFiles, DownloadsAndReadsRecordsOfTheEmbeddedBackend) {
  corvane::testing::TempDir dir;
  backend::BackendConfig config;
  config.dataFolder = dir / "data";
  auto local = backend::LocalBackend::open(config);
  // Five bytes, without the closing zero of the literal.
  local->storage().putBytes("flamelink/media/n-1.txt", core::ByteView(reinterpret_cast<const std::uint8_t*>("hello"), 5));
  backend::WriteBatch batch;
  // The record lives in the collection "bestanden" and has no storagePath, so its file is expected
  // in the media folder where the bytes were just put.
  batch.set(backend::DocumentPath::fromSegments({"bestanden", "r1"}), {{"file", "n-1.txt"}});
  local->database().commit(batch);

  const auto path = resolveStoragePath("r1", backendFileRecords(*local));
  // Stops on a mismatch, as the path is dereferenced below.
  ASSERT_EQ(path, "flamelink/media/n-1.txt");
  EXPECT_EQ(resolveStoragePath("r2", backendFileRecords(*local)), std::nullopt);
  // The folder is made here, before the download is asked to write into it.
  fs::create_directories(dir / "copy");
  // The empty braces are the stop token: one without a source, on which no stop can be requested.
  // The file keeps the last piece of its storage path as its name.
  const fs::path file = backendDownloader(*local)(*path, dir / "copy", {});
  EXPECT_EQ(file, dir / "copy" / "n-1.txt");
  std::ifstream in(file);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "hello");
  // A missing object is reported by throwing, the same way the made-up downloads report their
  // failure to the file cache.
  EXPECT_ANY_THROW(backendDownloader(*local)("flamelink/media/none.txt", dir / "copy", {}));
}

// `usage` puts one entry on the message and `live` lays a running answer over it; `shows` is what
// the view model should then say.
struct UsageCase {
  const char* name;
  const char* status;
  bool usage;
  bool live;
  bool shows;
};

class SourceUsageShown : public ::testing::TestWithParam<UsageCase> {};

// The message has an answer text in every case, so only the status, the usage entries and the live
// answer can make the difference.
TEST_P(SourceUsageShown, OnlyForAFinishedAnswerWithUsage) {
  chatmodel::ChatMessage message;
  message.id = "m";
  message.status = GetParam().status;
  message.response = "x";
  if (GetParam().usage) message.sourceUsage = {usage("s1", "a.pdf")};
  MessageViewModel model;
  model.setMessage(message);
  // Set after the message, as a running answer would arrive on top of the stored one.
  if (GetParam().live) model.setLive(LiveAnswer{});
  EXPECT_EQ(model.showsSourceUsage(), GetParam().shows);
}

// Only a finished message with usage and no live answer shows the section. The last case differs
// from the first in its live answer alone, so that by itself must hide the section.
INSTANTIATE_TEST_SUITE_P(Cases, SourceUsageShown,
                         ::testing::Values(UsageCase{"Finished", "afgerond", true, false, true},
                                           UsageCase{"FinishedWithout", "afgerond", false, false, false},
                                           UsageCase{"Feedback", "feedback", true, false, false},
                                           UsageCase{"Error", "error", true, false, false},
                                           UsageCase{"Live", "afgerond", true, true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SourceUsageChips, SymbolPerKind) {
  const std::pair<UsageKind, const char*> cases[] = {
      {UsageKind::volledig, "doc.text"},
      {UsageKind::selectie, "text.line.first.and.arrowtriangle.forward"},
      {UsageKind::samenvatting, "text.alignleft"},
      {UsageKind::onvolledig, "exclamationmark.triangle"},
      {UsageKind::niet_gelezen, "eye.slash"},
  };
  // Each kind has its own symbol, so a new kind needs a row here as well.
  for (const auto& [kind, symbol] : cases) EXPECT_EQ(sourceUsageSymbol(kind), symbol);
  SourcesModel model;
  model.setUsage({usage("s1", "a.pdf", UsageKind::samenvatting)}, {});
  // at(0) needs the one chip that the single entry gives. The chip carries the entry's id and the
  // symbol of its kind, and its label opens with the file name; the wording after the colon is
  // left open.
  const QVariantMap chip = model.chips().at(0).toMap();
  EXPECT_EQ(chip["id"].toString(), "s1");
  EXPECT_EQ(chip["symbol"].toString(), "text.alignleft");
  EXPECT_TRUE(chip["label"].toString().startsWith("a.pdf: "));
}

// A prompt section appears for file names alone, without prompt text or attachment entries. The
// generated images belong to the answer: they make no chips, and their references are handed on as
// stored, a record id as well as a path, to be resolved later.
TEST(MessageViewModel, StoredNamesAloneMakeAPromptSection) {
  chatmodel::ChatMessage message;
  message.id = "m";
  message.fileNames = {"0a1b2c3d-0000-4000-8000-123456789abc_notes.txt"};
  message.images = {"rec1", "flamelink/media/g.png"};
  MessageViewModel model;
  model.setMessage(message);
  EXPECT_TRUE(model.hasPromptSection());
  const QVariantList attachments = model.promptAttachmentItems();
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_EQ(attachments[0].toMap()["name"].toString(), "notes.txt");
  // A stored file name carries no folder: nothing to open, so the chip is off.
  EXPECT_TRUE(attachments[0].toMap()["storagePath"].toString().isEmpty());
  EXPECT_FALSE(attachments[0].toMap()["enabled"].toBool());
  EXPECT_EQ(model.generatedImages(), (QStringList{"rec1", "flamelink/media/g.png"}));
}

// Every item of that name in the visual tree, in order.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
  // Walks childItems, the visual tree, rather than the QObject children, since items made by a
  // repeater or view need not be QObject descendants of the root. Parents come before their
  // children and siblings keep their order, so an index in the result can be matched to the order
  // in the message.
  QList<QQuickItem*> found;
  if (!root) return found;
  if (root->objectName() == name) found.push_back(root);
  for (QQuickItem* child : root->childItems()) found += itemsNamed(child, name);
  return found;
}

// The first match in that same order, which may be the root itself, or null when there is none or
// the root is null.
QQuickItem* childNamed(QQuickItem* root, const QString& name) {
  const auto found = itemsNamed(root, name);
  return found.isEmpty() ? nullptr : found.front();
}

// A message with attachments, generated images (one loads, one names a
// record without a file) and source usage, rendered with the real views.
TEST(MessageView, ShowsAttachmentsImagesAndSourceUsage) {
  corvane::testing::TempDir dir;
  // Declared before the harness, because the view gets a bare pointer to its files and must be
  // gone before they are.
  fixture::StoredWorld world(dir.path());
  world.store.putImage("flamelink/media/photo.png", QColor("#3b82f6"), {60, 60});
  world.store.putImage("flamelink/media/gen.png", QColor("#10b981"), {480, 320});
  // "genrec" leads to the picture stored just above; "nofile" has a folder but no file name, so it
  // can never become a path and its tile has to show the failure.
  world.store.putRecord("genrec", {{"file", "gen.png"}});
  world.store.putRecord("nofile", {{"storagePath", "flamelink/media/"}});

  chatmodel::ChatMessage message;
  message.id = "m1";
  message.prompt = "Make a picture like the one attached.";
  message.status = "afgerond";
  message.response = "Here is the **picture**.";
  // One chip for each situation: a picture that is stored, a PDF whose path points to nothing in
  // the store, and a bare label without any path. The indexes used on the chips below follow this
  // order.
  message.attachments = {
      core::JSONValue::parse(R"({"fileName": "photo.png", "storagePath": "flamelink/media/photo.png", "type": "image"})"),
      core::JSONValue::parse(R"({"fileName": "brief.pdf", "storagePath": "flamelink/media/brief.pdf"})"),
      core::JSONValue::parse(R"({"label": "local.txt"})")};
  message.images = {"genrec", "nofile"};
  // Two usage entries and one warning: the entries become the two usage chips, the warning the
  // separate line beneath that name.
  message.sourceUsage = {usage("s1", "brief.pdf"), usage("s2", "notes.docx", UsageKind::selectie, 2, 5)};
  message.sourceWarning = {chatmodel::SourceWarningFile{"scan.pdf", "empty"}};

  MessageViewModel model;  // outlives the view
  model.setMessage(message);
  model.setContext({"chat1", true}, {true, true, false, true, false});
  // In place before the view is loaded and read at the very end, so warnings from loading, from
  // the failed image and from the failed download would all be caught.
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  app::registerQmlModules(harness.engine());
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/MessageView.qml"),
                               {{"model", QVariant::fromValue<QObject*>(&model)},
                                {"storedFiles", QVariant::fromValue<QObject*>(&world.files)}},
                               {900, 900});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  // Images load in the background, so a tile counts as done once it shows either its picture or
  // its failure. The lookup starts afresh on each call, because tiles may be created while
  // waiting.
  auto tilesSettled = [&] {
    int done = 0;
    for (QQuickItem* tile : itemsNamed(harness.window()->contentItem(), "imageTile")) {
      auto* image = childNamed(tile, "tileImage");
      auto* failure = childNamed(tile, "tileFailure");
      if ((image && image->isVisible()) || (failure && failure->isVisible())) ++done;
    }
    // Exactly the two images of the message; with any other number of tiles the wait runs out and
    // the test stops.
    return done == 2;
  };
  ASSERT_TRUE(waitFor(tilesSettled));
  // The thumbnail of the attached photo loads separately from the tiles and needs a wait of its
  // own.
  ASSERT_TRUE(waitFor([&] {
    const auto thumbnails = itemsNamed(harness.window()->contentItem(), "thumbnailImage");
    return std::any_of(thumbnails.begin(), thumbnails.end(), [](QQuickItem* item) { return item->isVisible(); });
  }));
  harness.settle(200);

  const auto chips = itemsNamed(harness.window()->contentItem(), "attachmentChip");
  // Stops the test on another count, since the chips are used by index from here on.
  ASSERT_EQ(chips.size(), 3);
  EXPECT_TRUE(chips[0]->isEnabled());
  EXPECT_FALSE(chips[2]->isEnabled());  // no place in storage
  const auto tiles = itemsNamed(harness.window()->contentItem(), "imageTile");
  ASSERT_EQ(tiles.size(), 2);
  EXPECT_TRUE(childNamed(tiles[0], "tileImage")->isVisible());
  // The tile of "nofile": its failure is shown in its own place and does not affect the picture
  // before it.
  EXPECT_TRUE(childNamed(tiles[1], "tileFailure")->isVisible());
  EXPECT_EQ(itemsNamed(harness.window()->contentItem(), "usageChip").size(), 2);
  auto* warning = qobject_cast<QQuickItem*>(harness.find("usageWarning"));
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(warning->isVisible());
  harness.screenshot("message-attachments");

  // A failed chip download reaches the window's notice through the message.
  QSignalSpy notices(&model, &MessageViewModel::noticeRequested);
  // Emits the button's signal directly, without needing a mouse position. The second chip is
  // brief.pdf, which was never put in the store; it is enabled because it has a path, and only the
  // download finds out that the file is missing.
  QMetaObject::invokeMethod(chips[1], "clicked");
  // The failure comes back later through the event loop, so the notice cannot be checked right
  // after the click. The spy was set up before it and cannot miss the signal.
  ASSERT_TRUE(waitFor([&] { return notices.count() == 1; }));
  EXPECT_TRUE(notices[0][0].toString().contains("brief.pdf"));
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::rendering
