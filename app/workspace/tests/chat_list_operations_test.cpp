// The chat list's writes against the embedded local backend in a temporary
// folder and an in-memory runtime store.
#include <gtest/gtest.h>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/testing/temp_dir.h"
#include "workspace/basic_runtime_access.h"
#include "workspace/chat_list_operations.h"

namespace corvane::workspace {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using foundation::FlamelinkStore;

// Binds the operations to user u1 in tenant school-a. The helpers read cloud records back through
// a FlamelinkStore of their own, so the tests check what was stored and not what the operations
// report.
class ChatListOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir.path();
    local = backend::LocalBackend::open(config);
    // Takes the place of the backend function: it keeps each payload as JSON text for a test to
    // compare, and answers with an empty object.
    local->localFunctions().registerHandler("deleteWorkflowState", [this](const core::JSONValue& data, const backend::CallContext&) {
      workflowCalls.push_back(data.jsonString());
      return core::JSONValue::object();
    });
    ChatListOperations::Services services;
    services.backend = local.get();
    services.runtime = &runtime;
    // Sends the operations' function calls to the local backend, where the handler registered
    // above receives them.
    services.call = [this](const std::string& name, const core::JSONValue& payload, std::stop_token stop) {
      return local->functions().call(name, payload, {}, stop);
    };
    services.uid = "u1";
    services.tenant = "school-a";
    ops = std::make_unique<ChatListOperations>(services);
  }

  FlamelinkStore records() { return FlamelinkStore(*local, "u1", "school-a"); }

  // A record that does not exist reads as empty data, so a test that must tell the two apart asks
  // the snapshot itself.
  DocumentData chatRecord(const std::string& id) {
    auto snapshot = records().database("chats").get(backend::DocumentPath("chats/" + id));
    return snapshot.exists() ? *snapshot.data : DocumentData{};
  }

  // Only for records that carry `_fl_meta_` with a text status: nothing is checked before it is
  // dereferenced.
  std::string status(const DocumentData& record) {
    return *record.at("_fl_meta_").mapValue()->at("status").stringValue();
  }

  // The chat starts out pinned, so that unpinning shows as a change. Its messages get the ids
  // "c1-m0", "c1-m1" and so on, and name their chat by a document reference, not by a plain id.
  void makeCloudChat(const std::string& id, int messages) {
    records().create("chats", id, {{"titel", "Oud"}, {"pinned", true}});
    auto& db = records().database("chats");
    for (int i = 0; i < messages; ++i) {
      records().create("chatberichten", id + "-m" + std::to_string(i),
                       {{"chat", DocumentValue(backend::DocumentReference{db.name(), "chats/" + id})}, {"prompt", "hoi"}});
    }
  }

  // Decodes the record as it is stored now; the summary returned does not follow later writes.
  ChatSummary summary(const std::string& id) { return ChatSummary::fromDocument(id, chatRecord(id), false); }

  // Members are destroyed in reverse order, so the operations go before the runtime access, the
  // store and the backend they were given, and the temporary folder goes last.
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  agent::RuntimeStore store{std::nullopt, core::DataProtection::keyless()};
  BasicRuntimeAccess runtime{store, nullptr, nullptr};
  std::unique_ptr<ChatListOperations> ops;
  std::vector<std::string> workflowCalls;
};

TEST_F(ChatListOperationsTest, RenamesCloudChatsTrimmedAndIgnoresBlankTitles) {
  makeCloudChat("c1", 0);
  // Renaming a cloud chat returns false; the same call returns true for a local chat, as the last
  // test shows.
  EXPECT_FALSE(ops->rename(summary("c1"), "  \n Nieuw plan \t\n"));
  DocumentData record = chatRecord("c1");
  EXPECT_EQ(*record.at("titel").stringValue(), "Nieuw plan");
  EXPECT_EQ(record.at("heeftTitel").boolValue(), true);
  EXPECT_EQ(status(record), "publish");
  ops->rename(summary("c1"), "   ");
  EXPECT_EQ(*chatRecord("c1").at("titel").stringValue(), "Nieuw plan");
}

TEST_F(ChatListOperationsTest, ArchivingUnpinsAndRestoringDoesNotPinAgain) {
  makeCloudChat("c1", 0);
  ops->setArchived(summary("c1"), true);
  EXPECT_EQ(chatRecord("c1").at("pinned").boolValue(), false);
  EXPECT_EQ(chatRecord("c1").at("archived").boolValue(), true);
  // The chat was pinned when made and archiving cleared that, so the old pin is lost: restoring
  // has to leave it false until setPinned is called.
  ops->setArchived(summary("c1"), false);
  EXPECT_EQ(chatRecord("c1").at("pinned").boolValue(), false);
  ops->setPinned(summary("c1"), true);
  EXPECT_EQ(chatRecord("c1").at("pinned").boolValue(), true);
}

TEST_F(ChatListOperationsTest, DeletingACloudChatWithdrawsItAndItsMessagesWithoutErasing) {
  makeCloudChat("c1", 3);
  ChatSummary chat = summary("c1");
  // Set by hand, as makeCloudChat writes no workflowId.
  chat.workflowId = "wf-1";
  EXPECT_FALSE(ops->remove(chat));
  // Withdrawing a record means moving its status from "publish" to "review".
  EXPECT_EQ(status(chatRecord("c1")), "review");
  const auto messages = records().database("chatberichten").query(backend::Query(backend::CollectionPath("chatberichten")));
  ASSERT_EQ(messages.documents.size(), 3u);
  for (const auto& doc : messages.documents) EXPECT_EQ(status(*doc.data), "review");
  // The records are still there: the backend keeps them.
  EXPECT_EQ(*chatRecord("c1").at("titel").stringValue(), "Oud");
  ops->deleteWorkflowState(chat.id);
  // Exactly one call, the one made just above: remove did not call the function itself, even for a
  // chat with a workflowId, so deleting the workflow state is a separate step for the caller.
  EXPECT_EQ(workflowCalls, std::vector<std::string>{R"({"chatIds":["c1"]})"});
}

TEST_F(ChatListOperationsTest, AFailedDeleteLeavesTheChatAndEveryMessageListed) {
  // The chat's record went away under the list (another window); its
  // messages are still there. The one commit fails, and nothing of the
  // chat is withdrawn, nor is a stub record of the chat made.
  makeCloudChat("c1", 3);
  // Taken while the record still exists; afterwards it would be decoded from empty data.
  const ChatSummary chat = summary("c1");
  // This erases the document outright, unlike ops->remove, which only changes its status.
  records().database("chats").commit(backend::WriteBatch().remove(backend::DocumentPath("chats/c1")));
  EXPECT_ANY_THROW(ops->remove(chat));
  EXPECT_FALSE(records().database("chats").get(backend::DocumentPath("chats/c1")).exists());
  const auto messages = records().database("chatberichten").query(backend::Query(backend::CollectionPath("chatberichten")));
  ASSERT_EQ(messages.documents.size(), 3u);
  for (const auto& doc : messages.documents) EXPECT_EQ(status(*doc.data), "publish");
}

TEST_F(ChatListOperationsTest, DeletingWithdrawsOnlyTheUsersOwnMessagesOfThatChat) {
  makeCloudChat("c1", 2);
  makeCloudChat("c2", 1);
  auto& db = records().database("chats");
  // Written by u2 but pointing at u1's chat: a withdrawal that went by the chat reference alone
  // would take this message along.
  FlamelinkStore(*local, "u2", "school-a").create("chatberichten", "other-user",
      {{"chat", DocumentValue(backend::DocumentReference{db.name(), "chats/c1"})}, {"prompt", "hoi"}});
  ops->remove(summary("c1"));
  const auto messageStatus = [&](const std::string& id) {
    return status(*records().database("chatberichten").get(backend::DocumentPath("chatberichten/" + id)).data);
  };
  EXPECT_EQ(messageStatus("c1-m0"), "review");
  EXPECT_EQ(messageStatus("c1-m1"), "review");
  EXPECT_EQ(messageStatus("c2-m0"), "publish");
  EXPECT_EQ(messageStatus("other-user"), "publish");
  EXPECT_EQ(status(chatRecord("c2")), "publish");
}

TEST_F(ChatListOperationsTest, KeepingRemovesEveryExpiry) {
  makeCloudChat("c1", 2);
  const agent::ChatScope scope{{"u1", "school-a", "production"}, "c1"};
  // Gives the runtime thread an expiry, so that keep has one to clear there as well as on the
  // cloud records.
  store.openThread(scope.threadID(), scope, agent::RuntimeStore::ExpiryChange(std::in_place, std::int64_t{5}));
  ops->keep(summary("c1"));
  // The field stays in the record with a null value, which ChatSummary::fromDocument reads as no
  // expiry.
  EXPECT_TRUE(chatRecord("c1").at("vervaltOp").isNull());
  const auto messages = records().database("chatberichten").query(backend::Query(backend::CollectionPath("chatberichten")));
  for (const auto& doc : messages.documents) EXPECT_TRUE(doc.data->at("vervaltOp").isNull());
  // The thread no longer expires: a sweep keeps it.
  EXPECT_EQ(store.sweepThreads({}), 0);
  EXPECT_EQ(store.threadIDs(scope).size(), 1u);
}

TEST_F(ChatListOperationsTest, LocalChatsAreWrittenInTheRuntimeStore) {
  const agent::AccountScope account{"u1", "school-a", "production"};
  store.saveLocalChat(account, "offline-1", {{"titel", "Lokaal"}, {"pinned", true}}, false);
  // Decoded from no data at all: the id and the offline flag are enough for the operations below
  // to find the stored chat.
  ChatSummary chat = ChatSummary::fromDocument("offline-1", {}, true);
  EXPECT_TRUE(ops->rename(chat, " Thuis "));
  EXPECT_TRUE(ops->setArchived(chat, true));
  const auto data = *store.localChatData(account, "offline-1");
  EXPECT_EQ(data.at("titel"), agent::LocalValue("Thuis"));
  // Saved as pinned; archiving unpins a local chat just as it does a cloud one.
  EXPECT_EQ(data.at("pinned"), agent::LocalValue(false));
  EXPECT_EQ(data.at("archived"), agent::LocalValue(true));
  EXPECT_TRUE(ops->remove(chat));
  // Deleting a local chat erases its data, whereas a cloud chat's record is kept and only
  // withdrawn.
  EXPECT_FALSE(store.localChatData(account, "offline-1"));
  // An id the store refuses reaches the caller as its error.
  EXPECT_ANY_THROW(ops->rename(ChatSummary::fromDocument("offline-bad id", {}, true), "x"));
}

}  // namespace
}  // namespace corvane::workspace
