// The chat list's listener is registered on the window's worker (its first
// query reads hundreds of chats): the GUI thread does not wait for it, and a
// restart or the store's end before the worker got to it registers nothing.
#include <future>
#include <utility>

#include <QTest>

#include "corvane/core/ui_dispatcher.h"
#include "workspace/chat_list_store.h"
#include "workspace_fixture.h"

namespace corvane::workspace {
namespace {

using fixtures::kWaitMs;

class ChatListStoreThreadTest : public fixtures::WorkspaceFixture {
 protected:
  ChatListOperations::Services listServices() {
    ChatListOperations::Services s;
    s.backend = local.get();
    s.runtime = runtime.get();
    s.uid = "u1";
    s.tenant = "school-a";
    return s;
  }
  // Holds the worker until release(): what start() queues waits behind it.
  void holdWorker() {
    std::promise<void> holding;
    std::future<void> held = holding.get_future();
    worker.post([&holding, released = released_](std::stop_token) {
      holding.set_value();
      released.wait();
    });
    held.wait();
    releasing_ = true;
  }
  void release() {
    if (std::exchange(releasing_, false)) release_.set_value();
  }
  // A failed test does not leave the worker held (its end joins it).
  void TearDown() override { release(); }
  // Returns once every job queued on the worker so far has run, and every
  // task those jobs handed to the GUI thread has run too.
  void drain() {
    std::promise<void> ran;
    std::future<void> done = ran.get_future();
    worker.post([&ran](std::stop_token) { ran.set_value(); });
    done.wait();
    bool delivered = false;
    core::postToUi([&delivered] { delivered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, kWaitMs));
  }

  WorkerQueue worker;

 private:
  bool releasing_ = false;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

TEST_F(ChatListStoreThreadTest, StartReturnsBeforeTheListenersFirstQueryWhichRunsOnTheWorker) {
  cloudChat("c1", {{"titel", "Wolk"}});
  ChatListStore chats(listServices(), worker);
  holdWorker();
  chats.start(false, 60);
  EXPECT_TRUE(chats.listening());
  // The worker is held: the GUI thread got no snapshot, however long it runs.
  QCoreApplication::processEvents();
  EXPECT_FALSE(chats.loaded());
  EXPECT_TRUE(chats.cloudChats().empty());
  release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.loaded() && chats.cloudChats().size() == 1; }, kWaitMs));
  EXPECT_FALSE(chats.failed());
  EXPECT_EQ(chats.cloudChats()[0].id, "c1");

  // The listener stays live: a new chat comes through it.
  cloudChat("c2", {{"titel", "Nog een"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.cloudChats().size() == 2; }, kWaitMs));
}

TEST_F(ChatListStoreThreadTest, AnOfflineRestartBeforeTheWorkerRegisteredKeepsTheCloudListEmpty) {
  cloudChat("c1", {{"titel", "Wolk"}});
  ChatListStore chats(listServices(), worker);
  holdWorker();
  chats.start(false, 60);
  chats.start(true, 60);
  EXPECT_FALSE(chats.listening());
  EXPECT_TRUE(chats.loaded());
  release();
  drain();
  cloudChat("c2", {{"titel", "Nog een"}});
  drain();
  EXPECT_TRUE(chats.cloudChats().empty());
  EXPECT_FALSE(chats.failed());

  // Online again: a new listener, which the worker registers.
  chats.start(false, 60);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.cloudChats().size() == 2; }, kWaitMs));
}

TEST_F(ChatListStoreThreadTest, TheStoreMayGoWhileItsRegistrationWaitsOnTheWorker) {
  cloudChat("c1", {{"titel", "Wolk"}});
  holdWorker();
  {
    ChatListStore chats(listServices(), worker);
    chats.start(false, 60);
  }
  release();
  drain();
  // Nothing listens for the gone store: writes go on as before.
  cloudChat("c2", {{"titel", "Nog een"}});
  drain();
  ChatListStore later(listServices(), worker);
  later.start(false, 60);
  ASSERT_TRUE(QTest::qWaitFor([&] { return later.cloudChats().size() == 2; }, kWaitMs));
}

TEST_F(ChatListStoreThreadTest, ATenantThatCannotNameADatabaseFailsAtOnceWithoutAListener) {
  ChatListOperations::Services services = listServices();
  services.tenant = "Not A Database!";
  ChatListStore chats(services, worker);
  chats.start(false, 60);
  EXPECT_FALSE(chats.listening());
  EXPECT_TRUE(chats.failed());
  EXPECT_TRUE(chats.loaded());
}

}  // namespace
}  // namespace corvane::workspace
