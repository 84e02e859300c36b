// The sidebar's model over a real workspace on the embedded local backend:
// its rows (folding, "show more", notes), the selection rules, the group
// header's new chat, the rename and delete dialogs, the row menu and the
// footer's switch and menus.
#include "corvane/backend/local_backend.h"
#include "../../workspace/tests/workspace_fixture.h"

#include <filesystem>

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include "corvane/backend/write_batch.h"
#include "sidebar/sidebar_hub.h"
#include "sidebar/sidebar_model.h"

namespace corvane::sidebar {
namespace {

using workspace::Destination;
using workspace::fixtures::kWaitMs;

// `sidebar` is declared after `model` and so destroyed before it: the sidebar still has a living
// workspace when it goes. A test that makes its own workspace in its body has to detach the
// sidebar itself, with setWorkspace(nullptr), before that workspace ends.
class SidebarModelTest : public workspace::fixtures::WorkspaceFixture {
 protected:
  void SetUp() override {
    // The folder has to exist before the tests resolve it with canonical(), which fails on a
    // missing path. Approving it changes the store, and the reload lets the runtime take that up.
    std::filesystem::create_directories(dir.path() / "Site");
    site = (dir.path() / "Site").string();
    store->approveRoot(site);
    runtime->reloadRoots();
  }

  // Chats "c0".."c<n-1>" in the default work folder, c0 the oldest.
  void chats(int count, const std::string& prefix = "c") {
    for (int i = 0; i < count; ++i) {
      // A minute between chats gives them distinct times, so their order never hangs on a tie.
      clock.advance(std::chrono::minutes(1));
      cloudChat(prefix + std::to_string(i), {{"titel", "Chat " + std::to_string(i)}});
    }
  }

  // Makes the workspace, waits for its chat list and only then connects the sidebar, so a test
  // starts from complete rows. Chats have to be stored before the call, and `cloudChats` is the
  // exact number expected, without the offline ones.
  void ready(std::size_t cloudChats) {
    model = makeModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->loaded() && model->chats()->cloudChats().size() == cloudChats; },
                                kWaitMs))
        << model->chats()->cloudChats().size() << " chats, failed " << model->chats()->failed();
    sidebar.setWorkspace(model.get());
  }

  // Gives the rows in order as "kind:id", for example "heading:folder:/x" or "chat:c0". Chat rows
  // have no "row" value, so the kind "chat" is filled in for them.
  QStringList rowKeys() const {
    QStringList keys;
    for (const QVariant& row : sidebar.rowList()) {
      const QVariantMap map = row.toMap();
      keys << (map.value("row").toString().isEmpty() ? "chat" : map.value("row").toString()) + ":" + map.value("id").toString();
    }
    return keys;
  }

  // Finds a row by the same "kind:id" key that rowKeys() gives. A missing row gives an empty map,
  // which is how the tests check absence; a value read from it is empty as well, so a check for an
  // empty value does not prove that the row exists.
  QVariantMap row(const QString& key) const {
    for (const QVariant& r : sidebar.rowList()) {
      const QVariantMap map = r.toMap();
      if ((map.value("row").toString().isEmpty() ? "chat" : map.value("row").toString()) + ":" + map.value("id").toString() == key)
        return map;
    }
    return {};
  }

  // Group ids hold the canonical path, so a temporary folder reached through a symbolic link would
  // not match by its plain path. Chats stored without a working directory are expected in this
  // group.
  QString folderGroup() const { return QString::fromStdString("folder:" + std::filesystem::canonical(site).string()); }

  std::string site;
  std::unique_ptr<workspace::WorkspaceModel> model;
  SidebarModel sidebar;
};

TEST_F(SidebarModelTest, AGroupShowsSixChatsUntilAskedForMoreAndAnEmptyProjectSaysSo) {
  // Six chats in one folder, seven in another.
  struct Case {
    std::string folder;
    int chats;
    bool button;
  };
  // Six is exactly kShownChats and needs no button; seven is the first number that does.
  const std::vector<Case> cases = {{"Zes", 6, false}, {"Zeven", 7, true}};
  int total = 0;
  for (const Case& c : cases) {
    std::filesystem::create_directories(dir.path() / c.folder);
    for (int i = 0; i < c.chats; ++i) {
      // The chat takes the plain path as its working directory, while the group is looked up
      // further down by the canonical one, so the two forms have to lead to the same group.
      clock.advance(std::chrono::minutes(1));
      cloudChat(c.folder + std::to_string(i), {{"titel", "Chat"}, {"workingDirectory", (dir.path() / c.folder).string()}});
    }
    total += c.chats;
  }
  ready(static_cast<std::size_t>(total));
  // Counts rows by their "group" value. This relies on chat rows alone having it: a heading or a
  // button row with that value would push the count past the expected 6.
  const auto shownIn = [&](const QString& group) {
    int shown = 0;
    for (const QVariant& r : sidebar.rowList()) shown += r.toMap().value("group").toString() == group ? 1 : 0;
    return shown;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString group = QString::fromStdString("folder:" + std::filesystem::canonical(dir.path() / c.folder).string());
    EXPECT_EQ(shownIn(group), 6);
    // The button row must be there exactly when the case asks for one: an empty map has to go with
    // `button` false.
    EXPECT_EQ(row("more:" + group).isEmpty(), !c.button);
    if (!c.button) continue;
    EXPECT_EQ(row("more:" + group).value("text").toString(), "Show more");
    // Seven chats go from 6 shown to all 7 and back to 6 on the second call, with the button's
    // text following each time.
    sidebar.toggleExpanded(group);
    EXPECT_EQ(shownIn(group), 7);
    EXPECT_EQ(row("more:" + group).value("text").toString(), "Show less");
    sidebar.toggleExpanded(group);
    EXPECT_EQ(shownIn(group), 6);
  }
  // The sidebar lets go of the workspace before the workspace is destroyed; the test passes when
  // both steps end without a crash.
  sidebar.setWorkspace(nullptr);
  model.reset();
  SUCCEED();
}

TEST_F(SidebarModelTest, AProjectWithoutChatsShowsItsHeaderAndTheNote) {
  // A project without chats: its header and the note, no button.
  store->saveProject(std::nullopt, "Leeg project", {site}, site, "", {"u1", "school-a", "production"});
  // The project was saved before the workspace is made here, so no reloadProjects() is needed for
  // it to show.
  ready(0);
  // An assertion, because the lines below index both rows. Exactly two also means that the work
  // folder gets no group of its own while it has no chats.
  ASSERT_EQ(rowKeys().size(), 2);
  EXPECT_TRUE(rowKeys()[0].startsWith("heading:project:"));
  EXPECT_TRUE(rowKeys()[1].startsWith("note:project:"));
  EXPECT_EQ(row(rowKeys()[1]).value("text").toString(), "No chats yet");
  EXPECT_EQ(row(rowKeys()[0]).value("tooltip").toString(), QString::fromStdString(std::filesystem::canonical(site).string()));
  // One project is enough to keep the empty text away, even with no chat at all.
  EXPECT_FALSE(sidebar.showsEmpty());
}

TEST_F(SidebarModelTest, TheEmptyTextWaitsForTheFirstAnswerOfTheChatList) {
  // Offline the list counts as loaded at once; without projects or chats
  // the text shows.
  model = makeModel();
  // Connected before the list has loaded, unlike in ready(), so the sidebar has to notice the
  // answer by itself.
  sidebar.setWorkspace(model.get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->loaded(); }, kWaitMs));
  EXPECT_TRUE(sidebar.showsEmpty());
  sidebar.setWorkspace(nullptr);
  // No workspace is not the same as an empty one: without it the text stays hidden.
  EXPECT_FALSE(sidebar.showsEmpty());
}

TEST_F(SidebarModelTest, AFoldedGroupStaysFoldedWhileItsChatsComeAndGoAndWhenItComesBack) {
  chats(2);
  ready(2);
  const QString group = folderGroup();
  sidebar.toggleFolded(group);
  EXPECT_EQ(rowKeys(), QStringList{"heading:" + group});
  EXPECT_TRUE(row("heading:" + group).value("folded").toBool());
  clock.advance(std::chrono::minutes(1));
  cloudChat("c9", {{"titel", "Nieuw"}});
  // Waits on the workspace's chats rather than on the rows, because the rows must not change: the
  // new chat joins a folded group and the heading stays the only row.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats().size() == 3; }, kWaitMs));
  EXPECT_EQ(rowKeys(), QStringList{"heading:" + group});
  // Every chat archived: the group goes; a new chat brings it back folded.
  for (const char* id : {"c0", "c1", "c9"}) model->chats()->setArchived(*model->chats()->chat(id), true);
  // Archiving all three chats takes the heading away too, so no row is left to hold the folded
  // state.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rowKeys().isEmpty(); }, kWaitMs));
  cloudChat("c10", {{"titel", "Terug"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rowKeys().isEmpty(); }, kWaitMs));
  // The fold belongs to the group's id and not to its rows, so it is still set when the group
  // returns.
  EXPECT_EQ(rowKeys(), QStringList{"heading:" + group});
  sidebar.toggleFolded(group);
  // Only c10 appears on unfolding, since the three archived chats stay out of the rows.
  EXPECT_EQ(rowKeys(), (QStringList{"heading:" + group, "chat:c10"}));
}

TEST_F(SidebarModelTest, ChoosingEntriesFollowsTheSelectionRules) {
  chats(1);
  ready(1);
  // Counts changes of the pending command, which is how choosing "start" asks for the composer's
  // focus. Nothing takes the command up in this test, so the second choice finds it still pending
  // and must not signal again.
  QSignalSpy commands(model.get(), &workspace::WorkspaceModel::pendingCommandChanged);
  sidebar.select("start");
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::start));
  EXPECT_EQ(commands.count(), 1);
  sidebar.select("start");
  EXPECT_EQ(commands.count(), 1) << "a pending focus request is not written again";
  sidebar.select("history");
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::history));
  sidebar.select("");
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::history)) << "none is ignored";

  // Opening a chat drops its finished run, never a running or waiting one.
  struct Case {
    workspace::RunTracker::State state;
    bool kept;
  };
  // Covers the four states in one workspace, so each round has to undo what it leaves behind.
  for (const Case& c : {Case{workspace::RunTracker::State::done, false}, Case{workspace::RunTracker::State::error, false},
                        Case{workspace::RunTracker::State::running, true}, Case{workspace::RunTracker::State::waiting, true}}) {
    // Leaves the chat first, so that choosing c0 below is a real change of destination in every
    // round.
    sidebar.select("history");
    model->tracker().start("c0", "m1", std::nullopt);
    // A started run counts as running. The update turns it into waiting, and the finish on the
    // next line is reached only by the two states that end a run.
    if (c.state == workspace::RunTracker::State::waiting) model->tracker().update("c0", true);
    if (!c.kept) model->tracker().finish("c0", "m1", c.state);
    // Checks that the row showed the state beforehand; otherwise an empty runState after the
    // choice would prove nothing.
    ASSERT_EQ(row("chat:c0").value("runState").toString(), QString::fromStdString(std::string(workspace::rawValue(c.state))));
    sidebar.select("chat", "c0");
    EXPECT_EQ(model->destination(), Destination::chat("c0"));
    EXPECT_EQ(model->tracker().entries().contains("c0"), c.kept);
    EXPECT_EQ(row("chat:c0").value("runState").toString().isEmpty(), !c.kept);
    // Removes the run that a running or waiting case keeps, so the next round starts without one.
    model->tracker().remove("c0");
  }
}

TEST_F(SidebarModelTest, TheGroupHeaderStartsANewChatInItsProjectOrFolder) {
  const auto project = store->saveProject(std::nullopt, "Werkstuk", {site}, site, "", {"u1", "school-a", "production"});
  std::filesystem::create_directories(dir.path() / "Elders");
  const std::string elsewhere = (dir.path() / "Elders").string();
  chats(1);
  cloudChat("e1", {{"titel", "Elders"}, {"workingDirectory", elsewhere}});
  // d1 names the runtime's default root outright while c0 has no working directory, and e1 lies in
  // a folder of its own. All three are counted by ready(3).
  cloudChat("d1", {{"titel", "Standaard"}, {"workingDirectory", runtime->defaultRoot().value()}});
  ready(3);
  // One call sets the place, opens the start view and leaves the command for the composer, as the
  // three checks below show.
  sidebar.startChatInGroup(QString::fromStdString("project:" + project.id));
  EXPECT_EQ(model->place(), workspace::ChatPlace::project(project.id));
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::start));
  EXPECT_TRUE(model->pendingCommand().has_value());
  // The default work folder's group gives the default place.
  sidebar.startChatInGroup(QString::fromStdString("folder:" + std::filesystem::canonical(site).string()));
  // The previous call left the project as the place, so this also shows that a folder group
  // replaces it.
  EXPECT_EQ(model->place(), workspace::ChatPlace::defaultFolder());
  sidebar.startChatInGroup(QString::fromStdString("folder:" + std::filesystem::canonical(elsewhere).string()));
  // A folder other than the default one becomes a place of its own instead of falling back to the
  // default.
  EXPECT_EQ(model->place(), workspace::ChatPlace::folder(elsewhere));
  EXPECT_EQ(row("heading:" + QString::fromStdString("project:" + project.id)).value("newChatTip").toString(),
            "New chat in Werkstuk");
}

TEST_F(SidebarModelTest, RenamingTrimsTheTitleAndABlankTitleOrCancelChangesNothing) {
  chats(1);
  localChat("offline-1", {{"titel", "Lokaal"}, {"updatedAt", std::int64_t{0}}});
  model = makeModel();
  // ready() is not used here, since the offline chats are to be read in before the sidebar gets
  // the workspace. The wait covers the one cloud chat.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats().size() == 1; }, kWaitMs));
  model->reloadOfflineChats();
  sidebar.setWorkspace(model.get());

  sidebar.beginRename("c0");
  EXPECT_TRUE(sidebar.renaming());
  EXPECT_EQ(sidebar.newTitle(), "Chat 0");
  // Spaces, tabs and line breaks go from both ends, while the spaces between the words stay.
  sidebar.setNewTitle("  \n Plan van aanpak \t\n");
  sidebar.saveRename();
  EXPECT_FALSE(sidebar.renaming());
  // The dialog closes at once but the title is written through the backend, so the chat list
  // follows later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->chat("c0")->titel == "Plan van aanpak"; }, kWaitMs));
  // Renaming also sets the record's `heeftTitel`, in the same document as the title.
  EXPECT_EQ(*records().database("chats").get(backend::DocumentPath("chats/c0")).data->at("heeftTitel").boolValue(), true);

  // A blank title still closes the dialog. It is dropped and does not clear the old title, which
  // the check after the wait confirms for these two and for the cancelled one.
  for (const char* blank : {"", "   \n\t"}) {
    sidebar.beginRename("c0");
    sidebar.setNewTitle(blank);
    sidebar.saveRename();
    EXPECT_FALSE(sidebar.renaming());
  }
  sidebar.beginRename("c0");
  sidebar.setNewTitle("Niet bewaard");
  sidebar.cancelRename();
  EXPECT_FALSE(sidebar.renaming());
  // Gives an unwanted write time to reach the list before the title is checked; there is no event
  // to wait for when nothing should happen.
  QTest::qWait(200);
  EXPECT_EQ(model->chats()->chat("c0")->titel, "Plan van aanpak");

  // An offline chat's row changes once its record is written.
  sidebar.beginRename("offline-1");
  sidebar.setNewTitle("Lokaal hernoemd");
  sidebar.saveRename();
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("chat:offline-1").value("title").toString() == "Lokaal hernoemd"; }, kWaitMs));
}

TEST_F(SidebarModelTest, DeletingTheOpenChatShowsTheStartViewAndWithdrawsTheChatWithItsMessages) {
  chats(2);
  // Messages live in a database of their own and point to their chat by database name and path, so
  // the name is needed to build the reference. Both messages belong to c1.
  auto& db = records().database("chats");
  for (int i = 0; i < 2; ++i)
    records().create("chatberichten", "m" + std::to_string(i),
                     {{"chat", backend::DocumentValue(backend::DocumentReference{db.name(), "chats/c1"})}, {"prompt", "hoi"}});
  ready(2);
  // Reads the status from the stored record and not from the chat list, which no longer has a
  // deleted chat. The record must exist and have its metadata, as the optionals are dereferenced
  // unchecked.
  const auto status = [&](const std::string& path) {
    return *records().database("chats").get(backend::DocumentPath(path)).data->at("_fl_meta_").mapValue()->at("status").stringValue();
  };

  sidebar.select("chat", "c1");
  sidebar.beginDelete("c1");
  EXPECT_TRUE(sidebar.deleting());
  // The message names the chat, so the user can see which one is about to go.
  EXPECT_EQ(sidebar.deleteMessage().contains("Chat 1"), true);
  sidebar.cancelDelete();
  EXPECT_FALSE(sidebar.deleting());
  // A deletion started by mistake would need a moment to reach the record, so the status is read
  // after a short wait.
  QTest::qWait(100);
  EXPECT_EQ(status("chats/c1"), "publish") << "dismissing deletes nothing";

  sidebar.beginDelete("c1");
  sidebar.confirmDelete();
  EXPECT_FALSE(sidebar.deleting());
  // The list may hear of the deletion before the delete's own answer, which
  // is what leaves the chat.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return !model->chats()->chat("c1") && model->destination() == Destination::of(Destination::Kind::start);
  }, kWaitMs));
  // Deleting keeps the records: the chat and both of its messages change from "publish" to
  // "review", which takes the chat out of the list.
  EXPECT_EQ(status("chats/c1"), "review");
  EXPECT_EQ(status("chatberichten/m0"), "review");
  EXPECT_EQ(status("chatberichten/m1"), "review");
  EXPECT_FALSE(row("chat:c1").size());

  // Deleting a chat that is not open leaves the window where it is.
  sidebar.select("history");
  // c0 is deleted while the history is open, so the window has no reason to move.
  sidebar.beginDelete("c0");
  sidebar.confirmDelete();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->chats()->chat("c0"); }, kWaitMs));
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::history));
}

TEST_F(SidebarModelTest, AFailedDeleteStillLeavesTheOpenChatAndKeepsItListedWithItsMessages) {
  chats(1);
  auto& db = records().database("chats");
  records().create("chatberichten", "m0",
                   {{"chat", backend::DocumentValue(backend::DocumentReference{db.name(), "chats/c0"})}, {"prompt", "hoi"}});
  ready(1);
  sidebar.select("chat", "c0");
  // The chat's record goes under the list before the listener hears of it:
  // the delete's commit fails.
  const auto summary = *model->chats()->chat("c0");
  // The dialog holds its own copy of the chat from here on, so confirmDelete() can go ahead
  // although the record is removed on the next line.
  sidebar.beginDelete("c0");
  db.commit(backend::WriteBatch().remove(backend::DocumentPath("chats/c0")));
  sidebar.confirmDelete();
  // The start view is shown even though the commit fails, so leaving the chat does not depend on
  // success.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->destination() == Destination::of(Destination::Kind::start); }, kWaitMs));
  // The message keeps "publish": a failed deletion of the chat must not withdraw its messages.
  EXPECT_EQ(*records().database("chatberichten").get(backend::DocumentPath("chatberichten/m0")).data->at("_fl_meta_").mapValue()
                 ->at("status").stringValue(),
            "publish");
  EXPECT_FALSE(db.get(backend::DocumentPath("chats/c0")).exists()) << "no stub record of the chat is made";
  (void)summary;
}

TEST_F(SidebarModelTest, TheRowMenuOffersWhatTheChatAllowsAndMovesItBetweenProjects) {
  chats(1);
  localChat("offline-1", {{"titel", "Lokaal"}, {"updatedAt", std::int64_t{0}}});
  // Counts the one cloud chat; the offline chat is read by reloadOfflineChats() on the next line.
  ready(1);
  model->reloadOfflineChats();
  const auto keys = [&](const QString& id) {
    QStringList list;
    for (const QVariant& item : sidebar.menuItems(id)) list << item.toMap().value("key").toString();
    return list;
  };
  // The empty key is the divider before "delete". Without a project there is nowhere to move a
  // chat, so "move" is absent, and an offline chat has neither pin nor archive.
  EXPECT_EQ(keys("c0"), (QStringList{"rename", "pin", "archive", "", "delete"}));
  EXPECT_EQ(keys("offline-1"), (QStringList{"rename", "", "delete"}));

  const auto project = store->saveProject(std::nullopt, "Werkstuk", {site}, site, "", {"u1", "school-a", "production"});
  // The project was saved in the store directly, behind the workspace's back, so the workspace has
  // to read the projects again before the menu can offer them.
  model->reloadProjects();
  EXPECT_EQ(keys("c0"), (QStringList{"rename", "pin", "archive", "move", "", "delete"}));
  sidebar.moveChat("c0", QString::fromStdString(project.id));
  // Checked without waiting: the row has its new group as soon as moveChat() returns.
  EXPECT_EQ(row("chat:c0").value("group").toString(), QString::fromStdString("project:" + project.id));
  sidebar.moveChat("c0", "");
  EXPECT_EQ(row("chat:c0").value("group").toString(), folderGroup());
  // A project deleted meanwhile: the old link is gone, no message.
  sidebar.moveChat("c0", QString::fromStdString(project.id));
  // There is no reloadProjects() after this, so the move below names a project that the store no
  // longer has. The chat must end up in its folder group and not keep the link to the deleted
  // project.
  store->deleteProject(project.id, {"u1", "school-a", "production"});
  sidebar.moveChat("c0", QString::fromStdString(project.id));
  EXPECT_EQ(row("chat:c0").value("group").toString(), folderGroup());

  // Pinning a cloud chat, then archiving unpins and hides it.
  sidebar.setPinned("c0", true);
  // Pinning has to arrive before the chat is archived, or the unpinned state at the end would
  // prove nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("chat:c0").value("pinned").toBool(); }, kWaitMs));
  sidebar.archive("c0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("chat:c0").isEmpty(); }, kWaitMs));
  // The archived chat has left the rows but can still be looked up in the chat list, which is
  // where its pin is checked.
  EXPECT_FALSE(model->chats()->chat("c0")->pinned);
}

TEST_F(SidebarModelTest, AChatRowShowsTheUntitledTextOnlyForAnEmptyTitle) {
  cloudChat("empty", {{"titel", ""}});
  // Gives the two chats different times.
  clock.advance(std::chrono::minutes(1));
  cloudChat("spaces", {{"titel", "   "}});
  ready(2);
  EXPECT_EQ(row("chat:empty").value("title").toString(), "Untitled chat");
  // Three spaces are a title and are shown as they are; only a title of length zero gets the
  // substitute text.
  EXPECT_EQ(row("chat:spaces").value("title").toString(), "   ");
}

TEST_F(SidebarModelTest, TheOfflineSwitchCanAlwaysBeTurnedOffButOnOnlyWithAStoreOnDiskAndPermission) {
  ready(0);
  // The fixture's store has no key: it is not on disk.
  EXPECT_EQ(sidebar.offlineDisabledReason(), std::optional<std::string>("OFFLINE_MODE.NOT_ENCRYPTED"));
  EXPECT_FALSE(sidebar.offlineToggleEnabled());
  // Permission alone does not help: the reason stays the same before and after, because the store
  // is still not on disk.
  model->setOfflineModeAllowed(true);
  EXPECT_EQ(sidebar.offlineDisabledReason(), std::optional<std::string>("OFFLINE_MODE.NOT_ENCRYPTED"));
  model->setOfflineMode(true);
  // The reason has not gone away, as the tooltip on the next line shows. The switch is enabled
  // because offline mode is now on and must not trap the user in it.
  EXPECT_TRUE(sidebar.offlineToggleEnabled()) << "switching off stays possible";
  EXPECT_EQ(sidebar.offlineTooltip(), sidebar.text("OFFLINE_MODE.NOT_ENCRYPTED"));
}

// Closed mode's answer arrives after the window is made: the destinations
// it opens are inserted among the others, which keep their delegates; an
// answer that leaves the destinations as they were tells the views nothing.
TEST_F(SidebarModelTest, ClosedModesAnswerInsertsTheDestinationsItAllowsAndKeepsTheOthers) {
  ready(0);
  QAbstractListModel* nav = sidebar.navigation();
  // Reads the names through data() and the row's index, as a view would, and not through the
  // model's own list.
  const auto destinations = [&] {
    QStringList names;
    for (int i = 0; i < nav->rowCount(); ++i)
      names << nav->data(nav->index(i), Qt::UserRole).toMap().value("destination").toString();
    return names;
  };
  // Takes the workspace's own list as the measure, so the test does not depend on which
  // destinations exist or in what order.
  const auto expected = [&] {
    QStringList names;
    for (const QVariant& entry : model->navigationList()) names << entry.toMap().value("destination").toString();
    return names;
  };
  ASSERT_EQ(nav->roleNames().value(Qt::UserRole), QByteArray("modelData"));
  const QStringList gated = destinations();
  EXPECT_EQ(gated, expected());
  EXPECT_FALSE(gated.contains("assistants")) << "nothing gated shows before the first answer";
  ASSERT_FALSE(gated.isEmpty());
  // A persistent index follows its row through insertions and becomes invalid when the row is
  // removed or the model reset. It stands in for a delegate that has to survive.
  const QPersistentModelIndex first(nav->index(0));

  QSignalSpy inserted(nav, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(nav, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(nav, &QAbstractItemModel::modelReset);
  QSignalSpy changed(nav, &QAbstractItemModel::dataChanged);
  workspace::ClosedModeRestrictions open{.transcription = true, .fileUpload = true, .assistants = true, .support = true, .deniedTools = {}};
  model->closedMode()->setRestrictions(open);
  EXPECT_EQ(destinations(), expected());
  EXPECT_TRUE(destinations().contains("assistants"));
  // More than zero and not an exact number, since entries that end up next to each other may be
  // inserted under one signal. No other kind of change may be reported, not even for the rows that
  // stay.
  EXPECT_GT(inserted.count(), 0);
  EXPECT_EQ(removed.count(), 0);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(changed.count(), 0);
  ASSERT_TRUE(first.isValid());
  // The index must still point to the same entry and not merely to some valid row.
  EXPECT_EQ(first.data(Qt::UserRole).toMap().value("destination").toString(), gated.first());

  // A denied tool changes no destination.
  inserted.clear();
  open.deniedTools = {"shell"};
  model->closedMode()->setRestrictions(open);
  // The four counts are summed: `inserted` was cleared above and the other three were checked to
  // be zero, so a single signal of any kind fails.
  EXPECT_EQ(inserted.count() + removed.count() + reset.count() + changed.count(), 0);

  // Denying the assistants again takes out just that entry.
  open.assistants = false;
  model->closedMode()->setRestrictions(open);
  EXPECT_EQ(destinations(), expected());
  EXPECT_FALSE(destinations().contains("assistants"));
  // One entry goes, so exactly one removal is signalled, and the rest of the list is not rebuilt.
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_TRUE(first.isValid());

  // Without a workspace the list is empty.
  sidebar.setWorkspace(nullptr);
  // Detaching has to empty the list, since its entries come from the workspace.
  EXPECT_EQ(nav->rowCount(), 0);
}

TEST_F(SidebarModelTest, TheHelpMenuFollowsTheInterfaceModeAndSupportAndSetsTheWorkspace) {
  struct Case {
    std::string mode;
    QStringList keys;
  };
  // A mode with an unknown name gets the same entries as "advanced"; "basic" is the one that hides
  // the logbook. The empty key at the end is the separator.
  for (const Case& c : {Case{"basic", {"news", "manual", "shortcuts", ""}},
                        Case{"advanced", {"news", "manual", "logbook", "shortcuts", ""}},
                        Case{"anders", {"news", "manual", "logbook", "shortcuts", ""}}}) {
    auto u = user();
    u.interfaceMode = c.mode;
    workspace::WorkspaceModel window(u, services());
    sidebar.setWorkspace(&window);
    QStringList keys;
    for (const QVariant& item : sidebar.helpItems()) keys << item.toMap().value("key").toString();
    EXPECT_EQ(keys, c.keys) << c.mode;
    // `window` ends with this round while `sidebar` lives on, so the sidebar is detached first.
    sidebar.setWorkspace(nullptr);
  }
  std::vector<std::string> opened;
  SidebarServices services;
  services.openAddress = [&](const std::string& address) { opened.push_back(address); };
  sidebar.setServices(services);
  ready(0);
  QSignalSpy logbook(model.get(), &workspace::WorkspaceModel::showsLogbookChanged);
  sidebar.chooseHelp("logbook");
  sidebar.chooseHelp("logbook");
  EXPECT_TRUE(model->showsLogbook());
  // Both choices ask for the logbook, but only the first changes the workspace's state, so there
  // is one signal.
  EXPECT_EQ(logbook.count(), 1);
  sidebar.chooseHelp("shortcuts");
  EXPECT_TRUE(model->showsShortcuts());
  sidebar.chooseHelp("news");
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::news));
  sidebar.chooseHelp("manual");
  // The address goes through the application's openAddress function, and the test collects it
  // instead of opening a browser. The fixture's user belongs to the school edition.
  EXPECT_EQ(opened, std::vector<std::string>{SidebarModel::manualAddress(foundation::DesktopBrand::school)});
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::news)) << "the manual opens in the browser";
  for (auto edition : foundation::kAllDesktopBrands) EXPECT_TRUE(SidebarModel::manualAddress(edition).ends_with("/docs/intro"));
}

TEST_F(SidebarModelTest, TheProfileMenuShowsTheUserAndActsThroughTheApplication) {
  SidebarServices services;
  services.email = "anna@example.org";
  services.tenantTitle = "Het Lyceum";
  services.schoolIds = {"s1", "s2"};
  services.activeSchool = "s1";
  services.version = "3.1.0";
  // Starts empty so that the model's fallback shows: it reports "system" until a value is set.
  std::string appearance;
  std::vector<std::string> chosenSchools;
  int signOuts = 0;
  services.appearance = [&] { return appearance; };
  services.setAppearance = [&](const std::string& value) { appearance = value; };
  services.selectSchool = [&](const std::string& id) { chosenSchools.push_back(id); };
  services.signOut = [&] { ++signOuts; };
  sidebar.setServices(services);
  ready(0);
  EXPECT_EQ(sidebar.profileLabel(), "Profile") << "an empty display name";
  EXPECT_EQ(sidebar.schoolList().size(), 2);
  EXPECT_EQ(sidebar.appearance(), "system");
  sidebar.setAppearance("dark");
  EXPECT_EQ(appearance, "dark");
  EXPECT_EQ(sidebar.versionText(), "Version 3.1.0");
  // The active school and unknown ids change nothing.
  sidebar.selectSchool("s1");
  sidebar.selectSchool("elders");
  sidebar.selectSchool("s2");
  // Three calls lead to one entry: s1 is already active and "elders" is not among the user's
  // schools, so neither reaches the application.
  EXPECT_EQ(chosenSchools, std::vector<std::string>{"s2"});
  sidebar.signOut();
  EXPECT_EQ(signOuts, 1);
  sidebar.openAccount();
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::account));
  // The fixture's user is a teaching employee of the school edition.
  EXPECT_TRUE(sidebar.offersGroupSelection());
  QSignalSpy pending(model.get(), &workspace::WorkspaceModel::pendingGroupSelectionChanged);
  sidebar.selectGroups();
  sidebar.selectGroups();
  // The second call finds the request still pending and must not signal again.
  EXPECT_EQ(pending.count(), 1);
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::groups));

  // One school: no picker.
  services.schoolIds = {"s1"};
  // The services are replaced as a whole while a workspace is set, and the school list must follow
  // at once.
  sidebar.setServices(services);
  EXPECT_TRUE(sidebar.schoolList().isEmpty());
  // Not a teacher, or not the school edition: no group selection.
  for (auto [docent, edition] : {std::pair{false, foundation::DesktopBrand::school},
                                 std::pair{true, foundation::DesktopBrand::corporate}}) {
    auto u = user();
    u.isDocent = docent;
    u.edition = edition;
    // `this->` is needed because the local variable `services` hides the fixture's method of that
    // name.
    workspace::WorkspaceModel window(u, this->services());
    sidebar.setWorkspace(&window);
    EXPECT_FALSE(sidebar.offersGroupSelection());
    sidebar.setWorkspace(nullptr);
  }
}

TEST_F(SidebarModelTest, TheSchoolPickerShowsTheSchoolsNamesAsTheyAreReadAndTheIdWithoutOne) {
  auto& schools = records().database("scholen");
  // The four ids cover the ways to a name: s1 has a text in `naam`; s2 has one in `titel` beside a
  // `naam` that is a number; s3 has neither; and "weg" has no record. The last two fall back to
  // their id.
  schools.commit(backend::WriteBatch()
                     .set(backend::DocumentPath("scholen/s1"), {{"naam", backend::DocumentValue("Het Lyceum")}})
                     .set(backend::DocumentPath("scholen/s2"), {{"titel", backend::DocumentValue("De Brug")},
                                                                {"naam", backend::DocumentValue(std::int64_t{3})}})
                     .set(backend::DocumentPath("scholen/s3"), {{"plaats", backend::DocumentValue("Utrecht")}}));
  SidebarServices services;
  services.schoolIds = {"s1", "s2", "s3", "weg"};
  // Services come before the workspace here, so the names cannot be read until ready() has
  // connected it.
  sidebar.setServices(services);
  ready(0);
  const auto names = [&] {
    QStringList list;
    for (const QVariant& school : sidebar.schoolList()) list << school.toMap().value("name").toString();
    return list;
  };
  // Names come in one after another from another thread, so the wait compares the whole list and
  // passes over the states in between, where some schools still show their id.
  ASSERT_TRUE(QTest::qWaitFor([&] { return names() == QStringList{"Het Lyceum", "De Brug", "s3", "weg"}; }, kWaitMs))
      << names().join(", ").toStdString();
}

}  // namespace
}  // namespace corvane::sidebar
