// The live message store against the embedded local backend in a temporary
// folder and an in-memory runtime store.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "chatmodel/chat_messages_store.h"
#include "chatmodel/notifying_property.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"

namespace corvane::chatmodel {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using foundation::FlamelinkStore;

// An upper bound, not a delay: qWaitFor runs the event loop and returns as soon as its condition
// holds, so a passing test is quick and only a failing one takes the full five seconds.
constexpr int kWaitMs = 5000;

// A database whose query listeners fail at once; everything else goes to the
// real one.
class FailingQueries final : public backend::DocumentDatabase {
 public:
  explicit FailingQueries(backend::DocumentDatabase& real) : real_(real) {}
  const std::string& name() const noexcept override { return real_.name(); }
  backend::DocumentSnapshot get(const backend::DocumentPath& path, backend::Source source, std::stop_token stop) override {
    return real_.get(path, source, stop);
  }
  backend::QuerySnapshot query(const backend::Query& q, backend::Source source, std::stop_token stop) override {
    return real_.query(q, source, stop);
  }
  std::int64_t count(const backend::Query& q, std::stop_token stop) override { return real_.count(q, stop); }
  backend::CommitResult commit(const backend::WriteBatch& batch, std::stop_token stop) override {
    return real_.commit(batch, stop);
  }
  backend::CommitResult runTransaction(const std::function<void(backend::Transaction&)>& body,
                                       backend::TransactionOptions options, std::stop_token stop) override {
    return real_.runTransaction(body, options, stop);
  }
  backend::ListenerRegistration listenDocument(const backend::DocumentPath& path, backend::DocumentListener onSnapshot,
                                               backend::ListenErrorHandler onError) override {
    return real_.listenDocument(path, std::move(onSnapshot), std::move(onError));
  }
  backend::ListenerRegistration listenQuery(const backend::Query&, backend::QueryListener,
                                            backend::ListenErrorHandler onError) override {
    // The error arrives while listenQuery is still running, before the caller has its
    // registration. A store under this database therefore has to take an error in the middle of
    // its own registering.
    onError(backend::BackendError(backend::BackendErrorCode::permissionDenied, "no access"));
    // Nothing was registered with the real database, so cancelling has nothing to undo.
    return backend::ListenerRegistration([] {});
  }

 private:
  // Borrowed, like the backend in FailingBackend: the real object has to outlive its wrapper.
  backend::DocumentDatabase& real_;
};

// Hands out its databases wrapped in FailingQueries and passes the other services through, so a
// store given this backend loses its query listeners and nothing else.
class FailingBackend final : public backend::Backend {
 public:
  explicit FailingBackend(backend::Backend& real) : real_(real) {}
  std::string_view kind() const noexcept override { return real_.kind(); }
  backend::DocumentDatabase& database(std::string_view name) override {
    auto& db = real_.database(name);
    // The key is the name the real database reports, not the one asked for, so two requests that
    // resolve to one database share a wrapper. The unique_ptr keeps each wrapper in place, so a
    // reference returned earlier stays valid when the map grows.
    auto it = wrapped_.find(db.name());
    if (it == wrapped_.end()) it = wrapped_.emplace(db.name(), std::make_unique<FailingQueries>(db)).first;
    return *it->second;
  }
  backend::Auth& auth() override { return real_.auth(); }
  backend::Functions& functions(std::string_view region) override { return real_.functions(region); }
  backend::ObjectStorage& storage() override { return real_.storage(); }

 private:
  backend::Backend& real_;
  std::map<std::string, std::unique_ptr<FailingQueries>, std::less<>> wrapped_;
};

// Gives each test its own backend and runtime store and records what the store under test reports
// back. The stores are locals of the test bodies, so they are destroyed before the members below,
// to which their services point.
class ChatMessagesStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir.path();
    backend = backend::makeLocalBackend(config);
    runtime = std::make_unique<agent::RuntimeStore>(std::nullopt, core::DataProtection::keyless());
  }

  // The backend and runtime are lent as raw pointers and the callbacks capture the fixture.
  // `running` is read at the moment of the call, so a test can still flip it after its store was
  // built.
  ChatMessagesStore::Services services(std::string tenant = "school-a") {
    ChatMessagesStore::Services s;
    s.backend = backend.get();
    s.runtime = runtime.get();
    s.context = foundation::SignedInContext{"u1", foundation::LoginTenant{std::move(tenant)}};
    s.isRunning = [this](const std::string&) { return running; };
    s.setLastMessage = [this](const std::string& chatId, const ChatMessage* last) {
      // Counted before looking at `last`, so a call that clears the entry counts too. A test can
      // thus tell "called with no message" from "not called at all", which the map alone cannot
      // show.
      ++lastMessageCalls;
      if (last) {
        lastMessages[chatId] = *last;
      } else {
        lastMessages.erase(chatId);
      }
    };
    return s;
  }

  FlamelinkStore records(const std::string& tenant = "school-a") { return FlamelinkStore(*backend, "u1", tenant); }

  DocumentReference chatReference(const std::string& chatId, const std::string& tenant = "school-a") {
    // The tenant "default" stands for the backend's unnamed database; another tenant is itself the
    // database name. writeChat makes the same choice, so a chat and the references to it end up in
    // the same database.
    auto& db = tenant == "default" ? backend->database() : backend->database(tenant);
    return DocumentReference{db.name(), "chats/" + chatId};
  }

  void writeChat(const std::string& chatId, DocumentData fields, const std::string& tenant = "school-a") {
    auto& db = tenant == "default" ? backend->database() : backend->database(tenant);
    db.commit(backend::WriteBatch().set(backend::DocumentPath("chats/" + chatId), std::move(fields)));
  }

  void writeMessage(const std::string& id, const std::string& chatId, foundation::RecordFields fields,
                    const std::string& tenant = "school-a") {
    // Set here and not by the callers, and it replaces a "chat" they might pass. This reference is
    // what ties a message to its chat: the same record written for c2 stays out of a store on c1.
    fields["chat"] = DocumentValue(chatReference(chatId, tenant));
    // A new record is created (the CMS metadata names its creator); later
    // writes merge into it, as the run coordinator's do.
    FlamelinkStore store = records(tenant);
    if (store.database("chatberichten").get(backend::DocumentPath("chatberichten/" + id)).exists()) {
      store.upsert("chatberichten", id, fields);
    } else {
      store.create("chatberichten", id, fields);
    }
  }

  // Declared first and so destroyed last: the backend that keeps its data in this folder is gone
  // before the folder is.
  corvane::testing::TempDir dir;
  app::UiThreadPoster poster;
  std::unique_ptr<backend::Backend> backend;
  std::unique_ptr<agent::RuntimeStore> runtime;
  bool running = false;
  int lastMessageCalls = 0;
  std::map<std::string, ChatMessage> lastMessages;
};

TEST_F(ChatMessagesStoreTest, FollowsTheChatAndItsMessages) {
  writeChat("c1", {{"titel", DocumentValue("Huiswerk")}, {"workingDirectory", DocumentValue("")}});
  writeMessage("m1", "c1", {{"prompt", DocumentValue("Hoi")}, {"status", DocumentValue("afgerond")}});
  // A message of another chat, to show that the store filters: without that the size check below
  // would find two messages.
  writeMessage("other", "c2", {{"prompt", DocumentValue("elders")}});

  ChatMessagesStore store("c1", services());
  QSignalSpy loaded(&store, &ChatMessagesStore::loadedChanged);
  QSignalSpy chat(&store, &ChatMessagesStore::chatChanged);
  store.start();
  EXPECT_TRUE(store.listening());
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.loaded(); }, kWaitMs));
  // The title has its own wait because the chat document and the messages come through separate
  // listeners, and `loaded` can turn true before the chat is there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.title() == "Huiswerk"; }, kWaitMs));
  EXPECT_EQ(loaded.count(), 1);
  // The chat holds an empty string here, which the store reports as no working directory at all.
  EXPECT_FALSE(store.workingDirectory());
  ASSERT_EQ(store.messages().size(), 1u);
  EXPECT_EQ(store.messages()[0].prompt, "Hoi");
  EXPECT_EQ(lastMessages.at("c1").id, "m1");

  // A write to the message shows up.
  QSignalSpy changed(&store, &ChatMessagesStore::messagesChanged);
  // The spy was made after the first load, so what it sees comes from this write. Only "response"
  // is passed; the prompt stays as written before.
  writeMessage("m1", "c1", {{"response", DocumentValue("Hallo!")}});
  ASSERT_TRUE(changed.wait(kWaitMs));
  EXPECT_EQ(store.messages()[0].response, "Hallo!");
  EXPECT_EQ(lastMessages.at("c1").response, "Hallo!");

  // A snapshot that decodes into an equal list does not notify, but the
  // workspace's last message is set again.
  const int callsBefore = lastMessageCalls;
  const int changesBefore = changed.count();
  auto& db = backend->database("school-a");
  // Written past FlamelinkStore, straight into the document, with a field that leaves the decoded
  // message equal: the query fires, yet the list stays the same.
  db.commit(backend::WriteBatch().setMerge(backend::DocumentPath("chatberichten/m1"),
                                           {{"unreadField", DocumentValue(std::int64_t{1})}}));
  // The extra last-message call proves that the snapshot was handled. Without this wait the
  // unchanged count below could just mean that nothing had arrived yet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastMessageCalls > callsBefore; }, kWaitMs));
  EXPECT_EQ(changed.count(), changesBefore);
  // Later snapshots keep `loaded` true without notifying again.
  EXPECT_EQ(loaded.count(), 1);

  store.stop();
  EXPECT_FALSE(store.listening());
  writeMessage("m1", "c1", {{"response", DocumentValue("na stop")}});
  // That nothing happens gives no signal to wait for, so the event loop runs for a fixed time in
  // which a stray update could still come through.
  QTest::qWait(100);
  EXPECT_EQ(store.messages()[0].response, "Hallo!");
}

// The message query is registered on the store's reading thread: a store
// stopped, restarted or destroyed meanwhile keeps only its latest start.
TEST_F(ChatMessagesStoreTest, RestartsAndGoesWhileItsQueryIsBeingRegistered) {
  writeChat("c1", {{"titel", DocumentValue("Lang")}});
  writeMessage("m1", "c1", {{"prompt", DocumentValue("een")}});
  writeMessage("m2", "c1", {{"prompt", DocumentValue("twee")}});
  {
    ChatMessagesStore gone("c1", services());
    gone.start();
  }  // joined, and nothing reaches it afterwards
  ChatMessagesStore store("c1", services());
  // Three calls without running the event loop in between, so the first start may still be
  // registering when the second one is made. listening() follows the latest call at once, before
  // any data is there.
  store.start();
  store.stop();
  EXPECT_FALSE(store.listening());
  store.start();
  EXPECT_TRUE(store.listening());
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.loaded(); }, kWaitMs));
  ASSERT_EQ(store.messages().size(), 2u);
  EXPECT_EQ(store.messages()[1].prompt, "twee");
  EXPECT_FALSE(store.failed());
  // The one live query follows a new message.
  QSignalSpy changed(&store, &ChatMessagesStore::messagesChanged);
  writeMessage("m3", "c1", {{"prompt", DocumentValue("drie")}});
  ASSERT_TRUE(changed.wait(kWaitMs));
  EXPECT_EQ(store.messages().size(), 3u);
}

TEST_F(ChatMessagesStoreTest, ChatFieldsOfTheWrongTypeAndMissingChats) {
  // The integer title reads as an empty string and does not spoil the rest of the chat. The wait
  // is on modelIdentifier, from the same document, so the title is checked after the document was
  // read and not while it is still blank.
  writeChat("c1", {{"titel", DocumentValue(std::int64_t{5})}, {"modelIdentifier", DocumentValue("gpt-5.1")}});
  ChatMessagesStore store("c1", services());
  QSignalSpy chat(&store, &ChatMessagesStore::chatChanged);
  store.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.modelIdentifier().has_value(); }, kWaitMs));
  EXPECT_EQ(store.title(), "");
  EXPECT_EQ(store.modelIdentifier(), std::optional<std::string>("gpt-5.1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.loaded(); }, kWaitMs));
  // A chat with no messages leaves no entry in the last-message map.
  EXPECT_FALSE(lastMessages.contains("c1"));

  // An id without a chat document still ends up loaded, with empty chat fields, so whoever waits
  // for `loaded` is not left waiting.
  ChatMessagesStore missing("nope", services());
  missing.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return missing.loaded(); }, kWaitMs));
  EXPECT_TRUE(missing.chat().empty());
}

TEST_F(ChatMessagesStoreTest, DefaultTenantReadsTheDefaultDatabase) {
  writeChat("c1", {{"titel", DocumentValue("Centraal")}}, "default");
  writeMessage("m1", "c1", {{"prompt", DocumentValue("p")}}, "default");
  ChatMessagesStore store("c1", services("default"));
  store.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.title() == "Centraal" && store.count() == 1; }, kWaitMs));
}

TEST_F(ChatMessagesStoreTest, ListenerErrorBeforeAnyDataFailsTheStore) {
  writeChat("c1", {{"titel", DocumentValue("Titel")}});
  // Declared before the store that borrows it, so it is destroyed after it.
  FailingBackend failing(*backend);
  auto s = services();
  s.backend = &failing;
  ChatMessagesStore store("c1", s);
  QSignalSpy failed(&store, &ChatMessagesStore::failedChanged);
  store.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.failed(); }, kWaitMs));
  // A failure also ends loading: `loaded` turns true together with an empty list, and `failed` is
  // what tells this apart from a chat without messages.
  EXPECT_TRUE(store.loaded());
  EXPECT_TRUE(store.messages().empty());
  // A call without a message would have erased the chat's entry in the workspace. After an error
  // the store knows nothing about the messages, so it leaves that entry alone.
  EXPECT_EQ(lastMessageCalls, 0);
  // The chat document still arrives through its own listener.
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.title() == "Titel"; }, kWaitMs));
  EXPECT_EQ(failed.count(), 1);
}

TEST_F(ChatMessagesStoreTest, ATenantThatCannotNameADatabaseFails) {
  ChatMessagesStore store("c1", services("Not A Database!"));
  // No wait follows: the name is refused within start() itself, so `loaded` and `failed` are
  // already set when it returns. Building the store with such a tenant does not throw.
  store.start();
  EXPECT_TRUE(store.loaded());
  EXPECT_TRUE(store.failed());
  EXPECT_TRUE(store.messages().empty());
  EXPECT_FALSE(lastMessages.contains("c1"));
}

// The "deepAgent" value that marks a message as an answer of the local agent. Its threadId "t" is
// the thread the recovery tests open and name in recoverable_runs; with another id the message and
// the row would not belong together.
DocumentValue checkpoint() {
  return DocumentValue(DocumentData{{"threadId", DocumentValue("t")}, {"runId", DocumentValue("r")},
                                    {"modelIdentifier", DocumentValue("m")}, {"agentRuntime", DocumentValue("deep-agent")},
                                    {"status", DocumentValue("streaming")}});
}

TEST_F(ChatMessagesStoreTest, InterruptedLocalAnswerIsMarkedStoppedOnce) {
  runtime->openThread("t", agent::ChatScope{agent::AccountScope{"u1", "school-a", "production"}, "c1"});
  // The row a run leaves behind when it never finished. Marking needs this row, a checkpoint on
  // the message and a chat that is not running; the tests below take one of these away at a time.
  runtime->db().execute("INSERT INTO recoverable_runs(thread_id, message_id, status) VALUES ('t', 'm1', 'running')");
  writeMessage("m1", "c1", {{"status", DocumentValue("streaming")}, {"deepAgent", checkpoint()}});
  ChatMessagesStore store("c1", services());
  store.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.count() == 1 && store.messages()[0].status == "gestopt"; }, kWaitMs));
  // Later snapshots do not repeat the check.
  writeMessage("m1", "c1", {{"status", DocumentValue("streaming")}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.messages()[0].status == "streaming"; }, kWaitMs));
  // Time for a second check to overwrite the status. The row, the checkpoint and the idle chat are
  // all still as they were, so only the store's memory of having checked keeps "streaming" in
  // place.
  QTest::qWait(100);
  EXPECT_EQ(store.messages()[0].status, "streaming");
}

TEST_F(ChatMessagesStoreTest, NoRecoveryWhileTheChatRunsOrWithoutCheckpoint) {
  runtime->openThread("t", agent::ChatScope{agent::AccountScope{"u1", "school-a", "production"}, "c1"});
  runtime->db().execute("INSERT INTO recoverable_runs(thread_id, message_id, status) VALUES ('t', 'm1', 'running')");
  writeMessage("m1", "c1", {{"status", DocumentValue("streaming")}});
  running = true;
  ChatMessagesStore store("c1", services());
  store.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.count() == 1; }, kWaitMs));
  // Without a checkpoint reference the check waits for a later update; with
  // one, the running chat ends the check for this store.
  writeMessage("m1", "c1", {{"deepAgent", checkpoint()}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.messages()[0].deepAgent.has_value(); }, kWaitMs));
  // Now everything for marking is in place: the row, the checkpoint and an idle chat. The next
  // update would mark the answer if the check were still open, so a status that stays "streaming"
  // shows it was used up while the chat ran.
  running = false;
  writeMessage("m1", "c1", {{"prompt", DocumentValue("nog steeds")}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.messages()[0].prompt == "nog steeds"; }, kWaitMs));
  QTest::qWait(100);
  EXPECT_EQ(store.messages()[0].status, "streaming");
}

TEST_F(ChatMessagesStoreTest, AnswerWithoutCheckpointIsCheckedAgainLater) {
  runtime->openThread("t", agent::ChatScope{agent::AccountScope{"u1", "school-a", "production"}, "c1"});
  runtime->db().execute("INSERT INTO recoverable_runs(thread_id, message_id, status) VALUES ('t', 'm1', 'running')");
  writeMessage("m1", "c1", {{"status", DocumentValue("streaming")}});
  ChatMessagesStore store("c1", services());
  store.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.count() == 1; }, kWaitMs));
  QTest::qWait(100);
  EXPECT_EQ(store.messages()[0].status, "streaming");
  // Not an answer of the local agent yet: nothing was written, and the next
  // update checks again.
  writeMessage("m1", "c1", {{"deepAgent", checkpoint()}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.messages()[0].status == "gestopt"; }, kWaitMs));
}

TEST_F(ChatMessagesStoreTest, OfflineChatReadsTheRuntimeStore) {
  // The same user and tenant as in services(), so the rows saved here belong to the account the
  // store reads for.
  const agent::AccountScope scope{"u1", "school-a", "production"};
  runtime->saveLocalChat(scope, "offline-1", {{"titel", "Zonder net"}}, false);
  runtime->saveLocalMessage(scope, "m1", "offline-1", {{"prompt", "een"}, {"status", "afgerond"}}, false);
  runtime->saveLocalMessage(scope, "m2", "offline-1", {{"prompt", "twee"}}, false);

  ChatMessagesStore store("offline-1", services());
  QSignalSpy changed(&store, &ChatMessagesStore::messagesChanged);
  store.start();
  // Local rows are read within start(), without a listener, which is why the checks below need no
  // wait.
  EXPECT_FALSE(store.listening());
  EXPECT_TRUE(store.loaded());
  EXPECT_EQ(store.title(), "Zonder net");
  ASSERT_EQ(store.count(), 2);
  EXPECT_EQ(store.messages()[1].prompt, "twee");
  // Both messages arrive in one notification, not one for each row.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(lastMessages.at("offline-1").id, "m2");

  // Reloading unchanged rows gives an equal list: the creation times come
  // from the rows, not from the moment of reading.
  QTest::qWait(5);
  store.reloadLocal();
  EXPECT_EQ(changed.count(), 1);
  // This changes the row behind the store's back. With no listener on local rows, the test has to
  // call reloadLocal() for the store to see it.
  runtime->updateLocalMessage(scope, "m2", {{"response", "antwoord"}});
  store.reloadLocal();
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(store.messages()[1].response, "antwoord");
}

TEST_F(ChatMessagesStoreTest, OfflineInterruptedAnswerIsMarkedStopped) {
  const agent::AccountScope scope{"u1", "school-a", "production"};
  runtime->saveLocalChat(scope, "offline-2", {}, false);
  agent::LocalValue::Dictionary deepAgent{{"threadId", "t"}, {"runId", "r"}, {"modelIdentifier", "m"},
                                          {"agentRuntime", "deep-agent"}, {"status", "streaming"}};
  // The status is "verwerken" here and not "streaming", so recovery has to recognise more than one
  // unfinished status.
  runtime->saveLocalMessage(scope, "m1", "offline-2", {{"status", "verwerken"}, {"deepAgent", deepAgent}}, false);
  runtime->openThread("t", agent::ChatScope{scope, "offline-2"});
  runtime->db().execute("INSERT INTO recoverable_runs(thread_id, message_id, status) VALUES ('t', 'm1', 'running')");
  ChatMessagesStore store("offline-2", services());
  store.start();
  // start() shows the row as it was saved; the mark comes later, through the event loop. Both
  // checks together fix that order.
  EXPECT_EQ(store.messages()[0].status, "verwerken");
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.messages()[0].status == "gestopt"; }, kWaitMs));
}

// assignIfChanged compares with ==, assigns only when the values differ and returns whether it
// did. Lists are compared by content: a new vector holding the same "a" is no change.
TEST(NotifyingProperty, AssignsAndReportsOnlyRealChanges) {
  int value = 1;
  EXPECT_FALSE(assignIfChanged(value, 1));
  EXPECT_TRUE(assignIfChanged(value, 2));
  EXPECT_EQ(value, 2);
  std::vector<std::string> list{"a"};
  EXPECT_FALSE(assignIfChanged(list, std::vector<std::string>{"a"}));
  EXPECT_TRUE(assignIfChanged(list, std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list.size(), 2u);
}

}  // namespace
}  // namespace corvane::chatmodel
