// The sidebar of the running application, offscreen, on the embedded
// backend with a scripted local model server: the chats listed by group
// with a run badge while a chat's answer streams, a chat renamed and one
// deleted through the row menu, and the profile menu, the help menu and
// the logbook sheet opened from the footer.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QQuickItem>
#include <QTest>
#include <QTextDocument>

#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_sign_in.h"
#include "testing/road_support.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

constexpr const char* kTenant = "lokaal";

class SidebarRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::addLocalModelRoutes(modelServer);
    // The first answer streams a piece and holds until the test lets it go
    // on; later ones (the chat's title) answer at once.
    modelServer.route("POST", "/api/chat", [this](const corvane::testing::LoopbackRequest&,
                                                  corvane::testing::LoopbackResponseWriter& out) {
      bool first = false;
      {
        std::lock_guard lock(mutex);
        first = answers++ == 0;
      }
      out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
      out.writeChunk(testing::modelAnswerLine(first ? "Een eerste stuk. " : "Plan voor de week"));
      while (first) {
        {
          std::lock_guard lock(mutex);
          if (released) break;
        }
        if (out.waitForStop(std::chrono::milliseconds(50))) return;
      }
      out.writeChunk(testing::kModelDoneLine);
      out.finishChunked();
    });
    testing::useTestHome(temp.path());
    const auto settingsFile = temp.path() / "config" / "settings.json";
    foundation::SettingsStore(settingsFile).set("ollama.url", JSONValue(modelServer.baseUrl()));
    CorvaneApplication::Options options;
    options.settingsFile = settingsFile;
    options.useSystemServices = false;
    options.openURL = [this](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    app = std::make_unique<CorvaneApplication>(options);
    std::filesystem::create_directories(temp.path() / "work");
    app->runtime().chooseDefaultWorkFolder((temp.path() / "work").string());
  }

  void TearDown() override {
    release();
    harness.reset();
    app.reset();
    for (const QString& fault : testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  void release() {
    std::lock_guard lock(mutex);
    released = true;
  }

  foundation::FlamelinkStore records() { return foundation::FlamelinkStore(testing::localBackendOf(*app), uid, kTenant); }

  std::string status(const std::string& schema, const std::string& id) {
    const auto snapshot = records().database(schema).get(backend::DocumentPath(schema + "/" + id));
    if (!snapshot.exists()) return {};
    return *snapshot.data->at("_fl_meta_").mapValue()->at("status").stringValue();
  }

  QQuickItem* item(const QString& name) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] {
      found = qobject_cast<QQuickItem*>(harness->find(name));
      return found != nullptr && found->isVisible();
    }, 10000);
    return found;
  }

  void click(const QString& name, Qt::MouseButton button = Qt::LeftButton) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    QTest::mouseClick(harness->window(), button, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    harness->settle(100);
  }

  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  std::mutex mutex;
  int answers = 0;
  bool released = false;
  std::unique_ptr<CorvaneApplication> app;
  std::unique_ptr<testing::ViewHarness> harness;
  workspace::WorkspaceModel* workspace = nullptr;
  std::string uid;
  std::vector<std::string> opened;
};

TEST_F(SidebarRoadTest, ListsChatsByGroupWithARunBadgeRenamesAndDeletesFromTheRowMenuAndOpensTheFooterMenus) {
  uid = testing::createRoadAccount(*app);
  // Two chats of the account in its default work folder, one with a
  // message, and a record of the logbook.
  for (const auto& [id, title] : {std::pair{"oud-1", "Verslag biologie"}, std::pair{"oud-2", "Rooster volgende week"}})
    records().create("chats", id, {{"titel", title}, {"workingDirectory", (temp.path() / "work").string()}});
  auto& chats = records().database("chats");
  records().create("chatberichten", "oud-2-m0",
                   {{"chat", DocumentValue(backend::DocumentReference{chats.name(), "chats/oud-2"})}, {"prompt", "hoi"}});
  records().create("logboeken", "log-1",
                   {{"bericht", "Samenvatting van het document gemaakt"},
                    {"functieNaam", "tekstExtractieEnSamenvattingUitDocument"}});
  ASSERT_NO_FATAL_FAILURE(testing::signInThroughTheWindow(*app, harness, workspace));
  ASSERT_NE(item("chat-oud-1"), nullptr);
  ASSERT_NE(item("chat-oud-2"), nullptr);

  // A new chat from the start view: while its answer streams, its row in
  // the sidebar carries the run badge.
  QObject* start = harness->find("startComposer");
  ASSERT_NE(start, nullptr);
  auto* input = start->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(input, nullptr);
  input->setProperty("text", QStringLiteral("Maak een weekplanning"));
  harness->settle(50);
  QQuickItem* send = start->findChild<QQuickItem*>("sendButton");
  ASSERT_NE(send, nullptr);
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, send->mapToScene(QPointF(send->width() / 2, send->height() / 2)).toPoint());
  std::string running;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const auto& [id, entry] : workspace->tracker().entries())
      if (entry.state == workspace::RunTracker::State::running) running = id;
    return !running.empty();
  }, 20000));
  QQuickItem* badge = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* row = qobject_cast<QQuickItem*>(harness->find(QString::fromStdString("chat-" + running)));
    badge = row != nullptr ? row->findChild<QQuickItem*>("runMark") : nullptr;
    return badge != nullptr && badge->property("active").toBool();
  }, 10000));
  harness->settle(300);
  harness->screenshot("sidebar-groups-running-chat");
  release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->activeRuns() == 0; }, 30000));

  // Rename through the row's menu: the backend record takes the trimmed title.
  click("chat-oud-1", Qt::RightButton);
  click("renameChat-oud-1");
  QQuickItem* field = item("renameField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->property("text").toString(), "Verslag biologie");
  field->setProperty("text", QStringLiteral("  Verslag biologie, hoofdstuk 3  "));
  QMetaObject::invokeMethod(field, "textEdited");
  click("renameSave");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto record = records().database("chats").get(backend::DocumentPath("chats/oud-1"));
    return *record.data->at("titel").stringValue() == "Verslag biologie, hoofdstuk 3";
  }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto listed = workspace->chats()->chat("oud-1");
    return listed && listed->titel == "Verslag biologie, hoofdstuk 3";
  }, 10000));

  // Delete through the row's menu, opened from the keyboard (the menu key on
  // the focused row), after the confirmation: the chat and its message are
  // withdrawn and the row goes.
  click("chat-oud-2");
  ASSERT_EQ(workspace->destination(), workspace::Destination::chat("oud-2"));
  ASSERT_TRUE(harness->activate());
  auto* row = qobject_cast<QQuickItem*>(harness->find("chat-oud-2"));
  ASSERT_NE(row, nullptr);
  row->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(harness->window(), Qt::Key_Menu);
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("removeChat-oud-2") != nullptr; }, 2000))
      << "the menu key opened no menu";
  harness->settle(100);
  click("removeChat-oud-2");
  QQuickItem* message = item("deleteMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->property("text").toString().contains("Rooster volgende week"));
  click("deleteConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return status("chats", "oud-2") == "review"; }, 10000));
  EXPECT_EQ(status("chatberichten", "oud-2-m0"), "review");
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("chat-oud-2") == nullptr; }, 10000));
  EXPECT_EQ(workspace->destination(), workspace::Destination::of(workspace::Destination::Kind::start));

  // The profile menu: who is signed in, and the account screen.
  click("profileMenuButton");
  ASSERT_NE(item("profileEmail"), nullptr);
  EXPECT_EQ(harness->find("profileEmail")->property("text").toString(), "anna@example.org");
  harness->settle(200);
  harness->screenshot("sidebar-profile-menu");
  click("profileAccount");
  EXPECT_EQ(workspace->destination(), workspace::Destination::of(workspace::Destination::Kind::account));

  // The help menu: its logbook entry opens the sheet with the record.
  click("helpMenuButton");
  ASSERT_NE(item("help-logbook"), nullptr);
  harness->settle(200);
  harness->screenshot("sidebar-help-menu");
  click("help-logbook");
  ASSERT_TRUE(workspace->showsLogbook());
  ASSERT_NE(item("logbookEntry-log-1"), nullptr);
  click("logbookEntry-log-1");
  QQuickItem* function = item("logbookFunction");
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->property("text").toString(), "tekstExtractieEnSamenvattingUitDocument");
  harness->settle(200);
  harness->screenshot("sidebar-logbook-sheet");
  click("logbookClose");
  EXPECT_FALSE(workspace->showsLogbook());
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("logbookSheet") == nullptr; }, 5000));

  // The user's settings turn the basic interface on (here from another
  // device): the window follows at once and the help menu has no logbook.
  testing::localBackendOf(*app).database().commit(backend::WriteBatch().setMerge(
      backend::DocumentPath::fromSegments({"accounts", uid}), {{"interfaceMode", DocumentValue("basic")}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->user().interfaceMode == "basic"; }, 10000));
  click("helpMenuButton");
  ASSERT_NE(item("help-news"), nullptr);
  EXPECT_EQ(qobject_cast<QQuickItem*>(harness->find("help-logbook")) != nullptr &&
                qobject_cast<QQuickItem*>(harness->find("help-logbook"))->isVisible(),
            false);
  harness->screenshot("sidebar-help-menu-basic");
}

// The user menu's Thema > Donker: the chosen navigation row stays dark with
// light text, the start composer's placeholder reads on its dark field.
// The embedded backend records the user's calls, and the logbook sheet
// lists every one of the period, more than a page of them too.
// A tooltip shows a name the user gave as it is written: a work folder
// whose name looks like markup is named so in its group's "new chat in"
// tooltip, never drawn as bold text.
TEST_F(SidebarRoadTest, ATooltipShowsAFolderNameAsWrittenNotAsMarkup) {
  uid = testing::createRoadAccount(*app);
  const auto folder = temp.path() / "<b>Werk &amp; <i>co";  // markup, as far as a folder's name can hold it
  ASSERT_TRUE(Qt::mightBeRichText(QString::fromStdString(folder.filename().string())));
  std::filesystem::create_directories(folder);
  records().create("chats", "map-1", {{"titel", "Opzet"}, {"workingDirectory", folder.string()}});
  ASSERT_NO_FATAL_FAILURE(testing::signInThroughTheWindow(*app, harness, workspace));
  ASSERT_NE(item("chat-map-1"), nullptr);
  const QString name = QString::fromStdString(folder.filename().string());
  const QString tip = QString::fromStdString(
      app->l10n().text("DESKTOP_SIDEBAR.NEW_CHAT_IN", {{"name", folder.filename().string()}}));
  ASSERT_TRUE(tip.contains(name)) << tip.toStdString();
  // The one group with a new-chat button: the folder's.
  QQuickItem* button = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    button = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* i) {
      return i->objectName().startsWith("newChatIn-") && i->isVisible();
    });
    return button != nullptr;
  }, 10000));
  // The pointer rests on the group's new-chat button.
  const QPoint over = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
  QTest::mouseMove(harness->window(), over - QPoint(20, 0));
  harness->settle(100);
  QTest::mouseMove(harness->window(), over);
  QQuickItem* shown = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    shown = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* i) {
      return i->inherits("QQuickText") && i->isVisible() && i->property("text").toString() == tip;
    });
    return shown != nullptr;
  }, 5000)) << "no tooltip showed " << tip.toStdString();
  EXPECT_EQ(shown->property("textFormat").toInt(), 0) << "the tooltip draws its text as markup";  // Text.PlainText
  harness->settle(200);
  harness->screenshot("sidebar-tooltip-plain-folder-name");
}

TEST_F(SidebarRoadTest, TheLogbookListsEveryCallTheEmbeddedBackendRecorded) {
  uid = testing::createRoadAccount(*app);
  ASSERT_NO_FATAL_FAILURE(testing::signInThroughTheWindow(*app, harness, workspace));
  auto& functions = testing::localBackendOf(*app).localFunctions();
  for (int i = 0; i < 60; ++i)
    functions.call("deletePersonalKnowledgeItem", JSONValue::object({{"tenant", kTenant}, {"id", "n-" + std::to_string(i)}}));
  try {
    functions.call("deletePersonalKnowledgeItem", JSONValue::object({{"tenant", kTenant}, {"id", "../x"}}));
  } catch (const backend::FunctionsError&) {
    // Refused: recorded as a failed call.
  }
  click("helpMenuButton");
  click("help-logbook");
  ASSERT_TRUE(workspace->showsLogbook());
  QQuickItem* list = item("logbookList");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("count").toInt() == 61; }, 10000))
      << list->property("count").toInt();
  // Calls made while the sheet is open come in live.
  for (int i = 0; i < 60; ++i)
    functions.call("deletePersonalKnowledgeItem", JSONValue::object({{"tenant", kTenant}, {"id", "m-" + std::to_string(i)}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("count").toInt() == 121; }, 10000))
      << list->property("count").toInt();
  QQuickItem* empty = qobject_cast<QQuickItem*>(harness->find("logbookEmpty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->isVisible());
  harness->settle(200);
  harness->screenshot("sidebar-logbook-recorded-calls");
}

TEST_F(SidebarRoadTest, TheDarkThemeKeepsTheChosenRowAndThePlaceholderReadable) {
  uid = testing::createRoadAccount(*app);
  ASSERT_NO_FATAL_FAILURE(testing::signInThroughTheWindow(*app, harness, workspace));
  click("profileMenuButton");
  ASSERT_NE(item("profileEmail"), nullptr);
  harness->settle(200);
  const QString themeTitle = QString::fromStdString(app->l10n().text("SHARED.SIDENAV.THEME"));
  QQuickItem* themeEntry = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    themeEntry = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* i) {
      return i->isVisible() && i->inherits("QQuickMenuItem") && i->property("text").toString() == themeTitle;
    });
    return themeEntry != nullptr;
  }, 5000));
  QTest::mouseClick(harness->window(), Qt::LeftButton, {},
                    themeEntry->mapToScene(QPointF(themeEntry->width() / 2, themeEntry->height() / 2)).toPoint());
  harness->settle(300);
  click("theme-dark");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->appearanceObject()->property("dark").toBool(); }, 5000));
  harness->settle(200);

  const auto lightness = [](const QColor& colour) { return colour.toHsl().lightnessF(); };
  // The start view's composer: its placeholder stands out from its field.
  QObject* start = harness->find("startComposer");
  ASSERT_NE(start, nullptr);
  auto* input = start->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(input, nullptr);
  const QColor placeholder = input->property("placeholderTextColor").value<QColor>();
  EXPECT_GT(lightness(placeholder) * placeholder.alphaF(), 0.4) << placeholder.name(QColor::HexArgb).toStdString();
  harness->screenshot("sidebar-dark-start");

  // A chosen navigation row: a dark face under its light text.
  click("nav-history");
  harness->settle(300);
  QQuickItem* row = item("nav-history");
  ASSERT_NE(row, nullptr);
  auto* face = row->property("background").value<QQuickItem*>();
  ASSERT_NE(face, nullptr);
  ASSERT_TRUE(face->isVisible());
  EXPECT_LT(lightness(face->property("color").value<QColor>()), 0.35)
      << face->property("color").value<QColor>().name().toStdString();
  harness->screenshot("sidebar-dark-chosen-row");
}

}  // namespace
// A fresh install: signed in, no work folder chosen yet.
class StartPlaceLanguageRoadTest : public ::testing::Test {
 protected:
  StartPlaceLanguageRoadTest() { testing::addLocalModelRoutes(modelServer); }

  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
};

// The interface language switched from the profile menu on the start
// screen: the place picker's "no folder" follows it at once, as the rest of
// the screen does.
TEST_F(StartPlaceLanguageRoadTest, ALanguageSwitchedFromTheProfileMenuRetitlesTheStartScreensPlace) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn());
  // Without a work folder the window welcomes the user first; they close it.
  QQuickItem* close = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    close = qobject_cast<QQuickItem*>(app.harness->find("onboardingClose"));
    return close != nullptr && close->isVisible();
  }, 5000));
  ASSERT_NO_FATAL_FAILURE(app.click(close));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    close = qobject_cast<QQuickItem*>(app.harness->find("onboardingClose"));
    return close == nullptr || !close->isVisible();
  }, 5000));
  QQuickItem* picker = app.waitShown("placePicker");
  ASSERT_NE(picker, nullptr);
  const QString dutch = QString::fromStdString(app->l10n().text("DESKTOP_SIDEBAR.NO_FOLDER"));
  ASSERT_TRUE(picker->property("text").toString().startsWith(dutch)) << picker->property("text").toString().toStdString();

  ASSERT_NO_FATAL_FAILURE(app.openLanguageList());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("language-de", 5000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->l10n().language() == "de"; }, 5000));
  const QString german = QString::fromStdString(app->l10n().text("DESKTOP_SIDEBAR.NO_FOLDER"));
  ASSERT_NE(german, dutch);
  picker = app.waitShown("placePicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return picker->property("text").toString().startsWith(german); }, 5000))
      << picker->property("text").toString().toStdString();
  app.harness->screenshot("start-place-after-language-switch");
}

}  // namespace corvane::app

namespace corvane::app {
namespace {

// Restarted on the same home, the session kept from before signs the
// account in by itself: the road tests' sign-in takes the window as it is
// (signing in over it would replace the workspace it holds) and the sidebar
// lists the chat made before the restart.
TEST(RestartRoadTest, TheKeptSessionSignsInByItselfAndTheSidebarListsTheEarlierChat) {
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  testing::addLocalModelRoutes(modelServer);
  std::string uid;
  {
    testing::RoadApp app{temp.path(), modelServer.baseUrl()};
    uid = app.signIn();
    foundation::FlamelinkStore(app.local(), uid, kTenant).create("chats", "voor-herstart", {{"titel", "Van voor de herstart"}});
  }
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  ASSERT_NO_FATAL_FAILURE(testing::signInThroughTheWindow(*app, app.harness, app.workspace));
  EXPECT_EQ(app->workspaceObject(), app.workspace);
  ASSERT_NE(app.waitShown("chat-voor-herstart"), nullptr);
  EXPECT_FALSE(app.workspace->localModels().empty());
}

}  // namespace
}  // namespace corvane::app
