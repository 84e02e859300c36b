// The inspector in the real window, offscreen on the embedded backend with
// a scripted local model server: a run writes a file into the chat's work
// folder; the toolbar's tab buttons open the progress tab with the run's
// steps and the files tab with the folder's files, one of which previews.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include <QQuickItem>
#include <QTest>

#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/chat_page_model.h"
#include "chatscreen/chat_screen_host.h"
#include "chatscreen/chat_screen_views.h"
#include "corvane/commands/command_manager.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "inspector/inspector_model.h"
#include "inspector/progress_panel_model.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "workspace/workspace_model.h"

namespace corvane::app {
namespace {

using core::JSONValue;

using testing::ScriptedModel;

bool loaded(const std::string& name) { return testing::libraryLoaded(name); }

class InspectorRoadTest : public ::testing::Test {
 protected:
  InspectorRoadTest() {
    // The browser tab's web engine, as root (the app's own start does the same).
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    model.setAnswer("De samenvatting staat in de werkmap.");
    app.chooseWorkFolder(work);
    std::filesystem::create_directories(work / "docs");
    std::filesystem::copy_file(std::filesystem::path(CORVANE_SOURCE_DIR) / "tools/documents/tests/data/verslag.docx",
                               work / "docs/verslag.docx");
    std::ofstream(work / "notities.md") << "# Notities\n";
  }

  chatrun::ChatRunCoordinator& coordinator() { return app->chatScreens()->coordinator(); }
  chatscreen::OpenChat* openChat() { return app->chatScreens()->openChat(); }
  bool runOver() {
    chatscreen::OpenChat* chat = openChat();
    return chat != nullptr && chat->messageCount() == 1 && !chat->running() && !coordinator().isRunning(chat->chatId());
  }
  // The visible tree row whose name is `name`.
  QQuickItem* treeRow(const QString& name) {
    return testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* item) {
      if ((item->objectName() != "fileRow" && item->objectName() != "folderRow") || !item->isVisible()) return false;
      auto* label = item->findChild<QQuickItem*>("rowName");
      return label != nullptr && label->property("text").toString() == name;
    });
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "Rapport";
  ScriptedModel model{"Samenvatting"};
  testing::RoadApp app{temp.path(), model.server.baseUrl()};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  workspace::WorkspaceModel*& workspace = app.workspace;
};

TEST_F(InspectorRoadTest, TheToolbarTabsShowTheRunsStepsAndTheFolderWithAPreview) {
  testing::WarningCollector warnings;
  model.setScript({ScriptedModel::toolCall(
      "write_file", JSONValue::object({{"file_path", "/samenvatting.md"}, {"content", "# Samenvatting\n\nKort.\n"}}))});
  ASSERT_NO_FATAL_FAILURE(app.signIn());
  ASSERT_NO_FATAL_FAILURE(app.send("Vat het verslag samen"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<int>(model.requests().size()) >= 2 && runOver(); }, 60000))
      << "error: " << coordinator().lastError().value_or("-");
  ASSERT_TRUE(std::filesystem::exists(work / "samenvatting.md"));
  harness->settle(300);
  EXPECT_EQ(app.shown("inspectorView"), nullptr);  // closed until a tab is chosen

  // The progress tab: the run's file step, finished.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("inspectorTab_progress")));
  ASSERT_NE(app.waitShown("progressPanel"), nullptr);
  auto* views = qobject_cast<chatscreen::OpenChatViews*>(openChat()->viewsObject());
  ASSERT_NE(views, nullptr);
  inspector::InspectorModel* inspector = views->inspector();
  ASSERT_NE(inspector, nullptr);
  EXPECT_TRUE(inspector->open());
  EXPECT_EQ(inspector->panel(), "progress");
  ASSERT_NE(app.waitShown("stepRow"), nullptr);
  const auto& activity = inspector->progressPanel().sections().activity;
  ASSERT_FALSE(activity.empty());
  EXPECT_EQ(activity.front().status, app->chatScreens()->texts()("AGENT_PROGRESS.STATUS.COMPLETED"));
  harness->settle(200);
  harness->screenshot("inspector-window-progress");

  // The files tab: the chat's folder, with the written file.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("inspectorTab_files")));
  ASSERT_NE(app.waitShown("fileTree"), nullptr);
  EXPECT_EQ(inspector->panel(), "files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return treeRow("samenvatting.md") != nullptr; }, 10000));
  EXPECT_NE(treeRow("notities.md"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(treeRow("docs")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return treeRow("verslag.docx") != nullptr; }, 10000));
  harness->screenshot("inspector-window-files");
  // The office drawing library comes with the first document shown. The
  // PDF view draws its pages through Qt's image reader, whose PDF plugin
  // is in already (it loads every image format plugin when it guesses the
  // format of a picture): QtPdf's Quick module is never needed.
  EXPECT_FALSE(loaded("libQt6PdfQuick"));
  EXPECT_FALSE(loaded("libcorvane_office_drawing"));
  ASSERT_NO_FATAL_FAILURE(app.click(treeRow("verslag.docx")));
  EXPECT_EQ(openChat()->page().shownFile(), "/docs/verslag.docx");
  ASSERT_NE(app.waitShown("pdfPreview", 30000), nullptr);
  harness->settle(1500);
  harness->screenshot("inspector-window-files-docx");
  EXPECT_FALSE(loaded("libQt6PdfQuick"));
  EXPECT_TRUE(loaded("libcorvane_office_drawing"));

  // Back to the tree; the toolbar's tab closes the inspector again.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("backToFilesButton")));
  ASSERT_NE(app.waitShown("fileTree"), nullptr);
  EXPECT_TRUE(openChat()->page().shownFile().isEmpty());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("inspectorTab_files")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("inspectorView") == nullptr; }, 5000));
  EXPECT_FALSE(inspector->open());
  for (const QString& warning : warnings.warnings()) ADD_FAILURE() << warning.toStdString();
}

// The other tabs of the toolbar show their panels in the same place: the
// change review, the chat's local commands and the browser.
TEST_F(InspectorRoadTest, TheOtherTabsShowTheirPanels) {
  model.setScript({ScriptedModel::toolCall(
      "write_file", JSONValue::object({{"file_path", "/notities.md"}, {"content", "# Notities\n\nBijgewerkt.\n"}}))});
  ASSERT_NO_FATAL_FAILURE(app.signIn());
  ASSERT_NO_FATAL_FAILURE(app.send("Vat het verslag samen"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<int>(model.requests().size()) >= 2 && runOver(); }, 60000));
  harness->settle(200);
  for (const char* panel : {"changes", "commands", "browser"}) {
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("inspectorTab_") + panel)));
    QQuickItem* slot = app.waitShown(QString(panel) + "Slot");
    ASSERT_NE(slot, nullptr) << panel;
    // Only the chosen panel is made.
    for (const char* other : {"changes", "commands", "progress", "files", "browser"}) {
      if (std::string(other) != panel) {
        EXPECT_EQ(app.shown(QString(other) + "Slot"), nullptr) << other;
      }
    }
    // The browser tab holds the window's one browser panel.
    if (std::string(panel) == "browser") {
      EXPECT_NE(app.waitShown("browserPanelView", 10000), nullptr);
    }
    harness->settle(500);
    harness->screenshot(QStringLiteral("inspector-window-") + panel);
  }
  // However narrow the window, the inspector keeps 360 points.
  harness->window()->resize(820, 700);
  harness->settle(300);
  QQuickItem* pane = app.shown("inspectorPane");
  ASSERT_NE(pane, nullptr);
  EXPECT_GE(pane->width(), 360);
}

// A chat in a folder of its own, before any command: the commands tab's
// safety section shows and changes that folder's settings, not those of the
// default work folder.
TEST_F(InspectorRoadTest, TheCommandsTabKeepsTheSafetyOfTheChatsOwnFolder) {
  testing::WarningCollector warnings;
  const auto reports = temp.path() / "rapporten";
  std::filesystem::create_directories(reports);
  const std::string approved = app->runtime().store().approveRoot(reports.string());
  app->runtime().reloadRoots();
  ASSERT_NO_FATAL_FAILURE(app.signIn());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("placePicker")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("folderItem_1", 5000)));
  ASSERT_EQ(workspace->place().kind, workspace::ChatPlace::Kind::folder);
  ASSERT_NO_FATAL_FAILURE(app.send("Wat staat er in de map?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 60000));
  harness->settle(200);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("inspectorTab_commands")));
  QQuickItem* section = app.waitShown("commandSafetySection");
  ASSERT_NE(section, nullptr);
  EXPECT_NE(app.shown("commandsEmpty"), nullptr);
  auto* form = section->property("settings").value<QObject*>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->property("folder").toString().toStdString(), approved);
  ASSERT_NO_FATAL_FAILURE(app.click(testing::findItemBelow(
      section, [](QQuickItem* i) { return i->objectName() == "commandSafetyTitle"; })));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->property("loaded").toBool(); }, 5000))
      << form->property("error").toString().toStdString();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("useSandbox", 5000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->property("useSandbox").toBool(); }, 5000));
  harness->settle(200);
  harness->screenshot("inspector-commands-own-folder");
  auto& manager = app->runtime().commands();
  const auto scope = coordinator().commandScope();
  EXPECT_FALSE(manager.folderSettings(scope, approved, app->runtime().store()).settings.useSandbox);
  const std::string fallback = app->runtime().store().defaultRoot().value_or("");
  ASSERT_FALSE(fallback.empty());
  EXPECT_TRUE(manager.folderSettings(scope, fallback, app->runtime().store()).settings.useSandbox);
  EXPECT_TRUE(warnings.warnings().filter("qrc:/").isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// Each chat keeps the file its files tab shows: another chat shown in
// between has its own inspector, and going back opens the first chat's
// inspector on its file again.
TEST_F(InspectorRoadTest, EachChatKeepsItsShownFileAcrossTheChatsShown) {
  ASSERT_NO_FATAL_FAILURE(app.signIn());
  ASSERT_NO_FATAL_FAILURE(app.send("Vat het verslag samen"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 60000));
  const std::string first = openChat()->chatId();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("inspectorTab_files")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return treeRow("notities.md") != nullptr; }, 10000));
  ASSERT_NO_FATAL_FAILURE(app.click(treeRow("notities.md")));
  QQuickItem* name = app.waitShown("previewName", 10000);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->property("text").toString(), QStringLiteral("notities.md"));
  // The workspace keeps it, for this chat only.
  EXPECT_EQ(workspace->shownFile(first), "/notities.md");

  // A second chat: its inspector is closed and shows no file.
  workspace->setDestination(workspace::Destination::of(workspace::Destination::Kind::start));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("startComposer") != nullptr; }, 10000));
  ASSERT_NO_FATAL_FAILURE(app.send("Schrijf een korte brief"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() != nullptr && openChat()->chatId() != first && runOver(); }, 60000));
  const std::string second = openChat()->chatId();
  EXPECT_TRUE(openChat()->page().shownFile().isEmpty());
  EXPECT_EQ(app.shown("inspectorView"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("inspectorTab_files")));
  ASSERT_NE(app.waitShown("fileTree"), nullptr);
  EXPECT_EQ(app.shown("filePreviewPane"), nullptr);

  // Back to the first chat: its files tab, open on its file.
  workspace->setDestination(workspace::Destination::chat(first));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() != nullptr && openChat()->chatId() == first; }, 10000));
  EXPECT_EQ(openChat()->page().shownFile(), QStringLiteral("/notities.md"));
  name = app.waitShown("previewName", 10000);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->property("text").toString(), QStringLiteral("notities.md"));
  harness->settle(300);
  harness->screenshot("inspector-window-file-kept-per-chat");

  // And the second chat again: its tree, no file.
  workspace->setDestination(workspace::Destination::chat(second));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() != nullptr && openChat()->chatId() == second; }, 10000));
  ASSERT_NE(app.waitShown("fileTree"), nullptr);
  EXPECT_EQ(app.shown("filePreviewPane"), nullptr);
  EXPECT_TRUE(workspace->shownFile(second).empty());

  // A file the workspace is given for the shown chat (as an opened link
  // gives it) shows at once; the preview's way back removes the entry.
  workspace->setShownFile(second, "notities.md");
  name = app.waitShown("previewName", 10000);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->property("text").toString(), QStringLiteral("notities.md"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("backToFilesButton")));
  ASSERT_NE(app.waitShown("fileTree"), nullptr);
  EXPECT_TRUE(workspace->shownFile(second).empty());
  EXPECT_EQ(workspace->shownFile(first), "/notities.md");
}

}  // namespace
}  // namespace corvane::app
