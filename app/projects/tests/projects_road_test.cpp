// The projects on the window's road, offscreen: the embedded backend with
// chats of the signed-in user, the sidebar leading to the projects, a
// project made in the editor with two folders, three chats linked through
// the link sheet and shown on the project's page, and the project deleted
// again while its chats stay.
#include <gtest/gtest.h>

#include <set>

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include "corvane/backend/local_backend.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "projects/projects_model.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "ui/icon_map.h"
#include "ui/ui_thread_poster.h"
#include "workspace/workspace_model.h"
#include "ui/screen_models.h"

namespace corvane::app {
namespace {

using backend::DocumentValue;

class ProjectsRoadTest : public ::testing::Test {
 protected:
  ProjectsRoadTest() {
    app.chooseWorkFolder(work);
  }

  projects::ProjectsModel* model() { return app::ScreenModels::shared().lastMade<projects::ProjectsModel>("projects"); }

  void seedChats() {
    const auto& user = workspace->user();
    foundation::FlamelinkStore records(app.local(), user.uid, user.tenant);
    for (const auto& [id, title] : std::vector<std::pair<std::string, std::string>>{
             {"road-a", "Huiswerkplanning"}, {"road-b", "Verslag biologie"}, {"road-c", "Presentatie Frans"}, {"road-d", "Losse vraag"}}) {
      records.create("chats", id, foundation::RecordFields{{"id", DocumentValue(id)}, {"titel", DocumentValue(title)}});
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->chats()->cloudChats().size() == 4; }, 20000));
  }

  void doubleClick(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseDClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
  }

  // A project saved in the store the way the editor saves one.
  agent::DesktopProject storedProject(const std::string& name, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    agent::RuntimeStore& store = app->runtime().store();
    const std::string root = store.approveRoot(folder.string());
    return store.saveProject(std::nullopt, name, {root}, root, "",
                             {workspace->user().uid, workspace->user().tenant, "production"});
  }

  // What the button's symbol draws: the theme's file, else its glyph.
  static std::string drawnSymbol(QQuickItem* button) {
    const QUrl source = QQmlProperty(button, "icon.source", qmlEngine(button)).read().toUrl();
    const std::string symbol = source.path().mid(1).toStdString();
    const IconMap icons;
    const auto file = icons.file(symbol);
    return file ? file->string() : icons.glyph(symbol);
  }

  // Each of `buttons` draws a symbol of its own: with their texts gone (a
  // narrow window, `iconsOnly`) two alike would be told apart by nothing.
  void expectOwnSymbols(std::initializer_list<const char*> buttons, bool iconsOnly) {
    std::set<std::string> drawn;
    for (const char* name : buttons) {
      QQuickItem* const button = app.waitShown(name);
      ASSERT_NE(button, nullptr) << name;
      if (iconsOnly) {
        EXPECT_EQ(button->property("display").toInt(), 0) << name << " shows its text";  // IconOnly
      }
      const std::string symbol = drawnSymbol(button);
      EXPECT_FALSE(symbol.empty()) << name;
      EXPECT_TRUE(drawn.insert(symbol).second) << name << " draws what another button draws: " << symbol;
    }
  }

  void type(QQuickItem* field, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(app.click(field));
    for (const QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
    harness->settle(100);
  }

  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  testing::ScriptedModel modelServer;
  // What the folder picker answers (none: cancelled), and where it opened.
  std::optional<std::string> chosenFolder;
  std::vector<std::optional<std::string>> pickerStarts;
  // Whether the desktop has something to open an address with (a folder:
  // its file manager), and what it was handed.
  bool desktopOpens = true;
  std::vector<std::string> opened;
  testing::RoadApp app{temp.path(), modelServer.baseUrl(), [this](CorvaneApplication::Options& options) {
                         options.chooseFolder = [this](const std::optional<std::string>& startIn) {
                           pickerStarts.push_back(startIn);
                           return chosenFolder;
                         };
                         options.openURL = [this](const std::string& address) {
                           opened.push_back(address);
                           return desktopOpens;
                         };
                       }};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  workspace::WorkspaceModel*& workspace = app.workspace;
};

TEST_F(ProjectsRoadTest, AProjectWithTwoFoldersAndThreeLinkedChatsShowsThem) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_NO_FATAL_FAILURE(seedChats());

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NE(app.waitShown("projectsScreen"), nullptr);
  projects::ProjectsModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  ASSERT_NE(app.waitShown("projectsEmpty"), nullptr);
  EXPECT_EQ(app.waitShown("projectsEmptyTitle")->property("text").toString(), shownModel->text("DESKTOP_PROJECTS.EMPTY_TITLE"));
  EXPECT_EQ(app.shown("projectsIntro"), nullptr);
  harness->settle(100);
  harness->screenshot("projects-empty");
  // The toolbar stays, with nothing selected to act on.
  for (const char* name : {"projectsNewChat", "projectsEdit", "projectsDelete"})
    EXPECT_FALSE(app.waitShown(name)->isEnabled()) << name << " with no projects";

  // The editor, from the empty state's action: a name and two folders (the
  // folder dialog's answers).
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsEmptyNew")));
  ASSERT_NE(app.waitShown("projectNameField"), nullptr);
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("projectNameField"), "Schoolwebsite"));
  // Without a folder Save waits, and the sheet says a folder is needed.
  EXPECT_FALSE(app.waitShown("projectSave")->isEnabled());
  ASSERT_NE(app.waitShown("projectFolderRequired"), nullptr);
  EXPECT_EQ(app.shown("projectFolderRequired")->property("text").toString(),
            shownModel->text("DESKTOP_PROJECTS.DIALOG.FOLDER_REQUIRED"));
  // That line alone says the list is empty.
  EXPECT_EQ(testing::findItemBelow(harness->window()->contentItem(),
                                   [&](QQuickItem* item) {
                                     return item->isVisible() && item->property("text").toString() ==
                                                                     shownModel->text("DESKTOP_PROJECTS.DIALOG.NO_FOLDERS");
                                   }),
            nullptr);
  for (const char* name : {"site", "docs"}) {
    const auto folder = temp.path() / "folders" / name;
    std::filesystem::create_directories(folder);
    shownModel->addEditorFolder(QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString());
  }
  // A pasted name longer than the limit keeps its first 120 characters.
  {
    QQuickItem* const field = app.waitShown("projectNameField");
    QGuiApplication::clipboard()->setText(QString(150, QLatin1Char('p')));
    ASSERT_NO_FATAL_FAILURE(app.click(field));
    QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(harness->window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->property("text").toString(), QString(120, QLatin1Char('p')));
    QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(harness->window(), Qt::Key_Backspace);
    ASSERT_NO_FATAL_FAILURE(type(field, "Schoolwebsite"));
    ASSERT_EQ(field->property("text").toString(), QStringLiteral("Schoolwebsite"));
  }
  EXPECT_EQ(app.shown("projectFolderRequired"), nullptr);
  EXPECT_TRUE(app.waitShown("projectSave")->isEnabled());
  ASSERT_NE(app.waitShown("projectInstructionsCounter"), nullptr);
  EXPECT_EQ(app.shown("projectInstructionsCounter")->property("text").toString(), QStringLiteral("0 / 20000"));
  // The instructions field shows the name field's box: the same fill and
  // border at rest, the same thicker coloured border while typing in it.
  QQuickItem* const nameField = app.waitShown("projectNameField");
  QQuickItem* const instructions = app.waitShown("projectInstructionsField");
  ASSERT_TRUE(nameField && instructions);
  const auto frame = [](QQuickItem* field) { return field->property("background").value<QQuickItem*>(); };
  const auto border = [&](QQuickItem* field, const char* name) {
    return frame(field)->property("border").value<QObject*>()->property(name);
  };
  ASSERT_NE(frame(instructions), nullptr) << "the instructions field has no box";
  EXPECT_TRUE(frame(instructions)->isVisible());
  EXPECT_EQ(frame(instructions)->height(), instructions->height());
  EXPECT_EQ(frame(instructions)->property("color"), frame(nameField)->property("color"));
  EXPECT_EQ(border(instructions, "width").toReal(), 1.0);
  const QVariant resting = border(instructions, "color");
  ASSERT_NO_FATAL_FAILURE(type(instructions, "Kort"));
  EXPECT_EQ(app.shown("projectInstructionsCounter")->property("text").toString(), QStringLiteral("4 / 20000"));
  EXPECT_EQ(border(instructions, "width").toReal(), 2.0);
  const QVariant focused = border(instructions, "color");
  EXPECT_NE(focused, resting);
  EXPECT_EQ(border(nameField, "width").toReal(), 1.0);
  EXPECT_EQ(border(nameField, "color"), resting);
  ASSERT_NO_FATAL_FAILURE(app.click(nameField));
  EXPECT_EQ(border(nameField, "color"), focused);
  EXPECT_EQ(border(instructions, "width").toReal(), 1.0);
  EXPECT_EQ(border(instructions, "color"), resting);
  harness->settle(200);
  harness->screenshot("project-editor");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectSave")));
  ASSERT_NE(app.waitShown("projectPage"), nullptr) << shownModel->editorError().toStdString();
  ASSERT_NE(app.waitShown("projectFolder-site"), nullptr);
  ASSERT_NE(app.waitShown("projectFolder-docs"), nullptr);
  // A folder row's menu names the folder it starts a chat in.
  {
    QQuickItem* const row = app.waitShown("projectFolder-docs");
    const QPointF spot = row->mapToScene(QPointF(40, row->height() / 2));
    QTest::mouseClick(harness->window(), Qt::RightButton, {}, spot.toPoint());
    QQuickItem* const item = app.waitShown("projectFolderNewChat-docs");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("text").toString(), shownModel->text("DESKTOP_SIDEBAR.NEW_CHAT_IN", {{"name", "docs"}}));
    ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("projectFolderNewChat-docs") == nullptr; }, 5000));
  }
  ASSERT_NE(app.waitShown("projectNoChats"), nullptr);

  // Three chats linked through the sheet.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectLinkChats")));
  ASSERT_NE(app.waitShown("linkChatsSearch"), nullptr);
  // The sheet's title names the project.
  const QString title = shownModel->text("NATIVE.HISTORY.LINK_CHATS_TITLE", {{"name", "Schoolwebsite"}});
  EXPECT_NE(testing::findItemBelow(harness->window()->contentItem(),
                                   [&](QQuickItem* i) { return i->isVisible() && i->property("text").toString() == title; }),
            nullptr)
      << title.toStdString();
  EXPECT_EQ(app.shown("linkChatsSelected"), nullptr);
  for (const char* id : {"road-a", "road-b", "road-c"})
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString("linkChat-") + id)));
  // Each row's title starts at its left and its date keeps clear of the
  // check box.
  {
    QQuickItem* const row = app.waitShown("linkChat-road-a");
    ASSERT_NE(row, nullptr);
    auto* const indicator = row->property("indicator").value<QQuickItem*>();
    ASSERT_NE(indicator, nullptr);
    const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const QRectF rowBox = box(row);
    const QRectF titleText = box(app.waitShown("linkChatTitle-road-a"));
    const QRectF date = box(app.waitShown("linkChatModified-road-a"));
    EXPECT_LE(titleText.left() - rowBox.left(), row->property("leftPadding").toReal() + 1);
    EXPECT_GT(date.width(), 0);
    EXPECT_LE(date.right(), box(indicator).left());
  }
  ASSERT_NE(app.waitShown("linkChatsSelected"), nullptr);
  EXPECT_EQ(app.shown("linkChatsSelected")->property("text").toString(),
            shownModel->text("NATIVE.HISTORY.SELECTED", {{"count", 3}}));
  harness->settle(100);
  harness->screenshot("project-link-chats");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("linkChatsConfirm")));
  for (const char* id : {"road-a", "road-b", "road-c"})
    ASSERT_NE(app.waitShown(QString("projectChat-") + id), nullptr) << id;
  EXPECT_EQ(app.shown("projectChat-road-d"), nullptr);
  ASSERT_EQ(workspace->projects().size(), 1u);
  EXPECT_EQ(workspace->projects()[0].chatIds.size(), 3u);
  EXPECT_EQ(workspace->projects()[0].folders.size(), 2u);
  EXPECT_EQ(workspace->projects()[0].instructions, "Kort");
  harness->settle(200);
  harness->screenshot("project-page");

  // The list shows the project; deleting it keeps its chats.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectBack")));
  ASSERT_NE(app.waitShown(QString::fromStdString("project-" + workspace->projects()[0].id)), nullptr);
  harness->settle(100);
  harness->screenshot("project-list");
  EXPECT_NE(app.shown("projectsIntro"), nullptr);
  // The row's menu asks before deleting and names the project.
  {
    QQuickItem* const row = app.waitShown(QString::fromStdString("project-" + workspace->projects()[0].id));
    const QPointF middle = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(harness->window(), Qt::RightButton, {}, middle.toPoint());
    ASSERT_NE(app.waitShown("projectRowDelete"), nullptr);
    EXPECT_EQ(app.shown("projectPage"), nullptr) << "a right click only opens the menu";
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectRowDelete")));
    EXPECT_EQ(app.shown("projectPage"), nullptr) << "the menu's choice does not reach the row below";
    ASSERT_NE(app.waitShown("projectDeleteMessage"), nullptr);
    EXPECT_TRUE(app.shown("projectDeleteMessage")->property("text").toString().contains("Schoolwebsite"));
    harness->settle(100);
    harness->screenshot("project-list-delete");
    ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("projectDeleteMessage") == nullptr; }, 5000));
    EXPECT_EQ(workspace->projects().size(), 1u);
  }
  ASSERT_NO_FATAL_FAILURE(doubleClick(app.waitShown(QString::fromStdString("project-" + workspace->projects()[0].id))));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectDelete")));
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectDeleteConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->projects().empty(); }, 5000))
      << workspace->noticeText().toStdString() << " shown: " << shownModel->currentId().toStdString();
  EXPECT_EQ(workspace->chats()->cloudChats().size(), 4u);
  ASSERT_NE(app.waitShown("projectsEmpty"), nullptr);
}

// A project saved in the store while the screen was not shown is on the
// list when the user goes to the projects.
TEST_F(ProjectsRoadTest, TheProjectsScreenShowsWhatTheStoreHoldsWhenItAppears) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  const auto folder = temp.path() / "folders" / "site";
  std::filesystem::create_directories(folder);
  agent::RuntimeStore& store = app->runtime().store();
  const std::string root = store.approveRoot(folder.string());
  const auto saved = store.saveProject(std::nullopt, "Elders gemaakt", {root}, root, "",
                                       {workspace->user().uid, workspace->user().tenant, "production"});
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NE(app.waitShown("projectsScreen"), nullptr);
  EXPECT_NE(app.waitShown(QString::fromStdString("project-" + saved.id)), nullptr);
}

// A deletion the store refuses shows the error alert with the save-error
// text; closing it leaves the project and its page where they were.
TEST_F(ProjectsRoadTest, ARefusedDeletionShowsTheErrorAlertAndKeepsTheProject) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NE(app.waitShown("projectsScreen"), nullptr);
  projects::ProjectsModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsNew")));
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("projectNameField"), "Website"));
  const auto folder = temp.path() / "folders" / "site";
  std::filesystem::create_directories(folder);
  shownModel->addEditorFolder(QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectSave")));
  ASSERT_NE(app.waitShown("projectPage"), nullptr) << shownModel->editorError().toStdString();
  ASSERT_EQ(workspace->projects().size(), 1u);
  app->runtime().store().db().exec(
      "CREATE TEMP TRIGGER refuse_project_delete BEFORE DELETE ON projects "
      "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectDelete")));
  harness->settle(200);
  // The confirmation names the project.
  QQuickItem* const message = app.waitShown("projectDeleteMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->property("text").toString(),
            shownModel->text("DESKTOP_PROJECTS.DELETE_CONFIRM_MESSAGE", {{"name", "Website"}}));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectDeleteConfirm")));
  QQuickItem* const alert = app.waitShown("projectsErrorText");
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->property("text").toString(), shownModel->text("DESKTOP_PROJECTS.ERRORS.SAVE"));
  harness->settle(200);
  harness->screenshot("project-delete-refused");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsErrorClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownModel->error().isEmpty(); }, 5000));
  EXPECT_EQ(workspace->projects().size(), 1u);
  EXPECT_NE(app.waitShown("projectPage"), nullptr);
  EXPECT_TRUE(workspace->noticeText().isEmpty());
  app->runtime().store().db().exec("DROP TRIGGER refuse_project_delete");
}

// The project editor drops nothing unasked: a click beside it leaves it
// open, Cancel and Escape ask while a name was typed (Cancel in the
// question keeps it, Discard drops it), and Save in the question saves.
TEST_F(ProjectsRoadTest, TheProjectEditorAsksBeforeDroppingWhatWasTyped) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NE(app.waitShown("projectsScreen"), nullptr);
  projects::ProjectsModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsNew")));
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("projectNameField"), "Website"));
  // A click beside the sheet.
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, QPoint(20, 840));
  harness->settle(100);
  ASSERT_NE(app.shown("projectNameField"), nullptr);
  for (const bool escape : {false, true}) {
    if (escape)
      ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Escape));
    else
      ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectCancel")));
    ASSERT_NE(app.waitShown("unsavedChangesMessage", 5000), nullptr) << escape;
    if (escape) harness->screenshot("project-editor-unsaved");
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("unsavedChangesCancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
    ASSERT_NE(app.shown("projectNameField"), nullptr);
    EXPECT_EQ(app.shown("projectNameField")->property("text").toString(), "Website");
  }
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Escape));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("unsavedChangesDiscard")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("projectNameField") == nullptr; }, 5000));
  EXPECT_TRUE(workspace->projects().empty());

  // Save in the question saves what was typed.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsNew")));
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("projectNameField"), "Lessen"));
  const auto folder = temp.path() / "folders" / "lessen";
  std::filesystem::create_directories(folder);
  shownModel->addEditorFolder(QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString());
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Escape));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("unsavedChangesSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->projects().size() == 1; }, 5000)) << shownModel->editorError().toStdString();
  EXPECT_EQ(workspace->projects()[0].name, "Lessen");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("projectNameField") == nullptr; }, 5000));
}

// A chat started from a project's page works in the project, and the model
// is told the project's instructions with every request.
TEST_F(ProjectsRoadTest, AChatStartedOnAProjectsPageSendsTheProjectsInstructionsToTheModel) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NE(app.waitShown("projectsScreen"), nullptr);
  projects::ProjectsModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsNew")));
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("projectNameField"), "Schoolwebsite"));
  const auto folder = temp.path() / "folders" / "site";
  std::filesystem::create_directories(folder);
  shownModel->addEditorFolder(QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString());
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("projectInstructionsField"), "Antwoord kort."));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectSave")));
  ASSERT_NE(app.waitShown("projectPage"), nullptr) << shownModel->editorError().toStdString();

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectNewChat")));
  ASSERT_NE(app.waitShown("startComposer"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.send("Maak een plan voor de website."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !modelServer.requests().empty(); }, 30000));
  const std::string system = modelServer.lastSystemPrompt();
  EXPECT_NE(system.find("Antwoord kort."), std::string::npos) << system;
  EXPECT_NE(system.find("Schoolwebsite"), std::string::npos) << system;
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->activeRuns() == 0; }, 30000));
}

// The list is a table: a click selects a row, and the toolbar's new chat,
// edit and delete act on the selected project; Return opens it, Delete
// asks to delete it; with no selection the three are off.
TEST_F(ProjectsRoadTest, TheProjectsTableActsOnTheSelectedProjectFromItsToolbarAndKeys) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  const auto site = storedProject("Schoolwebsite", temp.path() / "folders" / "site");
  const auto lessons = storedProject("Lessenreeks", temp.path() / "folders" / "lessen");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NE(app.waitShown("projectsScreen"), nullptr);
  projects::ProjectsModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  // The rows are made again when the projects change: each look-up is afresh.
  const auto rowOf = [&](const agent::DesktopProject& project) {
    return app.waitShown(QString::fromStdString("project-" + project.id));
  };
  ASSERT_NE(rowOf(site), nullptr);
  ASSERT_NE(app.waitShown("projectsTableHeader"), nullptr);
  for (const char* name : {"projectsNewChat", "projectsEdit", "projectsDelete"})
    EXPECT_FALSE(app.waitShown(name)->isEnabled()) << name << " without a selection";
  EXPECT_TRUE(app.waitShown("projectsNew")->isEnabled());
  // The rows name the folder count and the chat count.
  const auto textBelow = [](QQuickItem* row, const char* name) {
    QQuickItem* found = testing::findItemBelow(row, [&](QQuickItem* i) { return i->objectName() == name; });
    return found != nullptr ? found->property("text").toString() : QString();
  };
  EXPECT_EQ(textBelow(rowOf(site), "projectFolderCount"), shownModel->text("DESKTOP_PROJECTS.FOLDER_COUNT", {{"count", 1}}));
  EXPECT_EQ(textBelow(rowOf(site), "projectChatCount"), shownModel->text("DESKTOP_PROJECTS.CHAT_COUNT", {{"count", 0}}));

  // A click selects the row and opens nothing.
  ASSERT_NO_FATAL_FAILURE(app.click(rowOf(site)));
  EXPECT_EQ(shownModel->selection().toStdString(), site.id);
  EXPECT_EQ(app.shown("projectPage"), nullptr);
  for (const char* name : {"projectsNewChat", "projectsEdit", "projectsDelete"})
    EXPECT_TRUE(app.waitShown(name)->isEnabled()) << name << " with a selection";
  harness->settle(100);
  harness->screenshot("project-list");
  // On a wide window the toolbar's buttons show their texts.
  for (const char* name : {"projectsNewChat", "projectsEdit", "projectsDelete", "projectsNew"}) {
    QQuickItem* const button = app.shown(name);
    EXPECT_EQ(button->property("display").toInt(), 2) << name;  // AbstractButton.TextBesideIcon
    EXPECT_GE(button->width(), button->implicitWidth()) << name;
  }

  // Down moves the selection; Delete asks to delete the selected project.
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Up));
  EXPECT_EQ(shownModel->selection().toStdString(), lessons.id);
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Delete));
  ASSERT_NE(app.waitShown("projectDeleteMessage"), nullptr);
  EXPECT_EQ(app.shown("projectDeleteMessage")->property("text").toString(),
            shownModel->text("DESKTOP_PROJECTS.DELETE_CONFIRM_MESSAGE", {{"name", "Lessenreeks"}}));
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Escape));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("projectDeleteMessage") == nullptr; }, 5000));
  EXPECT_EQ(workspace->projects().size(), 2u);

  // The toolbar's Edit opens the editor on the selected project.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsEdit")));
  ASSERT_NE(app.waitShown("projectNameField"), nullptr);
  EXPECT_EQ(app.shown("projectNameField")->property("text").toString(), QStringLiteral("Lessenreeks"));
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Escape));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("projectNameField") == nullptr; }, 5000));

  // Delete on the selected row, confirmed: the project goes and with it the
  // selection; Delete and Return then do nothing.
  ASSERT_NO_FATAL_FAILURE(app.click(rowOf(lessons)));
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Delete));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectDeleteConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->projects().size() == 1u; }, 5000));
  EXPECT_TRUE(shownModel->selection().isEmpty());
  for (const char* name : {"projectsNewChat", "projectsEdit", "projectsDelete"})
    EXPECT_FALSE(app.waitShown(name)->isEnabled()) << name << " after the selected project went";
  ASSERT_NO_FATAL_FAILURE(app.click(rowOf(site)));
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Up));  // the first row stays selected
  EXPECT_EQ(shownModel->selection().toStdString(), site.id);

  // Return on the selected row opens its page.
  ASSERT_NO_FATAL_FAILURE(app.click(rowOf(site)));
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Return));
  ASSERT_NE(app.waitShown("projectPage"), nullptr);
  EXPECT_EQ(app.waitShown("projectTitle")->property("text").toString(), QStringLiteral("Schoolwebsite"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectBack")));

  // The toolbar's new chat starts a chat in the selected project.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsNewChat")));
  ASSERT_NE(app.waitShown("startComposer"), nullptr);
  EXPECT_EQ(workspace->place(), workspace::ChatPlace::project(site.id));
}

// At the narrowest window the app allows, the projects list fits its area:
// the toolbar's buttons (each with a symbol of its own), the title beside the
// search field and the table's last column lie inside the screen, also
// after leaving and coming back; a
// search that finds nothing says no project was found.
TEST_F(ProjectsRoadTest, TheProjectsListFitsANarrowWindow) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {900, 600}));
  const auto site = storedProject("Schoolwebsite met een lange naam voor de leerlingen", temp.path() / "folders" / "site");
  const QString row = QString::fromStdString("project-" + site.id);
  const auto expectFits = [&] {
    QQuickItem* const screen = app.waitShown("projectsScreen");
    ASSERT_NE(app.waitShown(row), nullptr);
    for (const char* name : {"projectsTitle", "projectsSearch", "projectsNewChat", "projectsEdit", "projectsDelete",
                             "projectsNew", "projectsTableHeader", "projectsColumn-4", "projectUpdated", "projectChatCount"})
      app.expectInside(name, screen);
    const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const QRectF title = box(app.waitShown("projectsTitle"));
    EXPECT_LE(title.right(), box(app.waitShown("projectsSearch")).left()) << "the search field covers the title";
    EXPECT_GE(title.width(), std::min<qreal>(app.shown("projectsTitle")->implicitWidth(), 100));
    ASSERT_NO_FATAL_FAILURE(expectOwnSymbols({"projectsNewChat", "projectsEdit", "projectsDelete", "projectsNew"}, true));
  };
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NO_FATAL_FAILURE(expectFits());
  harness->settle(100);
  harness->screenshot("projects-narrow");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-history")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("projectsScreen") == nullptr; }, 5000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NO_FATAL_FAILURE(expectFits());
  // The project's page fits as well.
  ASSERT_NO_FATAL_FAILURE(doubleClick(app.waitShown(row)));
  ASSERT_NE(app.waitShown("projectPage"), nullptr);
  for (const char* name : {"projectBack", "projectTitle", "projectRevealAll", "projectEdit", "projectDelete", "projectNewChat"})
    app.expectInside(name, app.waitShown("projectsScreen"));
  ASSERT_NO_FATAL_FAILURE(expectOwnSymbols({"projectRevealAll", "projectEdit", "projectDelete", "projectNewChat"}, false));
  harness->settle(100);
  harness->screenshot("project-page-narrow");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectBack")));

  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("projectsSearch"), "xyz"));
  ASSERT_NE(app.waitShown("projectsNoResults"), nullptr);
  EXPECT_EQ(app.shown("projectsNoResults")->property("text").toString(), model()->text("DESKTOP_PROJECTS.NO_RESULTS"));
}

// "Show in folder" on a project's page opens its folder; on a desktop with
// nothing to open it the screen says so, naming the folder.
TEST_F(ProjectsRoadTest, ShowInFolderSaysSoWhenTheDesktopHasNothingToShowTheFolder) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  const auto folder = temp.path() / "folders" / "site";
  const auto site = storedProject("Website", folder);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NO_FATAL_FAILURE(doubleClick(app.waitShown(QString::fromStdString("project-" + site.id))));
  ASSERT_NE(app.waitShown("projectPage"), nullptr);
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "a file manager" : "no file manager");
    desktopOpens = opens;
    opened.clear();
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectRevealAll")));
    harness->settle(200);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(QUrl(QString::fromStdString(opened.front())).toLocalFile().toStdString(),
              std::filesystem::canonical(folder).parent_path().string());
    if (opens) {
      EXPECT_EQ(app.shown("projectsErrorText"), nullptr);
      continue;
    }
    QQuickItem* const alert = app.waitShown("projectsErrorText");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->property("text").toString(),
              model()->text("DESKTOP_FILE_VIEWER.NO_FILE_MANAGER",
                                {{"path", QString::fromStdString(std::filesystem::canonical(folder).string())}}));
    harness->screenshot("project-reveal-no-file-manager");
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsErrorClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->error().isEmpty(); }, 5000));
  }
}

// "Approve folder" on a project page asks for the folder in the picker:
// another folder chosen is approved and the notice says the row's is not;
// the row's own folder chosen takes the warning away.
TEST_F(ProjectsRoadTest, ApprovingAProjectFolderGoesThroughTheFolderPicker) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  const auto site = storedProject("Schoolwebsite", temp.path() / "folders" / "site");
  const std::string row = site.folders[0];
  // The approval was withdrawn since (the settings' folder list).
  app->runtime().store().removeRoot(row);
  app->runtime().reloadRoots();
  const auto other = temp.path() / "folders" / "other";
  std::filesystem::create_directories(other);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  ASSERT_NO_FATAL_FAILURE(doubleClick(app.waitShown(QString::fromStdString("project-" + site.id))));
  ASSERT_NE(app.waitShown("projectPage"), nullptr);
  ASSERT_NE(app.waitShown("projectFolderNotApproved-site"), nullptr);

  chosenFolder = other.string();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectFolderApprove-site")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->noticeText().isEmpty(); }, 5000));
  ASSERT_EQ(pickerStarts.size(), 1u);
  EXPECT_EQ(pickerStarts[0], row);
  EXPECT_EQ(workspace->noticeText(), model()->text("NATIVE.PROJECTS.FOLDER_NOT_APPROVED"));
  EXPECT_NE(app.shown("projectFolderNotApproved-site"), nullptr);
  const auto roots = app->runtime().store().allowedRoots();
  EXPECT_NE(std::find(roots.begin(), roots.end(), std::filesystem::canonical(other).string()), roots.end());
  harness->settle(200);
  harness->screenshot("project-folder-not-approved");

  chosenFolder = row;
  workspace->setNoticeText({});
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectFolderApprove-site")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("projectFolderNotApproved-site") == nullptr; }, 5000));
  EXPECT_EQ(app.shown("projectFolderApprove-site"), nullptr);
  EXPECT_TRUE(workspace->noticeText().isEmpty());
  EXPECT_EQ(workspace->projects()[0].folders, site.folders);
  harness->settle(200);
  harness->screenshot("project-page-folders");
}

// A double click on Save in a new project's editor makes one project.
TEST_F(ProjectsRoadTest, ADoubleClickOnSaveMakesOneProject) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1280, 860}));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-projects")));
  projects::ProjectsModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("projectsEmptyNew")));
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("projectNameField"), "Schoolwebsite"));
  const auto folder = temp.path() / "folders" / "site";
  std::filesystem::create_directories(folder);
  shownModel->addEditorFolder(QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString());
  harness->settle(100);
  ASSERT_TRUE(app.waitShown("projectSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(doubleClick(app.waitShown("projectSave")));
  ASSERT_NE(app.waitShown("projectPage"), nullptr) << shownModel->editorError().toStdString();
  harness->settle(300);
  const auto stored = app->runtime().store().desktopProjects(
      {workspace->user().uid, workspace->user().tenant, "production"});
  EXPECT_EQ(stored.size(), 1u);
}

}  // namespace
}  // namespace corvane::app
