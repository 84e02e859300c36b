// The settings window of the running application, offscreen, on the
// embedded backend: it opens from the menu on each tab, a changed
// preference lands in the user settings document, the source-host tab
// signs in by device code against a loopback host, and the diagnostics,
// support bundle and data export write their files without a secret.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/document_database.h"
#include "corvane/core/sha.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/app_updater.h"
#include "shell/corvane_application.h"
#include "shell/menu_model.h"
#include "shell/root_model.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/web_links.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "settings/settings_host.h"

namespace corvane::settings {
namespace {

using core::JSONValue;
namespace fs = std::filesystem;

// The same string is put into the GITHUB_TOKEN variable by the fixture and into a chat record by
// the export test, which then searches each written file for it. It has to stay a text that
// nothing else in the application would produce, or that search would report a leak that is none.
constexpr const char* kPlantedToken = "gho_PLANTEDroadTOKEN0123456789";

// Reads the whole file in binary mode, so the bytes searched or parsed are those on disk. A file
// that cannot be opened gives an empty string rather than an error, so a caller that needs the
// file to exist has to establish that first.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The memory the device flow keeps its credential in.
class MemoryCredentials final : public git::GitHubCredentialStore {
 public:
  // Empty until the flow has saved something, and empty again after remove(). The field behind it
  // is public so that a test can look at the saved bytes without going through the flow.
  std::optional<std::string> load() override { return bytes; }
  void save(const std::string& value) override { bytes = value; }
  void remove() noexcept override { bytes.reset(); }
  std::optional<std::string> bytes;
};

// The fixture runs one whole application per test in a temporary home. Its helpers build on each
// other: signIn() starts the application and waits for the settings model, openSettings() needs
// that start, and showTab(), click() and find() need the open window. Checks on stored values go
// through storedSettings(), which reads the account's document in the backend and so does not
// depend on what the window shows.
class SettingsRoadTest : public ::testing::Test {
 protected:
  SettingsRoadTest() {
    // The home folder, the token variable, the chosen folder and the settings file are in place
    // before the application is constructed at the end, so it meets them from its first moment.
    app::testing::useTestHome(temp.path());
    ::setenv("GITHUB_TOKEN", kPlantedToken, 1);
    // The folder starts empty, which the export test relies on when it counts the entries written
    // there.
    fs::create_directories(chosen);
    const auto settingsFile = temp.path() / "config" / "settings.json";
    // Written through a short-lived store on the same file the application is given below, so the
    // application finds the address when it reads its preferences. The address is on the loopback
    // interface, which keeps requests to it on this machine.
    foundation::SettingsStore(settingsFile).set("ollama.url", JSONValue("http://127.0.0.1:9"));
    app::CorvaneApplication::Options options;
    options.settingsFile = settingsFile;
    options.useSystemServices = false;
    // The update folder's address is served here.
    options.updateFetchAddress = [this](const std::string& url) {
      const std::string trusted = "https://storage.googleapis.com";
      return url.starts_with(trusted) ? updates.baseUrl() + url.substr(trusted.size()) : url;
    };
    options.updateFolder = temp.path() / "updates";
    // Answers at once as if the user had picked the folder, whatever folder is suggested, so no
    // dialog has to be driven by the exports.
    options.chooseFolder = [this](const std::optional<std::string>&) -> std::optional<std::string> {
      return chosen.string();
    };
    // No browser in the test: what the app hands on is kept.
    options.openURL = [this](const std::string& url) {
      // Returning true tells the application that the address was opened. The list lets a test
      // check both what was handed on and that nothing was.
      openedAddresses.push_back(url);
      return true;
    };
    application = std::make_unique<app::CorvaneApplication>(options);
  }
  ~SettingsRoadTest() override {
    engine.reset();  // the views let go of the models first
    // Reset here instead of being left to member destruction: openedAddresses is declared after
    // application and would otherwise be destroyed first, while the openURL callback still refers
    // to it.
    application.reset();
    ::unsetenv("GITHUB_TOKEN");
    // Read after the engine and the application are gone, so faults raised while the views are
    // torn down count as well. A failure added in the fixture's destructor still belongs to the
    // running test, so a test can fail here although its own checks passed.
    for (const QString& fault : app::testing::ViewFaultWatch::seen())
      ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  // `before` shapes the embedded backend for the new account's uid before
  // the sign-in.
  void signIn(const std::function<void(backend::LocalBackend&, const std::string&)>& before = {}) {
    // The account is seeded directly in the embedded backend, so the cast has to succeed. A failed
    // ASSERT in this helper returns from the helper only, and the test body goes on unless it
    // checks for that.
    auto* local = dynamic_cast<backend::LocalBackend*>(&application->backend()->backend());
    ASSERT_NE(local, nullptr);
    foundation::LocalSignIn seed(*local);
    seed.seed();
    const std::string created = seed.createAccount("Anna de Vries", "anna@example.org", "geheim123");
    // Runs while the application has not started yet, so documents written here are already
    // present when it first reads them. The uid is passed along because the fixture's own uid is
    // filled in only at the end of signIn().
    if (before) before(*local, created);
    // The session is ended before the start, so the application comes up signed out and the
    // sign-in further down goes through its own session model.
    local->auth().signOut();
    engine = std::make_unique<QQmlApplicationEngine>();
    ASSERT_TRUE(application->start(*engine));
    // The sign-in is sent only after the launching phase is over. start() returns before that, so
    // the phase has to be waited for with the event loop running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return application->root().phase() != app::RootModel::Phase::launching; }, 10000));
    application->sessionHost()->sessionModel()->signIn("anna@example.org", "geheim123", "lokaal");
    // The settings model exists only while somebody is signed in, which makes its appearance the
    // sign that the sign-in went through. The same pointer going back to null is what the sign-out
    // test waits for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return application->settingsHost().model() != nullptr; }, 20000));
    // storedSettings() builds its document path from this uid, so it gives a useful answer only
    // after signIn() has reached this line.
    uid = application->settingsHost().model()->context().uid;
  }

  // Goes through the menu entry, as a user would. Returns null when no window came up or when its
  // view did not appear within five seconds, so callers check the result before they use the
  // window.
  QQuickWindow* openSettings() {
    static_cast<app::MenuModel*>(application->menusObject())->trigger("settings");
    QQuickWindow* window = application->settingsWindow();
    if (window != nullptr) window->resize(testSize);  // every row in view
    if (window != nullptr && !QTest::qWaitFor([&] { return find("settingsView") != nullptr; }, 5000)) return nullptr;
    QTest::qWait(300);  // the tab bar lays its buttons out
    return window;
  }

  // Looks an item up by object name and returns hidden items too, so visibility is a separate
  // check. Null means there is no window or no such item. Tabs are unloaded and rebuilt as the
  // window changes, so look an item up again after a switch rather than keeping the pointer.
  QQuickItem* find(const QString& name) const {
    QQuickWindow* window = application->settingsWindow();
    if (window == nullptr) return nullptr;
    return app::testing::findItemBelow(window->contentItem(), [&](QQuickItem* item) { return item->objectName() == name; });
  }

  void click(const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isVisible()) << name.toStdString();
    // The click goes to a point in the window, not to the item itself. An item of 100 by 30 whose
    // corner lies at (20, 40) is clicked at (70, 55). The point therefore has to lie inside the
    // window and must not be covered, which is why the tests enlarge the window before clicking.
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(application->settingsWindow(), Qt::LeftButton, {}, center.toPoint());
  }

  void showTab(const QString& id) {
    click("settingsTab_" + id);
    // The button and the content it loads have different names: "ai" clicks settingsTab_ai and
    // waits for aiTab. The one exception is "github", whose content is called sourceHostTab.
    const QString content = id == "github" ? QStringLiteral("sourceHostTab") : id + "Tab";
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(content) != nullptr; }, 5000)) << id.toStdString();
    QTest::qWait(100);
    // The window took the tab's size; the test gives it room for every row.
    QQuickWindow* window = application->settingsWindow();
    ASSERT_NE(window, nullptr);
    // The size has to be noted before the resize below overwrites it. The first test compares
    // these sizes with each other.
    fitted[id] = window->size();
    // Uses the current testSize, so a test that needs a taller window sets that field before it
    // calls showTab().
    window->resize(testSize);
    QTest::qWait(50);
  }

  // The visible texts of the window that are text keys rather than texts:
  // a key the catalogues lack shows as itself.
  QStringList untranslatedTexts() const {
    // Matches a capitalised first part of at least two characters followed by one or more dotted
    // parts. "SETTINGS.GENERAL" matches, while "Deutsch" and "OK" do not, having no dot. The later
    // parts may hold small letters, so a key such as "SETTINGS.general" is caught too.
    static const QRegularExpression key(QStringLiteral("^[A-Z][A-Z0-9_]+(\\.[A-Za-z0-9_]+)+$"));
    QStringList found;
    // A std::function, because the lambda has to call itself for the children. A hidden item ends
    // the walk for its whole subtree, so texts on closed sheets are not judged until the sheet is
    // open.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item == nullptr || !item->isVisible()) return;
      for (const char* name : {"text", "displayText", "header", "footer", "title"}) {
        // An item without the property gives an invalid QVariant, whose type is not QString, so
        // the same list of names can be tried on each kind of item.
        const QVariant value = item->property(name);
        if (value.typeId() == QMetaType::QString && key.match(value.toString()).hasMatch())
          found << item->objectName() + ": " + value.toString();
      }
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(application->settingsWindow()->contentItem());
    return found;
  }

  void screenshot(const QString& name) {
    // Gives the window time to paint the latest change before it is grabbed.
    QTest::qWait(100);
    application->settingsWindow()->grabWindow().save(app::testing::screenshotFolder() + "/" + name + ".png");
  }

  // Reads accounts/<uid> straight from the backend's database, past the settings model, so a value
  // seen here has really been written. A document that does not exist gives a default JSONValue.
  // Writes arrive after the click that caused them, so callers poll this inside qWaitFor.
  JSONValue storedSettings() {
    const auto snapshot =
        application->backend()->backend().database().get(backend::DocumentPath::fromSegments({"accounts", uid}));
    return snapshot.exists() ? backend::documentDataToJSON(*snapshot.data) : JSONValue();
  }

  // Declared first because chosen is initialised from it, and members are initialised in the order
  // of their declaration. It is also destroyed last, after the members that use files below it.
  corvane::testing::TempDir temp;
  fs::path chosen = temp.path() / "chosen";
  QSize testSize{760, 1100};
  std::map<QString, QSize> fitted;  // the window's size as each tab was shown
  // Declared before application, so it outlives it, and the address rewriting in the constructor
  // can ask for its base address at any time in between.
  corvane::testing::LoopbackServer updates;
  // What the scripted backend functions were asked, in order.
  std::mutex callsMutex;
  // Filled by the function handlers and read by the test. Both sides hold callsMutex while they
  // touch it, and new code that uses the list has to do the same.
  std::vector<std::pair<std::string, JSONValue>> calls;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<app::CorvaneApplication> application;
  std::string uid;
  std::vector<std::string> openedAddresses;
  // A member, so it is in place before the constructor's body creates the application, and still
  // there when the destructor's body reads the faults.
  app::testing::ViewFaultWatch faults;
};

TEST_F(SettingsRoadTest, TheWindowOpensOnEachTabAndAChangedPreferenceLandsInTheDocument) {
  signIn();
  QQuickWindow* window = openSettings();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->isVisible());
  // Every tab in window order, each with its symbol.
  std::vector<QString> order;
  for (const QVariant& tab : application->settingsHost().tabList()) order.push_back(tab.toMap()["id"].toString());
  EXPECT_EQ(order, (std::vector<QString>{"general", "ai", "voice", "connections", "local", "github", "account", "advanced"}));
  EXPECT_EQ(find("settingsTab_connections")->property("text").toString().toStdString(),
            application->l10n().text("DASHBOARD.KOPPELINGEN.TITLE"));
  for (const QString id : {"general", "ai", "voice", "connections", "local", "github", "account", "advanced"}) {
    // The loop ends on "advanced", and the check of the remembered tab after it relies on that.
    // Changing the order of this list changes the expected value there.
    showTab(id);
    EXPECT_EQ(application->settingsHost().tab(), id);
    EXPECT_TRUE(untranslatedTexts().isEmpty()) << id.toStdString() << ": " << untranslatedTexts().join(", ").toStdString();
    screenshot("settings-" + (id == "github" ? QStringLiteral("source-host") : id));
  }
  // The window takes each tab's size.
  EXPECT_EQ(fitted["ai"].width(), 700);
  EXPECT_EQ(fitted["voice"].width(), 640);
  // Heights are compared as differences, so whatever height the tabs have in common, such as the
  // tab bar, cancels out. Advanced has to be 600 - 380 = 220 taller than voice, and the
  // source-host tab 340 - 380 = -40, so 40 lower.
  EXPECT_EQ(fitted["advanced"].height() - fitted["voice"].height(), 600 - 380);
  EXPECT_EQ(fitted["github"].height() - fitted["voice"].height(), 340 - 380);
  // The chosen tab is kept for the next time.
  EXPECT_EQ(application->settings().string("native.settingsTab"), "advanced");

  showTab("general");
  // The mode explanation opens under its label; the machine's switches are
  // kept in the preferences.
  EXPECT_FALSE(find("interfaceModeMoreInfo")->isVisible());
  click("interfaceModeInfo");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("interfaceModeMoreInfo")->isVisible(); }, 5000));
  click("keepAwakeSwitch");
  // The switch goes to the local preferences file, whereas the voice switch clicked next goes to
  // the account's document in the backend. Each is therefore looked for in a different place.
  ASSERT_TRUE(QTest::qWaitFor([&] { return application->settings().get("desktop.keepAwake") == JSONValue(false); }, 5000));
  click("voiceSupportSwitch");
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedSettings().flag("heeftSpraakOndersteuning") == true; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("settingsNotice") && find("settingsNotice")->isVisible(); }, 5000));
  EXPECT_FALSE(find("settingsNoticeText")->property("text").toString().isEmpty());
  {
    // The notice lies over the bottom of the window.
    QQuickItem* notice = find("settingsNotice");
    // The notice's corners are turned into window coordinates before the comparison. With the
    // window at 1100 high, the notice has to start below 550 and end at 1100 or above, so it is
    // not cut off.
    const QRectF box = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
    EXPECT_GT(box.top(), window->height() / 2.0);
    EXPECT_LE(box.bottom(), window->height());
    screenshot("settings-notice");
  }
  EXPECT_TRUE(find("voiceSupportSwitch")->property("checked").toBool());

  showTab("voice");
  click("voiceChatbot_de");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Held in a local because member() returns a pointer into the value. Calling it on the
    // temporary from storedSettings() would leave the pointer dangling on the next line. The polls
    // for the connections further down keep a local for the same reason.
    const JSONValue stored = storedSettings();
    const JSONValue* list = stored.member("disabledDefaultSpraakChatbots");
    // The document lists the chatbots that are switched off, not those in use. Clicking the German
    // one therefore adds "de" to a list that had no such entry.
    return list != nullptr && *list == JSONValue::array({"de"});
  }, 10000));

  // The basic interface leaves out the AI and source-host tabs.
  showTab("general");
  click("interfaceModeBasic");
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedSettings().string("interfaceMode") == "basic"; }, 10000));
  // Only the AI tab is waited for. The other three are checked right after it without a wait, so
  // the tab bar has to drop all four in the same update.
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("settingsTab_ai") == nullptr; }, 5000));
  for (const QString hidden : {"connections", "local", "github"}) EXPECT_EQ(find("settingsTab_" + hidden), nullptr);
  for (const QString shown : {"general", "voice", "account", "advanced"}) EXPECT_NE(find("settingsTab_" + shown), nullptr);
}

// The general tab's Thema = Donker repaints the windows, as the user
// menu's choice does: both go through the application's one palette choice.
TEST_F(SettingsRoadTest, TheGeneralTabsDarkThemeRepaintsTheWindows) {
  signIn();
  QQuickWindow* window = openSettings();
  ASSERT_NE(window, nullptr);
  showTab("general");
  QObject* appearance = application->appearanceObject();
  ASSERT_NE(appearance, nullptr);
  // The start has to be light. Otherwise the wait for "dark" after the click would be met without
  // the click having done anything.
  ASSERT_FALSE(appearance->property("dark").toBool());
  click("appearanceChoice");
  QQuickItem* darkItem = nullptr;
  const QString darkLabel = QString::fromStdString(application->l10n().text("SHARED.THEMES.DARK"));
  // The rows of the opened list are recognised by their control type and translated label. The
  // search is repeated because the list is built only once it opens.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    darkItem = app::testing::findItemBelow(window->contentItem(), [&](QQuickItem* item) {
      return item->isVisible() && item->inherits("QQuickItemDelegate") && item->property("text").toString() == darkLabel;
    });
    return darkItem != nullptr;
  }, 5000));
  // Lets the opening list come to rest, so that the position worked out next is still right when
  // the click arrives.
  QTest::qWait(200);
  const QPointF center = darkItem->mapToScene(QPointF(darkItem->width() / 2, darkItem->height() / 2));
  QTest::mouseClick(window, Qt::LeftButton, {}, center.toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return appearance->property("dark").toBool(); }, 5000));
  EXPECT_EQ(appearance->property("appearance").toString(), QStringLiteral("dark"));
  EXPECT_EQ(application->settingsHost().appearance(), QStringLiteral("dark"));
  // Stored where the next start reads it.
  EXPECT_EQ(foundation::SettingsStore(temp.path() / "config" / "settings.json").string("native.appearance").value_or(""),
            "dark");
  // Both windows' palettes took the dark theme: the controls' roles, their
  // unavailable colours and the light shades the style would keep light.
  const auto role = [](QQuickWindow* of, const char* group, const char* name) {
    // The palette is reached through properties as a plain QObject. Without a group the role is
    // read from the palette itself, with "active" or "disabled" from that subgroup. The colour
    // comes back as "#aarrggbb", so "#ff2b2d31" is an opaque 2b2d31. A palette or group that is
    // not there gives an empty text, which fails the comparison instead of crashing.
    QObject* palette = of->property("palette").value<QObject*>();
    QObject* roles = group != nullptr && palette != nullptr ? palette->property(group).value<QObject*>() : palette;
    return roles != nullptr ? roles->property(name).value<QColor>().name(QColor::HexArgb) : QString();
  };
  for (QQuickWindow* shown : {window, application->window()}) {
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(role(shown, nullptr, "window"), QStringLiteral("#ff2b2d31")) << shown->objectName().toStdString();
    EXPECT_EQ(role(shown, nullptr, "alternateBase"), QStringLiteral("#ff26282c"));
    EXPECT_EQ(role(shown, "active", "buttonText"), QStringLiteral("#ffe8e8ea"));
    EXPECT_EQ(role(shown, "disabled", "buttonText"), QStringLiteral("#ff6c6c74"));
    EXPECT_EQ(role(shown, "disabled", "button"), QStringLiteral("#ff33353a"));
  }
  QTest::qWait(300);
  screenshot("settings-general-dark");

  // The voice chatbots' rows draw their flags only where a colour emoji
  // font can: never as empty boxes.
  showTab("voice");
  QQuickItem* dutch = find("voiceChatbot_nl");
  ASSERT_NE(dutch, nullptr);
  const QStringList families = QFontDatabase::families();
  const bool emoji = std::any_of(families.begin(), families.end(),
                                 [](const QString& f) { return f.contains(QStringLiteral("Emoji"), Qt::CaseInsensitive); });
  const QString label = dutch->property("text").toString();
  // A flag is written as two regional indicator characters, N and L for the Dutch one, and looking
  // for the N alone is enough. Comparing with emoji checks both directions: the flag is there when
  // such a font is installed and absent when it is not.
  EXPECT_EQ(label.contains(QString::fromUtf8("\U0001F1F3")), emoji) << label.toStdString();
  EXPECT_TRUE(label.endsWith(QStringLiteral("Nederlands"))) << label.toStdString();
  screenshot("settings-voice-dark");
}

// A language chosen in the General tab changes the settings window's own
// texts at once: its tab labels and the tab shown. The list holds only the
// languages with texts of their own.
TEST_F(SettingsRoadTest, ALanguageChosenInTheWindowChangesTheWindowsOwnTexts) {
  signIn();
  QQuickWindow* window = openSettings();
  ASSERT_NE(window, nullptr);
  showTab("general");
  // Looks the key up at the moment of the call, so the same key gives the Dutch text before the
  // switch and the German one after it.
  const auto say = [&](const char* key) { return QString::fromStdString(application->l10n().text(key)); };
  const QString dutchHeader = say("SETTINGS.LANGUAGE_PREFERENCE");
  ASSERT_EQ(find("languageSection")->property("header").toString(), dutchHeader);
  click("languageChoice");
  QQuickItem* german = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    german = app::testing::findItemBelow(window->contentItem(), [&](QQuickItem* item) {
      return item->isVisible() && item->inherits("QQuickItemDelegate") && item->property("text").toString() == "Deutsch";
    });
    return german != nullptr;
  }, 5000));
  QTest::qWait(200);
  // Only the languages the interface has texts in are offered, in menu
  // order: a name of the list never opens an interface in another language.
  QStringList offered;
  // Collects the rows in the order of the item tree. A delegate counts only when its text equals a
  // language's own name, so delegates used elsewhere in the window do not end up in the list.
  std::function<void(QQuickItem*)> listRows = [&](QQuickItem* item) {
    if (item == nullptr || !item->isVisible()) return;
    if (item->inherits("QQuickItemDelegate")) {
      for (const auto& language : foundation::L10n::supportedLanguages())
        if (item->property("text").toString() == QString::fromUtf8(language.nativeName.data(),
                                                                    static_cast<qsizetype>(language.nativeName.size())))
          offered << item->property("text").toString();
    }
    for (QQuickItem* child : item->childItems()) listRows(child);
  };
  // Has to run while the list is open, so before the click on the German row closes it and hides
  // the rows.
  listRows(window->contentItem());
  EXPECT_EQ(offered, (QStringList{"Nederlands", "English", "Deutsch", QString::fromUtf8("Français")}));
  QTest::mouseClick(window, Qt::LeftButton, {}, german->mapToScene(QPointF(german->width() / 2, german->height() / 2)).toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return application->l10n().language() == "de"; }, 5000));
  const QString germanHeader = say("SETTINGS.LANGUAGE_PREFERENCE");
  // If both languages had the same header, the wait that follows would pass without any change in
  // the window, so the difference is established first.
  ASSERT_NE(germanHeader, dutchHeader);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // Looked up again on each attempt and checked for null, because the tab may be rebuilt in
        // the new language between two attempts.
        QQuickItem* section = find("languageSection");
        return section != nullptr && section->property("header").toString() == germanHeader;
      },
      5000))
      << find("languageSection")->property("header").toString().toStdString();
  QQuickItem* tab = find("settingsTab_general");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->property("text").toString(), say("SETTINGS.GENERAL"));
  EXPECT_EQ(window->title(), say("NATIVE.MENU.SETTINGS"));
  // The choice shows the language now in use.
  EXPECT_EQ(find("languageChoice")->property("currentText").toString(), QStringLiteral("Deutsch"));
  EXPECT_TRUE(untranslatedTexts().isEmpty()) << untranslatedTexts().join(", ").toStdString();
  screenshot("settings-general-german");
}

TEST_F(SettingsRoadTest, SigningOutWithTheWindowOpenShowsThePlaceholder) {
  signIn();
  ASSERT_NE(openSettings(), nullptr);
  showTab("advanced");
  application->sessionHost()->sessionModel()->signOut();
  // Two steps are waited for in turn: the model goes away with the session, and then the view
  // swaps the open tab for the placeholder.
  ASSERT_TRUE(QTest::qWaitFor([&] { return application->settingsHost().model() == nullptr; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("settingsSignInFirst") && find("settingsSignInFirst")->isVisible(); }, 5000));
  // Keeps the event loop running a little longer, so a view that still reaches for the departed
  // model can report its fault before the destructor collects them.
  QTest::qWait(100);
}

TEST_F(SettingsRoadTest, TheInformationSheetsOpenFromTheAITab) {
  signIn();
  ASSERT_NE(openSettings(), nullptr);
  // Set before showTab(), which applies it after the tab has taken its own size. click() needs its
  // target inside the window, and this tab is taller than the usual 1100.
  testSize = {760, 1600};  // the providers and the instructions in view
  showTab("ai");
  // The editor's text is saved only once it differs from the stored one.
  EXPECT_FALSE(find("saveAdditionalPrompt")->isEnabled());
  find("additionalPrompt")->setProperty("text", "Antwoord in het Fries.");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("saveAdditionalPrompt")->isEnabled(); }, 5000));
  click("saveAdditionalPrompt");
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedSettings().string("aanvullendeSysteemPrompt") == "Antwoord in het Fries."; }, 10000))
      << storedSettings().jsonString();
  // Once the stored text has come back and equals the editor's, there is nothing left to save and
  // the button is disabled again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !find("saveAdditionalPrompt")->isEnabled(); }, 5000));
  screenshot("settings-ai-saved");
  click("instructionsInfo");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("instructionsInfoClose") && find("instructionsInfoClose")->isVisible(); }, 5000));
  screenshot("settings-instructions-info");
  click("instructionsInfoClose");
  // Closing may remove the sheet's items or merely hide them, and either counts as closed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !find("instructionsInfoClose") || !find("instructionsInfoClose")->isVisible(); }, 5000));
  EXPECT_TRUE(untranslatedTexts().isEmpty()) << untranslatedTexts().join(", ").toStdString();
  // A model's link opens the sheet of exactly that model.
  QQuickItem* link = app::testing::findItemBelow(application->settingsWindow()->contentItem(), [](QQuickItem* item) {
    return item->objectName().startsWith("modelInfo_") && item->isVisible();
  });
  ASSERT_NE(link, nullptr) << "no model is offered";
  // The identifier is what follows the prefix: "modelInfo_schoolmodel" gives "schoolmodel". The
  // sheet has to show this same text.
  const QString identifier = link->objectName().mid(QStringLiteral("modelInfo_").size());
  click(link->objectName());
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("modelInfoClose") && find("modelInfoClose")->isVisible(); }, 5000));
  EXPECT_EQ(find("modelInfoIdentifier")->property("text").toString(), identifier);
  EXPECT_FALSE(find("modelInfoTitle")->property("text").toString().isEmpty());
  EXPECT_TRUE(untranslatedTexts().isEmpty()) << untranslatedTexts().join(", ").toStdString();
  screenshot("settings-model-info");
  click("modelInfoClose");
}

// Typed instructions are not dropped unasked: another tab asks (Cancel
// keeps the tab with the text, Save saves and goes on), and so does closing
// the window (Discard closes it).
TEST_F(SettingsRoadTest, TypedInstructionsAskBeforeAnotherTabOrClosingTheWindowDropsThem) {
  signIn();
  QQuickWindow* window = openSettings();
  ASSERT_NE(window, nullptr);
  testSize = {760, 1600};
  showTab("ai");
  const auto inWindow = [&](const QString& name) -> QQuickItem* {
    // Starts from the content item's parent when there is one, so items placed next to the
    // content, as a question laid over the window may be, are found too. Unlike find(), it passes
    // over hidden items.
    QQuickItem* root = window->contentItem()->parentItem() != nullptr ? window->contentItem()->parentItem()
                                                                      : window->contentItem();
    return app::testing::findItemBelow(root, [&](QQuickItem* item) { return item->objectName() == name && item->isVisible(); });
  };
  const auto clickShown = [&](const QString& name) {
    QQuickItem* item = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (item = inWindow(name)) != nullptr; }, 5000)) << name.toStdString();
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, center.toPoint());
    QTest::qWait(100);
  };
  // The ASSERT inside clickShown ends only the lambda. This wrapper carries the stop on to the
  // test, which would otherwise go on typing or clicking without the step having happened. The
  // click also gives the editor the focus the key presses need.
  ASSERT_NO_FATAL_FAILURE(clickShown("additionalPrompt"));
  for (const char c : std::string("Kort graag")) QTest::keyClick(window, c);
  QTest::qWait(100);
  ASSERT_EQ(find("additionalPrompt")->property("text").toString(), "Kort graag");

  ASSERT_NO_FATAL_FAILURE(clickShown("settingsTab_general"));
  ASSERT_NO_FATAL_FAILURE(clickShown("unsavedChangesCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return inWindow("unsavedChangesMessage") == nullptr; }, 5000));
  // Cancel has to leave both halves unchanged: the AI tab stays loaded, and the tab bar's mark
  // returns from the clicked button to the AI button.
  ASSERT_NE(find("aiTab"), nullptr);
  EXPECT_EQ(find("generalTab"), nullptr);
  EXPECT_TRUE(find("settingsTab_ai")->property("checked").toBool());
  EXPECT_FALSE(find("settingsTab_general")->property("checked").toBool());
  EXPECT_EQ(find("additionalPrompt")->property("text").toString(), "Kort graag");

  ASSERT_NO_FATAL_FAILURE(clickShown("settingsTab_general"));
  ASSERT_NO_FATAL_FAILURE(clickShown("unsavedChangesSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedSettings().string("aanvullendeSysteemPrompt") == "Kort graag"; }, 10000))
      << storedSettings().jsonString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("generalTab") != nullptr; }, 5000));

  showTab("ai");
  ASSERT_NO_FATAL_FAILURE(clickShown("additionalPrompt"));
  // Moves the cursor behind the stored "Kort graag", since the click may have put it anywhere in
  // the text. The typed " en duidelijk" then gives exactly "Kort graag en duidelijk".
  QTest::keyClick(window, Qt::Key_End);
  for (const char c : std::string(" en duidelijk")) QTest::keyClick(window, c);
  QTest::qWait(100);
  window->close();  // the window's close button
  ASSERT_NO_FATAL_FAILURE(clickShown("unsavedChangesCancel"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(find("additionalPrompt")->property("text").toString(), "Kort graag en duidelijk");
  window->close();
  ASSERT_NO_FATAL_FAILURE(clickShown("unsavedChangesDiscard"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
  // The stored text is still the one saved earlier in this test, which shows that Discard closed
  // the window without writing the longer version.
  EXPECT_EQ(storedSettings().string("aanvullendeSysteemPrompt"), "Kort graag");
}

// The main window's items, its menus and dialogs too.
QQuickItem* shownIn(QQuickWindow* window, const std::function<bool(QQuickItem*)>& matches) {
  if (window == nullptr) return nullptr;
  return app::testing::findItemBelow(window->contentItem(), [&](QQuickItem* item) { return item->isVisible() && matches(item); });
}

// Clicks the middle of `item` on its window once the popup holding it (if
// any) has opened.
void clickItem(QQuickItem* item) {
  ASSERT_NE(item, nullptr);
  // Walks up to the nearest popup the item sits in and waits for its "opened" property, which
  // becomes true only after the opening transition. A click sent earlier could miss, because the
  // item may still be moving. An item outside a popup reaches the top of the tree and is clicked
  // without this wait.
  for (QQuickItem* up = item; up != nullptr; up = up->parentItem()) {
    if (!up->inherits("QQuickPopupItem")) continue;
    QObject* popup = up->parent();
    if (popup != nullptr && popup->inherits("QQuickPopup")) {
      ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 5000));
    }
    break;
  }
  const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  // Sent to the item's own window, so the same function serves the main window and the settings
  // window.
  QTest::mouseClick(item->window(), Qt::LeftButton, {}, center.toPoint());
  QTest::qWait(150);
}

// Instructions typed and not saved in the AI tab stay when the interface
// language is switched meanwhile from the main window's profile menu: the
// tab is made anew in the new language with the text still in it, still
// waiting to be saved.
TEST_F(SettingsRoadTest, TypedInstructionsStayThroughALanguageSwitchFromTheMainWindow) {
  signIn();
  QQuickWindow* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  testSize = {760, 1600};
  showTab("ai");
  QQuickItem* editor = find("additionalPrompt");
  ASSERT_NE(editor, nullptr);
  clickItem(editor);
  for (const char c : std::string("Kort graag")) QTest::keyClick(settings, c);
  QTest::qWait(100);
  ASSERT_EQ(find("additionalPrompt")->property("text").toString(), "Kort graag");
  ASSERT_TRUE(find("saveAdditionalPrompt")->isEnabled());
  // Kept only to be compared with the later tab's address and not to be used, as the object behind
  // it is expected to be gone by then.
  QObject* typedIn = find("aiTab");

  QQuickWindow* main = application->window();
  ASSERT_NE(main, nullptr);
  // Without a work folder the main window welcomes the user first.
  if (QQuickItem* close = shownIn(main, [](QQuickItem* i) { return i->objectName() == "onboardingClose"; })) {
    clickItem(close);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return shownIn(main, [](QQuickItem* i) { return i->objectName() == "onboardingClose"; }) == nullptr;
    }, 5000));
  }
  QQuickItem* profile = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return (profile = shownIn(main, [](QQuickItem* i) { return i->objectName() == "profileMenuButton"; })) != nullptr;
  }, 10000));
  clickItem(profile);
  // Read while the interface is still in its first language, since the menu entry is recognised by
  // the label it has now.
  const QString switchTitle = QString::fromStdString(application->l10n().text("COMMON.SWITCH_LANGUAGE"));
  QQuickItem* entry = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return (entry = shownIn(main, [&](QQuickItem* i) {
              return i->inherits("QQuickMenuItem") && i->property("text").toString() == switchTitle;
            })) != nullptr;
  }, 5000));
  clickItem(entry);
  QQuickItem* german = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return (german = shownIn(main, [](QQuickItem* i) { return i->objectName() == "language-de"; })) != nullptr;
  }, 5000));
  clickItem(german);
  ASSERT_TRUE(QTest::qWaitFor([&] { return application->l10n().language() == "de"; }, 5000));

  // The tab is made anew (its texts in German) with the typed text kept.
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("aiTab") != nullptr && find("aiTab") != typedIn; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(find("additionalPrompt")->property("text").toString(), "Kort graag");
  EXPECT_TRUE(find("saveAdditionalPrompt")->isEnabled());
  EXPECT_EQ(find("saveAdditionalPrompt")->property("text").toString(),
            QString::fromStdString(application->l10n().text("COMMON.SAVE")));
  // The text in the rebuilt tab cannot have come from the account's document, because it is not
  // stored there yet. It was carried over inside the application.
  EXPECT_NE(storedSettings().string("aanvullendeSysteemPrompt"), "Kort graag");
  screenshot("settings-ai-kept-through-language-switch");
  // Saved from there, it is the stored text.
  click("saveAdditionalPrompt");
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedSettings().string("aanvullendeSysteemPrompt") == "Kort graag"; }, 10000))
      << storedSettings().jsonString();
}

// The question before a link opens a place its text did not show appears
// over the window the link was in: a link of the settings window asks
// there, not in the main window behind it, and one of the main window asks
// in the main window.
TEST_F(SettingsRoadTest, ALinksQuestionShowsOverTheWindowTheLinkWasIn) {
  signIn();
  QQuickWindow* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  QQuickWindow* main = application->window();
  ASSERT_NE(main, nullptr);
  const auto question = [](QQuickWindow* window) {
    return shownIn(window, [](QQuickItem* i) { return i->objectName() == "linkQuestionAddress"; });
  };
  struct Case {
    const char* from;
    QQuickWindow* asks;
    QQuickWindow* other;
    const char* answer;
  };
  for (const Case& c : {Case{"settings", settings, main, "linkQuestionCancel"},
                        Case{"main", main, settings, "linkQuestionCancel"}}) {
    SCOPED_TRACE(c.from);
    // The link as a view of that window hands it on (the answer's view does
    // so with itself).
    QQuickItem* view = c.asks->contentItem()->childItems().value(0, c.asks->contentItem());
    // The link's text, "het rooster", does not show the address, so the question is asked instead
    // of the address being opened at once.
    ASSERT_TRUE(app::WebLinks::shared().open("https://example.org/elders", "het rooster", view));
    QQuickItem* address = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (address = question(c.asks)) != nullptr; }, 5000));
    EXPECT_EQ(address->property("text").toString(), "https://example.org/elders");
    EXPECT_EQ(question(c.other), nullptr);
    QTest::qWait(200);
    if (c.asks == settings) screenshot("settings-link-question");
    clickItem(shownIn(c.asks, [&](QQuickItem* i) { return i->objectName() == c.answer; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return question(c.asks) == nullptr; }, 5000));
    // After Cancel no address may be left waiting, or the second round would start with the first
    // one's question still pending.
    EXPECT_TRUE(app::WebLinks::shared().pendingAddress().isEmpty());
  }
}

// A model the administrator added carries its own source address; the
// information sheet's Source button does not show it, so it asks over the
// settings window first: Cancel opens nothing, Open hands on exactly it.
TEST_F(SettingsRoadTest, AModelsSourceFromItsRecordAsksBeforeItOpens) {
  constexpr const char* kSource = "https://example.org/schoolmodel/bron";
  signIn([](backend::LocalBackend& local, const std::string&) {
    backend::WriteBatch batch;
    // The tenant is the one signIn() signs in to, so the model reaches this account's list. A
    // merge adds the field and leaves the rest of the tenant's document as it is.
    batch.setMerge(backend::DocumentPath("tenants/lokaal"),
                   backend::documentDataFromJSON(JSONValue::parse(R"({"aiModelConfig":{"customModels":[
        {"identifier":"schoolmodel","titel":"Schoolmodel","bedrijf":"OpenAI",
         "externeLink":"https://example.org/schoolmodel/bron"}]}})")));
    local.database().commit(batch);
  });
  QQuickWindow* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  testSize = {760, 1600};
  showTab("ai");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("modelInfo_schoolmodel") != nullptr; }, 10000));
  const auto question = [&] {
    return shownIn(settings, [](QQuickItem* i) { return i->objectName() == "linkQuestionAddress"; });
  };
  // The order matters. In the second round the list of opened addresses is still expected to be
  // empty before the answer is given, which also shows that Cancel in the first round opened
  // nothing.
  for (const char* answer : {"linkQuestionCancel", "linkQuestionOpen"}) {
    SCOPED_TRACE(answer);
    click("modelInfo_schoolmodel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("modelInfoSource") && find("modelInfoSource")->isVisible(); }, 5000));
    click("modelInfoSource");
    QQuickItem* address = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (address = question()) != nullptr; }, 5000));
    EXPECT_EQ(address->property("text").toString(), kSource);
    EXPECT_TRUE(openedAddresses.empty());
    QTest::qWait(200);
    clickItem(shownIn(settings, [&](QQuickItem* i) { return i->objectName() == answer; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() == nullptr; }, 5000));
    click("modelInfoClose");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find("modelInfoClose") || !find("modelInfoClose")->isVisible(); }, 5000));
  }
  // Exactly one entry after both rounds, so Open handed the address on once and unchanged.
  EXPECT_EQ(openedAddresses, std::vector<std::string>{kSource});
}

TEST_F(SettingsRoadTest, DiagnosticsSupportBundleAndExportWriteTheirFilesWithoutASecret) {
  signIn();
  // A local chat whose record carries a token.
  const agent::AccountScope scope{uid, "lokaal", "production"};
  application->runtime().store().saveLocalChat(
      scope, "offline-road",
      {{"titel", agent::LocalValue("Reisplan")}, {"accessToken", agent::LocalValue(kPlantedToken)}}, false);
  ASSERT_NE(openSettings(), nullptr);
  showTab("advanced");
  DesktopDiagnostics& diagnostics = application->settingsHost().diagnostics();
  // Both conditions are needed. Before the first run has begun, running() is false as well, and
  // only the time of a finished check tells the two apart.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !diagnostics.running() && !diagnostics.checkedAtText().isEmpty(); }, 15000));
  EXPECT_EQ(diagnostics.chain().at("login"), "ready");
  EXPECT_EQ(diagnostics.chain().at("cloud"), "ready");
  EXPECT_EQ(find("chainState_login")->property("text").toString().isEmpty(), false);
  screenshot("settings-diagnostics");

  click("exportDiagnostics");
  click("exportSupportBundle");
  click("exportData");
  // Three entries are expected: the diagnostics file, the support file, and one folder made by the
  // data export.
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::distance(fs::directory_iterator(chosen), fs::directory_iterator()) == 3; }, 5000));
  const std::string key(foundation::rawValue(foundation::currentDesktopBrand()));
  JSONValue report = JSONValue::parse(readFile(chosen / ("desktop-diagnostics-" + key + ".json")));
  EXPECT_EQ(report["chain"].string("login"), "ready");
  const JSONValue support = JSONValue::parse(readFile(chosen / ("desktop-support-" + key + ".json")));
  EXPECT_EQ(support.string("platform"), "linux");
  std::optional<fs::path> exported;
  // The data export is the only one of the three that creates a folder, so the folder is
  // recognised by its kind and its name need not be known.
  for (const auto& entry : fs::directory_iterator(chosen))
    if (entry.is_directory()) exported = entry.path() / "desktop-data.json";
  ASSERT_TRUE(exported);
  JSONValue data = JSONValue::parse(readFile(*exported));
  ASSERT_EQ(data["taskData"]["localChats"].arrayValue()->size(), 1u);
  // Shows that the chat holding the token was exported. Without this, the search below could pass
  // simply because the record had been left out.
  EXPECT_EQ(data["taskData"]["localChats"].element(0)->member("chat")->string("titel"), "Reisplan");
  // Recursive, so the files inside the export's folder are searched together with the two beside
  // it.
  for (const auto& entry : fs::recursive_directory_iterator(chosen)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(readFile(entry.path()).find(kPlantedToken), std::string::npos) << entry.path();
  }
  EXPECT_EQ(application->settingsHost().model()->notice().toStdString(),
            application->l10n().text("DESKTOP_PREMIUM.DATA_EXPORT_SAVED"));
}

TEST_F(SettingsRoadTest, TheAdvancedTabRestartsTheRuntimeChecksForUpdatesAndOffersTheEarlierAppsFolder) {
  // A newer version is on offer, and the earlier application left its data.
  const auto config = foundation::firebaseConfig(foundation::currentDesktopBrand(), &application->settings());
  // The updater asks for this file at its public address, which the fixture's rewriting turns into
  // this path on the loopback server. Only the architecture of the running machine is listed, and
  // 999.0.0 is far above a real version. The checksum is that of a placeholder text, which is
  // enough because the test does not download the archive.
  updates.route("GET", "/" + config.storageBucket + "/desktop/version.json",
                corvane::testing::LoopbackServer::respond(
                    200, R"({"version":"999.0.0","platforms":{"linux":{"architectures":{")" +
                             app::AppUpdater::architectureKey() +
                             R"(":{"url":"https://storage.googleapis.com/)" + config.storageBucket +
                             R"(/desktop/corvane.tar.gz","sha512":")" + core::sha512Hex("package") + R"("}}}}})"));
  const std::string legacyName =
      foundation::currentDesktopBrand() == foundation::DesktopBrand::corporate ? "brixhold-desktop"
      : foundation::currentDesktopBrand() == foundation::DesktopBrand::public_ ? "tarnwick-desktop"
                                                                                 : "velmora-desktop";
  // Created before signIn(), which starts the application, so the folder is there when the
  // application looks for it. Its name depends on the brand the program is built for.
  fs::create_directories(temp.path() / "data" / legacyName / "recordings");
  signIn();
  ASSERT_NE(openSettings(), nullptr);
  showTab("advanced");
  DesktopDiagnostics& diagnostics = application->settingsHost().diagnostics();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !diagnostics.running() && !diagnostics.checkedAtText().isEmpty(); }, 15000));

  // The alert section shows only when there is something to say.
  EXPECT_EQ(find("advancedAlert")->isVisible(), !diagnostics.alertText().isEmpty());
  EXPECT_EQ(find("runtimeState")->property("text").toString().toStdString(),
            application->l10n().text("LOCAL.DESKTOP.STATUS.ACTIVE"));
  EXPECT_EQ(find("chainSymbol_login")->property("name").toString(), "checkmark.circle.fill");
  ASSERT_NE(find("legacyOpen"), nullptr);
  EXPECT_TRUE(find("legacyOpen")->isVisible());
  EXPECT_EQ(find("legacyOpen")->property("text").toString().toStdString(), application->l10n().text("COMMON.OPEN"));
  // Before any check the update row is empty and its button enabled.
  EXPECT_TRUE(find("updateStatus")->property("text").toString().isEmpty());
  EXPECT_TRUE(find("checkUpdates")->isEnabled());

  // The restart shows the starting state, then the checks run again.
  const QString firstCheck = diagnostics.checkedAtText();
  QTest::qWait(1100);  // the next check's time differs from the first one's
  click("restartRuntime");
  // The changed time is the real proof of a second run. Directly after the click neither flag need
  // be set yet, so the flags alone could end the wait too early.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !diagnostics.restarting() && !diagnostics.running() &&
                                           diagnostics.checkedAtText() != firstCheck; }, 15000));
  EXPECT_EQ(diagnostics.chain().at("cloud"), "ready");
  EXPECT_TRUE(application->settingsHost().model()->notice().isEmpty());
  EXPECT_TRUE(find("restartRuntime")->isEnabled());

  // The check finds the newer version and says so in the row.
  QSignalSpy checked(&application->updater(), &app::AppUpdater::checkFinished);
  click("checkUpdates");
  ASSERT_TRUE(checked.wait(10000));
  ASSERT_EQ(application->updater().state(), app::AppUpdater::State::available)
      << application->updater().errorText().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("updateStatus")->property("text").toString().contains("999.0.0"); }, 5000));
  EXPECT_TRUE(find("updateStatus")->property("text").toString().contains(application->updater().currentVersionText()));
  screenshot("settings-advanced-update");
  // While a download runs the button waits; a failed check shows its error.
  application->updater().setFixture(app::AppUpdater::State::downloading, "999.0.0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !find("checkUpdates")->isEnabled(); }, 5000));
  application->updater().setFixture(app::AppUpdater::State::error, std::nullopt, "De updatemap is onbereikbaar.");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("updateStatus")->property("text").toString() == "De updatemap is onbereikbaar."; }, 5000));
  EXPECT_TRUE(find("checkUpdates")->isEnabled());
  application->updater().setFixture(app::AppUpdater::State::upToDate, std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The expected text is put together from the product name, the word Desktop, the current
    // version and a check mark, so it holds for each brand and version.
    return find("updateStatus")->property("text").toString() ==
           application->settingsHost().productName() + " Desktop " + application->updater().currentVersionText() + " \u2713";
  }, 5000));
}

// The connections tab of the window: an organisation server switched on,
// one of two connector types of a provider switched off without ending the
// provider's sign-in, the user's own server switched off and removed after
// the confirmation, its sign-in ended at the backend.
TEST_F(SettingsRoadTest, TheConnectionsTabSwitchesTheOrganisationsAndTheUsersIntegrations) {
  signIn([this](backend::LocalBackend& local, const std::string& created) {
    backend::WriteBatch batch;
    batch.setMerge(backend::DocumentPath("tenants/lokaal"),
                   backend::documentDataFromJSON(JSONValue::parse(R"({
        "mcpConnectors":{"enabledConnectors":["outlook_email","outlook_calendar"]},
        "mcpServers":[{"id":"org-a","connectorId":"oa","name":"Archief","authType":"none","transport":"http"}]})")));
    // Uses the uid handed in, as the fixture's own is still empty at this point. The "note" entry
    // is unknown to the window and serves to show later that a change leaves the rest of the map
    // alone.
    batch.setMerge(backend::DocumentPath::fromSegments({"accounts", created}),
                   backend::documentDataFromJSON(JSONValue::parse(R"({
        "mcpIntegrationPreferences":{"enabledConnectors":["outlook_email","outlook_calendar"],"note":"kept"},
        "mcpServers":[{"id":"p1","connectorId":"pc1","name":"Wiki","authType":"none","transport":"http"}]})")));
    local.database().commit(batch);
    // A fresh installation's limits let its staff use connections.
    auto& functions = local.localFunctions();
    // Each handler keeps its name as a std::string of its own and writes the call to the shared
    // list under the lock, so the test can later count the calls per function and look at their
    // data.
    for (const char* name : {"getConnectorOAuthTokens", "disconnectConnectorOAuth", "disconnectMcpOAuth"})
      functions.registerHandler(name, [this, name = std::string(name)](const JSONValue& data, const backend::CallContext&) {
        std::lock_guard lock(callsMutex);
        calls.emplace_back(name, data);
        if (name == "getConnectorOAuthTokens")
          return JSONValue::object({{"connectedProviders", JSONValue::array({"microsoft", "Microsoft"})}});
        return JSONValue::object();
      });
  });
  const auto asked = [this](const std::string& name) {
    std::lock_guard lock(callsMutex);
    return std::count_if(calls.begin(), calls.end(), [&](const auto& call) { return call.first == name; });
  };
  const auto preferences = [this] {
    // The map is returned as a copy, since the pointer from member() is good only as long as this
    // local exists. An account without the map gives an empty object.
    const JSONValue stored = storedSettings();
    const JSONValue* prefs = stored.member("mcpIntegrationPreferences");
    return prefs != nullptr ? *prefs : JSONValue::object();
  };
  ASSERT_NE(openSettings(), nullptr);
  showTab("connections");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("organizationServerSwitch_org-a") && find("personalServerSwitch_p1") &&
                                           find("connectorSwitch_outlook_email"); }, 15000));
  EXPECT_FALSE(find("connectionsNoAccess") && find("connectionsNoAccess")->isVisible());
  EXPECT_TRUE(find("connectorSwitch_outlook_email")->property("checked").toBool());
  screenshot("settings-connections");

  // A click on a disabled switch does nothing, so each switch is waited for until it accepts
  // input. The same is done before the clicks on the other switches.
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("organizationServerSwitch_org-a")->isEnabled(); }, 10000));
  click("organizationServerSwitch_org-a");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const JSONValue prefs = preferences();
    const JSONValue* ids = prefs.member("enabledEnvironmentMcpServerIds");
    return ids != nullptr && *ids == JSONValue::array({"org-a"});
  }, 10000)) << preferences().jsonString();
  EXPECT_EQ(preferences().string("note"), "kept");  // the rest of the map as it was
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("organizationServerSwitch_org-a")->property("checked").toBool(); }, 5000));

  ASSERT_TRUE(QTest::qWaitFor([&] { return find("connectorSwitch_outlook_email")->isEnabled(); }, 5000));
  click("connectorSwitch_outlook_email");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const JSONValue prefs = preferences();
    const JSONValue* types = prefs.member("enabledConnectors");
    // The list went from email and calendar to the calendar alone: only the clicked type was taken
    // out.
    return types != nullptr && *types == JSONValue::array({"outlook_calendar"});
  }, 10000));
  EXPECT_EQ(asked("disconnectConnectorOAuth"), 0);  // the calendar still needs the sign-in

  ASSERT_TRUE(QTest::qWaitFor([&] { return find("personalServerSwitch_p1")->isEnabled(); }, 5000));
  click("personalServerSwitch_p1");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const JSONValue stored = storedSettings();
    const JSONValue* list = stored.member("mcpServers");
    // Switching a server off keeps its record and writes "enabled": false into it. Deleting it,
    // further down, removes the record from the list.
    return list != nullptr && list->element(0) != nullptr &&
           list->element(0)->member("enabled") != nullptr && *list->element(0)->member("enabled") == JSONValue(false);
  }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !find("personalServerSwitch_p1")->property("checked").toBool(); }, 5000));

  click("personalServerDelete_p1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("personalServerDeleteConfirmAccept") != nullptr &&
                                           find("personalServerDeleteConfirmAccept")->isVisible(); }, 5000));
  screenshot("settings-connections-delete");
  click("personalServerDeleteConfirmAccept");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const JSONValue stored = storedSettings();
    const JSONValue* list = stored.member("mcpServers");
    return list != nullptr && list->arrayValue()->empty();
  }, 10000));
  // Checked without a wait as soon as the record is gone from the document, so the sign-in has to
  // be ended before the record is removed.
  EXPECT_EQ(asked("disconnectMcpOAuth"), 1);
  {
    std::lock_guard lock(callsMutex);
    // The last call recorded is the one for the deleted server. It has to carry the connector's
    // identifier, pc1, and not the server's own, p1.
    EXPECT_EQ(calls.back().second.string("connectorId"), "pc1");
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("personalServer_p1") == nullptr; }, 5000));
}

TEST_F(SettingsRoadTest, TheSourceHostTabSignsInByDeviceCodeAgainstALoopbackHost) {
  using corvane::testing::LoopbackServer;
  LoopbackServer host;
  std::mutex mutex;
  int tokenAsks = 0;
  host.route("POST", "/login/device/code",
             LoopbackServer::respond(200, "{\"device_code\":\"dc\",\"user_code\":\"ABCD-1234\","
                                          "\"verification_uri\":\"https://github.com/login/device\","
                                          "\"interval\":1,\"expires_in\":900}"));
  host.route("POST", "/login/oauth/access_token", [&](const corvane::testing::LoopbackRequest&,
                                                      corvane::testing::LoopbackResponseWriter& out) {
    // The handler answers for the server while the test goes on, so the counter is changed under a
    // lock. The first request raises it to 1, which is below 2 and gets "pending". The second
    // raises it to 2 and gets the token, so the flow has to ask again after a refusal.
    std::lock_guard lock(mutex);
    out.sendResponse(200, {{"Content-Type", "application/json"}},
                     ++tokenAsks < 2 ? "{\"error\":\"authorization_pending\"}"
                                     : "{\"access_token\":\"gho_road\",\"scope\":\"repo\"}");
  });
  host.route("GET", "/user", LoopbackServer::respond(200, "{\"login\":\"ann\",\"id\":42}"));
  MemoryCredentials credentials;
  std::vector<std::string> opened;
  signIn();
  // Has to be set before the Connect button is clicked, as the flow made by this factory is the
  // one that talks to the loopback host.
  application->settingsHost().setDeviceFlowFactory(
      [&](std::function<void(const std::string&)> openURL, std::function<void(const git::GitHubAuthState&)> onState) {
        git::GitHubDeviceFlow::Endpoints endpoints{host.url("/login/device/code"), host.url("/login/oauth/access_token"),
                                                   host.url("/user"), "github.com", "https"};
        // The last argument replaces the pause between two token requests. It returns at once,
        // with true unless a stop was asked for, so the one-second interval the host names costs
        // the test no time.
        return std::make_unique<git::GitHubDeviceFlow>(
            git::GitHubDeviceFlow::kBuiltInClientID, credentials,
            [&opened, openURL](const std::string& url) {
              opened.push_back(url);
              (void)openURL;  // no browser in the test
            },
            std::move(onState), endpoints, git::GitHubDeviceFlow::Transport{},
            [](std::chrono::seconds, std::stop_token stop) { return !stop.stop_requested(); });
      });
  ASSERT_NE(openSettings(), nullptr);
  showTab("github");
  click("sourceHostConnect");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QVariantMap state = application->settingsHost().sourceHost();
    // Without pauses the flow may be connected before the first look at its state, so either state
    // shows that the click has started it.
    return state["state"] == "pending" || state["state"] == "connected";
  }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return application->settingsHost().sourceHost()["state"] == "connected"; }, 10000));
  EXPECT_EQ(application->settingsHost().sourceHost()["login"].toString(), "ann");
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("sourceHostDisconnect") && find("sourceHostDisconnect")->isVisible(); }, 5000));
  EXPECT_TRUE(find("sourceHostState")->property("text").toString().contains("ann"));
  // The verification page is handed on exactly once, although the token was asked for more than
  // once.
  EXPECT_EQ(opened, std::vector<std::string>{"https://github.com/login/device"});
  ASSERT_TRUE(credentials.bytes);
  // Only the presence of the token is checked, so the form in which the flow stores its credential
  // is free to change.
  EXPECT_NE(credentials.bytes->find("gho_road"), std::string::npos);
  screenshot("settings-source-host-connected");
}

}  // namespace
}  // namespace corvane::settings
