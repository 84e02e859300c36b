// The application's windows rendered offscreen with fixture state, grabbed
// to <build>/screenshots, and checked for what they must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QQuickItem>
#include <QSet>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/app_updater.h"
#include "shell/appearance_model.h"
#include "shell/corvane_application.h"
#include "shell/font_warmup.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "shell/menu_model.h"
#include "shell/minimum_version_gate.h"
#include "shell/notice_model.h"
#include "shell/onboarding.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "ui/web_links.h"

namespace corvane::app {
namespace {

// A keyring that refuses every access.
struct RefusingSecretStore final : core::SecretStore {
  core::SecretLookup copyData(const core::SecretItemId&) override {
    return {core::secret_status::kNotAvailable, "refused"};
  }
  core::SecretResult add(const core::SecretItemId&, const core::SecretItemAttributes&, core::ByteView) override {
    return {core::secret_status::kNotAvailable, "refused"};
  }
  core::SecretResult remove(const core::SecretItemId&) override { return {core::secret_status::kNotAvailable, "refused"}; }
  core::FileLock lockForCreate() override { return {}; }
  std::string description() const override { return "refusing"; }
};

class ScreensTest : public ::testing::Test {
 protected:
  // `language`, when given, is the interface language chosen before.
  explicit ScreensTest(core::SecretStore* secrets = nullptr, const std::string& language = {}) {
    const auto home = temp.path();
    testing::useTestHome(home);
    CorvaneApplication::Options options;
    options.settingsFile = home / "config" / "settings.json";
    if (!language.empty()) foundation::SettingsStore(*options.settingsFile).set("native.language", core::JSONValue(language));
    options.useSystemServices = false;
    options.secrets = secrets;
    options.enableSession = false;  // the shell's own placeholder; the sign-in screen has its own test
    options.openURL = [this](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    app = std::make_unique<CorvaneApplication>(options);
    registerQmlModules(harness.engine());
  }

  std::vector<std::string> opened;  // the addresses the app opened

  QObject* loadMain() {
    QObject* root = harness.load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                                 {{"app", QVariant::fromValue(static_cast<QObject*>(app.get()))}}, {1280, 820});
    EXPECT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
    harness.settle(300);
    return root;
  }

  // The pointer moves over the bar (onto its first title and on), which
  // makes the menus.
  void reachTheBar() {
    auto* title = qobject_cast<QQuickItem*>(harness.find("menuTitle-app"));
    ASSERT_NE(title, nullptr);
    const QPoint at = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
    QTest::mouseMove(harness.window(), at);
    QTest::mouseMove(harness.window(), at + QPoint(2, 0));
    harness.settle(50);
  }

  bool visible(const char* name) {
    auto* item = qobject_cast<QQuickItem*>(harness.find(name));
    return item != nullptr && item->isVisible();
  }

  QString textOf(const char* name) {
    QObject* object = harness.find(name);
    return object != nullptr ? object->property("text").toString() : QString();
  }

  corvane::testing::TempDir temp;
  testing::WarningCollector warnings;
  std::unique_ptr<CorvaneApplication> app;  // outlives the views bound to it
  testing::ViewHarness harness;
};

class VolatileScreensTest : public ScreensTest {
 protected:
  VolatileScreensTest() : ScreensTest(&refusing) {}
  static RefusingSecretStore refusing;
};
RefusingSecretStore VolatileScreensTest::refusing;

class GermanVolatileScreensTest : public ScreensTest {
 protected:
  GermanVolatileScreensTest() : ScreensTest(&refusing, "de") {}
  static RefusingSecretStore refusing;
};
RefusingSecretStore GermanVolatileScreensTest::refusing;

TEST_F(VolatileScreensTest, WithoutAKeyringTheWindowSaysNothingIsKept) {
  ASSERT_NE(loadMain(), nullptr);
  EXPECT_TRUE(app->runtime().isVolatile());
  // The notice shows once the runtime is open, which the window does not wait for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return visible("volatileNotice"); }, 5000));
  harness.screenshot("volatile-notice");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// The notice speaks the interface language, without the store's own
// (developer) text or the reason the database did not open.
TEST_F(GermanVolatileScreensTest, TheNoticeSpeaksTheInterfaceLanguage) {
  ASSERT_NE(loadMain(), nullptr);
  ASSERT_EQ(app->l10n().language(), "de");
  ASSERT_TRUE(app->runtime().isVolatile());
  ASSERT_TRUE(QTest::qWaitFor([&] { return visible("volatileNotice"); }, 5000)) << app->root().volatileNotice().toStdString();
  const QString shown = app->root().volatileNotice();
  EXPECT_EQ(shown.toStdString(), app->l10n().text("NATIVE.SHELL.RUNTIME_VOLATILE"));
  EXPECT_FALSE(shown.contains(QString::fromStdString(agent::RuntimeStore::volatileNotice())));
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(ScreensTest, SignedOutShowsThePlaceholderWithTheTitle) {
  ASSERT_NE(loadMain(), nullptr);
  EXPECT_EQ(app->root().phaseName(), "signedOut");
  EXPECT_TRUE(visible("signedOutPlaceholder"));
  EXPECT_FALSE(app->runtime().isVolatile());
  EXPECT_FALSE(visible("volatileNotice"));
  EXPECT_EQ(textOf("appTitle"), "Velmora Desktop");
  harness.screenshot("signed-out");
  EXPECT_TRUE(textOf("signedOutBody").startsWith("Je bent niet aangemeld"));
  // A new interface language reaches the texts on screen, and the menus.
  app->l10n().setLanguage("en");
  harness.settle(300);
  EXPECT_TRUE(textOf("signedOutBody").startsWith("You are not signed in")) << textOf("signedOutBody").toStdString();
  EXPECT_EQ(static_cast<MenuModel*>(app->menusObject())->menus()[1].toMap().value("title").toString(), "File");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(ScreensTest, MainWindowAndTheUpdateCard) {
  app->settings().set(std::string(onboarding::kCompletedKey), core::JSONValue(true));
  ASSERT_NE(loadMain(), nullptr);
  app->root().setPhase(RootModel::Phase::signedIn);
  harness.settle(300);
  EXPECT_TRUE(visible("signedInMainWindow"));
  EXPECT_FALSE(visible("updateCard"));
  EXPECT_EQ(textOf("startTitle"), "Waar wil je vandaag aan werken?");
  const QImage main = harness.screenshot("main-window");
  EXPECT_EQ(main.width(), 1280);

  app->updater().setFixture(AppUpdater::State::available, "1.4.0");
  app->notice().show(QStringLiteral("Werkmap ingesteld op Documenten."));
  harness.settle(300);
  EXPECT_TRUE(visible("updateCard"));
  EXPECT_TRUE(visible("updateInstall"));
  EXPECT_FALSE(visible("updateCancel"));
  EXPECT_EQ(textOf("updateTitle"), "Nieuwe versie beschikbaar");
  EXPECT_TRUE(textOf("updateVersion").contains("1.4.0"));
  EXPECT_TRUE(visible("noticeBanner"));
  harness.screenshot("update-card-available");

  // The dark palette follows "native.appearance".
  app->updater().setFixture(AppUpdater::State::idle, std::nullopt);
  app->notice().close();
  static_cast<AppearanceModel*>(app->appearanceObject())->setAppearance("dark");
  harness.settle(200);
  const QImage dark = harness.screenshot("main-window-dark");
  EXPECT_LT(dark.pixelColor(900, 700).lightness(), 80);
  EXPECT_GT(main.pixelColor(900, 700).lightness(), 200);
  static_cast<AppearanceModel*>(app->appearanceObject())->setAppearance("system");

  app->updater().setFixture(AppUpdater::State::downloading, "1.4.0", std::nullopt, 0.4);
  harness.settle(200);
  EXPECT_TRUE(visible("updateCancel"));
  EXPECT_FALSE(visible("updateInstall"));
  harness.screenshot("update-card-downloading");

  // Content built anew while signed in (a language switch) restores nothing.
  const int restores = app->root().restoreCount();
  app->l10n().setLanguage("en");
  harness.settle(300);
  EXPECT_EQ(textOf("startTitle"), "What would you like to work on today?");
  EXPECT_EQ(app->root().restoreCount(), restores);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(ScreensTest, FirstSignInShowsTheOnboardingSheet) {
  auto* menus = static_cast<MenuModel*>(app->menusObject());
  int quits = 0;
  menus->setHandler("quit", [&quits](const std::string&) { ++quits; });
  auto* window = qobject_cast<QQuickWindow*>(loadMain());
  ASSERT_NE(window, nullptr);
  app->root().setPhase(RootModel::Phase::signedIn);
  harness.settle(400);
  EXPECT_TRUE(app->onboarding().visible());
  EXPECT_EQ(textOf("onboardingTitle"), "Welkom bij Velmora Desktop");
  harness.screenshot("onboarding-sheet");

  // The modal sheet holds the window's keys, but not the one to quit; the
  // menu's own keys for it are bound by now and must not make the keys
  // ambiguous (neither would answer).
  for (int i = 0; i < 100 && harness.find("menuKeys-quit") == nullptr; ++i) harness.settle(20);
  ASSERT_NE(harness.find("menuKeys-quit"), nullptr);
  ASSERT_TRUE(harness.activate());
  QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 1);

  // The folder chooser is made the first time the user asks for it, and
  // the folder chosen in it becomes the work folder.
  EXPECT_EQ(harness.find("onboardingFolderDialog"), nullptr);
  EXPECT_EQ(harness.find("addFolder"), nullptr);  // the folded section is made as it unfolds
  QMetaObject::invokeMethod(harness.find("folderDisclosure"), "clicked");
  harness.settle(100);
  harness.screenshot("onboarding-sheet-folder");
  QMetaObject::invokeMethod(harness.find("addFolder"), "clicked");
  harness.settle(200);
  QObject* dialog = harness.find("onboardingFolderDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->property("visible").toBool());
  const auto folder = temp.path() / "Werk";
  std::filesystem::create_directories(folder);
  QMetaObject::invokeMethod(dialog, "close");
  QMetaObject::invokeMethod(dialog, "chosen", Q_ARG(QString, QString::fromStdString(folder.string())));
  harness.settle(200);
  EXPECT_EQ(app->onboarding().error(), QString());
  EXPECT_EQ(app->onboarding().defaultFolder(), QString::fromStdString(folder.string()));

  app->onboarding().finish();
  harness.settle(200);
  EXPECT_FALSE(app->onboarding().visible());
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// What the window shows only now and then is made (with its file) when it
// first shows, not with the window, and works from then on.
TEST_F(ScreensTest, TheAlertTheUpdateCardAndTheNoticeAreMadeWhenTheyFirstShow) {
  app->settings().set(std::string(onboarding::kCompletedKey), core::JSONValue(true));
  ASSERT_NE(loadMain(), nullptr);
  app->root().setPhase(RootModel::Phase::signedIn);
  harness.settle(300);
  ASSERT_TRUE(visible("signedInMainWindow"));
  for (const char* name : {"alert", "updateCard", "noticeBanner", "onboardingSheet", "updateRequired"}) {
    EXPECT_EQ(harness.find(name), nullptr) << name;
  }

  // The alert opens the first time it is asked for, and again after it closed.
  for (int round = 0; round < 2; ++round) {
    Q_EMIT app->alertRequested();
    harness.settle(200);
    QObject* alert = harness.find("alert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->property("opened").toBool()) << round;
    QMetaObject::invokeMethod(alert, "close");
    harness.settle(200);
    EXPECT_FALSE(alert->property("visible").toBool()) << round;
  }

  app->updater().setFixture(AppUpdater::State::available, "1.4.0");
  harness.settle(300);
  EXPECT_TRUE(visible("updateCard"));
  EXPECT_TRUE(visible("updateInstall"));
  EXPECT_TRUE(textOf("updateVersion").contains("1.4.0"));
  app->updater().setFixture(AppUpdater::State::idle, std::nullopt);
  harness.settle(200);
  EXPECT_FALSE(visible("updateCard"));
  app->updater().setFixture(AppUpdater::State::downloading, "1.4.0", std::nullopt, 0.4);
  harness.settle(200);
  EXPECT_TRUE(visible("updateCancel"));

  for (const QString& text : {QStringLiteral("Werkmap ingesteld op Documenten."), QStringLiteral("Opnieuw.")}) {
    app->notice().show(text);
    harness.settle(200);
    EXPECT_TRUE(visible("noticeBanner"));
    EXPECT_EQ(textOf("noticeText"), text);
    app->notice().close();
    harness.settle(200);
    EXPECT_FALSE(visible("noticeBanner"));
  }
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// The menus' titles come with the window and the commands' keys right after
// its first frame; the menus behind the titles and their items (and the
// files of their types) only once the pointer reaches the bar, and they
// trigger their commands.
TEST_F(ScreensTest, TheMenusAreMadeWhenTheBarIsFirstReachedAndTheyWork) {
  auto* menus = static_cast<MenuModel*>(app->menusObject());
  std::vector<std::string> triggered;
  menus->setHandler("settings", [&triggered](const std::string&) { triggered.emplace_back("settings"); });
  // The pointer rests away from where the bar comes.
  QCursor::setPos(900, 600);
  QObject* root = loadMain();
  ASSERT_NE(root, nullptr);
  QObject* appTitle = harness.find("menuTitle-app");
  ASSERT_NE(appTitle, nullptr) << "the titles come with the window";
  EXPECT_FALSE(appTitle->property("text").toString().isEmpty());
  // The keys work without any menu made.
  for (int i = 0; i < 100 && harness.find("menuKeys-settings") == nullptr; ++i) harness.settle(20);
  ASSERT_NE(harness.find("menuKeys-settings"), nullptr);
  harness.settle(200);
  EXPECT_EQ(harness.find("menu-app"), nullptr) << "no menu before the bar is reached";
  ASSERT_TRUE(harness.activate());
  QTest::keyClick(harness.window(), Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(triggered, std::vector<std::string>{"settings"});
  triggered.clear();
  // A key follows its item's enabled state: a new chat needs a workspace.
  int newChats = 0;
  menus->setHandler("newChat", [&newChats](const std::string&) { ++newChats; });
  QTest::keyClick(harness.window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(newChats, 0);
  MenuFocus withWorkspace;
  withWorkspace.hasWorkspace = true;
  menus->setFocus(withWorkspace);
  harness.settle(100);
  QTest::keyClick(harness.window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(newChats, 1);
  menus->setFocus(MenuFocus{});
  harness.settle(100);
  EXPECT_EQ(harness.find("menu-app"), nullptr) << "the keys alone make no menu";
  ASSERT_NO_FATAL_FAILURE(reachTheBar());
  QObject* appMenu = nullptr;
  for (int i = 0; i < 100 && (appMenu = harness.find("menu-app")) == nullptr; ++i) harness.settle(20);
  ASSERT_NE(appMenu, nullptr);
  EXPECT_EQ(appTitle->property("menu").value<QObject*>(), appMenu);
  for (int i = 0; i < 100 && appMenu->property("count").toInt() == 0; ++i) harness.settle(20);
  ASSERT_EQ(appMenu->property("count").toInt(), 4);  // updates, a divider, settings, quit
  QObject* settingsItem = nullptr;
  for (int i = 0; i < 4; ++i) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(appMenu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
    if (item != nullptr && item->property("command").toString() == QLatin1String("settings")) settingsItem = item;
  }
  ASSERT_NE(settingsItem, nullptr);
  EXPECT_TRUE(settingsItem->property("text").toString().startsWith("Instellingen"));
  EXPECT_EQ(settingsItem->property("keys").toString(), "Ctrl+,");
  auto* action = settingsItem->property("action").value<QObject*>();
  ASSERT_NE(action, nullptr);
  QMetaObject::invokeMethod(action, "trigger");
  EXPECT_EQ(triggered, std::vector<std::string>{"settings"});
  // A new state of the focused window fills the same menus anew.
  QObject* fileMenu = harness.find("menu-file");
  ASSERT_NE(fileMenu, nullptr);
  const auto firstEnabled = [fileMenu] {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(fileMenu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, 0));
    return item != nullptr && item->property("enabled").toBool();
  };
  EXPECT_FALSE(firstEnabled());  // a new chat needs a workspace
  // A click on its title opens the menu made behind it.
  auto* window = qobject_cast<QQuickWindow*>(root);
  auto* fileTitle = qobject_cast<QQuickItem*>(harness.find("menuTitle-file"));
  ASSERT_NE(window, nullptr);
  ASSERT_NE(fileTitle, nullptr);
  QTest::mouseClick(window, Qt::LeftButton, {},
                    fileTitle->mapToScene(QPointF(fileTitle->width() / 2, fileTitle->height() / 2)).toPoint());
  EXPECT_TRUE(QTest::qWaitFor([&] { return fileMenu->property("opened").toBool(); }, 2000));
  QMetaObject::invokeMethod(fileMenu, "close");
  harness.settle(300);
  const int fileCount = fileMenu->property("count").toInt();
  MenuFocus focus;
  focus.hasWorkspace = true;
  menus->setFocus(focus);
  harness.settle(100);
  EXPECT_EQ(harness.find("menu-file"), fileMenu);
  EXPECT_EQ(fileMenu->property("count").toInt(), fileCount);
  EXPECT_TRUE(firstEnabled());
  menus->setFocus(MenuFocus{});
  harness.settle(100);
  EXPECT_EQ(harness.find("menu-file"), fileMenu);
  EXPECT_FALSE(firstEnabled());
  // Menus made anew (a new interface language) get their items at once.
  app->l10n().setLanguage("en");
  harness.settle(300);
  appMenu = harness.find("menu-app");
  ASSERT_NE(appMenu, nullptr);
  EXPECT_EQ(appMenu->property("count").toInt(), 4);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// A pointer that only rests over the bar (the window opened under it) has
// not reached it, so no menu is made; a tap on a title, without the pointer
// moving there, makes the menus and opens that title's own.
TEST_F(ScreensTest, APointerAtRestMakesNoMenuAndATapOnATitleOpensItsMenu) {
  // The window opens where the offscreen screen begins, its first title
  // under the pointer.
  QCursor::setPos(20, 15);
  QObject* root = loadMain();
  ASSERT_NE(root, nullptr);
  auto* window = qobject_cast<QQuickWindow*>(root);
  auto* title = qobject_cast<QQuickItem*>(harness.find("menuTitle-app"));
  ASSERT_NE(window, nullptr);
  ASSERT_NE(title, nullptr);
  const QPoint at = window->mapFromGlobal(QCursor::pos());
  ASSERT_TRUE(title->contains(title->mapFromScene(at))) << "the pointer is over the first title";
  for (int i = 0; i < 100 && harness.find("menuKeys-quit") == nullptr; ++i) harness.settle(20);
  ASSERT_NE(harness.find("menuKeys-quit"), nullptr);
  harness.settle(200);
  EXPECT_EQ(harness.find("menu-app"), nullptr) << "no menu for a pointer at rest";

  QPointingDevice* touch = QTest::createTouchDevice();
  QTest::touchEvent(window, touch).press(0, at);
  QTest::touchEvent(window, touch).release(0, at);
  QObject* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (menu = harness.find("menu-app")) != nullptr && menu->property("opened").toBool(); }, 2000));
  EXPECT_GT(menu->property("count").toInt(), 0);
  harness.settle(100);
  harness.screenshot("shell-menu-app-tapped");
  // The next tap on its title closes it, as the bar's titles do.
  QTest::touchEvent(window, touch).press(0, at);
  QTest::touchEvent(window, touch).release(0, at);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 2000));
}

// A bar menu's list (the style's list view) is made with its items, after
// the window's first frame; the menu then opens with its items listed, and
// again after it closed, also once made anew for another language.
TEST_F(ScreensTest, ABarMenuMakesItsListWithItsItemsAndOpensWithThem) {
  ASSERT_NE(loadMain(), nullptr);
  ASSERT_NO_FATAL_FAILURE(reachTheBar());
  for (const char* language : {"nl", "en"}) {
    app->l10n().setLanguage(language);
    harness.settle(300);
    QObject* appMenu = harness.find("menu-app");
    ASSERT_NE(appMenu, nullptr) << language;
    for (int i = 0; i < 100 && appMenu->property("count").toInt() == 0; ++i) harness.settle(20);
    ASSERT_EQ(appMenu->property("count").toInt(), 4) << language;
    auto* list = appMenu->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(list, nullptr) << language;
    EXPECT_EQ(list->objectName(), "menuList");
    for (int round = 0; round < 2; ++round) {
      QMetaObject::invokeMethod(appMenu, "open");
      harness.settle(300);
      EXPECT_TRUE(appMenu->property("opened").toBool()) << language << round;
      EXPECT_TRUE(list->isVisible()) << language << round;
      EXPECT_EQ(list->property("count").toInt(), 4) << language << round;
      EXPECT_GT(list->height(), 40) << language << round;
      if (round == 0) harness.screenshot(QStringLiteral("app-menu-open-") + QLatin1String(language));
      QMetaObject::invokeMethod(appMenu, "close");
      harness.settle(300);
      EXPECT_FALSE(appMenu->property("visible").toBool()) << language << round;
    }
  }
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// The launching indicator is made off the window's first frames (after a
// moment, by an asynchronous loader); it shows while the launch lasts, and
// goes with it.
TEST_F(ScreensTest, TheLaunchingIndicatorShowsWhileTheLaunchLasts) {
  ASSERT_NE(loadMain(), nullptr);
  // As the application's engine does: asynchronous loads go on between frames.
  harness.engine().setIncubationController(harness.window()->incubationController());
  const auto settled = [this] {
    harness.settle(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // views a phase left
  };
  settled();
  // A launch that ends before the event loop runs again makes none.
  app->root().setPhase(RootModel::Phase::launching);
  app->root().setPhase(RootModel::Phase::signedOut);
  settled();
  EXPECT_EQ(harness.find("launchingIndicator"), nullptr);
  EXPECT_TRUE(visible("signedOutPlaceholder"));
  app->root().setPhase(RootModel::Phase::launching);
  for (int i = 0; i < 100 && !visible("launchingIndicator"); ++i) harness.settle(20);
  EXPECT_TRUE(visible("launchingIndicator"));
  app->root().setPhase(RootModel::Phase::signedOut);
  settled();
  EXPECT_EQ(harness.find("launchingIndicator"), nullptr);
  EXPECT_TRUE(visible("signedOutPlaceholder"));
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(ScreensTest, UpdateRequiredScreen) {
  MinimumVersionGate gate("linux", "1.2.0", [](std::stop_token) -> MinimumVersionGate::DocumentRead {
    return std::optional<core::JSONValue>(core::JSONValue::object(
        {{"linux", core::JSONValue("2.0.0")},
         {"downloadUrls", core::JSONValue::object({{"linux", core::JSONValue("https://downloads.example.org/")}})}}));
  });
  QSignalSpy finished(&gate, &MinimumVersionGate::checkFinished);
  gate.check(true);
  ASSERT_TRUE(finished.wait(5000));
  ASSERT_TRUE(gate.required());
  QObject* root = harness.load(QUrl("qrc:/Corvane/Shell/UpdateRequiredView.qml"),
                               {{"gate", QVariant::fromValue(static_cast<QObject*>(&gate))},
                                {"updater", QVariant::fromValue(static_cast<QObject*>(&app->updater()))},
                                {"app", QVariant::fromValue(static_cast<QObject*>(app.get()))}},
                               {1280, 820});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle(300);
  EXPECT_EQ(textOf("requiredTitle"), "Update vereist");
  EXPECT_TRUE(textOf("requiredVersions").contains("1.2.0"));
  EXPECT_TRUE(textOf("requiredVersions").contains("2.0.0"));
  EXPECT_TRUE(textOf("requiredBody").contains("Velmora Desktop"));
  harness.screenshot("update-required");
  // Return is the screen's default action: the update, here the
  // requirement's own download address, which comes from the backend and
  // opens once the user has seen it.
  QTest::keyClick(harness.window(), Qt::Key_Return);
  harness.settle(50);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(WebLinks::shared().pendingAddress(), QStringLiteral("https://downloads.example.org/"));
  WebLinks::shared().confirmPending();
  EXPECT_EQ(opened, std::vector<std::string>{"https://downloads.example.org/"});
  EXPECT_FALSE(root->property("preparing").toBool());
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::app

#include <QQmlApplicationEngine>

#include "corvane/backend/local_backend.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/local_sign_in.h"
#include "shell/minimum_version_policy.h"
#define emit  // the session headers use Qt's keyword; this target switches it off
#include "session/session_host.h"
#include "session/session_model.h"
#undef emit

namespace corvane::app {
namespace {

// A backend that requires a newer version puts the update-required screen
// (read when first needed) in place of the window's content; its update
// button asks before it opens the backend's download address.
TEST_F(ScreensTest, ARequiredUpdateShowsTheUpdateRequiredScreenInTheWindow) {
  ASSERT_NE(app->backend(), nullptr);
  app->backend()->firestoreDatabase().commit(backend::WriteBatch().set(
      backend::DocumentPath(std::string(minimum_version::kCollection) + "/" + std::string(minimum_version::kDocument)),
      {{std::string(minimum_version::kPlatform), "999.0.0"},
       {"downloadUrls", backend::DocumentValue(backend::DocumentValue::Map{
                            {"linux", backend::DocumentValue(std::string("https://downloads.example.org/corvane"))}})}}));
  ASSERT_NE(loadMain(), nullptr);
  EXPECT_EQ(harness.find("updateRequired"), nullptr);
  auto* gate = static_cast<MinimumVersionGate*>(app->gateObject());
  QSignalSpy finished(gate, &MinimumVersionGate::checkFinished);
  gate->check(true);
  ASSERT_TRUE(finished.wait(5000));
  ASSERT_TRUE(gate->required());
  harness.settle(300);
  EXPECT_TRUE(visible("updateRequired"));
  EXPECT_EQ(textOf("requiredTitle"), "Update vereist");
  EXPECT_TRUE(textOf("requiredVersions").contains("999.0.0"));
  // The update leads to the backend's download address, which the window
  // shows first: Cancel opens nothing, Open hands it to the browser.
  const auto clickOn = [&](const char* name) {
    auto* item = qobject_cast<QQuickItem*>(harness.find(name));
    ASSERT_NE(item, nullptr) << name;
    QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  };
  for (const char* answer : {"linkQuestionCancel", "linkQuestionOpen"}) {
    ASSERT_NO_FATAL_FAILURE(clickOn("updateNow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("linkQuestionOpen"); }, 5000)) << answer;
    harness.settle(200);
    EXPECT_EQ(textOf("linkQuestionAddress"), "https://downloads.example.org/corvane");
    EXPECT_TRUE(opened.empty());
    ASSERT_NO_FATAL_FAILURE(clickOn(answer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible("linkQuestionOpen"); }, 5000)) << answer;
    harness.settle(100);
  }
  EXPECT_EQ(opened, std::vector<std::string>{"https://downloads.example.org/corvane"});
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// The window made at launch shows the app's own texts in the interface
// language, and a new language reaches them (the window's texts are ours,
// not translations of the QML engine's).
TEST_F(ScreensTest, TheLaunchedWindowShowsTheInterfaceLanguageAndFollowsIt) {
  QQmlApplicationEngine engine;
  ASSERT_TRUE(app->start(engine));
  ASSERT_NE(app->window(), nullptr);
  ASSERT_EQ(engine.rootObjects().size(), 1);
  EXPECT_EQ(engine.rootObjects().constFirst(), app->window());
  const auto shown = [&](const char* name) {
    QObject* object = app->window()->findChild<QObject*>(QString::fromLatin1(name));
    return object != nullptr ? object->property("text").toString() : QString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("signedOutBody").isEmpty(); }, 5000));
  EXPECT_TRUE(shown("signedOutBody").startsWith("Je bent niet aangemeld")) << shown("signedOutBody").toStdString();
  app->l10n().setLanguage("en");
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown("signedOutBody").startsWith("You are not signed in"); }, 5000))
      << shown("signedOutBody").toStdString();
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(ScreensTest, TheWindowFrameIsSavedAndRestored) {
  const std::string key = "native.windowFrame.CorvaneMainWindow";
  {
    QQmlApplicationEngine engine;
    ASSERT_TRUE(app->start(engine));
    ASSERT_NE(app->window(), nullptr);
    EXPECT_EQ(app->window()->width(), 1280);  // the first size, with no saved frame
    app->window()->resize(1000, 700);
    for (int i = 0; i < 300 && !app->settings().get(key); ++i) QTest::qWait(10);
    ASSERT_TRUE(app->settings().get(key));
    EXPECT_EQ(app->settings().get(key)->member("width")->intValue(), 1000);
  }
  CorvaneApplication::Options options;
  options.settingsFile = temp.path() / "config" / "settings.json";
  options.useSystemServices = false;
  options.enableSession = false;
  app.reset();
  app = std::make_unique<CorvaneApplication>(options);
  QQmlApplicationEngine engine;
  ASSERT_TRUE(app->start(engine));
  EXPECT_EQ(app->window()->width(), 1000);
  EXPECT_EQ(app->window()->height(), 700);
}

}  // namespace
}  // namespace corvane::app

namespace corvane::app {
namespace {

TEST_F(ScreensTest, TheSettingsWindowOpensFromTheApplicationMenu) {
  QQmlApplicationEngine engine;
  ASSERT_TRUE(app->start(engine));
  static_cast<MenuModel*>(app->menusObject())->trigger("settings");
  ASSERT_NE(app->settingsWindow(), nullptr);
  EXPECT_TRUE(app->settingsWindow()->isVisible());
  EXPECT_EQ(app->settingsWindow()->title(), "Instellingen");
  QTest::qWait(100);
  app->settingsWindow()->grabWindow().save(testing::screenshotFolder() + "/settings-window.png");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::app

namespace corvane::app {
namespace {

QString fontKey(const QFont& font) {
  const QString size = font.pixelSize() > 0 ? QString::number(font.pixelSize()) + QStringLiteral("px")
                                            : QString::number(font.pointSizeF()) + QStringLiteral("pt");
  return QStringLiteral("%1 %2 weight %3%4")
      .arg(font.family(), size, QString::number(font.weight()), font.italic() ? QStringLiteral(" italic") : QString());
}

// The fonts of the visible texts under `item` that the start does not load
// ahead of the window, each with a text that shows it; a font loaded for a
// few characters alone counts as not loaded for a text with others.
std::vector<std::string> fontsNotLoadedAhead(const QQuickItem& item) {
  // Each font with the characters it is loaded for (empty: any).
  QHash<QString, QString> known;
  for (const WarmFont& font : firstFrameFonts())
    known.insert(fontKey(applicationFont(font)),
                 QString::fromUtf16(font.only.data(), static_cast<qsizetype>(font.only.size())));
  const auto loadedFor = [&known](const QString& key, const QString& shown) {
    const auto found = known.constFind(key);
    if (found == known.constEnd()) return false;
    return found->isEmpty() || std::all_of(shown.begin(), shown.end(), [&](QChar c) { return found->contains(c); });
  };
  std::vector<std::string> missing;
  const std::function<void(const QQuickItem&)> visit = [&](const QQuickItem& under) {
    for (const QQuickItem* child : under.childItems()) {
      if (!child->isVisible()) continue;
      const bool text = child->inherits("QQuickText") || child->inherits("QQuickTextEdit") || child->inherits("QQuickTextInput");
      const QString shown = child->property("text").toString();
      if (text && !shown.isEmpty()) {
        const QString key = fontKey(child->property("font").value<QFont>());
        if (!loadedFor(key, shown)) {
          known.insert(key, QString());
          missing.push_back((key + QStringLiteral(" (\"") + shown.left(30) + QStringLiteral("\")")).toStdString());
        }
      }
      visit(*child);
    }
  };
  visit(item);
  return missing;
}

// The symbols drawn under `item` (shown or not: a hidden icon draws its
// picture as well) that the start does not draw ahead of the window.
std::vector<std::string> iconsNotDrawnAhead(const QQuickItem& item) {
  QSet<QString> known;
  for (const WarmIcon& icon : firstFrameIcons())
    known.insert(QString::fromUtf8(icon.symbol.data(), static_cast<qsizetype>(icon.symbol.size())) + QStringLiteral(" ") +
                 QString::number(icon.size));
  std::vector<std::string> missing;
  const std::function<void(const QQuickItem&)> visit = [&](const QQuickItem& under) {
    for (const QQuickItem* child : under.childItems()) {
      if (child->objectName() == QStringLiteral("iconImage") && under.property("themed").toBool()) {
        const QString key = under.property("name").toString() + QStringLiteral(" ") + under.property("size").toString();
        if (!known.contains(key)) {
          known.insert(key);
          missing.push_back(key.toStdString());
        }
      }
      visit(*child);
    }
  };
  visit(item);
  return missing;
}

class SessionScreensTest : public ::testing::Test {
 protected:
  corvane::testing::TempDir temp;
  UiThreadPoster poster;
};

TEST_F(SessionScreensTest, SignedOutShowsTheSessionsSignInScreen) {
  const auto home = temp.path();
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  CorvaneApplication::Options options;
  options.settingsFile = home / "config" / "settings.json";
  options.useSystemServices = false;
  CorvaneApplication app(options);
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                         {{"app", QVariant::fromValue(static_cast<QObject*>(&app))}}, {1280, 820}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  for (int i = 0; i < 500 && app.root().phase() == RootModel::Phase::launching; ++i) QTest::qWait(20);
  harness.settle(500);
  EXPECT_EQ(app.root().phaseName(), "signedOut");
  EXPECT_EQ(app.root().restoreCount(), 1);
  EXPECT_EQ(harness.find("signedOutPlaceholder"), nullptr);
  EXPECT_NE(harness.find("signInContent"), nullptr);
  harness.screenshot("sign-in");
}

// The whole road of a first start on the embedded backend: the local
// account made, an e-mail sign-in, and the signed-in window showing the
// workspace with its sidebar.
TEST_F(SessionScreensTest, SigningInShowsTheWorkspace) {
  testing::WarningCollector warnings;
  const auto home = temp.path();
  testing::useTestHome(home);
  CorvaneApplication::Options options;
  options.settingsFile = home / "config" / "settings.json";
  options.useSystemServices = false;
  CorvaneApplication app(options);
  auto* local = dynamic_cast<backend::LocalBackend*>(&app.backend()->backend());
  ASSERT_NE(local, nullptr);
  foundation::LocalSignIn signIn(*local);
  signIn.seed();
  signIn.createAccount("Anna de Vries", "anna@example.org", "geheim123");
  local->auth().signOut();

  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                         {{"app", QVariant::fromValue(static_cast<QObject*>(&app))}}, {1280, 820}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  for (int i = 0; i < 500 && app.root().phase() == RootModel::Phase::launching; ++i) QTest::qWait(20);
  ASSERT_NE(app.sessionHost(), nullptr);
  app.sessionHost()->sessionModel()->signIn("anna@example.org", "geheim123", "lokaal");
  for (int i = 0; i < 1000 && app.workspaceObject() == nullptr; ++i) QTest::qWait(20);
  ASSERT_NE(app.workspaceObject(), nullptr) << app.root().phaseName().toStdString();
  harness.settle(800);
  EXPECT_EQ(app.root().phaseName(), "signedIn");
  EXPECT_NE(harness.find("workspaceView"), nullptr);
  EXPECT_NE(harness.find("sidebar"), nullptr);
  harness.screenshot("main-window-signed-in");
  // Every font its texts show was loaded while the window's files compiled;
  // one missing from the start's list is loaded as the window is made.
  EXPECT_THAT(fontsNotLoadedAhead(*harness.window()->contentItem()), ::testing::IsEmpty());
  // Likewise every symbol its icons draw, which is otherwise drawn from its
  // file as the window is made.
  EXPECT_THAT(iconsNotDrawnAhead(*harness.window()->contentItem()), ::testing::IsEmpty());
  for (const QString& warning : warnings.warnings())
    EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

}  // namespace
}  // namespace corvane::app
