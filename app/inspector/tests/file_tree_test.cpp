/*
 * Checks the folder listing, the name order, the path rules and the file kinds as plain functions,
 * then the WorkspaceFilesModel that builds the files tab on them. Each folder test works in a
 * temporary folder of its own, filled with small files. The model tests set a root, open folders
 * by the path of a shown row and compare the whole tree as indented text. The model reports a
 * chosen file, or the way back, through callbacks; the file to preview is handed to it separately
 * with setShownFile.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "inspector/file_preview_model.h"
#include "inspector/file_tree.h"
#include "inspector/workspace_files_model.h"
#include "ui/qt_conversions.h"

namespace corvane::inspector {
namespace {

namespace fs = std::filesystem;

// Holds one empty folder per test, named after the process and the test so that parallel runs
// don't meet.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("corvane-inspector-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code error;
    // A folder without permissions can't be listed or emptied by an ordinary user, so its rights
    // come back before the removal. Tests without a "locked" folder get an error here, which the
    // error code takes up instead of an exception.
    fs::permissions(root_ / "locked", fs::perms::owner_all, error);
    fs::remove_all(root_, error);
  }
  // Makes the parent folders first, since a stream does not create them and would write nothing.
  void file(const fs::path& relative, const std::string& text = "x") {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  // Keeps the order listFolder gives, so the tests compare the order as well as the names.
  std::vector<std::string> names(const fs::path& folder, bool hidden = false) const {
    std::vector<std::string> out;
    for (const auto& entry : listFolder(folder, hidden)) out.push_back(entry.name);
    return out;
  }
  fs::path root_;
};

// "C" comes before "a2.txt" because folders go first whatever their names, and "a2.txt" before
// "a10.txt" because 2 is less than 10; by characters, "1" would sort before "2".
TEST_F(FolderTest, FoldersComeFirstThenNamesWithNumbersByValue) {
  file("b.txt");
  file("a10.txt");
  file("a2.txt");
  fs::create_directories(root_ / "C");
  fs::create_directories(root_ / "A");
  EXPECT_EQ(names(root_), (std::vector<std::string>{"A", "C", "a2.txt", "a10.txt", "b.txt"}));
}

TEST(FileNames, CompareIgnoringCaseWithDigitRunsByValue) {
  EXPECT_LT(compareNames("a2", "a10"), 0);
  // The leading zero does not count: 02 is compared as 2, which is less than 10.
  EXPECT_LT(compareNames("a02", "a10"), 0);
  EXPECT_EQ(compareNames("Report", "report"), 0);
  // By character codes "B" (66) would come before "a" (97); ignoring case turns that round.
  EXPECT_LT(compareNames("a", "B"), 0);
  // Equal digit runs decide nothing, and the comparison goes on with the letters after them.
  EXPECT_GT(compareNames("file10b", "file10a"), 0);
}

TEST_F(FolderTest, HiddenEntriesOnlyWhenAsked) {
  file(".env");
  fs::create_directories(root_ / ".git");
  file("index.html");
  EXPECT_EQ(names(root_), (std::vector<std::string>{"index.html"}));
  // Hidden entries follow the same order: the folder ".git" comes before the file ".env".
  EXPECT_EQ(names(root_, true), (std::vector<std::string>{".git", ".env", "index.html"}));
}

TEST_F(FolderTest, AFolderShowsItsFirstThousandEntries) {
  // Gives f0 to f1499. Ending at f999 shows that the names are sorted by value before the list is
  // cut; cutting first would keep whichever entries the file system returned first.
  for (int i = 0; i < 1500; ++i) file("f" + std::to_string(i) + ".txt");
  const auto entries = listFolder(root_, false);
  ASSERT_EQ(entries.size(), kMaxFolderRows);
  EXPECT_EQ(entries.front().name, "f0.txt");
  EXPECT_EQ(entries.back().name, "f999.txt");
}

TEST_F(FolderTest, MissingOrUnreadableFoldersListAsEmpty) {
  EXPECT_TRUE(listFolder(root_ / "gone", false).empty());
  file("plain.txt");
  EXPECT_TRUE(listFolder(root_ / "plain.txt", false).empty());
  fs::create_directories(root_ / "locked");
  file("locked/inside.txt");
  fs::permissions(root_ / "locked", fs::perms::none);
  // Root reads a folder whatever its permission bits, so the expectation holds only where reading
  // is really refused.
  if (::access((root_ / "locked").c_str(), R_OK) != 0) {
    EXPECT_TRUE(listFolder(root_ / "locked", false).empty());
  }
}

TEST_F(FolderTest, KeptPathsResolveBelowTheWorkFolderOnly) {
  file("src/a.js");
  EXPECT_EQ(relativePath(root_ / "src/a.js", root_), "/src/a.js");
  // Joining root_ with "/src/a.js" by the path operator would give "/src/a.js" itself, as an
  // absolute right side replaces the left. The kept path therefore has to be taken as relative to
  // the work folder.
  EXPECT_EQ(shownFilePath(root_, "/src/a.js"), root_ / "src/a.js");
  EXPECT_EQ(shownFilePath(root_, "src/a.js"), root_ / "src/a.js");  // the leading "/" is optional
  EXPECT_EQ(shownFilePath(root_, "//notes.md"), root_ / "notes.md");  // need not exist
  // An answer's link names the file by its full path.
  EXPECT_EQ(shownFilePath(root_, (root_ / "src/a.js").string()), fs::canonical(root_ / "src/a.js"));
  // A path from a run or a message link never reaches outside the folder.
  EXPECT_EQ(shownFilePath(root_, "../secret.txt"), std::nullopt);
  // Goes into src, back to the work folder and then one above it, so a check of the first part
  // alone would not catch it.
  EXPECT_EQ(shownFilePath(root_, "src/../../secret.txt"), std::nullopt);
  EXPECT_EQ(shownFilePath(root_, ""), std::nullopt);
  // The path has no ".." in it; only following the link shows that it ends in /etc.
  fs::create_directory_symlink("/etc", root_ / "etc-link");
  EXPECT_EQ(shownFilePath(root_, "etc-link/passwd"), std::nullopt);
}

TEST_F(FolderTest, SymbolAndPreviewFollowTheExtension) {
  struct Case {
    std::string name;
    std::string symbol;
    PreviewKind kind;
  };
  // The symbol and the preview are decided separately: "old.xls" has the table symbol but no sheet
  // preview. Upper-case extensions count like lower-case ones.
  const std::vector<Case> cases{
      {"data.XLSX", "tablecells", PreviewKind::sheet},   {"list.csv", "tablecells", PreviewKind::sheet},
      {"tabs.tsv", "tablecells", PreviewKind::sheet},    {"report.docx", "doc.text", PreviewKind::office},
      {"slides.pptx", "rectangle.on.rectangle", PreviewKind::office},
      {"paper.pdf", "doc.richtext", PreviewKind::pdf},   {"PHOTO.PNG", "photo", PreviewKind::image},
      {"notes.md", "doc.text", PreviewKind::text},       {"app.js", "chevron.left.forwardslash.chevron.right", PreviewKind::text},
      {"Makefile", "doc", PreviewKind::other},           {"old.xls", "tablecells", PreviewKind::other},
      {"deck.key", "rectangle.on.rectangle", PreviewKind::other},
  };
  for (const auto& c : cases) {
    // The file has to exist, or previewKind would answer missing whatever the extension.
    file(c.name);
    EXPECT_EQ(fileKindSymbol(root_ / c.name), c.symbol) << c.name;
    EXPECT_EQ(previewKind(root_ / c.name), c.kind) << c.name;
  }
  EXPECT_EQ(previewKind(root_ / "nothing.txt"), PreviewKind::missing);
  fs::create_directories(root_ / "folder");
  EXPECT_EQ(previewKind(root_ / "folder"), PreviewKind::other);  // a folder is there, not missing
}

// The tree as the panel shows it: the names, each indented by its depth.
std::vector<std::string> shownRows(WorkspaceFilesModel& model) {
  std::vector<std::string> out;
  QAbstractListModel* tree = model.tree();
  for (int i = 0; i < tree->rowCount(); ++i) {
    const QVariantMap row = tree->data(tree->index(i), Qt::UserRole).toMap();
    // Two spaces for each level, so a file in a folder at the top reads "  report.docx".
    out.push_back(std::string(static_cast<std::size_t>(row["depth"].toInt()) * 2, ' ') +
                  app::toStdString(row["name"].toString()));
  }
  return out;
}

// Finds only rows shown at the moment, so a file's folder has to be opened first. It returns the
// first row of that name, or an empty string when there is none.
QString rowPath(WorkspaceFilesModel& model, const std::string& name) {
  QAbstractListModel* tree = model.tree();
  for (int i = 0; i < tree->rowCount(); ++i) {
    const QVariantMap row = tree->data(tree->index(i), Qt::UserRole).toMap();
    if (row["name"].toString() == app::toQString(name)) return row["path"].toString();
  }
  return {};
}

TEST_F(FolderTest, TheTreeOpensFolderByFolderAndCollapsesOnHiddenOrRefresh) {
  file("docs/report.docx");
  file("docs/.draft");
  file("readme.md");
  fs::create_directories(root_ / "empty");
  // Declared before the model because the callback refers to it and must not outlive it.
  std::vector<QString> shown;
  WorkspaceFilesModel::Services services;
  services.show = [&](const QString& path) { shown.push_back(path); };
  WorkspaceFilesModel model(services);
  EXPECT_FALSE(model.hasRoot());
  model.setRoot(root_);
  // The identity joins the hidden setting and the number of refreshes; it goes from "false-0" to
  // "true-0" to "true-1" in this test, and the tree is collapsed at each change.
  EXPECT_EQ(model.identity(), "false-0");
  EXPECT_EQ(shownRows(model), (std::vector<std::string>{"docs", "empty", "readme.md"}));

  model.toggle(rowPath(model, "docs"));
  model.toggle(rowPath(model, "empty"));
  // An open folder without entries gets one row with a message, a level deeper than the folder
  // itself.
  EXPECT_EQ(shownRows(model), (std::vector<std::string>{"docs", "  report.docx", "empty",
                                                        "  DESKTOP_FILE_VIEWER.EMPTY_FOLDER", "readme.md"}));
  model.open(rowPath(model, "report.docx"));
  // The path handed over starts at the work folder, with a leading "/", not at the file system's
  // root.
  EXPECT_EQ(shown, (std::vector<QString>{"/docs/report.docx"}));

  model.setShowHidden(true);
  EXPECT_EQ(model.identity(), "true-0");
  EXPECT_EQ(shownRows(model), (std::vector<std::string>{"docs", "empty", "readme.md"}));  // collapsed
  model.toggle(rowPath(model, "docs"));
  EXPECT_EQ(shownRows(model), (std::vector<std::string>{"docs", "  .draft", "  report.docx", "empty", "readme.md"}));

  file("added.txt");
  // No event loop runs between writing the file and the check, so refresh itself has to read the
  // folder again.
  model.refresh();
  EXPECT_EQ(model.identity(), "true-1");
  EXPECT_EQ(shownRows(model), (std::vector<std::string>{"docs", "empty", "added.txt", "readme.md"}));
}

// Nothing calls refresh here: the waits run the event loop until the model has noticed the new
// files by itself.
TEST_F(FolderTest, AFileMadeWhileTheTreeIsOpenShowsInItsFolder) {
  fs::create_directories(root_ / "out");
  WorkspaceFilesModel model({});
  model.setRoot(root_);
  model.toggle(rowPath(model, "out"));
  EXPECT_EQ(shownRows(model), (std::vector<std::string>{"out", "  DESKTOP_FILE_VIEWER.EMPTY_FOLDER"}));
  // A run writes a document into the open folder, and another at the top.
  file("out/summary.docx");
  // The message row has to go as soon as the folder has an entry.
  QTRY_VERIFY_WITH_TIMEOUT(shownRows(model) == (std::vector<std::string>{"out", "  summary.docx"}), 20000);
  file("notes.md");
  // The change at the top must not collapse "out", unlike a refresh.
  QTRY_VERIFY_WITH_TIMEOUT(shownRows(model) == (std::vector<std::string>{"out", "  summary.docx", "notes.md"}), 20000);
}

// What the preview of the shown file says, or "none" without one.
QString previewed(const WorkspaceFilesModel& model, const char* property) {
  const QObject* preview = model.previewObject();
  // Reads the property by its name through Qt's meta-object system, as a QML view does; the test
  // needs no cast to the preview's class.
  return preview != nullptr ? preview->property(property).toString() : QStringLiteral("none");
}

TEST_F(FolderTest, TheShownFileOpensItsPreviewAndBackForgetsIt) {
  file("docs/notes.md", "# Notes\nfirst line");
  QString kept;
  WorkspaceFilesModel::Services services;
  services.back = [&] { kept.clear(); };
  WorkspaceFilesModel model(services);
  model.setRoot(root_);
  EXPECT_EQ(previewed(model, "kind"), "none");
  model.setShownFile("docs/notes.md");
  EXPECT_EQ(previewed(model, "kind"), "text");
  EXPECT_EQ(previewed(model, "name"), "notes.md");
  EXPECT_EQ(previewed(model, "text"), "# Notes\nfirst line");
  // A refused path still gets a preview object, of kind "missing", where no shown file at all
  // gives none.
  model.setShownFile("../outside.md");
  EXPECT_EQ(previewed(model, "kind"), "missing");  // never read from outside the folder
  // Given a value first, so that the check after back() proves the callback ran.
  kept = "x";
  model.back();
  EXPECT_TRUE(kept.isEmpty());
  // Going back only calls the callback; whoever keeps the shown file then passes the empty value
  // on, which this line does in its place.
  model.setShownFile({});
  EXPECT_EQ(previewed(model, "kind"), "none");
}

}  // namespace
}  // namespace corvane::inspector
