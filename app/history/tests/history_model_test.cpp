// The history model over the workspace's services on the embedded backend:
// its own list of cloud chats, the batch actions with a partial failure,
// the moves into projects and the filters over the rows.
#include <map>

#include <QSignalSpy>
#include <QTest>

#include "workspace/tests/workspace_fixture.h"
#include "history/history_model.h"

namespace corvane::history {
namespace {

using workspace::fixtures::kWaitMs;

// Adds a history model to the workspace fixture. The tests store their chats first, then make the
// workspace and the history over it. The history is given plain pointers to the workspace, the
// backend and the runtime, so each test declares it after the workspace and it is destroyed first.
class HistoryModelTest : public workspace::fixtures::WorkspaceFixture {
 protected:
  // Starts the load but does not wait for it, so callers wait for rows or counts before they check
  // anything. A test passes `writes` to put its own function in place of a chat write, as the bulk
  // delete does to make one chat fail.
  std::unique_ptr<HistoryModel> makeHistory(workspace::WorkspaceModel& workspace, HistoryModel::ChatWrites writes = {}) {
    HistoryModel::Services services;
    services.workspace = &workspace;
    services.backend = local.get();
    services.runtime = runtime.get();
    services.writes = std::move(writes);
    auto history = std::make_unique<HistoryModel>(std::move(services));
    history->load();
    return history;
  }

  // The loaded() check matters most for a count of 0, which an unloaded history could meet too
  // early. The wait keeps the event loop running, so results that arrive through it can come in.
  bool waitForRows(HistoryModel& history, std::size_t count) {
    return QTest::qWaitFor([&] { return history.loaded() && history.rows().size() == count; }, kWaitMs);
  }

  // Reads the stored record, not the model, so it shows what was really written. A missing record,
  // a missing field and a value that is not a string all give "", which matches none of the
  // statuses the tests expect.
  std::string status(const std::string& id) {
    const auto snapshot = records().database("chats").get(backend::DocumentPath::fromSegments({"chats", id}));
    const auto* value = snapshot.exists() ? backend::storedField(*snapshot.data, backend::FieldPath::fromSegments({"_fl_meta_", "status"}))
                                          : nullptr;
    return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : "";
  }
};

TEST_F(HistoryModelTest, OnlyASelectionOfArchivedChatsIsRestoredAnyOtherIsArchived) {
  cloudChat("active", {{"titel", "Actief"}});
  cloudChat("old-1", {{"titel", "Oud"}, {"archived", true}});
  cloudChat("old-2", {{"titel", "Ouder"}, {"archived", true}});
  auto workspace = makeModel();
  auto history = makeHistory(*workspace);
  // Archived chats are not among the rows of the default scope, so this waits for their count
  // instead of the row count.
  ASSERT_TRUE(QTest::qWaitFor([&] { return history->loaded() && history->archivedCountValue() == 2; }, kWaitMs));
  struct Case {
    QStringList selection;
    int count;
    bool allArchived;
  };
  // An empty selection must give false, where a plain "all of them are archived" check over no
  // chats would give true. The last case, with only an unlisted id, has to come out the same way.
  for (const auto& [selection, count, allArchived] : std::vector<Case>{
           {{}, 0, false},
           {{"old-1", "old-2"}, 2, true},
           {{"old-1", "active"}, 2, false},
           {{"active"}, 1, false},
           // An id the history no longer lists counts for nothing.
           {{"old-1", "gone"}, 1, true},
           {{"gone"}, 0, false},
       }) {
    history->setSelectionList(selection);
    EXPECT_EQ(history->selectedCount(), count) << selection.join(',').toStdString();
    EXPECT_EQ(history->selectionAllArchived(), allArchived) << selection.join(',').toStdString();
  }
}

TEST_F(HistoryModelTest, TheOfflineFilterIsOfferedOnlyWithOfflineChatsWhileOnline) {
  cloudChat("c1", {{"titel", "Eerste"}});
  {
    // This first pair of models is gone before the local chat is stored; the second pair starts
    // with that chat in place.
    auto workspace = makeModel();
    auto history = makeHistory(*workspace);
    ASSERT_TRUE(waitForRows(*history, 1));
    EXPECT_FALSE(history->offersOfflineFilter());
  }
  localChat("offline-1", {{"titel", "Lokaal"}});
  auto workspace = makeModel();
  auto history = makeHistory(*workspace);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->chats()->offlineChats().empty(); }, kWaitMs));
  EXPECT_TRUE(history->offersOfflineFilter());
  // The local chat is still there, so only the switch to offline mode can withdraw the filter.
  workspace->setOfflineMode(true);
  EXPECT_FALSE(history->offersOfflineFilter());
}

TEST_F(HistoryModelTest, TheAssistantMenuListsTheKindsOfChatBeforeTheAssistants) {
  cloudChat("c1", {{"titel", "Gewoon"}});
  cloudChat("c2", {{"titel", "Met assistent"}, {"assistentId", "asst-1"}});
  auto workspace = makeModel();
  auto history = makeHistory(*workspace);
  ASSERT_TRUE(waitForRows(*history, 2));
  QStringList values;
  for (const auto& entry : history->assistantOptionList()) values.append(entry.toMap().value("value").toString());
  // Four fixed kinds and the one assistant that a stored chat uses make five.
  ASSERT_EQ(values.size(), 5) << values.join(',').toStdString();
  EXPECT_EQ(values.mid(0, 4), (QStringList{"all", "plain", "role", "lesson"}));
  // Asks only that the value contains the assistant's id, so the value may carry more than the id.
  EXPECT_TRUE(values[4].contains("asst-1")) << values[4].toStdString();
  EXPECT_EQ(history->assistantOptionList()[0].toMap().value("label").toString(), history->text("NATIVE.HISTORY.ALL_KINDS"));
}

TEST_F(HistoryModelTest, APlaceCellsTipIsTheWorkFolderElseThePlacesName) {
  cloudChat("in-folder", {{"titel", "Map"}, {"workingDirectory", "/home/anna/verslag"}});
  cloudChat("nowhere", {{"titel", "Nergens"}});
  auto workspace = makeModel();
  auto history = makeHistory(*workspace);
  ASSERT_TRUE(waitForRows(*history, 2));
  std::map<QString, QVariantMap> rows;
  // Keyed by id, so the checks don't depend on the order of the rows.
  for (const auto& entry : history->rowList()) rows[entry.toMap().value("id").toString()] = entry.toMap();
  // The cell shows only the last folder of the path, while the tip keeps the whole path. A chat
  // with no place leaves both empty.
  EXPECT_EQ(rows["in-folder"].value("place").toString(), "verslag");
  EXPECT_EQ(rows["in-folder"].value("placeTip").toString(), "/home/anna/verslag");
  EXPECT_EQ(rows["nowhere"].value("place").toString(), "");
  EXPECT_EQ(rows["nowhere"].value("placeTip").toString(), "");
}

TEST_F(HistoryModelTest, ABulkDeleteChangesTheOthersAndNamesTheChatItCouldNotDelete) {
  cloudChat("c1", {{"titel", "Eerste"}});
  cloudChat("c2", {{"titel", "Tweede"}});
  cloudChat("c3", {{"titel", "Derde"}});
  localChat("offline-1", {{"titel", "Lokaal"}});
  auto workspace = makeModel();
  HistoryModel::ChatWrites writes;
  // Does the real deleting for the chats that are not refused. The lambda below holds a reference
  // to it, so it is declared before the history that calls the lambda.
  workspace::ChatListOperations operations({local.get(), runtime.get(), {}, "u1", "school-a"});
  writes.remove = [&operations](const ChatSummary& chat) {
    // c2 stands between c1 and c3 in the selection, so the batch has to go on after a failure for
    // c3 to change.
    if (chat.id == "c2") throw std::runtime_error("the record store refused");
    operations.remove(chat);
  };
  auto history = makeHistory(*workspace, writes);
  ASSERT_TRUE(waitForRows(*history, 4));
  history->setSelectionList({"c1", "c2", "c3", "offline-1"});

  // The spy is in place before the action starts, so the signal can't be missed.
  QSignalSpy finished(history.get(), &HistoryModel::actionFinished);
  history->deleteChats(history->selectionList());
  EXPECT_TRUE(history->busy());
  ASSERT_TRUE(finished.wait(kWaitMs));
  EXPECT_FALSE(history->busy());
  // The others went in the same batch; the refused chat stays, published and selected.
  EXPECT_EQ(status("c1"), "review");
  EXPECT_EQ(status("c3"), "review");
  EXPECT_EQ(status("c2"), "publish");
  EXPECT_EQ(history->selectionList(), QStringList{"c2"});
  // The error names the chat by its title, not its id, and leaves out the chats that did change.
  EXPECT_TRUE(history->error().contains("Tweede")) << history->error().toStdString();
  EXPECT_FALSE(history->error().contains("Eerste"));
  // A partly failed batch sets both texts: the error for c2 and the notice beside it.
  EXPECT_FALSE(history->notice().isEmpty());
  ASSERT_TRUE(waitForRows(*history, 1));
  EXPECT_EQ(history->rows()[0].chat.id, "c2");
  EXPECT_TRUE(workspace->chats()->offlineChats().empty());
}

TEST_F(HistoryModelTest, ArchivingUnpinsAndEmptiesTheSelectionOfTheChangedChats) {
  // One cloud chat and one local chat, both pinned, so unpinning is checked for both kinds.
  cloudChat("c1", {{"titel", "Eerste"}, {"pinned", true}});
  localChat("offline-1", {{"titel", "Lokaal"}, {"pinned", true}});
  auto workspace = makeModel();
  auto history = makeHistory(*workspace);
  ASSERT_TRUE(waitForRows(*history, 2));
  history->setSelectionList({"c1", "offline-1"});
  QSignalSpy finished(history.get(), &HistoryModel::actionFinished);
  history->setArchived(history->selectionList(), true);
  ASSERT_TRUE(finished.wait(kWaitMs));
  EXPECT_TRUE(history->error().isEmpty()) << history->error().toStdString();
  EXPECT_TRUE(history->selectionList().isEmpty());
  // Archived chats leave the default scope, so an empty table is the success here; the archived
  // scope below must then show both.
  ASSERT_TRUE(waitForRows(*history, 0));
  history->setScopeName("archived");
  ASSERT_TRUE(waitForRows(*history, 2));
  for (const auto& row : history->rows()) {
    EXPECT_TRUE(row.chat.archived);
    EXPECT_FALSE(row.chat.pinned) << row.chat.id;
  }
}

TEST_F(HistoryModelTest, MovesLinkChatsAndAMoveToAGoneProjectSaysWhichChatsStayed) {
  cloudChat("c1", {{"titel", "Eerste"}});
  cloudChat("c2", {{"titel", "Tweede"}});
  const auto folder = dir.path() / "site";
  std::filesystem::create_directories(folder);
  const std::string root = store->approveRoot(folder.string());
  // Saved before makeModel(), so the workspace knows the project without being told to read its
  // projects again.
  const auto project = store->saveProject(std::nullopt, "Website", {root}, root, "", {"u1", "school-a", "production"});
  auto workspace = makeModel();
  auto history = makeHistory(*workspace);
  ASSERT_TRUE(waitForRows(*history, 2));

  // No signal is awaited: the links and the error are checked as soon as move() returns.
  history->move({"c1", "c2"}, QString::fromStdString(project.id));
  EXPECT_TRUE(history->error().isEmpty());
  ASSERT_EQ(workspace->projects().size(), 1u);
  EXPECT_EQ(workspace->projects()[0].chatIds.size(), 2u);
  // The place column and filter follow.
  history->setPlaceName(QString::fromStdString("project:" + project.id));
  EXPECT_EQ(history->rows().size(), 2u);
  EXPECT_EQ(history->rows()[0].place, "Website");

  // c1 is still in Website at this point, so the failed move also has to show what becomes of its
  // old link.
  history->move({"c1"}, "gone-project");
  EXPECT_TRUE(history->error().contains("Eerste")) << history->error().toStdString();
  // An unknown project leaves the chat in none; the projects were read again.
  ASSERT_EQ(workspace->projects().size(), 1u);
  EXPECT_EQ(workspace->projects()[0].chatIds, std::vector<std::string>{"c2"});
  // The place filter is still set to the project, so of its two rows only c2 is left.
  EXPECT_EQ(history->rows().size(), 1u);
}

TEST_F(HistoryModelTest, TheRowMenuOffersWhatTheChatsAllow) {
  cloudChat("c1", {{"titel", "Eerste"}, {"pinned", true}});
  cloudChat("c2", {{"titel", "Tweede"}});
  localChat("offline-1", {{"titel", "Lokaal"}});
  auto workspace = makeModel();
  auto history = makeHistory(*workspace);
  ASSERT_TRUE(waitForRows(*history, 3));
  // Entries without an action are left out, but order and repeats are kept, so the three export
  // items of a cloud chat are counted as well.
  const auto actions = [&](const QStringList& ids) {
    QStringList out;
    for (const auto& entry : history->menuFor(ids)) {
      const auto map = entry.toMap();
      if (!map.value("action").toString().isEmpty()) out.append(map.value("action").toString());
    }
    return out;
  };
  EXPECT_TRUE(actions({}).isEmpty());
  EXPECT_EQ(actions({"c1"}), (QStringList{"open", "rename", "unpin", "archive", "export", "export", "export", "delete"}));
  // One pinned and one not: Pin; no single-chat items.
  EXPECT_EQ(actions({"c1", "c2"}), (QStringList{"pin", "archive", "delete"}));
  // A local chat has no export.
  EXPECT_EQ(actions({"offline-1"}), (QStringList{"open", "rename", "pin", "archive", "delete"}));
}

}  // namespace
}  // namespace corvane::history
