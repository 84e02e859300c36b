/*
 * Covers the files and links shown around a chat message: which attachment chips a prompt gets,
 * how file names are shortened, and how the list of sources behaves. The attachment tests fill a
 * ChatMessage and compare the list that promptAttachments derives from it. The sources tests drive
 * SourcesModel together with the shared WebLinks object, where an address waits until it is
 * confirmed. The last test loads the real sheet and fails on any warning it collects.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <vector>

#include "rendering/prompt_attachment.h"
#include "rendering/sources_model.h"
#include "shell/qml_registration.h"
#include "ui/web_links.h"
#include "testing/view_harness.h"

namespace corvane::rendering {
namespace {

TEST(PromptAttachments, FromEntriesAndStoredNames) {
  // Entries come first, then stored file names, then image names. Of the four entries the one
  // whose fileName is a number gives no chip, and report.pdf in fileNames is already there through
  // its entry. That leaves 3 + 1 + 1 = 5.
  chatmodel::ChatMessage message;
  message.attachments = {
      core::JSONValue::parse(R"({"fileName": "0a1b2c3d-0000-4000-8000-123456789abc_report.pdf", "storagePath": "flamelink/media/0a1b2c3d-0000-4000-8000-123456789abc_report.pdf"})"),
      core::JSONValue::parse(R"({"label": "0a1b2c3d-0000-4000-8000-123456789abc_kept.png", "type": "image", "storagePath": "x/y.png"})"),
      core::JSONValue::parse(R"({"fileName": 3})"),
      core::JSONValue::parse(R"({"storagePath": "a/0a1b2c3d-0000-4000-8000-123456789abc-notes.md"})")};
  message.fileNames = {"0a1b2c3d-0000-4000-8000-123456789abc_report.pdf", "other.xlsx"};
  message.imageNames = {"photo.HEIC"};
  const auto files = promptAttachments(message);
  ASSERT_EQ(files.size(), 5u);
  // The upload prefix is cut from a fileName and from the last piece of a storagePath, whether "_"
  // or "-" follows it.
  EXPECT_EQ(files[0].name, "report.pdf");
  EXPECT_FALSE(files[0].isImage);
  EXPECT_EQ(files[1].name, "0a1b2c3d-0000-4000-8000-123456789abc_kept.png");  // a label shows unchanged
  EXPECT_TRUE(files[1].isImage);
  EXPECT_EQ(files[2].name, "notes.md");
  // A stored file name has no folder: its chip has no path to open.
  EXPECT_EQ(files[3], (PromptAttachment{"other.xlsx", "other.xlsx", std::nullopt, false}));
  EXPECT_EQ(files[4], (PromptAttachment{"photo.HEIC", "photo.HEIC", "flamelink/media/photo.HEIC", true}));
}

TEST(PromptAttachments, StoredNamesAreListedPerKind) {
  chatmodel::ChatMessage message;
  message.fileNames = {"a.png", "", "b.pdf"};
  message.imageNames = {"a.png", "", "a.png"};
  // Empty names are skipped and a name repeated within one list counts once, but a file and an
  // image may share a name. So "a.png" appears twice in the result: once without a path as a file,
  // once with a path as an image.
  const auto files = promptAttachments(message);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], (PromptAttachment{"a.png", "a.png", std::nullopt, false}));
  EXPECT_EQ(files[1], (PromptAttachment{"b.pdf", "b.pdf", std::nullopt, false}));
  // The image of the same name keeps its place in the media folder.
  EXPECT_EQ(files[2], (PromptAttachment{"a.png", "a.png", "flamelink/media/a.png", true}));
}

TEST(PromptAttachments, AnAddressOnlyEntryAndOlderImageLinksAreShown) {
  chatmodel::ChatMessage message;
  message.attachments = {core::JSONValue::parse(R"({"url": "https://cdn.example.org/m/zomer%20dag.jpg", "type": "image"})")};
  // The first link has the same shown name as the entry above and adds no second chip, although
  // its folder differs. The second ends in a slash and has no file name to show, so only klas.png
  // is added.
  message.imagePaths = {"https://cdn.example.org/oud/zomer%20dag.jpg", "https://cdn.example.org/",
                        "https://cdn.example.org/b/klas.png"};
  const auto files = promptAttachments(message);
  ASSERT_EQ(files.size(), 2u);
  // The name is percent-decoded for display, while the storage path keeps the address exactly as
  // it was written.
  EXPECT_EQ(files[0].name, "zomer dag.jpg");
  EXPECT_EQ(files[0].storagePath, std::optional<std::string>("https://cdn.example.org/m/zomer%20dag.jpg"));
  EXPECT_EQ(files[1], (PromptAttachment{"https://cdn.example.org/b/klas.png", "klas.png",
                                        "https://cdn.example.org/b/klas.png", true}));
}

TEST(PromptAttachments, NamesAndSymbols) {
  EXPECT_EQ(displayFileName("a/b/0a1b2c3d-0000-4000-8000-123456789abc_x.txt"), "x.txt");
  // The prefix is matched in lower case only; a UUID in capitals stays part of the name.
  EXPECT_EQ(displayFileName("0A1B2C3D-0000-4000-8000-123456789ABC_x.txt"), "0A1B2C3D-0000-4000-8000-123456789ABC_x.txt");
  EXPECT_EQ(displayFileName("folder/"), "folder");
  EXPECT_EQ(fileSymbolName("README"), "doc");
  EXPECT_EQ(fileSymbolName("A.PDF"), "doc.richtext");
  // An SVG counts as an image by its extension, yet its symbol is the general one. The two
  // functions answer separately.
  EXPECT_EQ(fileSymbolName("logo.svg"), "doc");
  EXPECT_TRUE(hasImageExtension("logo.svg"));
  EXPECT_EQ(fileSymbolName("talk.m4a"), "waveform");
}

TEST(PromptAttachments, DisplayNamesDropOnlyTheUploadPrefix) {
  const std::string uuid = "0a1b2c3d-0000-4000-8000-123456789abc";
  // A name of 1,048,576 characters makes sure that looking for the prefix copes with very long
  // input.
  const std::string longName(1 << 20, 'n');
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {uuid + "-x.txt", "x.txt"},
      {uuid + "_", ""},
      {uuid, uuid},
      {"0a1b2c3d-0000-4000-8000-123456789abg_x", "0a1b2c3d-0000-4000-8000-123456789abg_x"},
      {"dir/" + uuid + "_" + longName, longName},
      {longName + "/" + longName, longName},
  };
  // EXPECT_TRUE with a shortened path instead of EXPECT_EQ, which would print the megabyte-long
  // names on a failure.
  for (const auto& c : cases) EXPECT_TRUE(displayFileName(c.path) == c.shown) << c.path.substr(0, 48);
}

// A cited address opens only once the user has seen all of it: each asks
// first (the sheet shows it shortened), and what is no web or mail link
// neither asks nor opens.
TEST(SourcesModel, RowsCopyAndAskBeforeTheyOpen) {
  SourcesModel model;
  std::vector<QString> opened;
  // The opener is shared by the whole process and this one refers to a local list, so it has to be
  // taken away again before the test ends.
  app::WebLinks::setOpener([&](const QUrl& url) { opened.push_back(url.toString(QUrl::FullyEncoded)); });
  model.setSources({"https://example.org/a%20b?x=1", "not a url with spaces", "mailto:a@b.org", "javascript:alert(1)"}, {});
  const QVariantList rows = model.webRows();
  // Four sources give three rows. The mail address is the second row, so the text with spaces that
  // stood before it was left out.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toMap()["host"], "example.org");
  EXPECT_EQ(rows[1].toMap()["host"], "mailto:a@b.org");  // no host: the whole text
  app::WebLinks& links = app::WebLinks::shared();
  for (const QString& listed : {rows[0].toMap()["url"].toString(), QStringLiteral("mailto:a@b.org")}) {
    model.openUrl(listed);
    // Asking for an address only makes it the pending one; the second request takes the place of
    // the first without opening either.
    EXPECT_TRUE(opened.empty()) << listed.toStdString();
    EXPECT_EQ(links.pendingAddress(), listed);
  }
  // Clears the mail address still waiting, or the check that refused links leave nothing pending
  // could not pass.
  links.dropPending();
  model.openUrl("javascript:alert(1)");
  model.openUrl("file:///etc/passwd");
  EXPECT_TRUE(links.pendingAddress().isEmpty());
  model.openUrl(rows[0].toMap()["url"].toString());
  // Only this step calls the opener. The list then holds one address, which also shows that none
  // of the earlier requests got through, and "%20" is still encoded.
  links.confirmPending();
  EXPECT_EQ(opened, std::vector<QString>{"https://example.org/a%20b?x=1"});
  app::WebLinks::setOpener(nullptr);
  model.copyUrl("https://example.org/a%20b?x=1");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.org/a%20b?x=1");
}

TEST(SourcesModel, WarningLineNamesEachFileWithItsReason) {
  // Stands in for the translations: a known key gives its sentence and any other key comes back
  // unchanged, which is how a missing text is recognised. The code "too_large" is put in capitals
  // to form its key, while "NO_TEXT_LAYER" has no text here and is shown as "no text layer".
  chatmodel::TextSource texts{[](std::string_view key, const foundation::TextParams& params) {
                                if (key == "MESSAGE.SOURCE_USAGE.WARNING") return "Not used: " + params.at("files");
                                if (key == "MESSAGE.SOURCE_USAGE.REASON_TOO_LARGE") return std::string("too large to read");
                                return std::string(key);
                              },
                              ""};
  // A code the catalogues lack is shown in words, not as its key.
  EXPECT_EQ(sourceWarningLine({{"a.pdf", "too_large"}, {"b.docx", "NO_TEXT_LAYER"}}, texts),
            "Not used: a.pdf (too large to read), b.docx (no text layer)");
}

TEST(SourcesSheet, LoadsWithoutWarnings) {
  // Declared before the harness so that it is destroyed after it: the sheet holds a bare pointer
  // to this model.
  SourcesModel model;
  model.setSources({"https://en.wikipedia.org/wiki/Photosynthesis", "https://www.nature.com/articles/photosynthesis-2024",
                    "https://example.org/a/very/long/path/that/goes/on/and/on/to/show/the/elision/in/the/middle.html"},
                   {{"report.pdf", "report.pdf", "flamelink/media/report.pdf", false},
                    {"leaf.png", "leaf.png", "flamelink/media/leaf.png", true}});
  // Has to exist before the sheet is loaded, since warnings given during loading count as well.
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  app::registerQmlModules(harness.engine());
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/SourcesSheet.qml"),
                               {{"sources", QVariant::fromValue<QObject*>(&model)}},
                               {520, 420});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle(200);
  EXPECT_NE(harness.find("webRow"), nullptr);
  EXPECT_NE(harness.find("fileRow"), nullptr);
  harness.screenshot("sources-sheet");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::rendering
