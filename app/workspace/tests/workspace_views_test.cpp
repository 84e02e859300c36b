// The workspace's views with fixture models on the local backend: they load
// without a QML warning, show what they must, and are grabbed to PNG under
// <build>/screenshots.
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include "shell/qml_registration.h"
#include "corvane/foundation/app_info.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "testing/view_harness.h"
#include "ui/l10n_bridge.h"
#include "workspace/command_palette_model.h"
#include "workspace/shortcuts_model.h"
#include "workspace_fixture.h"

namespace corvane::workspace {
namespace {

using fixtures::kWaitMs;

// Sends one key click per character until the terminating zero. The clicks go to the window, not
// to a field, so the caller must first give the wanted field active focus. Each char is sent by
// itself, so keep the text to plain ASCII; a multi-byte character would arrive as separate pieces.
void typeText(QWindow* window, const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

// Every test starts from the same records: seven cloud chats, one of them archived, plus one local
// chat. The expected counts, labels and selections in the tests follow from this set, so adding or
// reordering a chat here changes numbers further down.
class WorkspaceViewsTest : public fixtures::WorkspaceFixture {
 protected:
  void SetUp() override {
    // Both answers are registered before a test makes a model, so they are in place when the model
    // asks.
    answer(kClosedModeCallable, allAllowed());
    answer(kOfflinePolicyCallable, core::JSONValue::parse(R"({"success":true,"data":{"offlineModeAllowed":true}})"));
    // A project, two work folders and chats without one.
    std::filesystem::create_directories(dir.path() / "Werkstuk geschiedenis");
    std::filesystem::create_directories(dir.path() / "Website klas 3b");
    const std::string essay = (dir.path() / "Werkstuk geschiedenis").string();
    const std::string site = (dir.path() / "Website klas 3b").string();
    // The order matters: the essay folder is approved first, which makes it the default work
    // folder where the chats without a folder end up.
    store->approveRoot(essay);
    store->approveRoot(site);
    runtime->reloadRoots();
    const auto project = store->saveProject(std::nullopt, "Profielwerkstuk", {essay}, essay, "", {"u1", "school-a", "production"});
    store->setProject(project.id, "pws-1", {"u1", "school-a", "production"});
    const std::vector<std::pair<std::string, foundation::RecordFields>> chats = {
        {"pws-1", {{"titel", "Bronnen voor de Gouden Eeuw"}}},
        {"site-1", {{"titel", "Navigatiebalk netjes maken"}, {"workingDirectory", site}}},
        {"site-2", {{"titel", "Contactformulier controleren"}, {"workingDirectory", site}, {"pinned", true}}},
        {"free-1", {{"titel", "Nederlands: betoog over sociale media"}}},
        {"free-2", {{"titel", "Wiskunde B huiswerk"}}},
        {"free-3", {{"titel", "Café-menu vertalen naar het Frans"}}},
        {"old", {{"titel", "Gearchiveerde chat"}, {"archived", true}}},
    };
    // The records are written in list order with seven minutes on the workspace clock before each.
    // That makes free-3 the last saved of the chats that are not archived, which is the one the
    // palette tests expect to be selected.
    for (const auto& [id, fields] : chats) {
      clock.advance(std::chrono::minutes(7));
      cloudChat(id, fields);
    }
    // The local chat is not among the seven cloud chats that the tests wait for. Its update time
    // of zero keeps it from competing with free-3 for the place of newest chat.
    localChat("offline-1", {{"titel", "Lokaal: samenvatting hoofdstuk 4"}, {"updatedAt", std::int64_t{0}}});
  }

  // The model with its chats listed and closed mode answered.
  std::unique_ptr<WorkspaceModel> readyModel() {
    auto s = services(true);
    // Without a server the list says so; the test does not wait for it.
    auto model = std::make_unique<WorkspaceModel>(user(), s);
    // The wait runs the event loop, so answers that arrive later can be handled. The seven include
    // the archived chat, and fileUpload turns true once the closed mode answer is in. On a timeout
    // the check fails but the model is still returned, so the test goes on and reports its own
    // failures too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats().size() == 7 && model->closedMode()->fileUpload(); }, kWaitMs));
    return model;
  }

  // The view gets a plain pointer to the model, so the model must outlive the harness. The tests
  // declare the model first, so the harness is destroyed before it.
  QObject* load(app::testing::ViewHarness& harness, WorkspaceModel& model) {
    // The modules must be known to this engine before the load, because the view's imports are
    // resolved then.
    app::registerQmlModules(harness.engine());
    QObject* root = harness.load(QUrl("qrc:/Corvane/Workspace/WorkspaceView.qml"),
                                 {{"workspace", QVariant::fromValue(static_cast<QObject*>(&model))}}, {1100, 720});
    // An EXPECT rather than an ASSERT, since ASSERT returns without a value and cannot be used in
    // a function that returns one. Callers therefore assert on the returned pointer themselves.
    EXPECT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
    return root;
  }
};

TEST_F(WorkspaceViewsTest, SidebarShowsTheGroupedChatListAndSwitchesDestinations) {
  // Made before the view is loaded, so warnings from loading count as well as those from the
  // clicks that follow.
  app::testing::WarningCollector warnings;
  auto model = readyModel();
  app::testing::ViewHarness harness;
  ASSERT_NE(load(harness, *model), nullptr);

  const QVariantList groups = model->chatGroupList();
  // The project, then the folders by their newest chat; chats without a
  // folder join the default work folder (the first approved one).
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0].toMap()["label"].toString(), "Profielwerkstuk");
  EXPECT_EQ(groups[1].toMap()["label"].toString(), "Werkstuk geschiedenis");
  // free-1, free-2 and free-3 plus the local offline-1, none of which names a folder. The archived
  // chat has no folder either but is not counted.
  EXPECT_EQ(groups[1].toMap()["chats"].toList().size(), 4);
  EXPECT_EQ(groups[2].toMap()["label"].toString(), "Website klas 3b");
  // Pinned first within its folder.
  EXPECT_EQ(groups[2].toMap()["chats"].toList()[0].toMap()["id"].toString(), "site-2");
  ASSERT_NE(harness.find("chat-free-1"), nullptr);
  EXPECT_EQ(harness.find("chat-old"), nullptr);
  // The sidebar's flat list: each group's heading, then its chats.
  const QVariantList rows = model->chatRowList();
  // Three headings and 1 + 4 + 2 chats make ten rows. The headings therefore stand at 0, 2 and 7:
  // the project's one chat is row 1, the four of the default folder are rows 3 to 6, and the
  // website's two are rows 8 and 9.
  ASSERT_EQ(rows.size(), 3 + 1 + 4 + 2);
  EXPECT_TRUE(rows[0].toMap()["heading"].toBool());
  EXPECT_TRUE(rows[0].toMap()["first"].toBool());
  EXPECT_EQ(rows[0].toMap()["label"].toString(), "Profielwerkstuk");
  EXPECT_FALSE(rows[1].toMap()["heading"].toBool());
  EXPECT_EQ(rows[2].toMap()["label"].toString(), "Werkstuk geschiedenis");
  EXPECT_FALSE(rows[2].toMap()["first"].toBool());
  EXPECT_EQ(rows[7].toMap()["label"].toString(), "Website klas 3b");
  EXPECT_EQ(rows[8].toMap()["id"].toString(), "site-2");
  ASSERT_NE(harness.find("group-" + rows[2].toMap()["id"].toString()), nullptr);

  auto* files = qobject_cast<QQuickItem*>(harness.find("nav-files"));
  ASSERT_NE(files, nullptr);
  // Mouse events are given in window coordinates, so the item's centre is mapped to the scene
  // first.
  QTest::mouseClick(harness.window(), Qt::LeftButton, {}, files->mapToScene(QPointF(files->width() / 2, files->height() / 2)).toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->destination() == Destination::of(Destination::Kind::files); }, kWaitMs));

  // The last group's rows lie below the list's fold.
  QMetaObject::invokeMethod(harness.find("chatGroups"), "positionViewAtEnd");
  // The list makes row items only near the visible part, so the row for site-1 can be looked up
  // only after the scroll has been worked through.
  harness.settle();
  auto* chat = qobject_cast<QQuickItem*>(harness.find("chat-site-1"));
  ASSERT_NE(chat, nullptr);
  QTest::mouseClick(harness.window(), Qt::LeftButton, {}, chat->mapToScene(QPointF(chat->width() / 2, chat->height() / 2)).toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->destination() == Destination::chat("site-1"); }, kWaitMs));
  harness.settle();
  harness.screenshot("workspace-sidebar-grouped-chats");

  // The row's menu removes a chat from the list after a confirmation; its
  // message does not say the chat is erased (the record stays, withdrawn).
  auto* doomed = qobject_cast<QQuickItem*>(harness.find("chat-free-2"));
  ASSERT_NE(doomed, nullptr);
  // The right button opens the row's menu. Its entry carries the chat's id in its name, so finding
  // removeChat-free-2 also shows that the menu belongs to the clicked row.
  QTest::mouseClick(harness.window(), Qt::RightButton, {}, doomed->mapToScene(QPointF(doomed->width() / 2, doomed->height() / 2)).toPoint());
  harness.settle();
  auto* remove = qobject_cast<QQuickItem*>(harness.find("removeChat-free-2"));
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->property("text").toString(), "Delete");
  harness.screenshot("workspace-sidebar-chat-menu");
  QTest::mouseClick(harness.window(), Qt::LeftButton, {}, remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
  harness.settle();
  auto* message = harness.find("deleteMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->property("text").toString().contains("Wiskunde B huiswerk"));
  EXPECT_TRUE(message->property("text").toString().contains("leave your chats"));
  auto* confirm = qobject_cast<QQuickItem*>(harness.find("deleteConfirm"));
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(harness.window(), Qt::LeftButton, {}, confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2)).toPoint());
  // The removal arrives through the event loop, so the test waits until the model no longer finds
  // the chat.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->chats()->chat("free-2"); }, kWaitMs));
  // Read straight from the backend's records, past the model, to tell a chat that is merely
  // unlisted from one that is gone.
  const auto withdrawn = records().database("chats").get(backend::DocumentPath("chats/free-2"));
  ASSERT_TRUE(withdrawn.exists());
  EXPECT_EQ(*withdrawn.data->at("_fl_meta_").mapValue()->at("status").stringValue(), "review");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(WorkspaceViewsTest, AChatRowMakesItsPinnedMarkOnlyWhenPinned) {
  app::testing::WarningCollector warnings;
  auto model = readyModel();
  app::testing::ViewHarness harness;
  ASSERT_NE(load(harness, *model), nullptr);
  harness.settle();
  // Looks the row up anew on each call, so that no pointer is kept across a change of the list. It
  // gives null both when the row is not found and when the row has no such child.
  const auto mark = [&](const QString& row) -> QQuickItem* {
    auto* item = qobject_cast<QQuickItem*>(harness.find(row));
    return item == nullptr ? nullptr : item->findChild<QQuickItem*>("pinnedMark");
  };
  ASSERT_NE(mark("chat-site-2"), nullptr);
  EXPECT_TRUE(mark("chat-site-2")->property("active").toBool());
  EXPECT_TRUE(mark("chat-site-2")->isVisible());
  // The mark's item is present in an unpinned row too; what differs is its active property and its
  // visibility.
  ASSERT_NE(mark("chat-site-1"), nullptr);
  EXPECT_FALSE(mark("chat-site-1")->property("active").toBool());
  EXPECT_FALSE(mark("chat-site-1")->isVisible());

  // Unpinned through the row's store, the mark goes with the listener's news.
  model->chats()->setChatPinned(QStringLiteral("site-2"), false);
  // The null check comes first because the condition is tried repeatedly while the list updates,
  // and the row may be missing at one of those moments.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mark("chat-site-2") != nullptr && !mark("chat-site-2")->property("active").toBool(); }, kWaitMs));
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(WorkspaceViewsTest, TheChatListKeepsItsRowsAndItsPlaceWhenAChatChanges) {
  // A run starting or ending, a rename, a pin: each changes one chat's row.
  // The list shows the change without making its rows again or jumping
  // back to the top.
  for (int i = 0; i < 40; ++i) {
    clock.advance(std::chrono::minutes(1));
    // These chats name no folder, so they join the default one: its four chats become 44.
    cloudChat("more-" + std::to_string(i), {{"titel", "Extra chat " + std::to_string(i)}});
  }
  app::testing::WarningCollector warnings;
  // readyModel cannot be used here, as it waits for exactly seven cloud chats; with the extra ones
  // there are 7 + 40 = 47.
  auto s = services(true);
  auto model = std::make_unique<WorkspaceModel>(user(), s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats().size() == 47; }, kWaitMs));
  app::testing::ViewHarness harness;
  ASSERT_NE(load(harness, *model), nullptr);
  harness.settle();
  // The group shows six chats until asked for all of them.
  QString group;
  // Only the default folder passes the test for more than 40 chats, with 44 against one and two in
  // the other groups. Its id is needed to find the button that shows all its chats.
  for (const QVariant& entry : model->chatGroupList())
    if (entry.toMap()["chats"].toList().size() > 40) group = entry.toMap()["id"].toString();
  // Beyond the first six of its group, so it has no row until the group is expanded.
  EXPECT_EQ(harness.find("chat-more-20"), nullptr);
  auto* groupList = harness.find("chatGroups");
  ASSERT_NE(groupList, nullptr);
  QMetaObject::invokeMethod(groupList, "positionViewAtEnd");
  harness.settle();
  // The button's name is "more-" and the group's id. It does not clash with the extra chats, whose
  // rows are named "chat-more-" and a number.
  auto* more = qobject_cast<QQuickItem*>(harness.find("more-" + group));
  ASSERT_NE(more, nullptr);
  QTest::mouseClick(harness.window(), Qt::LeftButton, {}, more->mapToScene(QPointF(more->width() / 2, more->height() / 2)).toPoint());
  harness.settle();
  auto* list = qobject_cast<QQuickItem*>(harness.find("chatGroups"));
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->property("contentHeight").toReal(), list->height() + 400);
  list->setProperty("contentY", 500);
  harness.settle();
  // A QPointer becomes null when its object is destroyed, so it can tell later whether this very
  // row survived the change. A plain pointer would dangle instead.
  const QPointer<QQuickItem> row = qobject_cast<QQuickItem*>(harness.find("chat-more-20"));
  ASSERT_FALSE(row.isNull());

  // The oldest of the extra chats, far below, renamed: it moves to the top
  // of its group, above the rows in sight.
  const auto oldest = model->chats()->chat("more-0");
  ASSERT_TRUE(oldest);
  model->chats()->rename(*oldest, "Hernoemd");
  // The cloud chats are listed newest first, and the rename counts as a change, so more-0 goes
  // from the oldest extra chat to index 0.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats()[0].id == "more-0"; }, kWaitMs));
  harness.settle();
  EXPECT_EQ(list->property("contentY").toReal(), 500);
  EXPECT_FALSE(row.isNull()) << "the row was made again";
  // A surviving item is not enough, since it could have been given to another chat; the lookup by
  // name must still lead to the same object.
  EXPECT_EQ(harness.find("chat-more-20"), row.data());
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(WorkspaceViewsTest, CommandPaletteForAnEmptyQueryAndForNe) {
  app::testing::WarningCollector warnings;
  auto model = readyModel();
  // Set before the view is loaded, so the palette is already open when its model is looked up.
  model->setShowsCommandPalette(true);
  app::testing::ViewHarness harness;
  ASSERT_NE(load(harness, *model), nullptr);
  auto* palette = qobject_cast<CommandPaletteModel*>(harness.find("paletteModel"));
  ASSERT_NE(palette, nullptr);
  // Empty query: chats first, the newest listed chat selected.
  EXPECT_FALSE(palette->actionsFirst());
  EXPECT_EQ(palette->selection(), "chat:free-3");
  // Six cloud chats that are not archived plus the local one.
  EXPECT_EQ(palette->sections().chats.size(), 7u);  // the archived one is left out
  ASSERT_NE(harness.find("chat:free-3"), nullptr);
  EXPECT_TRUE(harness.find("chat:free-3")->property("selected").toBool());
  harness.screenshot("command-palette-empty-query");

  auto* field = qobject_cast<QQuickItem*>(harness.find("paletteQuery"));
  ASSERT_NE(field, nullptr);
  // The typed keys go to whichever item has active focus, so the field must have it first.
  field->forceActiveFocus();
  typeText(harness.window(), "ne");
  ASSERT_TRUE(QTest::qWaitFor([&] { return palette->query() == "ne"; }, kWaitMs));
  EXPECT_TRUE(palette->actionsFirst());
  // Typing moves the selection from the chat to the first matching action, now that actions come
  // before chats.
  EXPECT_EQ(palette->selection(), "action:newChat");
  harness.settle();
  ASSERT_NE(harness.find("action:newChat"), nullptr);
  EXPECT_TRUE(harness.find("action:newChat")->property("selected").toBool());
  harness.screenshot("command-palette-query-ne");

  // Down moves to the next item, Return runs it and closes the palette.
  QTest::keyClick(harness.window(), Qt::Key_Down);
  // Copied before Return is pressed, because the palette's model goes away when the palette
  // closes. Selection ids carry their kind as a prefix, so "chat:" here shows that the step down
  // left the actions.
  const QString chosen = palette->selection();
  EXPECT_TRUE(chosen.startsWith("chat:")) << chosen.toStdString();
  QTest::keyClick(harness.window(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->showsCommandPalette(); }, kWaitMs));
  // Skips the five characters of "chat:", so "chat:free-1" would give "free-1", the id the
  // destination holds.
  EXPECT_EQ(model->destination(), Destination::chat(chosen.mid(5).toStdString()));
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// The palette's rows carry their symbols, dates read as relative ones, and
// a switch of the interface language while it is open relabels them.
TEST_F(WorkspaceViewsTest, ThePaletteFollowsTheLanguageWithRelativeDatesAndSymbols) {
  app::testing::WarningCollector warnings;
  foundation::SettingsStore settings(dir.path() / "language.json");
  foundation::TranslationCatalogs catalogs(foundation::resourcesFolder(), "Velmora");
  // Reports no system languages, so the language of the machine running the test has no influence.
  // The texts then start in Dutch, as the first expectations below show.
  foundation::L10n l10n(settings, catalogs, [] { return foundation::SystemLanguages{}; });
  app::L10nBridge bridge(l10n);
  app::L10nBridge* const before = app::L10nBridge::instance();
  // The instance is shared by the whole process, so it is set before the model and the view are
  // made and the old one is kept for putting back.
  app::L10nBridge::setInstance(&bridge);
  auto s = services(true);
  s.texts = WorkspaceTexts::over(&l10n);
  auto model = std::make_unique<WorkspaceModel>(user(), s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats().size() == 7; }, kWaitMs));
  // The chats were saved just now by the backend's clock; the workspace's
  // clock is two and a half hours on.
  clock.advance(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() - clock.now()) +
                std::chrono::minutes(150));
  model->setShowsCommandPalette(true);
  app::testing::ViewHarness harness;
  ASSERT_NE(load(harness, *model), nullptr);
  auto* palette = qobject_cast<CommandPaletteModel*>(harness.find("paletteModel"));
  ASSERT_NE(palette, nullptr);
  // Reads the display rows afresh on each call, so the same lookup serves before and after the
  // language switch. An unknown id gives an empty map, whose values read as empty strings and fail
  // the comparison instead of crashing.
  const auto row = [&](const QString& id) {
    for (const QVariant& r : palette->displayRows()) {
      if (r.toMap().value("id").toString() == id) return r.toMap();
    }
    return QVariantMap{};
  };
  // 150 minutes are two and a half hours, shown as two whole hours. The half hour of margin keeps
  // the text the same when the test runs slowly.
  EXPECT_EQ(row("chat:free-3").value("modified").toString(), "2 uur geleden");
  EXPECT_EQ(row("chat:free-3").value("icon").toString(), "bubble.left");
  EXPECT_EQ(row("action:newChat").value("icon").toString(), "square.and.pencil");
  EXPECT_EQ(row("action:newChat").value("title").toString(), "Nieuwe chat");
  harness.settle();
  // Each chat and action row draws its symbol from the icon theme.
  QQuickItem* newChat = qobject_cast<QQuickItem*>(harness.find("action:newChat"));
  ASSERT_NE(newChat, nullptr);
  // Searched below this one row, because the rows share the icon's object name.
  QQuickItem* icon =
      app::testing::findItemBelow(newChat, [](QQuickItem* i) { return i->objectName() == "paletteRowIcon"; });
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_TRUE(icon->property("themed").toBool());

  // The changed flag must be true, which also proves that the language was not English before.
  ASSERT_TRUE(l10n.setLanguage("en").changed);
  // The bridge is told separately of the new language; after that the rows are read at once,
  // without waiting for the view.
  bridge.notifyLanguageChanged();
  EXPECT_EQ(row("chat:free-3").value("modified").toString(), "2 hours ago");
  EXPECT_EQ(row("action:newChat").value("title").toString(), "New chat");
  // The local bridge is destroyed when the test ends, so the shared instance must not keep
  // pointing to it.
  app::L10nBridge::setInstance(before);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(WorkspaceViewsTest, ThePaletteAndTheShortcutsAreMadeWhenTheyOpen) {
  app::testing::WarningCollector warnings;
  auto model = readyModel();
  app::testing::ViewHarness harness;
  ASSERT_NE(load(harness, *model), nullptr);
  // Gives the item a loader currently holds, or null when it holds none. A loader that is not
  // found also gives null, so the later checks for a made item are what prove the names right.
  const auto made = [&](const char* loader) {
    QObject* slot = harness.find(loader);
    return slot == nullptr ? nullptr : slot->property("item").value<QObject*>();
  };
  EXPECT_EQ(made("paletteLoader"), nullptr);
  EXPECT_EQ(made("shortcutsLoader"), nullptr);

  model->setShowsCommandPalette(true);
  harness.settle();
  ASSERT_NE(made("paletteLoader"), nullptr);
  ASSERT_NE(harness.find("paletteModel"), nullptr);
  model->setShowsCommandPalette(false);
  harness.settle();
  // Closing drops the item again, not just its visibility, so pointers into the palette must not
  // be kept past this point.
  EXPECT_EQ(made("paletteLoader"), nullptr);

  model->setShowsShortcuts(true);
  harness.settle();
  ASSERT_NE(made("shortcutsLoader"), nullptr);
  EXPECT_NE(harness.find("shortcutsModel"), nullptr);
  // Opened again, the palette is made again and works.
  model->setShowsShortcuts(false);
  model->setShowsCommandPalette(true);
  harness.settle();
  auto* palette = qobject_cast<CommandPaletteModel*>(harness.find("paletteModel"));
  ASSERT_NE(palette, nullptr);
  // The new palette has its starting selection again, the same as on a first opening.
  EXPECT_EQ(palette->selection(), "chat:free-3");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(WorkspaceViewsTest, ShortcutsOverviewFilteredByAWordOfTheScope) {
  app::testing::WarningCollector warnings;
  auto model = readyModel();
  model->setShowsShortcuts(true);
  app::testing::ViewHarness harness;
  ASSERT_NE(load(harness, *model), nullptr);
  auto* shortcuts = qobject_cast<ShortcutsModel*>(harness.find("shortcutsModel"));
  ASSERT_NE(shortcuts, nullptr);
  // The full list, before any filter; adding or removing a shortcut changes this number.
  EXPECT_EQ(shortcuts->rows().size(), 13u);
  harness.screenshot("shortcuts-overview-all");
  auto* field = qobject_cast<QQuickItem*>(harness.find("shortcutsQuery"));
  ASSERT_NE(field, nullptr);
  field->forceActiveFocus();
  typeText(harness.window(), "reviewing");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shortcuts->query() == "reviewing"; }, kWaitMs));
  const auto rows = shortcuts->rows();
  // Asserted rather than expected, since the next checks index both rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].keys, "J");
  EXPECT_EQ(rows[1].keys, "K");
  harness.screenshot("shortcuts-overview-filtered");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::workspace
