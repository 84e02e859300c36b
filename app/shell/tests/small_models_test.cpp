#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QSignalSpy>
#include <QTest>

#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/foundation/app_info.h"
#include "corvane/testing/temp_dir.h"
#include "shell/app_model.h"
#include "shell/appearance_model.h"
#include "shell/notice_model.h"
#include "ui/l10n_bridge.h"

namespace corvane::app {
namespace {

TEST(Appearance, OnlyLightAndDarkForceAPalette) {
  for (const bool desktopDark : {false, true}) {
    EXPECT_FALSE(appearanceIsDark("light", desktopDark));
    EXPECT_TRUE(appearanceIsDark("dark", desktopDark));
    for (const char* other : {"system", "", "Dark", "blue"}) EXPECT_EQ(appearanceIsDark(other, desktopDark), desktopDark) << other;
  }
}

TEST(Appearance, FollowsTheSettingAndTheDesktop) {
  corvane::testing::TempDir temp;
  foundation::SettingsStore settings(temp.path() / "settings.json");
  AppearanceModel model(&settings, false);
  QSignalSpy changed(&model, &AppearanceModel::darkChanged);
  EXPECT_FALSE(model.dark());
  model.setDesktopPrefersDark(true);
  EXPECT_TRUE(model.dark());
  model.setAppearance("light");
  EXPECT_FALSE(model.dark());
  EXPECT_EQ(settings.string(AppearanceModel::kSettingKey), "light");
  AppearanceModel reread(&settings, false);
  EXPECT_EQ(reread.appearance(), "light");
}

// The threads of this process with a given name (Qt's bus connections run
// on one called "QDBusConnection").
int threadsNamed(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm == name) ++count;
  }
  return count;
}

// Run in a process of its own (a death test's child, which runs nothing
// else): the other tests of this program may have opened a bus connection.
// Ends with 0 when the appearance started a bus connection exactly when
// `withBus` (a bus socket in the runtime folder) says it should, and still
// answers from the stored choice and a light desktop.
[[noreturn]] void checkPortalAsking(bool withBus) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("corvane-appearance-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("DISPLAY");  // nor a bus launched for a display
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  if (withBus) {
    const std::string socketPath = (folder / "bus").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::copy(socketPath.begin(), socketPath.end(), where.sun_path);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0) std::_Exit(3);
    ::close(listener);  // the socket stays; connecting to it is refused
  } else {
    std::ofstream(folder / "bus") << "not a socket";
  }
  int code = 0;
  {
    foundation::SettingsStore settings(folder / "settings.json");
    AppearanceModel model(&settings, true);
    if (model.dark()) code = 4;
    model.setAppearance("dark");
    if (!model.dark()) code = 5;
  }
  if ((threadsNamed("QDBusConnection") > 0) != withBus) code = withBus ? 6 : 7;
  std::filesystem::remove_all(folder);
  std::_Exit(code);
}

// A start where no session bus can be reached (no address, no bus socket in
// the runtime folder, no X11 display to launch one for: offscreen, in a
// container, from a service) asks no portal and starts no bus connection
// (7 otherwise); with a bus socket there the portal is asked (6 otherwise;
// here the socket refuses, so the desktop stays light).
TEST(Appearance, AsksThePortalOnlyWhereASessionBusIs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(checkPortalAsking(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(checkPortalAsking(true), ::testing::ExitedWithCode(0), "");
}

TEST(Notice, ClearsItselfAndKeepsItsTimeForTheSameText) {
  NoticeModel notice(std::chrono::milliseconds(200));
  QSignalSpy changed(&notice, &NoticeModel::changed);
  notice.show("Eerste");
  notice.show("Eerste");  // the same text: shown once
  EXPECT_EQ(changed.count(), 1);
  for (int i = 0; i < 200 && notice.shown(); ++i) QTest::qWait(10);
  EXPECT_FALSE(notice.shown());
  notice.show("");  // an empty notice still shows
  EXPECT_TRUE(notice.shown());
  notice.show("Tweede");
  notice.close();
  EXPECT_FALSE(notice.shown());
}

TEST(AppModelTest, ClearsOnlyItsOwnWorkspace) {
  AppModel model;
  QObject first, second;
  model.workspaceAppeared(&first);
  model.workspaceAppeared(&second);  // the newer window wins
  model.workspaceDisappeared(&first);
  EXPECT_EQ(model.workspace(), &second);
  model.workspaceDisappeared(&second);
  EXPECT_EQ(model.workspace(), nullptr);
}

TEST(L10nBridgeTest, LooksTextsUpWithParameters) {
  corvane::testing::TempDir temp;
  foundation::SettingsStore settings(temp.path() / "settings.json");
  foundation::TranslationCatalogs catalogs(foundation::resourcesFolder(), "Velmora");
  foundation::L10n l10n(settings, catalogs, [] { return foundation::SystemLanguages{}; });
  L10nBridge bridge(l10n);
  EXPECT_EQ(bridge.language(), "nl");
  EXPECT_EQ(bridge.t("LOCAL.DESKTOP.UPDATE.VERSION_AVAILABLE", {{"latest", "2.0"}, {"current", "1.0"}}),
            "Versie 2.0 is beschikbaar (je hebt 1.0).");
  l10n.setLanguage("en");
  EXPECT_EQ(bridge.t("COMMON.CANCEL"), "Cancel");
  EXPECT_EQ(bridge.t("NO.SUCH.KEY"), "NO.SUCH.KEY");
}

}  // namespace
}  // namespace corvane::app

#include "shell/menu_model.h"

namespace corvane::app {
namespace {

TEST(MenuModelTest, RoutesCommandsWithTheirArgument) {
  MenuModel model([](std::string_view key) { return std::string(key); }, "Velmora");
  std::vector<std::string> calls;
  model.setHandler("go", [&](const std::string& argument) { calls.push_back("go " + argument); });
  model.setHandler("newChat", [&](const std::string& argument) { calls.push_back("new" + argument); });
  model.trigger("go:history");
  model.trigger("newChat");
  model.trigger("unknown");  // nothing
  EXPECT_EQ(calls, (std::vector<std::string>{"go history", "new"}));
  // The standard menus carry their titles, and the application menu a quit item.
  const QVariantList menus = model.menus();
  ASSERT_EQ(menus.size(), 6);
  EXPECT_EQ(menus[0].toMap().value("title").toString(), "Velmora");
  EXPECT_EQ(menus[1].toMap().value("title").toString(), "NATIVE.MENU.FILE");
  EXPECT_EQ(menus[0].toMap().value("items").toList().last().toMap().value("shortcut").toString(), "Ctrl+Q");
  // A divider stands only between two groups: the view and help menus'
  // last ones, before groups other platforms add, are not shown.
  for (const QVariant& menu : menus) {
    const QVariantList items = menu.toMap().value("items").toList();
    const QString id = menu.toMap().value("id").toString();
    ASSERT_FALSE(items.isEmpty()) << id.toStdString();
    EXPECT_FALSE(items.first().toMap().value("separator").toBool()) << id.toStdString();
    EXPECT_FALSE(items.last().toMap().value("separator").toBool()) << id.toStdString();
    for (qsizetype i = 1; i < items.size(); ++i)
      EXPECT_FALSE(items[i].toMap().value("separator").toBool() && items[i - 1].toMap().value("separator").toBool())
          << id.toStdString();
  }
  EXPECT_EQ(menus[2].toMap().value("items").toList().size(), 4) << "the view menu keeps its divider between groups";
}

// The labels are looked up on the first read only: making the model (and
// moving its focus) at start does not wait for the language's catalogue.
TEST(MenuModelTest, LooksItsLabelsUpOnTheFirstReadAndFollowsChangesAfterIt) {
  int lookups = 0;
  std::string suffix;
  MenuModel model([&](std::string_view key) {
    ++lookups;
    return std::string(key) + suffix;
  }, "Velmora");
  QSignalSpy changed(&model, &MenuModel::menusChanged);
  QSignalSpy titlesChanged(&model, &MenuModel::titlesChanged);
  model.setFocus(MenuFocus{});
  model.rebuild();
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(changed.count(), 0);

  const QVariantList first = model.menus();
  EXPECT_GT(lookups, 0);
  EXPECT_EQ(first[1].toMap().value("title").toString(), "NATIVE.MENU.FILE");
  EXPECT_EQ(model.menus(), first) << "a second read builds nothing new";

  // Once read, a new language's labels come with a change.
  suffix = "!";
  model.rebuild();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(titlesChanged.count(), 1) << "the titles are new too";
  EXPECT_EQ(model.menus()[1].toMap().value("title").toString(), "NATIVE.MENU.FILE!");
  model.rebuild();
  EXPECT_EQ(changed.count(), 1) << "the same labels again change nothing";
  EXPECT_EQ(titlesChanged.count(), 1);
}

// The bar reads the titles alone until it makes the menus' items: the same
// menus, in the same order, with their ids and titles and nothing else.
TEST(MenuModelTest, TitlesAreTheMenusIdsAndTitles) {
  MenuModel model([](std::string_view key) { return std::string(key); }, "Velmora");
  const QVariantList titles = model.titles();
  const QVariantList menus = model.menus();
  ASSERT_EQ(titles.size(), menus.size());
  ASSERT_FALSE(titles.isEmpty());
  for (qsizetype i = 0; i < titles.size(); ++i) {
    const QVariantMap title = titles[i].toMap();
    EXPECT_EQ(title.keys(), (QStringList{"id", "title"}));
    EXPECT_EQ(title.value("id"), menus[i].toMap().value("id"));
    EXPECT_EQ(title.value("title"), menus[i].toMap().value("title"));
  }
  EXPECT_EQ(titles[0].toMap().value("title").toString(), "Velmora");
}

// While the bar has read only the titles, a change of what an item enables
// is still told, and the items read after it show it; the same focus again
// tells nothing.
TEST(MenuModelTest, AnItemsChangeSeenOnlyInTheTitlesIsToldAndReadAfterIt) {
  MenuModel model([](std::string_view key) { return std::string(key); }, "Velmora");
  const QVariantList titles = model.titles();
  QSignalSpy changed(&model, &MenuModel::menusChanged);
  QSignalSpy titlesChanged(&model, &MenuModel::titlesChanged);
  const auto newChatEnabled = [&model] {
    for (const QVariant& item : model.menus()[1].toMap().value("items").toList()) {
      if (item.toMap().value("command") == "newChat") return item.toMap().value("enabled").toBool();
    }
    ADD_FAILURE() << "no new chat item in the file menu";
    return false;
  };
  MenuFocus focus;
  focus.hasWorkspace = true;
  model.setFocus(focus);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(model.titles(), titles);
  EXPECT_TRUE(newChatEnabled());
  model.setFocus(focus);
  EXPECT_EQ(changed.count(), 1);
  model.setFocus(MenuFocus{});
  EXPECT_EQ(changed.count(), 2);
  EXPECT_FALSE(newChatEnabled());
  EXPECT_EQ(titlesChanged.count(), 0) << "what the items enable is no change of the titles";
}

}  // namespace
}  // namespace corvane::app
