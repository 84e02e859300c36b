// The shell of the running application, offscreen on the embedded backend:
// the menus and their sheets in the signed-in window, the updater during an
// agent run, and (on a session bus with mock notification and login
// services) the desktop notification and keep-awake of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "chatscreen/chat_screen_host.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/http_client.h"
#include "corvane/core/sha.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/app_updater.h"
#include "shell/corvane_application.h"
#include "shell/menu_model.h"
#include "shell/onboarding.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/screen_models.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "session/session_host.h"
#include "session/session_model.h"
#include "workspace/workspace_model.h"
#include "admin/monitoring/ai_alerts_model.h"
#include "account/account_model.h"
#include "admin/shell/admin_workspace.h"
#include "assistants/assistant_editor_hub.h"
#include "assistants/assistants_model.h"
#include "browser/browser_hub.h"
#include "files/files_hub.h"
#include "groupchats/group_chats_model.h"
#include "groups/groups_model.h"
#include "knowledge/knowledge_hub.h"
#include "lessons/lessons_hub.h"
#include "review/review_hub.h"
#include "workflows/workflows_hub.h"
#undef emit

namespace corvane::app {
namespace {

using core::JSONValue;
using corvane::testing::LoopbackServer;

// A local model server whose chat answers stream one piece and then wait
// for the test's go (or for the client to leave).
class HeldModelServer {
 public:
  HeldModelServer() {
    testing::addLocalModelRoutes(server);
    server.route("POST", "/api/chat", [this](const corvane::testing::LoopbackRequest&,
                                             corvane::testing::LoopbackResponseWriter& out) {
      out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
      // The first request is the run's; later ones (the chat's title) are
      // answered at once.
      bool title = false;
      {
        std::lock_guard lock(mutex_);
        title = chats_++ > 0;
      }
      if (!title) {
        out.writeChunk(piece("Een eerste stuk. "));
        {
          std::lock_guard lock(mutex_);
          streaming_ = true;
        }
        while (true) {
          {
            std::lock_guard lock(mutex_);
            if (released_) break;
          }
          if (out.waitForStop(std::chrono::milliseconds(50))) return;
        }
      }
      out.writeChunk(piece(title ? "Een titel" : "En de rest."));
      out.writeChunk(R"({"done":true,"done_reason":"stop"})" "\n");
      out.finishChunked();
    });
  }

  static std::string piece(const std::string& text) {
    return JSONValue::object({{"message", JSONValue::object({{"role", "assistant"}, {"content", text}})}}).jsonString() +
           "\n";
  }
  bool streaming() {
    std::lock_guard lock(mutex_);
    return streaming_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
  }

  LoopbackServer server;

 private:
  std::mutex mutex_;
  int chats_ = 0;
  bool streaming_ = false;
  bool released_ = false;
};

QByteArray sessionBusAddress();

// A mock D-Bus service of python3-dbusmock's templates on the session bus.
class MockService {
 public:
  MockService(const QString& templateName, const QString& busName) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(sessionBusAddress()));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                   QStringLiteral("--template"), templateName});
    if (!process.waitForStarted(5000)) return;
    for (int i = 0; i < 200; ++i) {
      const auto owned = QDBusConnection::sessionBus().interface()->isServiceRegistered(busName);
      if (owned.isValid() && owned.value()) {
        ready = true;
        return;
      }
      QTest::qWait(25);
    }
  }
  ~MockService() {
    if (process.state() != QProcess::NotRunning) {
      process.terminate();
      process.waitForFinished(3000);
    }
  }
  QProcess process;
  bool ready = false;
};

class ShellRoadTest : public ::testing::Test {
 protected:
  static CorvaneApplication::Options withoutSystemServices() {
    CorvaneApplication::Options options;
    options.useSystemServices = false;
    return options;
  }

  void SetUpApp(CorvaneApplication::Options options = withoutSystemServices()) {
    const auto home = temp.path();
    testing::useTestHome(home);
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(essay);
    const auto settingsFile = home / "config" / "settings.json";
    foundation::SettingsStore settings(settingsFile);
    settings.set("ollama.url", JSONValue(model.server.baseUrl()));
    if (!startLanguage.empty()) settings.set("native.language", JSONValue(startLanguage));
    options.settingsFile = settingsFile;
    // The update folder's address is served here.
    options.updateFetchAddress = [this](const std::string& url) {
      const std::string trusted = "https://storage.googleapis.com";
      return url.starts_with(trusted) ? updates.baseUrl() + url.substr(trusted.size()) : url;
    };
    options.updateFolder = home / "updates";
    if (answerFolderDialog) {
      options.chooseFolder = [this](const std::optional<std::string>&) -> std::optional<std::string> {
        return essay.string();
      };
    }
    app = std::make_unique<CorvaneApplication>(options);
    app->runtime().chooseDefaultWorkFolder(work.string());
  }

  void TearDown() override {
    model.release();
    harness.reset();
    app.reset();
    for (const QString& fault : testing::ViewFaultWatch::seen())
      ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  // The local account, signed out, and the window on the sign-in screen.
  void showSignIn() {
    auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
    ASSERT_NE(local, nullptr);
    foundation::LocalSignIn signIn(*local);
    signIn.seed();
    signIn.createAccount("Anna de Vries", "anna@example.org", "geheim123");
    local->auth().signOut();
    harness = std::make_unique<testing::ViewHarness>();
    registerQmlModules(harness->engine());
    ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                            {{"app", QVariant::fromValue(static_cast<QObject*>(app.get()))}}, {1280, 860}),
              nullptr)
        << harness->errors().join("\n").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->root().phase() != RootModel::Phase::launching; }, 10000));
  }

  // The pointer moves over the menu bar (onto its first title and on),
  // which makes the menus.
  void reachTheBar() {
    QQuickItem* title = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (title = qobject_cast<QQuickItem*>(harness->find(QStringLiteral("menuTitle-app")))) != nullptr; },
        5000));
    const QPoint at = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
    QTest::mouseMove(harness->window(), at);
    QTest::mouseMove(harness->window(), at + QPoint(2, 0));
    harness->settle(50);
  }

  void signIn() {
    ASSERT_NO_FATAL_FAILURE(showSignIn());
    app->sessionHost()->sessionModel()->signIn("anna@example.org", "geheim123", "lokaal");
    ASSERT_NO_FATAL_FAILURE(waitForWorkspace());
  }

  void waitForWorkspace() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() != nullptr; }, 20000));
    workspace = qobject_cast<workspace::WorkspaceModel*>(app->workspaceObject());
    ASSERT_NE(workspace, nullptr);
    workspace->refreshLocalModels();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->localModels().empty(); }, 10000));
    workspace->setModelChoice(workspace->localModels().front(), std::nullopt);
    harness->settle(300);
  }

  MenuModel& menus() { return *qobject_cast<MenuModel*>(app->menusObject()); }

  void sendFromStart(const QString& prompt) {
    QObject* start = harness->find("startComposer");
    ASSERT_NE(start, nullptr);
    auto* input = start->findChild<QQuickItem*>("composerInput");
    ASSERT_NE(input, nullptr);
    input->setProperty("text", prompt);
    harness->settle(50);
    auto* send = start->findChild<QQuickItem*>("sendButton");
    ASSERT_NE(send, nullptr);
    const QPointF center = send->mapToScene(QPointF(send->width() / 2, send->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->activeRuns() == 1 && workspace->shownChat(); }, 20000));
  }

  QObject* loaded(const char* loader) const {
    QObject* found = harness->find(loader);
    return found != nullptr ? found->property("item").value<QObject*>() : nullptr;
  }

  std::string text(std::string_view key) { return app->l10n().text(key); }

  // The visible item of that name on the window, or null.
  QQuickItem* shownItem(const QString& name) const {
    return testing::findItemBelow(harness->window()->contentItem(),
                                  [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
  }
  // Clicks the middle of a visible item, scrolled into sight first.
  void clickItem(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    testing::RoadApp::scrollIntoView(item);
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    harness->settle(100);
  }

  // Opens every screen that makes its model through the screen models as
  // the user does: from the sidebar, its profile or help menu, else (the
  // groups' screens of a teacher) at the destination the groups dashboard
  // opens; the administration's alerts from its sections. `seen` hears each
  // screen's name and model while the screen shows; the history screen
  // stays on screen at the end.
  void openScreens(const std::function<void(const QString&, QObject*)>& seen) {
    const auto madeFor = [](const QString& name) { return ScreenModels::shared().lastMade<QObject>(name); };
    const auto open = [&](const QString& name, const QStringList& clicks) {
      const QPointer<QObject> before(madeFor(name));
      for (const QString& click : clicks) {
        QQuickItem* item = nullptr;
        (void)QTest::qWaitFor([&] { return (item = shownItem(click)) != nullptr; }, 5000);
        ASSERT_NO_FATAL_FAILURE(clickItem(item)) << click.toStdString();
      }
      // From the window's event loop, as the dashboard's buttons do: what
      // the change of screen lets go of goes there too.
      if (clicks.isEmpty()) {
        QMetaObject::invokeMethod(workspace, [this, name] { workspace->navigate(name); }, Qt::QueuedConnection);
      }
      (void)QTest::qWaitFor([&] { return before.isNull() && madeFor(name) != nullptr; }, 10000);
      harness->settle(100);
      seen(name, madeFor(name));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->supportAllowed() == std::optional<bool>(true); }, 20000));
    ASSERT_NO_FATAL_FAILURE(open("projects", {"nav-projects"}));
    ASSERT_NO_FATAL_FAILURE(open("account", {"profileMenuButton", "profileAccount"}));
    ASSERT_NO_FATAL_FAILURE(open("news", {"helpMenuButton", "help-news"}));
    ASSERT_NO_FATAL_FAILURE(open("support", {"helpMenuButton", "help-support"}));
    for (const QString name : {"groups", "groupChats", "aiAlerts", "weeklyReports"})
      ASSERT_NO_FATAL_FAILURE(open(name, shownItem("nav-" + name) != nullptr ? QStringList{"nav-" + name} : QStringList{}));
    ASSERT_NO_FATAL_FAILURE(open("administrationAlerts", {"nav-admin", "adminSection_themawaarschuwingen"}));
    ASSERT_NO_FATAL_FAILURE(open("history", {"nav-history"}));
  }

  UiThreadPoster poster;
  // First in, last out: it sees everything the window does.
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  std::filesystem::path essay = temp.path() / "Essay";
  HeldModelServer model;
  LoopbackServer updates;
  std::unique_ptr<CorvaneApplication> app;
  std::unique_ptr<testing::ViewHarness> harness;
  workspace::WorkspaceModel* workspace = nullptr;
  // The folder dialog answers `essay` at once (off: the real dialog opens).
  bool answerFolderDialog = true;
  std::string startLanguage;  // the interface language chosen before, when given
};

TEST_F(ShellRoadTest, EveryMenuOpensAndItsCommandsChangeTheWindow) {
  testing::WarningCollector warnings;
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());

  // The menus of the bar open with their items.
  ASSERT_NO_FATAL_FAILURE(reachTheBar());
  for (const char* id : {"app", "file", "view", "chat", "go", "help"}) {
    QObject* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = harness->find(QStringLiteral("menu-") + id)) != nullptr; }, 5000))
        << id;
    QMetaObject::invokeMethod(menu, "open");
    harness->settle(150);
    EXPECT_TRUE(menu->property("visible").toBool()) << id;
    if (std::string_view(id) == "file") {
      // An item shows its keys beside its label, whole.
      QQuickItem* first = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
      ASSERT_NE(first, nullptr);
      QQuickItem* keys = testing::findItemBelow(first, [](QQuickItem* found) { return found->objectName() == "menuItemKeys"; });
      ASSERT_NE(keys, nullptr);
      EXPECT_EQ(keys->property("text").toString(), "Ctrl+N");
      EXPECT_TRUE(keys->isVisible());
      EXPECT_GE(menu->property("width").toReal(), first->implicitWidth()) << "the menu is as wide as its items";
    }
    if (std::string_view(id) == "view") {
      // Without a chat shown the right panel's item and the inspector's
      // submenu are off.
      for (int index : {0, 1}) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        ASSERT_NE(entry, nullptr) << index;
        EXPECT_FALSE(entry->isEnabled()) << index;
        EXPECT_LT(entry->opacity(), 1.0) << index << " is drawn as off";
      }
    }
    harness->screenshot(QStringLiteral("shell-menu-") + id);
    QMetaObject::invokeMethod(menu, "close");
    harness->settle(100);
  }

  // The palette, with the work-folder action among its rows.
  menus().trigger("toggleCommandPalette");
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded("paletteLoader") != nullptr; }, 5000));
  harness->settle(200);
  EXPECT_NE(harness->find("action:workspaceFolder"), nullptr);
  QObject* paletteRows = harness->find("paletteRows");
  ASSERT_NE(paletteRows, nullptr);
  EXPECT_TRUE(paletteRows->property("atYBeginning").toBool()) << "the palette opens on its first rows";
  harness->screenshot("shell-palette-folder-action");
  menus().trigger("toggleCommandPalette");
  harness->settle(100);
  EXPECT_FALSE(workspace->showsCommandPalette());

  // The shortcuts overview.
  menus().trigger("showShortcuts");
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded("shortcutsLoader") != nullptr; }, 5000));
  harness->settle(200);
  harness->screenshot("shell-shortcuts");
  workspace->setShowsShortcuts(false);

  // Each place of the go menu.
  for (const char* place : {"history", "projects", "news", "account"}) {
    menus().trigger(QStringLiteral("go:") + place);
    EXPECT_EQ(workspace->destinationName().toStdString(), place);
  }
  menus().trigger("newChat");
  EXPECT_EQ(workspace->destinationName(), "start");
  EXPECT_EQ(workspace->pendingCommand() ? workspace->pendingCommand()->kind : workspace::WorkspaceCommand::Kind::stopTask,
            workspace::WorkspaceCommand::Kind::focusComposer);

  // A new chat in a chosen folder: the start screen works there.
  menus().trigger("newChatInFolder");
  EXPECT_EQ(workspace->placeLabel(workspace->place()), "Essay");

  // A folder picked in the first-run sheet becomes the default, and new
  // chats work there again.
  workspace->setPlace(workspace::ChatPlace::folder(essay.string()));
  const auto other = temp.path() / "Verslagen";
  std::filesystem::create_directories(other);
  app->onboarding().pickWorkFolder(QString::fromStdString(other.string()));
  EXPECT_TRUE(app->onboarding().error().isEmpty()) << app->onboarding().error().toStdString();
  EXPECT_EQ(app->runtime().defaultRoot(), std::filesystem::canonical(other).string());
  EXPECT_EQ(workspace, app->workspaceObject());
  EXPECT_EQ(workspace->place(), workspace::ChatPlace::defaultFolder());
  EXPECT_EQ(workspace->placeLabel(workspace->place()), "Verslagen");
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/Corvane/")) << warning.toStdString();
}

// A menu of the bar opens with one click on its title, also right after an
// item of a menu was used: by mouse, its command changing the window (and
// so the items the menus offer) or not.
TEST_F(ShellRoadTest, AMenuOpensWithOneClickAfterAnItemWasUsed) {
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(harness->activate());
  const auto center = [](QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  };
  const auto menuOf = [&](const char* id) { return harness->find(QStringLiteral("menu-") + id); };
  const auto title = [&](const char* id) {
    return qobject_cast<QQuickItem*>(harness->find(QStringLiteral("menuTitle-") + id));
  };
  const auto itemFor = [](QObject* menu, const QString& command) -> QQuickItem* {
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
      QQuickItem* item = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
      if (item != nullptr && item->property("command").toString() == command) return item;
    }
    return nullptr;
  };
  ASSERT_NO_FATAL_FAILURE(reachTheBar());
  ASSERT_TRUE(QTest::qWaitFor([&] { return menuOf("go") != nullptr && menuOf("chat") != nullptr; }, 5000));
  struct Step {
    const char* menu;
    const char* command;
    const char* next;  // the menu clicked open after it
  };
  // History changes the window (and the menus' state); the composer's focus
  // leaves the menus as they were.
  const Step steps[] = {{"go", "go:history", "go"},  {"go", "go:projects", "chat"},
                        {"chat", "focusComposer", "chat"}, {"chat", "focusComposer", "go"},
                        {"go", "newChat", "file"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.menu) + " > " + step.command + ", then " + step.next);
    QObject* menu = menuOf(step.menu);
    ASSERT_NE(menu, nullptr);
    // The pointer goes to the title, then down to the item, as a hand moves it.
    QTest::mouseMove(harness->window(), center(title(step.menu)));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center(title(step.menu)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 2000));
    QQuickItem* entry = itemFor(menu, QString::fromUtf8(step.command));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    harness->settle(100);
    QTest::mouseMove(harness->window(), center(entry));
    harness->settle(50);
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center(entry));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 2000));
    harness->settle(300);
    QObject* next = menuOf(step.next);
    ASSERT_NE(next, nullptr);
    QTest::mouseMove(harness->window(), center(title(step.next)));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center(title(step.next)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return next->property("opened").toBool(); }, 2000)) << "one click opens it";
    harness->settle(100);
    if (std::string_view(step.command) == "go:history") harness->screenshot("shell-menu-after-an-item");
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !next->property("visible").toBool(); }, 2000));
    harness->settle(200);
  }
  EXPECT_EQ(workspace->destinationName(), "start");
}

// A title of the bar stays lit only while its menu is open or the pointer
// is over it: closed with Escape and the pointer gone, no title is lit.
TEST_F(ShellRoadTest, AMenuTitleIsNotLitAfterItsMenuClosedWithEscape) {
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(harness->activate());
  ASSERT_NO_FATAL_FAILURE(reachTheBar());
  QObject* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = harness->find(QStringLiteral("menu-chat"))) != nullptr; }, 5000));
  auto* title = qobject_cast<QQuickItem*>(harness->find(QStringLiteral("menuTitle-chat")));
  ASSERT_NE(title, nullptr);
  // The titles follow the pointer as on a desktop with a mouse (the
  // offscreen platform asks for no hover effects).
  for (QObject* found : harness->window()->findChildren<QObject*>()) {
    if (found->objectName().startsWith(QStringLiteral("menuTitle-"))) found->setProperty("hoverEnabled", true);
  }
  const QPoint center = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
  QTest::mouseMove(harness->window(), center);
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 2000));
  EXPECT_TRUE(title->property("lit").toBool());
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 2000));
  // The pointer, still on the title, then leaves the bar.
  QTest::mouseMove(harness->window(), center + QPoint(1, 0));
  harness->settle(100);
  QTest::mouseMove(harness->window(), QPoint(harness->window()->width() / 2, harness->window()->height() / 2));
  harness->settle(200);
  EXPECT_FALSE(title->property("lit").toBool()) << "the title stays lit after its menu closed";
}

// The folder commands of the menu open the real folder dialog over the
// window they were given in, and the folder chosen there is used: Ctrl+Alt+O
// makes it the work folder, Ctrl+Shift+N starts a chat in it.
TEST_F(ShellRoadTest, TheMenusFolderCommandsOpenTheFolderDialogOverTheWindowAndUseItsChoice) {
  answerFolderDialog = false;
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(harness->activate());
  // The dialog as it shows over the window.
  const auto shownDialog = [&]() -> QObject* {
    for (QObject* found : harness->window()->findChildren<QObject*>()) {
      if (found->inherits("QQuickFolderDialogImpl") && found->property("visible").toBool()) return found;
    }
    return nullptr;
  };
  // Goes to `folder` in the shown dialog, selects it and accepts.
  const auto choose = [&](const std::filesystem::path& folder) {
    QObject* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = shownDialog()) != nullptr; }, 5000));
    // The folder's list is read after a change of folder and selects its
    // first entry: the choice comes after that.
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(QString::fromStdString(folder.parent_path().string())));
    harness->settle(300);
    const QUrl wanted = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    dialog->setProperty("selectedFolder", wanted);
    harness->settle(100);
    ASSERT_EQ(dialog->property("selectedFolder").toUrl(), wanted);
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "accept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialog() == nullptr; }, 5000));
  };

  QTest::keyClick(harness->window(), Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_NO_FATAL_FAILURE(choose(essay));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return workspace->defaultWorkFolder() == std::filesystem::canonical(essay).string();
  }, 5000)) << workspace->noticeText().toStdString();
  EXPECT_EQ(workspace->placeLabel(workspace->place()), "Essay");

  const auto other = temp.path() / "Verslagen";
  std::filesystem::create_directories(other);
  ASSERT_TRUE(harness->activate());
  QTest::keyClick(harness->window(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_NO_FATAL_FAILURE(choose(other));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->placeLabel(workspace->place()) == "Verslagen"; }, 5000))
      << workspace->placeLabel(workspace->place()) << " notice: " << workspace->noticeText().toStdString();
  EXPECT_EQ(workspace->destinationName(), "start");
}

// A screen's shortcut on keys that a menu item also has: while the screen
// exists its shortcut fires and the menu's does not (two shortcuts on the
// same keys are ambiguous and neither would fire); once it is gone the
// menu's keys work again.
TEST_F(ShellRoadTest, KeysAScreenClaimsReachTheScreenAndReturnToTheMenuAfterIt) {
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("menuKeys-go:history") != nullptr; }, 5000));
  harness->settle(200);

  auto press = [&] {
    QTest::keyClick(harness->window(), Qt::Key_Y, Qt::ControlModifier);
    harness->settle(100);
  };
  press();
  ASSERT_EQ(workspace->destinationName().toStdString(), "history") << "the menu's keys reach the menu";
  workspace->navigate("start");

  QQmlComponent component(&harness->engine());
  component.setData("import QtQuick\nimport Corvane.Ui\n"
                    "ClaimedShortcut { keys: \"Ctrl+Y\"; property int fired: 0; onActivated: fired += 1 }",
                    QUrl("qrc:/claimed-test.qml"));
  // Made inside the window, as a screen's shortcut is.
  std::unique_ptr<QObject> claimed(component.beginCreate(harness->engine().rootContext()));
  ASSERT_NE(claimed, nullptr) << component.errorString().toStdString();
  claimed->setParent(harness->window()->contentItem());
  component.completeCreate();
  harness->settle(100);
  press();
  EXPECT_EQ(claimed->property("fired").toInt(), 1);
  EXPECT_EQ(workspace->destinationName().toStdString(), "start");

  claimed.reset();
  harness->settle(100);
  press();
  EXPECT_EQ(workspace->destinationName().toStdString(), "history");
}

TEST_F(ShellRoadTest, TheUpdaterWaitsForTheRunningAgentAndTheStopItemEndsIt) {
  SetUpApp();
  // An update is on offer.
  const auto config = foundation::firebaseConfig(foundation::currentDesktopBrand(), &app->settings());
  const std::string package = "package";
  const std::string entry = R"({"url":"https://storage.googleapis.com/)" + config.storageBucket + "/desktop/corvane.tar.gz" +
                            R"(","sha512":")" + core::sha512Hex(package) + "\"}";
  updates.route("GET", "/" + config.storageBucket + "/desktop/version.json",
                LoopbackServer::respond(200, R"({"version":"999.0.0","platforms":{"linux":{"architectures":{")" +
                                                 AppUpdater::architectureKey() + "\":" + entry + "}}}}"));
  updates.route("GET", "/" + config.storageBucket + "/desktop/corvane.tar.gz", LoopbackServer::respond(200, package));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Schrijf een verslag."));

  QSignalSpy checked(&app->updater(), &AppUpdater::checkFinished);
  menus().trigger("checkForUpdates");
  ASSERT_TRUE(checked.wait(10000));
  ASSERT_EQ(app->updater().state(), AppUpdater::State::available) << app->updater().errorText().toStdString();
  // The card sits at the top of the detail column, beside the sidebar, and
  // the destination's screen starts below it.
  harness->settle(100);
  auto* card = qobject_cast<QQuickItem*>(harness->find("updateCard"));
  auto* sidebar = qobject_cast<QQuickItem*>(harness->find("sidebar"));
  auto* detail = qobject_cast<QQuickItem*>(harness->find("detail"));
  ASSERT_NE(card, nullptr);
  ASSERT_NE(sidebar, nullptr);
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(card->isVisible());
  const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
  const QRectF sidebarBox = sidebar->mapRectToScene(QRectF(0, 0, sidebar->width(), sidebar->height()));
  const QRectF detailBox = detail->mapRectToScene(QRectF(0, 0, detail->width(), detail->height()));
  EXPECT_GE(cardBox.left(), sidebarBox.right());
  EXPECT_GT(cardBox.height(), 40);
  EXPECT_LE(sidebarBox.top(), cardBox.top()) << "the sidebar is not pushed down by the card";
  EXPECT_GE(detailBox.top(), cardBox.bottom() - 1) << "the card covers the screen";
  app->updater().install();
  EXPECT_EQ(app->updater().state(), AppUpdater::State::error);
  EXPECT_EQ(app->updater().errorText().toStdString(), text("DESKTOP_PREMIUM.UPDATE_BUSY"));

  // The chat menu's stop ends the run; the update may go then.
  const std::string chat = *workspace->shownChat();
  EXPECT_TRUE(workspace->shownChatRunning());
  menus().trigger("stopShownChat");
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->activeRuns() == 0 && !workspace->shownChatRunning(); }, 20000));
  QSignalSpy downloaded(&app->updater(), &AppUpdater::downloadFinished);
  app->updater().install();
  EXPECT_EQ(app->updater().state(), AppUpdater::State::downloading);
  ASSERT_TRUE(downloaded.wait(20000));
}

// Quit from the keyboard while an agent run is under way: the application's
// event loop ends at once, without a question in the window, and the
// application says it is about to quit (what the recorder and the running
// run's store listen to).
TEST_F(ShellRoadTest, QuitEndsTheApplicationWithoutAQuestionDuringARun) {
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Schrijf een verslag."));
  QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
  bool pressed = false;
  QTimer::singleShot(0, harness->window(), [&] {
    pressed = harness->activate();
    QTest::keyClick(harness->window(), Qt::Key_Q, Qt::ControlModifier);
  });
  // Only a quit that never comes ends the loop with another code.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
  guard.start(30000);
  const int code = QCoreApplication::exec();
  guard.stop();
  EXPECT_TRUE(pressed) << "the window did not become active";
  EXPECT_EQ(code, 0) << "the quit keys did not end the application";
  EXPECT_EQ(aboutToQuit.count(), 1);
  // No alert asked anything on the way.
  auto* alert = qobject_cast<QQuickItem*>(harness->find("alert"));
  EXPECT_TRUE(alert == nullptr || !alert->isVisible());
}

// A check that cannot reach the update folder says why in the alert; its
// text (an address and the transport's error) wraps within the alert.
TEST_F(ShellRoadTest, AFailedUpdateCheckShowsItsErrorInAnAlertItsTextWrapsIn) {
  const std::string folder = "http://127.0.0.1:9/" + std::string(120, 'x') + "/";
  foundation::SettingsStore(temp.path() / "config" / "settings.json").set("update.baseURL", JSONValue(folder));
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());
  QSignalSpy checked(&app->updater(), &AppUpdater::checkFinished);
  menus().trigger("checkForUpdates");
  ASSERT_TRUE(checked.wait(10000));
  ASSERT_EQ(app->updater().state(), AppUpdater::State::error);
  QObject* alert = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        alert = harness->find("alert");
        return alert != nullptr && alert->property("opened").toBool();
      },
      5000));
  harness->settle(100);
  auto* message = qobject_cast<QQuickItem*>(harness->find("alertText"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->property("text").toString(), app->updater().errorText());
  EXPECT_TRUE(message->property("text").toString().contains(QString::fromStdString(folder)));
  // In the app's own words, in the interface language: not the transport's.
  const std::string words = text("LOCAL.DESKTOP.UPDATE.SERVER_UNREACHABLE");
  const auto server = words.find("{{address}}");
  ASSERT_NE(server, std::string::npos);
  const std::string shown = app->updater().errorText().toStdString();
  EXPECT_TRUE(shown.starts_with(words.substr(0, server) + folder)) << shown;
  EXPECT_TRUE(shown.ends_with(words.substr(server + std::string_view("{{address}}").size()))) << shown;
  EXPECT_FALSE(message->property("text").toString().contains("HTTP request"));
  EXPECT_LE(alert->property("width").toReal(), 420);
  EXPECT_LE(message->width(), alert->property("availableWidth").toReal());
  EXPECT_GT(message->property("lineCount").toInt(), 2);
  harness->screenshot("shell-update-check-failed");
  QMetaObject::invokeMethod(alert, "accept");
  harness->settle(200);
  EXPECT_FALSE(alert->property("visible").toBool());
}

TEST_F(ShellRoadTest, WithoutABrowserTheSignInAddressIsShownAndThePageOpenedElsewhereSignsIn) {
  testing::WarningCollector warnings;
  CorvaneApplication::Options options = withoutSystemServices();
  std::vector<std::string> asked;
  options.openURL = [&asked](const std::string& url) {
    asked.push_back(url);
    return false;  // no browser on this desktop
  };
  SetUpApp(options);
  ASSERT_NO_FATAL_FAILURE(showSignIn());
  session::SessionModel* session = app->sessionHost()->sessionModel();
  auto* login = app->sessionHost()->loginModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->tenantCount() > 0; }, 10000));
  login->selectTenant("lokaal");
  login->startBrowserSignIn();

  // The wait goes on, with the address to open or copy.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session->browserAddress().isEmpty(); }, 10000))
      << session->phase().toStdString() << " " << session->errorMessage().toStdString();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(session->browserAddress().toStdString(), asked.front());
  EXPECT_EQ(session->phase(), "waitingForBrowser");
  EXPECT_TRUE(session->errorMessage().isEmpty());
  harness->settle(200);
  auto* shown = qobject_cast<QQuickItem*>(harness->find("browserAddress"));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->property("text").toString(), session->browserAddress());
  EXPECT_EQ(shown->property("cursorPosition").toInt(), 0) << "the field shows where the address leads, not its end";
  harness->screenshot("shell-sign-in-address");

  // The page is opened elsewhere: the companion's form signs the account in
  // and sends that browser back to the app's listener.
  const QUrl address(session->browserAddress());
  const QUrlQuery query(address);
  core::HttpClient http;
  core::HttpRequest post;
  post.method = "POST";
  post.url = address.adjusted(QUrl::RemoveQuery).toString().toStdString();
  // As a browser sends the page's form: from the page's origin, with the
  // values the page holds.
  post.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                  {"Origin", address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString().toStdString()}};
  QUrlQuery form;
  for (const char* name : {"port", "state", "challenge", "tenant", "secret"}) {
    form.addQueryItem(QString::fromLatin1(name), query.queryItemValue(QString::fromLatin1(name)));
  }
  form.addQueryItem("email", "anna@example.org");
  form.addQueryItem("password", "geheim123");
  post.body = form.toString(QUrl::FullyEncoded).toStdString();
  const core::HttpResponse posted = http.send(post);
  ASSERT_EQ(posted.status, 302) << posted.body;
  core::HttpRequest back;
  back.url = posted.header("Location").value_or("");
  ASSERT_EQ(back.url.find("http://127.0.0.1:"), 0u) << back.url;
  EXPECT_EQ(http.send(back).status, 302);

  ASSERT_NO_FATAL_FAILURE(waitForWorkspace());
  EXPECT_TRUE(session->browserAddress().isEmpty());
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/Corvane/")) << warning.toStdString();
}

// A double click on the sign-in screen's browser button asks for one sign-in
// only: one browser page, one wait, and its cancel button leaves the screen
// signed out, with no second wait started behind the first. The next click
// signs in anew.
TEST_F(ShellRoadTest, ADoubleClickOnTheBrowserButtonStartsOneSignInThatItsCancelEnds) {
  testing::WarningCollector warnings;
  CorvaneApplication::Options options = withoutSystemServices();
  std::atomic<int> asked{0};
  options.openURL = [&asked](const std::string&) {
    ++asked;
    return true;  // a browser took the page; the user does not go on there
  };
  SetUpApp(options);
  ASSERT_NO_FATAL_FAILURE(showSignIn());
  session::SessionModel* session = app->sessionHost()->sessionModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->tenantCount() > 0; }, 10000));
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(clickItem(shownItem("environment-lokaal")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->sessionHost()->loginModel()->hasSelection(); }, 5000));
  harness->settle(200);
  QQuickItem* button = shownItem("browserButton");
  ASSERT_NE(button, nullptr);
  (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
  const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre);
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->phase() == "waitingForBrowser"; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownItem("cancelBrowser") != nullptr; }, 5000));
  harness->screenshot("shell-sign-in-double-click-wait");
  // A click on cancel within the double-click time is the sign-in button's
  // second click; the user's cancel comes after it.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  ASSERT_NO_FATAL_FAILURE(clickItem(shownItem("cancelBrowser")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->phase() == "signedOut" && !session->signingIn(); }, 10000));
  harness->settle(500);
  EXPECT_EQ(session->phase(), "signedOut") << "no second wait behind the first";
  EXPECT_EQ(asked.load(), 1) << "one browser page for the double click";
  EXPECT_EQ(app->root().phase(), RootModel::Phase::signedOut);
  EXPECT_NE(shownItem("browserButton"), nullptr);

  ASSERT_NO_FATAL_FAILURE(clickItem(shownItem("browserButton")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->phase() == "waitingForBrowser"; }, 10000));
  EXPECT_EQ(asked.load(), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownItem("cancelBrowser") != nullptr; }, 5000));
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  ASSERT_NO_FATAL_FAILURE(clickItem(shownItem("cancelBrowser")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->phase() == "signedOut"; }, 10000));
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/Corvane/")) << warning.toStdString();
}

// On its own backend, nothing scripted: the installation is not in closed
// mode, so the screens it gates (files, assistants) open, and the support
// entry, which has no desk behind it, stays away.
TEST_F(ShellRoadTest, OnItsOwnBackendTheGatedScreensOpen) {
  testing::WarningCollector warnings;
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->closedMode()->fileUpload(); }, 10000));
  EXPECT_TRUE(workspace->closedMode()->assistants());
  EXPECT_FALSE(workspace->closedMode()->support());
  for (const auto& [place, loader] : {std::pair{"files", "filesLoader"}, std::pair{"assistants", "assistantsLoader"}}) {
    menus().trigger(QStringLiteral("go:") + place);
    ASSERT_EQ(workspace->destinationName().toStdString(), place);
    harness->settle(200);
    QObject* slot = harness->find(loader);
    ASSERT_NE(slot, nullptr) << loader;
    EXPECT_TRUE(slot->property("active").toBool()) << loader;
    EXPECT_NE(slot->property("item").value<QObject*>(), nullptr) << loader;
    EXPECT_FALSE(workspace->waitsForClosedMode()) << place;
  }
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/Corvane/")) << warning.toStdString();
}

// A settings file damaged outside the app (a truncated write of another
// tool, a slip of an editor): the app starts all the same, leaves the file
// byte for byte as it was, keeps this run's settings beside it and says so
// in an alert over the sign-in window, naming the file. When the file beside
// it (the stand-in of earlier runs) is damaged too, that one is set aside and
// the app starts all the same.
class SignInLanguageRoadTest : public ShellRoadTest, public ::testing::WithParamInterface<const char*> {};

// A fresh installation started in another language than Dutch: the
// sign-in screen's heading, its one environment (the installation's own)
// and what follows its choice are in that language, Dutch nowhere.
TEST_P(SignInLanguageRoadTest, TheSignInScreenSpeaksTheInterfaceLanguage) {
  testing::WarningCollector warnings;
  startLanguage = GetParam();
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(showSignIn());
  ASSERT_EQ(app->l10n().language(), GetParam());
  auto* login = app->sessionHost()->loginModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->sessionHost()->sessionModel()->tenantCount() > 0; }, 10000));
  harness->settle(200);
  const auto shownText = [&](const char* name) {
    auto* item = qobject_cast<QQuickItem*>(harness->find(name));
    return item != nullptr && item->isVisible() ? item->property("text").toString().toStdString() : std::string("<none>");
  };
  const std::string local = app->l10n().text("LOGIN.LOCAL_ENVIRONMENT");
  EXPECT_NE(local, "Lokale omgeving");
  EXPECT_EQ(shownText("heading"), app->l10n().text("LOGIN.CHOOSE_ENVIRONMENT"));
  EXPECT_EQ(shownText("environment-lokaal"), local);
  harness->screenshot(QStringLiteral("sign-in-fresh-%1").arg(GetParam()));
  auto* row = qobject_cast<QQuickItem*>(harness->find("environment-lokaal"));
  ASSERT_NE(row, nullptr);
  const QPointF center = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return login->hasSelection(); }, 5000));
  harness->settle(200);
  EXPECT_EQ(shownText("selectedName"), local);
  EXPECT_EQ(shownText("heading"), login->heading().toStdString());
  EXPECT_NE(shownText("heading"), "Log in met je schoolaccount");
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/Corvane/")) << warning.toStdString();
}

// A fresh installation has no account yet: its environment offers the
// browser's page, where the first account is made, and not the e-mail
// form, which could only refuse.
TEST_F(ShellRoadTest, AFreshInstallationOffersTheBrowsersPageAndNoEmailForm) {
  testing::WarningCollector warnings;
  SetUpApp();
  harness = std::make_unique<testing::ViewHarness>();
  registerQmlModules(harness->engine());
  ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                          {{"app", QVariant::fromValue(static_cast<QObject*>(app.get()))}}, {1280, 860}),
            nullptr)
      << harness->errors().join("\n").toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->root().phase() != RootModel::Phase::launching; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->sessionHost()->sessionModel()->tenantCount() > 0; }, 10000));
  harness->settle(200);
  auto* row = qobject_cast<QQuickItem*>(harness->find("environment-lokaal"));
  ASSERT_NE(row, nullptr);
  const QPointF center = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->sessionHost()->loginModel()->hasSelection(); }, 5000));
  harness->settle(200);
  const auto visible = [&](const char* name) {
    auto* item = qobject_cast<QQuickItem*>(harness->find(name));
    return item != nullptr && item->isVisible();
  };
  EXPECT_TRUE(visible("browserButton"));
  EXPECT_FALSE(visible("emailLink"));
  harness->screenshot("sign-in-fresh-installation");
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/Corvane/")) << warning.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, SignInLanguageRoadTest, ::testing::Values("en", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& language) { return std::string(language.param); });

class DamagedSettingsRoadTest : public ShellRoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DamagedSettingsRoadTest, ADamagedSettingsFileIsLeftAsItWasAndTheWindowSaysSoAtStart) {
  const bool standInDamaged = GetParam();
  const auto home = temp.path();
  testing::useTestHome(home);
  const auto settingsFile = home / "config" / "settings.json";
  const auto standIn = settingsFile.parent_path() / "settings.recovered.json";
  const std::string damaged = R"({"ollama.url": "http://127.0.0.1:11434", "native.langu)";
  const std::string damagedStandIn = R"({"native.theme": "da)";
  corvane::testing::writeFile(settingsFile, damaged);
  if (standInDamaged) corvane::testing::writeFile(standIn, damagedStandIn);
  auto options = withoutSystemServices();
  options.settingsFile = settingsFile;
  app = std::make_unique<CorvaneApplication>(options);
  ASSERT_NO_FATAL_FAILURE(showSignIn());

  QObject* alert = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (alert = harness->find("alert")) != nullptr && alert->property("opened").toBool(); }, 10000));
  EXPECT_EQ(alert->property("title").toString().toStdString(), text("NATIVE.SHELL.SETTINGS_DAMAGED_TITLE"));
  QObject* body = harness->find("alertText");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->property("text").toString().toStdString(),
            app->l10n().text("NATIVE.SHELL.SETTINGS_DAMAGED", {{"file", settingsFile.string()}}));
  QMetaObject::invokeMethod(alert, "accept");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alert->property("visible").toBool(); }, 5000));
  // This run's choices go to the file beside it, never over the damaged one.
  app->settings().set("native.theme", JSONValue("dark"));
  EXPECT_EQ(app->settings().file(), standIn);
  EXPECT_EQ(corvane::testing::readFile(settingsFile), damaged);
  if (standInDamaged) {
    EXPECT_EQ(corvane::testing::readFile(settingsFile.parent_path() / "settings.recovered.damaged.json"),
              damagedStandIn);
  }
}

INSTANTIATE_TEST_SUITE_P(StandIn, DamagedSettingsRoadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& standIn) {
                           return standIn.param ? std::string("Damaged") : std::string("Missing");
                         });

TEST_F(ShellRoadTest, TheSidebarColumnIsSizedByDraggingItsDividerWithinItsBounds) {
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());
  harness->settle(100);
  auto* sidebar = qobject_cast<QQuickItem*>(harness->find("sidebar"));
  auto* handle = qobject_cast<QQuickItem*>(harness->find("sidebarDividerHandle"));
  ASSERT_NE(sidebar, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_DOUBLE_EQ(sidebar->width(), 272);
  const auto drag = [&](double toX) {
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(harness->window(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 5; ++step) {
      const double x = from.x() + (toX - from.x()) * step / 5.0;
      QTest::mouseMove(harness->window(), QPoint(static_cast<int>(x), from.y()));
    }
    QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, QPoint(static_cast<int>(toX), from.y()));
    harness->settle(50);
  };
  drag(320);
  EXPECT_NEAR(sidebar->width(), 320, 4);
  drag(900);
  EXPECT_DOUBLE_EQ(sidebar->width(), 380) << "the column stops at its widest";
  drag(40);
  EXPECT_DOUBLE_EQ(sidebar->width(), 220) << "the column stops at its narrowest";
  const QPoint at = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
  QTest::mouseDClick(harness->window(), Qt::LeftButton, {}, at);
  harness->settle(50);
  EXPECT_DOUBLE_EQ(sidebar->width(), 272) << "a double click restores the default";
}

TEST_F(ShellRoadTest, TheRoleViewIsChosenFromTheSessionAndSignOutEndsTheWindow) {
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(signIn());
  session::SessionModel* session = app->sessionHost()->sessionModel();
  EXPECT_EQ(session->roleView(), "none");
  // The installation's account administers its tenant: it may also see
  // the app as a school's administrator does.
  EXPECT_EQ(session->roleViews(), (QStringList{"none", "medewerker", "schoolAdmin"}));
  EXPECT_EQ(session->schoolId().toStdString(), std::string(foundation::LocalSignIn::kSchoolID));

  // A view there is not changes nothing; an allowed one makes a fresh
  // window for it.
  session->setRoleView("nonsense");
  session->waitForIdle();
  QTest::qWait(50);
  EXPECT_EQ(app->workspaceObject(), workspace);
  session->setRoleView("medewerker");
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->roleView() == "medewerker"; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->workspaceObject() != nullptr && app->workspaceObject() != workspace; }, 10000));

  session->signOut();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->phase() == "signedOut"; }, 10000));
  EXPECT_EQ(app->workspaceObject(), nullptr);
  EXPECT_TRUE(session->roleViews().isEmpty());
}

// The screens whose models the signed-in user's areas make, under the
// names the screens ask for them.
const QStringList kScreenModelNames{"account", "administrationAlerts", "aiAlerts", "groupChats", "groups", "history",
                                    "news",    "projects",             "support",  "weeklyReports"};

// Signed out, no area of the window can make a model any more and no
// screen's model is left; signed in as another user, every area makes its
// models for that user only.
TEST_F(ShellRoadTest, SigningOutAndInAsAnotherUserLeavesNothingOfThePreviousUser) {
  SetUpApp();
  ASSERT_NO_FATAL_FAILURE(showSignIn());
  auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
  ASSERT_NE(local, nullptr);
  const std::string bram = foundation::LocalSignIn(*local).createAccount("Bram Jansen", "bram@example.org", "geheim456");
  local->auth().signOut();
  // The tenant's policy lets its users reach support.
  local->localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"geslotenModus", false},
                              {"transcriptionAllowed", true},
                              {"fileUploadAllowed", true},
                              {"assistantsAllowed", true},
                              {"supportAllowed", true}});
  });
  session::SessionModel* session = app->sessionHost()->sessionModel();
  session->signIn("anna@example.org", "geheim123", "lokaal");
  ASSERT_NO_FATAL_FAILURE(waitForWorkspace());
  const std::string anna = app->sessionHost()->sessionModel()->session().context()->uid;
  ASSERT_FALSE(anna.empty());
  ASSERT_NE(anna, bram);

  ScreenModels& screenModels = ScreenModels::shared();
  const auto windowsAvailable = [] {
    return std::vector<bool>{workflows::WorkflowsHub::shared().available(), lessons::LessonsHub::shared().available()};
  };
  EXPECT_EQ(screenModels.screens().join(", ").toStdString(), kScreenModelNames.join(", ").toStdString());
  for (const bool available : windowsAvailable()) EXPECT_TRUE(available);
  // Each screen as the user opens it makes its model of her; the models of
  // the screens she left went with them.
  std::map<QString, QPointer<QObject>> annasScreens;
  ASSERT_NO_FATAL_FAILURE(openScreens([&](const QString& name, QObject* made) {
    EXPECT_NE(made, nullptr) << "no model of " << name.toStdString();
    annasScreens[name] = made;
    if (auto* accountModel = qobject_cast<account::AccountModel*>(made)) {
      EXPECT_EQ(accountModel->context().uid, anna);
    }
    if (auto* groupsModel = qobject_cast<groups::GroupsModel*>(made)) {
      EXPECT_EQ(groupsModel->context().uid, anna);
    }
  }));
  for (const QString& name : kScreenModelNames) EXPECT_EQ(annasScreens.count(name), 1u) << name.toStdString();
  for (const auto& [name, made] : annasScreens)
    EXPECT_TRUE(name == "history" || made.isNull()) << name.toStdString() << " outlived its screen";
  ASSERT_FALSE(annasScreens.at("history").isNull()) << "the history screen shows";
  const QPointer<QObject> annasFiles(files::FilesHub::shared().model());
  const QPointer<QObject> annasKnowledge(knowledge::KnowledgeHub::shared().model());
  ASSERT_FALSE(annasFiles.isNull());
  ASSERT_FALSE(annasKnowledge.isNull());
  // Anna administers: her administration.
  const QPointer<admin::AdminWorkspace> annasAdministration(admin::AdminHub::shared().adminWorkspace());
  ASSERT_FALSE(annasAdministration.isNull());
  EXPECT_EQ(annasAdministration->model().uid(), anna);
  // The library and its editors, the change review, the browser panel and
  // the open chat's settings, all of hers.
  const QPointer<QObject> annasLibrary(assistants::AssistantsHub::shared().model());
  ASSERT_NE(qobject_cast<assistants::AssistantsModel*>(annasLibrary.data()), nullptr);
  EXPECT_EQ(qobject_cast<assistants::AssistantsModel*>(annasLibrary.data())->context().uid, anna);
  ASSERT_TRUE(assistants::AssistantEditorHub::shared().available());
  EXPECT_EQ(assistants::AssistantEditorHub::shared().services()->context.uid, anna);
  const QPointer<review::ChangeReviewService> annasReviews(review::ReviewHub::shared().service());
  ASSERT_FALSE(annasReviews.isNull());
  EXPECT_EQ(annasReviews->services().account.uid, anna);
  const QPointer<QObject> annasBrowser(browser_ui::BrowserHub::shared().controller());
  ASSERT_FALSE(annasBrowser.isNull());
  auto* annasChatScreens = qobject_cast<chatscreen::ChatScreenHost*>(app->chatScreensObject());
  ASSERT_NE(annasChatScreens, nullptr);
  const QPointer<QObject> annasChatSettings(annasChatScreens->chatSettings());
  ASSERT_FALSE(annasChatSettings.isNull());

  session->signOut();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->phase() == "signedOut"; }, 10000));
  EXPECT_TRUE(screenModels.screens().isEmpty()) << screenModels.screens().join(", ").toStdString();
  QObject owner;
  for (const QString& name : kScreenModelNames) EXPECT_EQ(screenModels.makeModel(name, &owner), nullptr);
  for (const bool available : windowsAvailable()) EXPECT_FALSE(available);
  EXPECT_EQ(assistants::AssistantsHub::shared().model(), nullptr);
  EXPECT_FALSE(assistants::AssistantEditorHub::shared().available());
  EXPECT_FALSE(review::ReviewHub::shared().available());
  EXPECT_EQ(browser_ui::BrowserHub::shared().controller(), nullptr);
  // Her library stays for her return, out of every view's reach.
  EXPECT_FALSE(annasLibrary.isNull());
  // The models that go with the workspace and its screens go once the
  // views let go of them.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return annasFiles.isNull() && annasKnowledge.isNull() && annasReviews.isNull() && annasBrowser.isNull() &&
               annasChatSettings.isNull() &&
               std::all_of(annasScreens.begin(), annasScreens.end(), [](const auto& made) { return made.second.isNull(); });
      },
      10000));
  for (const auto& [name, made] : annasScreens) EXPECT_TRUE(made.isNull()) << name.toStdString() << " is left";
  EXPECT_EQ(files::FilesHub::shared().model(), nullptr);
  EXPECT_EQ(knowledge::KnowledgeHub::shared().model(), nullptr);
  EXPECT_EQ(admin::AdminHub::shared().adminWorkspace(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return annasAdministration.isNull(); }, 10000));

  session->signIn("bram@example.org", "geheim456", "lokaal");
  ASSERT_NO_FATAL_FAILURE(waitForWorkspace());
  EXPECT_EQ(screenModels.screens().join(", ").toStdString(), kScreenModelNames.join(", ").toStdString());
  for (const bool available : windowsAvailable()) EXPECT_TRUE(available);
  QStringList bramsScreens;
  ASSERT_NO_FATAL_FAILURE(openScreens([&](const QString& name, QObject* made) {
    if (made != nullptr) bramsScreens << name;
    if (auto* accountModel = qobject_cast<account::AccountModel*>(made)) {
      EXPECT_EQ(accountModel->context().uid, bram);
    }
    if (auto* groupsModel = qobject_cast<groups::GroupsModel*>(made)) {
      EXPECT_EQ(groupsModel->context().uid, bram);
    }
  }));
  bramsScreens.sort();
  EXPECT_EQ(bramsScreens.join(", ").toStdString(), kScreenModelNames.join(", ").toStdString());
  ASSERT_NE(files::FilesHub::shared().files(), nullptr);
  EXPECT_EQ(files::FilesHub::shared().files()->uid().toStdString(), bram);
  ASSERT_NE(knowledge::KnowledgeHub::shared().model(), nullptr);
  EXPECT_EQ(knowledge::KnowledgeHub::shared().model()->context().uid, bram);
  auto* library = qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->context().uid, bram);
  admin::AdminWorkspace* bramsAdministration = admin::AdminHub::shared().adminWorkspace();
  ASSERT_NE(bramsAdministration, nullptr);
  EXPECT_EQ(bramsAdministration->model().uid(), bram);
  EXPECT_TRUE(annasLibrary.isNull()) << "another user's sign-in replaces her library";
  ASSERT_TRUE(assistants::AssistantEditorHub::shared().available());
  EXPECT_EQ(assistants::AssistantEditorHub::shared().services()->context.uid, bram);
  ASSERT_NE(review::ReviewHub::shared().service(), nullptr);
  EXPECT_EQ(review::ReviewHub::shared().service()->services().account.uid, bram);
  EXPECT_NE(browser_ui::BrowserHub::shared().controller(), nullptr);
  auto* bramsChatScreens = qobject_cast<chatscreen::ChatScreenHost*>(app->chatScreensObject());
  ASSERT_NE(bramsChatScreens, nullptr);
  EXPECT_NE(bramsChatScreens->chatSettings(), nullptr);
}

// Method calls dbusmock recorded on `service`'s main object.
int recordedCalls(const QString& service, const QString& path, const QString& method) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                     QStringLiteral("GetMethodCalls"));
  call << method;
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
  const QDBusArgument calls = reply.arguments().constFirst().value<QDBusArgument>();
  int count = 0;
  calls.beginArray();
  while (!calls.atEnd()) {
    calls.beginStructure();
    quint64 time = 0;
    QVariantList arguments;
    calls >> time;
    QDBusVariant ignored;
    calls.beginArray();
    while (!calls.atEnd()) calls >> ignored;
    calls.endArray();
    calls.endStructure();
    ++count;
  }
  calls.endArray();
  return count;
}

// The session bus of dbus-run-session, connected before any test runs: the
// test home leaves it out of the environment, and Qt keeps the first
// connection it made.
class SessionBusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    address() = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    (void)QDBusConnection::sessionBus().isConnected();
  }
  static QByteArray& address() {
    static QByteArray shared;
    return shared;
  }
};
const auto* const kSessionBus = ::testing::AddGlobalTestEnvironment(new SessionBusEnvironment);

QByteArray sessionBusAddress() { return SessionBusEnvironment::address(); }

// The login manager's inhibitors held now.
int inhibitors() {
  const QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                     QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
  const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
  int count = 0;
  list.beginArray();
  while (!list.atEnd()) {
    list.beginStructure();
    QString what, who, why, mode;
    uint user = 0, pid = 0;
    list >> what >> who >> why >> mode >> user >> pid;
    list.endStructure();
    ++count;
  }
  list.endArray();
  return count;
}

TEST_F(ShellRoadTest, AFinishedRunInAWindowNotInFrontPostsANotificationAndKeepAwakeFollowsTheRun) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  MockService notifications(QStringLiteral("notification_daemon"), QStringLiteral("org.freedesktop.Notifications"));
  ASSERT_TRUE(notifications.ready) << notifications.process.readAllStandardError().toStdString();
  MockService login(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
  ASSERT_TRUE(login.ready) << login.process.readAllStandardError().toStdString();

  CorvaneApplication::Options options;
  options.keepAwakeOnSessionBus = true;
  SetUpApp(options);
  app->attachSystemServices();
  ASSERT_NO_FATAL_FAILURE(signIn());
  const QString notifyService = QStringLiteral("org.freedesktop.Notifications");
  const QString notifyPath = QStringLiteral("/org/freedesktop/Notifications");
  EXPECT_EQ(inhibitors(), 0);

  // The run holds the machine awake while it goes.
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Vat de notulen samen."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitors() == 1; }, 5000));
  EXPECT_EQ(recordedCalls(notifyService, notifyPath, QStringLiteral("Notify")), 0);

  // It ends while the window is not in front (no window is active here):
  // one notification for the chat, and the hold is released.
  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->activeRuns() == 0; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recordedCalls(notifyService, notifyPath, QStringLiteral("Notify")) == 1; },
                              5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitors() == 0; }, 5000));
}

}  // namespace
}  // namespace corvane::app
