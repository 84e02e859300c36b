// The inspector's views over their real models, offscreen: every panel
// loads without a QML warning, and the screenshots of the progress tab and
// of the files tab with a Word, a workbook and a PDF preview.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <fstream>

#include "corvane/foundation/translation_catalogs.h"
#include "corvane/office/renderers/office_preview.h"
#include "inspector/inspector_model.h"
#include "inspector/progress_panel_model.h"
#include "inspector/qml_registration.h"
#include "inspector/workspace_files_model.h"
#include "testing/view_harness.h"

// Drives the inspector's QML through a real window and checks both what appears and what the model
// tells its services. The fixture writes a work folder, builds an InspectorModel whose services
// read and write the fixture's own fields, and registers the QML types before a test loads a view.
// Clicks and direct model calls then change state_, shown_ and opened_, which the tests read back
// next to the visible items. The PDF test leaves the model aside and creates and destroys
// PdfPreview items directly. Tests end on the collected warnings, so one raised at an earlier step
// still fails them.
void qml_register_types_Corvane_Commands();

namespace corvane::inspector {
namespace {

namespace fs = std::filesystem;
using agent::AgentTimelineStep;
using agent::AgentTodo;

class InspectorViewTest : public ::testing::Test {
 protected:
  // Each test process and test name gets a folder of its own, so parallel runs do not delete each
  // other's files. The work folder is the inner "Rapport", which is why clean-up goes through
  // parent_path().
  InspectorViewTest() {
    root_ = fs::temp_directory_path() /
            ("corvane-inspector-view-" + std::to_string(::getpid()) + "-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) /
            "Rapport";
    fs::remove_all(root_.parent_path());
    fs::create_directories(root_ / "docs");
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / ".git");
    const fs::path source(CORVANE_SOURCE_DIR);
    fs::copy_file(source / "tools/documents/tests/data/verslag.docx", root_ / "docs/verslag.docx");
    fs::copy_file(source / "tools/office/tests/spreadsheet/data/reading.xlsx", root_ / "data/uitgaven.xlsx");
    // The PDF sample is made from the Word sample. If the conversion yields nothing, an empty
    // verslag.pdf is written and the constructor carries on, so the trouble shows only in a test
    // that previews it.
    const auto pdf = office::OfficePreview::pdf(root_ / "docs/verslag.docx");
    std::ofstream(root_ / "verslag.pdf", std::ios::binary) << pdf.value_or("");
    std::ofstream(root_ / "notities.md") << "# Notities\n\nDe eerste versie staat in docs/.\n";
    std::ofstream(root_ / "data/bedragen.csv") << "post,bedrag\nhuur,1250\nenergie,180,50\n";
    std::ofstream(root_ / "Makefile") << "all:\n";
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor("#2463eb"));
    QPainter painter(&picture);
    painter.fillRect(40, 40, 240, 120, QColor("#f7f7f8"));
    painter.end();
    picture.save(QString::fromStdString((root_ / "grafiek.png").string()));

    InspectorModel::Services services;
    services.state = [this] { return state_; };
    services.setState = [this](const workspace::InspectorState& next) { state_ = next; };
    services.shownFile = [this] { return shown_; };
    services.setShownFile = [this](const QString& path) {
      shown_ = path;
      // inspector_ stays null until make_unique returns, so the check covers a call made while the
      // model is still being constructed.
      if (inspector_) inspector_->shownFileMoved();
    };
    services.texts = [](std::string_view key) { return foundation::TranslationCatalogs::shared().text(key, "en"); };
    // Paths are recorded instead of starting an application, so a test can compare exactly what
    // would have been opened.
    services.openFile = [this](const std::string& path) { opened_.push_back(path); };
    inspector_ = std::make_unique<InspectorModel>("chat-1", services);
    inspector_->setFolder(root_.string());

    // Registration has to come before load(), because the QML imports are resolved when the view
    // is compiled.
    qml_register_types_Corvane_Commands();
    registerInspectorQml(harness_.engine());
  }
  ~InspectorViewTest() override {
    harness_.window()->close();
    fs::remove_all(root_.parent_path());
  }

  // An ASSERT leaves only the function it stands in. Callers therefore wrap this and the other
  // helpers in ASSERT_NO_FATAL_FAILURE, without which a test would go on with no view.
  void load() {
    ASSERT_NE(harness_.load(QUrl("qrc:/Corvane/Inspector/InspectorView.qml"),
                            {{"inspector", QVariant::fromValue(static_cast<QObject*>(inspector_.get()))}}, {560, 760}),
              nullptr)
        << harness_.errors().join("\n").toStdString();
    harness_.settle(200);
  }
  // isVisible() also takes the ancestors into account, so an item inside a hidden panel is not
  // found. The result is null when nothing matches, and the tests use that to check for absence
  // too.
  QQuickItem* shown(const QString& name) const {
    return app::testing::findItemBelow(harness_.window()->contentItem(),
                                       [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
  }
  void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    // Where the item is once the window's layouts are through.
    (void)QQuickTest::qWaitForPolish(harness_.window(), 5000);
    // The centre is computed in the item's own coordinates and then mapped to the scene, which the
    // window's mouse events use. An item of 100 by 30 is hit at its local point (50, 15), wherever
    // its parents place it.
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness_.window(), Qt::LeftButton, {}, center.toPoint());
    harness_.settle(100);
  }
  // Clicks the tree row showing `name`.
  void clickRow(const QString& name) {
    // Rows are matched by the text of their rowName child, and the first match wins, so a name
    // used in two open folders would be ambiguous.
    QQuickItem* row = app::testing::findItemBelow(harness_.window()->contentItem(), [&](QQuickItem* i) {
      return (i->objectName() == "fileRow" || i->objectName() == "folderRow") && i->isVisible() &&
             i->findChild<QQuickItem*>("rowName") != nullptr &&
             i->findChild<QQuickItem*>("rowName")->property("text").toString() == name;
    });
    ASSERT_NE(row, nullptr) << name.toStdString();
    click(row);
  }
  // Previews `path` and waits until the item `expected` shows it.
  void showFile(const QString& path, const char* screenshot, const QString& expected) {
    inspector_->showFile(path);
    FilePreviewModel* preview = inspector_->filesPanel().preview();
    ASSERT_NE(preview, nullptr);
    // Both conditions are needed: the status leaves "loading" on failure as well as on success,
    // and the expected item tells which outcome was reached. The preview is fetched after
    // showFile(), since that call may replace the previous one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->status() != "loading" && shown(expected) != nullptr; }, 30000))
        << expected.toStdString();
    harness_.settle(1000);  // pages drawn
    harness_.screenshot(screenshot);
  }

  // Every warning seen since the fixture was made.
  QStringList viewWarnings() const { return warnings_.warnings(); }

  // Declaration order matters here, as members are destroyed in reverse. The harness with its
  // views goes first, then the warning collector, then the model the views were bound to, and last
  // the fields that the model's services reach through `this`.
  fs::path root_;
  workspace::InspectorState state_{workspace::InspectorPanel::progress, true};
  QString shown_;
  std::vector<std::string> opened_;
  std::unique_ptr<InspectorModel> inspector_;
  app::testing::WarningCollector warnings_;
  app::testing::ViewHarness harness_;
};

// detail and file are separate: a path given only as detail leaves filePath unset.
AgentTimelineStep timelineStep(std::string id, std::string label, AgentTimelineStep::Status status,
                               AgentTimelineStep::Kind kind, std::optional<std::string> detail = std::nullopt,
                               std::optional<std::string> file = std::nullopt) {
  AgentTimelineStep out;
  out.id = std::move(id);
  out.label = std::move(label);
  out.status = status;
  out.kind = kind;
  out.detail = std::move(detail);
  out.filePath = std::move(file);
  return out;
}

TEST_F(InspectorViewTest, EveryPanelShowsAndTheFilesTabPreviewsDocuments) {
  using S = AgentTimelineStep::Status;
  using K = AgentTimelineStep::Kind;
  ASSERT_NO_FATAL_FAILURE(load());
  // The empty state is checked first, so that its absence after show() can be put down to the new
  // rows.
  EXPECT_NE(shown("progressEmpty"), nullptr);

  // Of these five steps only s3 has a filePath; s1 names its file in the detail alone. The click
  // on viewFileButton below must therefore report docs/verslag.docx.
  inspector_->progressPanel().show(
      {{"Read the quarterly figures", AgentTodo::Status::completed},
       {"Write the report", AgentTodo::Status::inProgress},
       {"Check the totals", AgentTodo::Status::pending}},
      {timelineStep("s1", "read_file", S::completed, K::tool, "data/uitgaven.xlsx"),
       timelineStep("s2", "thinking", S::completed, K::note),
       timelineStep("s3", "write_file", S::completed, K::tool, "docs/verslag.docx", "docs/verslag.docx"),
       timelineStep("s4", "run_local_command", S::error, K::tool, "exit code 1"),
       timelineStep("s5", "web_search", S::running, K::tool)},
      true);
  harness_.settle(300);
  EXPECT_EQ(shown("progressEmpty"), nullptr);
  ASSERT_NE(shown("tasksHeading"), nullptr);
  harness_.screenshot("inspector-progress");

  // The eye button of the written document opens it in the files tab.
  ASSERT_NO_FATAL_FAILURE(click(shown("viewFileButton")));
  EXPECT_EQ(shown_, "docs/verslag.docx");
  EXPECT_EQ(state_.panel, workspace::InspectorPanel::files);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("filePreviewPane") != nullptr; }, 5000));
  // A Word document is shown in the same pdfPreview item as a PDF. The pane can appear well before
  // its content, hence the separate and much longer wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("pdfPreview") != nullptr; }, 30000));
  harness_.settle(1500);
  harness_.screenshot("inspector-files-docx");

  // Back to the tree; a folder opens and a file in it shows.
  ASSERT_NO_FATAL_FAILURE(click(shown("backToFilesButton")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("fileTree") != nullptr; }, 5000));
  EXPECT_TRUE(shown_.isEmpty());
  // The folder has to be opened first, because the tree holds no rows for what lies in a collapsed
  // folder and the next clickRow() would find nothing.
  ASSERT_NO_FATAL_FAILURE(clickRow("data"));
  harness_.screenshot("inspector-files-tree");
  ASSERT_NO_FATAL_FAILURE(clickRow("uitgaven.xlsx"));
  // A path chosen in the tree arrives with a leading slash, while the step's path above was kept
  // as given, without one. Both forms must lead to a preview.
  EXPECT_EQ(shown_, "/data/uitgaven.xlsx");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("sheetPreview") != nullptr; }, 30000));
  harness_.settle(300);
  harness_.screenshot("inspector-files-xlsx");

  ASSERT_NO_FATAL_FAILURE(showFile("verslag.pdf", "inspector-files-pdf", "pdfPreview"));
  ASSERT_NO_FATAL_FAILURE(click(shown("openDefaultAppButton")));
  // Comparing the whole list also proves that none of the earlier previews opened anything outside
  // the inspector. The path is absolute although the preview was asked for by a relative one.
  EXPECT_EQ(opened_, std::vector<std::string>{(root_ / "verslag.pdf").string()});

  ASSERT_NO_FATAL_FAILURE(showFile("grafiek.png", "inspector-files-picture", "imagePreview"));
  QQuickItem* picture = shown("imagePreview");
  ASSERT_NE(picture, nullptr);
  // The item can be visible before its picture has been decoded, so the load status is awaited
  // separately.
  ASSERT_TRUE(QTest::qWaitFor([&] { return picture->property("status").toInt() == 1; }, 10000));  // Image.Ready

  // Anything else goes to its default application.
  ASSERT_NO_FATAL_FAILURE(showFile("Makefile", "inspector-files-other", "openOtherButton"));
  ASSERT_NO_FATAL_FAILURE(click(shown("openOtherButton")));
  EXPECT_EQ(opened_.back(), (root_ / "Makefile").string());

  ASSERT_NO_FATAL_FAILURE(showFile("notities.md", "inspector-files-text", "textPreview"));
  // The path climbs out of the work folder and the fixture writes no such file; the view must say
  // so instead of staying on the previous text.
  ASSERT_NO_FATAL_FAILURE(showFile("../buiten.txt", "inspector-files-missing", "previewNotFound"));

  // The commands panel has its slot (the change review and the browser are
  // the road test's, with their modules).
  for (const char* panel : {"commands"}) {
    inspector_->showPanel(panel);
    harness_.settle(150);
    // The slot's object name is the panel's name plus "Slot", here "commandsSlot".
    EXPECT_NE(shown(QString(panel) + "Slot"), nullptr) << panel;
  }
  EXPECT_EQ(viewWarnings(), QStringList{});
}

// A PDF of `pages` A4 pages, each with its number.
void writeNumberedPdf(const fs::path& file, int pages) {
  // The writer is declared before the painter, so the painter is destroyed first and ends the
  // document before the writer goes.
  QPdfWriter writer(QString::fromStdString(file.string()));
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  for (int page = 0; page < pages; ++page) {
    // The writer starts on its first page, so 24 pages take 23 calls; a call for page 0 would
    // leave a blank sheet in front.
    if (page > 0) writer.newPage();
    painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 3), QColor("#2463eb"));
    painter.setFont(QFont(QStringLiteral("Sans"), 96));
    painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::AlignCenter, QString::number(page + 1));
  }
}

// A preview closed, or replaced by the next, while its pages are still
// being drawn on the image reader's thread: each round makes a PDF view,
// lets its first pages start and destroys it. Nothing the drawing reads may
// go with the view.
TEST_F(InspectorViewTest, APdfPreviewThatGoesWhileItsPagesAreDrawnTakesNothingTheDrawingReads) {
  const fs::path pdf = root_ / "lang.pdf";
  writeNumberedPdf(pdf, 24);
  const QUrl source = QUrl::fromLocalFile(QString::fromStdString(pdf.string()));
  const QUrl view("qrc:/Corvane/Inspector/PdfPreview.qml");
  QObject* first = harness_.load(view, {{"source", source}}, {560, 760});
  ASSERT_NE(first, nullptr) << harness_.errors().join("\n").toStdString();
  // Waiting for all 24 pages shows that the file and the view work before the rounds start, so a
  // later failure points at the destruction.
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->property("pageCount").toInt() == 24; }, 30000));
  QQmlComponent component(&harness_.engine(), view);
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  for (int round = 0; round < 200; ++round) {
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{"source", source}}));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    ASSERT_NE(item, nullptr);
    item->setSize({540, 740});
    // The parent item only places the view in the window's scene, where it gets drawn. Ownership
    // stays with `made`, which destroys the view at the end of the round.
    item->setParentItem(harness_.window()->contentItem());
    // The wait runs from 0 to 24 ms and starts again, so 200 rounds try each delay eight times and
    // the view goes at different stages of the drawing.
    QTest::qWait(round % 25);
  }
  // Gives drawing that outlived its view time to finish and to report warnings before they are
  // counted.
  harness_.settle(300);
  EXPECT_EQ(viewWarnings(), QStringList{});
}

TEST_F(InspectorViewTest, AChatWithoutAWorkFolderSaysSo) {
  inspector_->setFolder(std::nullopt);
  // state_ is changed without going through the model, so refresh() has to follow for the model to
  // take it up before the view loads.
  state_ = {workspace::InspectorPanel::files, true};
  inspector_->refresh();
  ASSERT_NO_FATAL_FAILURE(load());
  EXPECT_NE(shown("noWorkspace"), nullptr);
  EXPECT_EQ(shown("fileTree"), nullptr);
  EXPECT_EQ(viewWarnings(), QStringList{});
}

}  // namespace
}  // namespace corvane::inspector
