// The chat list against the local backend's listeners and the runtime
// store's local chats.
#include <QSignalSpy>
#include <QTest>

#include "workspace_fixture.h"

namespace corvane::workspace {
namespace {

using fixtures::kWaitMs;

// Shorthands over the shared fixture. Listener events and write results arrive later, so the tests
// wait for them with a time limit before they check the list.
class ChatListStoreTest : public fixtures::WorkspaceFixture {
 protected:
  ChatListStore& list(WorkspaceModel& model) { return *model.chats(); }

  static std::vector<std::string> ids(const std::vector<ChatSummary>& chats) {
    std::vector<std::string> out;
    for (const auto& c : chats) out.push_back(c.id);
    return out;
  }
};

TEST_F(ChatListStoreTest, ListensToTheUsersChatsNewestFirstAndMergesLocalChats) {
  cloudChat("first", {{"titel", "Eerste"}});
  // Gives the second chat a later modification time than the first, so that newest first has one
  // definite order.
  clock.advance(std::chrono::seconds(1));
  cloudChat("second", {{"titel", "Tweede"}});
  cloudChat("theirs", {{"titel", "Van een ander"}}, "u2");
  localChat("offline-1", {{"titel", "Lokaal"}});

  auto model = makeModel();
  ChatListStore& chats = list(*model);
  // Waits for the count as well, because loaded() alone can be true while the cloud list is still
  // empty, as the offline test below shows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.loaded() && chats.cloudChats().size() == 2; }, kWaitMs));
  EXPECT_TRUE(chats.listening());
  EXPECT_FALSE(chats.failed());
  EXPECT_EQ(chats.limit(), 60);
  // Newest modification first; the other user's chat is not listed.
  EXPECT_EQ(ids(chats.cloudChats()), (std::vector<std::string>{"second", "first"}));
  ASSERT_EQ(chats.offlineChats().size(), 1u);
  EXPECT_TRUE(chats.offlineChats()[0].offline);
  // Two cloud chats and the local one.
  EXPECT_EQ(chats.chats().size(), 3u);

  // A rename reaches the record and comes back through the listener, which
  // moves the chat to the top.
  QSignalSpy changed(&chats, &ChatListStore::chatsChanged);
  // A value that is neither none, which means success, nor an expected error, so the wait below
  // can tell that the callback has run.
  std::optional<std::string> error = "pending";
  // Index 1 is "first", the older of the two, so its move to the top is visible.
  chats.rename(chats.cloudChats()[1], "  Hernoemd \n", [&](std::optional<std::string> e) { error = std::move(e); });
  // The listener can bring the change before the write itself returns.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return error != "pending" && !chats.cloudChats().empty() && chats.cloudChats()[0].id == "first"; }, kWaitMs));
  EXPECT_FALSE(error);
  EXPECT_EQ(chats.cloudChats()[0].titel, "Hernoemd");

  // Deleting withdraws it: the published query no longer has it.
  chats.remove(chats.cloudChats()[0]);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.cloudChats().size() == 1; }, kWaitMs));
  EXPECT_EQ(chats.cloudChats()[0].id, "second");
}

TEST_F(ChatListStoreTest, OfflineStartEmptiesTheCloudListAtOnceAndOnlineWaitsForTheListener) {
  cloudChat("c1", {{"titel", "Wolk"}});
  auto model = makeModel();
  ChatListStore& chats = list(*model);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.cloudChats().size() == 1; }, kWaitMs));
  // Starting offline takes effect within the call: the checks follow without a wait, and an
  // emptied cloud list counts as loaded.
  chats.start(true, 60);
  EXPECT_FALSE(chats.listening());
  EXPECT_TRUE(chats.cloudChats().empty());
  EXPECT_TRUE(chats.loaded());
  // Back online, the call returns with the cloud list still empty and loaded() still true; the
  // chat appears only once the listener has delivered it.
  chats.start(false, 260);
  EXPECT_EQ(chats.limit(), 260);
  EXPECT_TRUE(chats.loaded());
  EXPECT_TRUE(chats.cloudChats().empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.cloudChats().size() == 1; }, kWaitMs));
}

TEST_F(ChatListStoreTest, AListenerErrorKeepsTheLastChatsUntilTheNextEvent) {
  auto model = makeModel();
  ChatListStore& chats = list(*model);
  // Lets the listener's own first event pass, so that it cannot replace the snapshots applied by
  // hand below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.loaded(); }, kWaitMs));
  ChatSummary kept = ChatSummary::fromDocument("kept", {}, false);
  chats.applySnapshot({kept}, false);
  // The second argument marks a failure; its empty list must not replace the chats already shown.
  chats.applySnapshot({}, true);
  EXPECT_TRUE(chats.failed());
  EXPECT_EQ(ids(chats.cloudChats()), std::vector<std::string>{"kept"});
  // Created after the first two snapshots, so it counts only what the next one emits.
  QSignalSpy changed(&chats, &ChatListStore::chatsChanged);
  chats.applySnapshot({kept}, false);
  EXPECT_FALSE(chats.failed());
  EXPECT_EQ(changed.count(), 0);  // the same chats: no redraw
}

TEST_F(ChatListStoreTest, LocalChatsChangeInPlaceOnceTheirRecordIsWritten) {
  localChat("offline-1", {{"titel", "Lokaal"}, {"pinned", true}});
  auto model = makeModel();
  ChatListStore& chats = list(*model);
  // Local chats are there as soon as the model is made, with no wait for a listener.
  ASSERT_EQ(chats.offlineChats().size(), 1u);
  bool done = false;
  chats.setArchived(chats.offlineChats()[0], true, [&](std::optional<std::string>) { done = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
  EXPECT_TRUE(chats.offlineChats()[0].archived);
  EXPECT_FALSE(chats.offlineChats()[0].pinned);
  // Without this reset the next wait would end at once, on the result of the archiving.
  done = false;
  chats.remove(chats.offlineChats()[0], [&](std::optional<std::string>) { done = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
  EXPECT_TRUE(chats.offlineChats().empty());
  // Gone from the store as well, not only from the list.
  EXPECT_FALSE(store->localChatData({"u1", "school-a", "production"}, "offline-1"));
}

TEST_F(ChatListStoreTest, AFailedLocalWriteReportsItsErrorAndLeavesTheList) {
  auto model = makeModel();
  ChatListStore& chats = list(*model);
  // A local chat the store does not know: the id is refused by the store.
  chats.setOfflineChats({ChatSummary::fromDocument("offline-bad id!", {{"titel", backend::DocumentValue("x")}}, true)});
  std::optional<std::string> error;
  // Kept apart from the error, since an empty error could mean either success or a write that has
  // not finished.
  bool done = false;
  chats.rename(chats.offlineChats()[0], "Nieuw", [&](std::optional<std::string> e) {
    error = std::move(e);
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
  EXPECT_TRUE(error);
  // The old title stays, because the list takes over a local change only after the store has
  // accepted it.
  EXPECT_EQ(chats.offlineChats()[0].titel, "x");
}

}  // namespace
}  // namespace corvane::workspace
