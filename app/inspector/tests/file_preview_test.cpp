/*
 * Runs FilePreviewModel over real files in a temporary folder of each test's own and checks what
 * it reports: the kind, the load status, and the table, text or PDF that results. Sheets and
 * office documents load in the background, so those tests build the model, let waitForLoad run the
 * event loop and only then read the status and the data. Text, missing and unknown files are
 * settled as soon as the model is built. The fixture also points XDG_CACHE_HOME into that folder,
 * so drawn pages land there and are removed with it.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "corvane/foundation/private_cache_folder.h"
#include "inspector/file_preview_model.h"

namespace corvane::inspector {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and a cache location inside it, and puts the environment back
// afterwards. The environment belongs to the whole process, so a changed value left behind would
// reach the tests that run next.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process's own: another copy of the tests may run at the same time.
    root_ = fs::temp_directory_path() / ("corvane-preview-" + std::to_string(::getpid()) + "-" +
                                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Process ids are reused, so a run that ended early may have left a folder of the same name
    // with files in it.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The drawn pages go to the user's private temporary folder: one of the
    // test's own.
    if (const char* old = std::getenv("XDG_CACHE_HOME")) savedCache_ = old;
    ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed rather than set to an empty string, which
    // would be a different state.
    if (savedCache_) {
      ::setenv("XDG_CACHE_HOME", savedCache_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
    fs::remove_all(root_);
  }
  // Empty when XDG_CACHE_HOME was not set at SetUp.
  std::optional<std::string> savedCache_;
  // Replaces a file that is already there. The stream is a temporary, closed at the end of its
  // statement, so the text is on disk before the path is returned.
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name, std::ios::binary) << text;
    return root_ / name;
  }
  // The status is tested beside the signal because a load that ended before the spy was connected
  // would never be counted. A timeout returns from this helper only, so the callers check the
  // status themselves.
  static void waitForLoad(FilePreviewModel& preview) {
    QSignalSpy loaded(&preview, &FilePreviewModel::loaded);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0 || preview.status() != "loading", 30000);
  }
  fs::path root_;
};

// A comma or a point can be the decimal sign, but "1,234.5" with both is text, as are a number
// with a leading space, one with a unit, and an empty cell.
TEST(PreviewCells, NumbersAlignAtTheEnd) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"1,5", true}, {"-2.5e3", true}, {"42", true}, {"1e3", true}, {" 42", false},
      {"12 kg", false}, {"1,234.5", false}, {"", false}, {"word", false},
  };
  for (const auto& [text, numeric] : cases) EXPECT_EQ(FilePreviewModel::numericCell(text), numeric) << text;
}

TEST_F(PreviewTest, ADelimitedFileIsOneUnnamedSheet) {
  const auto file = write("list.csv", "name,amount\napple,1.5\npear,3\n");
  FilePreviewModel preview(file, "list.csv", {});
  EXPECT_EQ(preview.kind(), "sheet");
  EXPECT_EQ(preview.status(), "loading");
  waitForLoad(preview);
  ASSERT_EQ(preview.status(), "ready");
  EXPECT_TRUE(preview.sheetNames().isEmpty());  // no tabs for one sheet
  EXPECT_EQ(preview.tableName(), "list.csv");
  // The columns get letters instead of the names in the file: "name,amount" is row 1 of the data,
  // which is why three lines give three rows.
  EXPECT_EQ(preview.columns(), (QStringList{"A", "B"}));
  const QVariantList rows = preview.rows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toMap()["number"].toInt(), 1);
  // Index 1 is the second line, "apple,1.5": its first cell is text and its second a number.
  const QVariantList cells = rows[1].toMap()["cells"].toList();
  EXPECT_EQ(cells[0].toMap()["text"].toString(), "apple");
  EXPECT_FALSE(cells[0].toMap()["numeric"].toBool());
  EXPECT_TRUE(cells[1].toMap()["numeric"].toBool());
}

TEST_F(PreviewTest, AWorkbookShowsItsSheetsAsTabs) {
  const fs::path source = fs::path(CORVANE_SOURCE_DIR) / "tools/office/tests/spreadsheet/data/reading.xlsx";
  ASSERT_TRUE(fs::exists(source));
  fs::copy_file(source, root_ / "reading.xlsx");
  FilePreviewModel preview(root_ / "reading.xlsx", "reading.xlsx", {});
  waitForLoad(preview);
  ASSERT_EQ(preview.status(), "ready") << preview.failure().toStdString();
  ASSERT_TRUE(preview.workbook().has_value());
  // Having no rows is accepted only when the model itself reports the sheet as empty.
  EXPECT_FALSE(preview.rows().isEmpty() && !preview.sheetEmpty());
  const int sheets = static_cast<int>(preview.workbook()->sheets.size());
  // Indexes count from 0, so this is the last sheet; the call below, three past the sheet count,
  // must leave it chosen.
  preview.setActiveSheet(sheets - 1);
  EXPECT_EQ(preview.activeSheet(), sheets - 1);
  preview.setActiveSheet(sheets + 3);  // out of range: stays
  EXPECT_EQ(preview.activeSheet(), sheets - 1);
}

TEST_F(PreviewTest, AWordDocumentIsDrawnToPdfPages) {
  const fs::path source = fs::path(CORVANE_SOURCE_DIR) / "tools/documents/tests/data/verslag.docx";
  ASSERT_TRUE(fs::exists(source));
  fs::copy_file(source, root_ / "verslag.docx");
  FilePreviewModel preview(root_ / "verslag.docx", "verslag.docx", {});
  EXPECT_EQ(preview.kind(), "office");
  waitForLoad(preview);
  ASSERT_EQ(preview.status(), "ready") << preview.failure().toStdString();
  ASSERT_TRUE(preview.pdfSource().isLocalFile());
  // In a 0600 file of the user's own cache, not the shared /tmp.
  const fs::path drawn = preview.pdfSource().toLocalFile().toStdString();
  EXPECT_EQ(drawn.parent_path(), foundation::privateTemporaryRoot());
  // Follows from the XDG_CACHE_HOME that SetUp set; a drawing outside root_ would also survive
  // TearDown.
  EXPECT_EQ(drawn.parent_path(), root_ / "cache" / "corvane" / "temporary");
  // The mask keeps the nine read, write and execute bits, so the comparison is with exactly 0600.
  EXPECT_EQ(fs::status(drawn).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // A PDF file starts with "%PDF", so four bytes tell real output from an empty or half-made file.
  std::ifstream pdf(preview.pdfSource().toLocalFile().toStdString(), std::ios::binary);
  std::string head(4, '\0');
  pdf.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
}

// Loading has to end in "failed" instead of staying at "loading", with a text to show and no PDF
// address left for the view to open.
TEST_F(PreviewTest, ADocumentThatCannotBeReadFailsWithTheReason) {
  const auto file = write("broken.docx", "not a zip package");
  FilePreviewModel preview(file, "broken.docx", {});
  waitForLoad(preview);
  EXPECT_EQ(preview.status(), "failed");
  EXPECT_FALSE(preview.failure().isEmpty());
  EXPECT_TRUE(preview.pdfSource().isEmpty());
}

TEST_F(PreviewTest, SavingTheFileAgainReloadsIt) {
  const auto file = write("notes.txt", "one");
  FilePreviewModel preview(file, "notes.txt", {});
  // Text is there straight after construction, without waiting for a load.
  EXPECT_EQ(preview.text(), "one");
  // Both texts are three bytes long, so the file's size alone would not show the change.
  write("notes.txt", "two");
  QTRY_COMPARE_WITH_TIMEOUT(preview.text(), QString("two"), 20000);
  // The same model follows the removal too and changes its kind, without being built again.
  fs::remove(file);
  QTRY_COMPARE_WITH_TIMEOUT(preview.kind(), QString("missing"), 20000);
}

TEST_F(PreviewTest, MissingAndUnknownFiles) {
  // A preview without a path still has a name to show, but counts as missing and gives out no
  // address.
  FilePreviewModel outside(std::nullopt, "secret.txt", {});
  EXPECT_EQ(outside.kind(), "missing");
  EXPECT_TRUE(outside.url().isEmpty());
  FilePreviewModel gone(root_ / "gone.txt", "gone.txt", {});
  EXPECT_EQ(gone.kind(), "missing");
  FilePreviewModel other(write("Makefile", "all:"), "Makefile", {});
  EXPECT_EQ(other.kind(), "other");
  EXPECT_EQ(other.symbol(), "doc");
}

// A picture of the folder is drawn only when it draws nothing but itself:
// an SVG that names another file or address (by any name the file has)
// shows as a file without a preview, an SVG of its own shapes as a picture.
TEST_F(PreviewTest, APictureThatDrawsOtherFilesIsNotDrawn) {
  const std::string own =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\"/></svg>";
  const std::string reaching =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"4\" "
      "height=\"4\"><image xlink:href=\"file:///etc/hostname\" width=\"4\" height=\"4\"/></svg>";
  // The content is a pointer so that two cases can share one SVG text under different file names.
  struct Case {
    const char* name;
    const std::string* content;
    const char* kind;
  };
  // The last two cases have the same bytes: the ".png" name does not get the SVG drawn as a
  // picture.
  const Case cases[] = {
      {"eigen.svg", &own, "image"},
      {"buiten.svg", &reaching, "other"},
      {"vermomd.png", &reaching, "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilePreviewModel preview(write(c.name, *c.content), c.name, {});
    EXPECT_EQ(preview.kind(), c.kind);
  }
}

}  // namespace
}  // namespace corvane::inspector
