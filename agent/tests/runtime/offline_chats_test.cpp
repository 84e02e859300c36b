/*
 * Covers chats and messages kept locally for offline use, and the saved offline session. Records
 * are written as sealed JSON next to plain row columns, and reads combine the two, with the
 * columns deciding identity and times. The fixture clock moves only when a test advances it, which
 * makes ordering, ties and expiry exact. Several tests change rows through raw SQL to reach states
 * that the normal calls do not produce, such as broken text, a foreign key or a time in the
 * future.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/agent/runtime/runtime_store.h"
#include "runtime_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using testing::StoreFixture;
using Dict = LocalValue::Dictionary;

using testing::kAccount;

class OfflineChatsTest : public ::testing::Test {
 protected:
  StoreFixture fx;
  std::unique_ptr<RuntimeStore> store = fx.open();

  // Runs the call and checks both code and text of the error. An exception of another type is not
  // caught here and fails the test by escaping from it.
  void expectLocalError(const std::function<void()>& call, LocalStoreErrorCode code,
                        const std::string& text) {
    try {
      call();
      ADD_FAILURE() << "no error, expected " << text;
    } catch (const RuntimeStore::LocalStoreError& error) {
      EXPECT_EQ(error.code(), code);
      EXPECT_EQ(error.message(), text);
    }
  }
  // The table name is joined into the SQL because a name can't be bound as a parameter; callers
  // pass literals.
  std::int64_t count(const std::string& table) {
    return *store->db().queryOne("SELECT COUNT(*) AS n FROM " + table)->integer("n");
  }
  // Moves the clock by one second, so that the next save gets a later time; without it, saves in a
  // row share the same millisecond.
  void later() { fx.clock.advance(std::chrono::milliseconds(1000)); }
};

TEST_F(OfflineChatsTest, ChatIDsMustMatchThePatternAndPrefix) {
  struct Case {
    std::string id;
    bool valid;
  };
  // After the exact lower-case prefix, letters, digits, "_" and "-" are accepted, up to 120
  // characters. The length limit excludes the 8 characters of the prefix.
  const std::vector<Case> cases = {
      {"offline-" + std::string(120, 'a'), true},
      {"offline-" + std::string(121, 'a'), false},
      {"offline-A_b-9", true},
      {"offline_1", false},
      {"Offline-1", false},
      {"offline-a b", false},
      {"offline-é", false},
      {"chat-1", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.valid) {
      EXPECT_NO_THROW(store->saveLocalChat(kAccount, c.id, {{"title", "t"}}, false));
    } else {
      expectLocalError([&] { store->saveLocalChat(kAccount, c.id, {{"title", "t"}}, false); },
                       LocalStoreErrorCode::invalid, "invalid");
      expectLocalError([&] { store->saveLocalMessage(kAccount, "m1", c.id, {}, false); },
                       LocalStoreErrorCode::invalid, "invalid");
    }
  }
  // The two valid cases left one row each, and the refused saves left none in either table.
  EXPECT_EQ(count("local_chats"), 2);
  EXPECT_EQ(count("local_chat_messages"), 0);
  expectLocalError([&] { store->saveLocalMessage(kAccount, "", "offline-1", {}, false); },
                   LocalStoreErrorCode::invalid, "invalid");
  // No chat row exists for offline-1 at this point, so a message can be saved before its chat.
  EXPECT_NO_THROW(store->saveLocalMessage(kAccount, "m_1-x", "offline-1", {}, false));
}

TEST_F(OfflineChatsTest, SaveReplacesOrMergesAndRowColumnsWin) {
  store->saveLocalChat(kAccount, "offline-1", {{"title", "A"}, {"model", "m"}}, false);
  const std::int64_t created = store->nowMillis();
  later();
  // The last argument selects merging: title is replaced and model is kept. With false, as in the
  // save further down, the new fields replace the old ones and model disappears.
  store->saveLocalChat(kAccount, "offline-1", {{"title", "B"}}, true);
  auto record = *store->localChatRecord(kAccount, "offline-1");
  EXPECT_EQ(*record.string("title"), "B");
  EXPECT_EQ(*record.string("model"), "m");
  EXPECT_EQ(*record.integer("createdAt"), created);
  // One later() lies between the two saves, so updatedAt moves by 1000 while createdAt stays.
  EXPECT_EQ(*record.integer("updatedAt"), created + 1000);
  EXPECT_EQ(*record.string("id"), "offline-1");

  later();
  store->saveLocalChat(kAccount, "offline-1", {{"title", "C"}}, false);
  record = *store->localChatRecord(kAccount, "offline-1");
  EXPECT_EQ(record.member("model"), nullptr);
  EXPECT_EQ(*record.integer("createdAt"), created);  // the row keeps its first save time

  const auto data = *store->localChatData(kAccount, "offline-1");
  EXPECT_EQ(data.at("title"), LocalValue("C"));
  EXPECT_EQ(data.at("createdAt"), LocalValue(created));
  // Another account sees nothing.
  EXPECT_FALSE(store->localChatRecord({"user-2", "tenant-1", "production"}, "offline-1"));
}

TEST_F(OfflineChatsTest, ColumnFieldsAreDroppedAtTopLevelOnlyAndDatesBecomeTimestamps) {
  // The extra 500 microseconds are half a millisecond, so the stored timestamp must end in 123.5;
  // rounding to whole milliseconds would show.
  const auto when = core::fromUnixMillis(1'700'000'000'123) + std::chrono::microseconds(500);
  Dict nested{{"id", "kept"}, {"createdAt", 1}, {"at", LocalValue(when)}};
  // Names are compared exactly and at the top level alone: "id" is dropped while "ID" and the "id"
  // inside nested are kept.
  store->saveLocalChat(kAccount, "offline-1",
                       {{"id", "x"}, {"chatId", "y"}, {"createdAt", 5}, {"updatedAt", 6},
                        {"_fl_meta_", Dict{{"a", 1}}}, {"ID", "case differs"},
                        {"nested", nested}, {"list", LocalValue::List{LocalValue(when), 2.5}},
                        {"nan", std::nan("")}},
                       false);
  const auto row = store->db().queryOne("SELECT data FROM local_chats");
  // Opens the stored text itself, because reading through the store would add the row columns
  // again and hide whether the fields were dropped.
  const JSONValue stored = JSONValue::parse(*store->openText(row->data("data")));
  EXPECT_EQ(stored, JSONValue::parse(R"({"ID": "case differs", "list": [{"__ts": 1700000000123.5}, 2.5],
    "nan": null, "nested": {"at": {"__ts": 1700000000123.5}, "createdAt": 1, "id": "kept"}})"));
  // A date does not come back as a date: the reader gets a dictionary with "__ts". NaN has no JSON
  // form and comes back as null.
  const auto data = *store->localChatData(kAccount, "offline-1");
  EXPECT_EQ(data.at("nested"),
            LocalValue(Dict{{"id", "kept"}, {"createdAt", 1}, {"at", Dict{{"__ts", 1700000000123.5}}}}));
  EXPECT_TRUE(data.at("nan").isNull());
  EXPECT_EQ(offlineRecordData({{"id", 1}, {"chatId", 2}, {"_fl_meta_", 3}}), JSONValue(JSONValue::Object{}));
}

TEST_F(OfflineChatsTest, SizeLimitIsInclusiveAndAnOversizedSaveKeepsTheOldRow) {
  // {"t":"…"} is 8 bytes around the text.
  const std::string exact(RuntimeStore::kLocalRecordLimit - 8, 'x');
  // 8 bytes of JSON plus the text make exactly the limit, which is still accepted. One more
  // character is refused, and the reads afterwards show that the earlier row was not touched.
  store->saveLocalChat(kAccount, "offline-1", {{"t", exact}}, false);
  expectLocalError([&] { store->saveLocalChat(kAccount, "offline-1", {{"t", exact + "x"}}, false); },
                   LocalStoreErrorCode::tooLarge, "too large");
  EXPECT_EQ(store->localChatData(kAccount, "offline-1")->at("t"), LocalValue(exact));
  store->saveLocalMessage(kAccount, "m1", "offline-1", {{"t", exact}}, false);
  expectLocalError(
      [&] { store->saveLocalMessage(kAccount, "m1", "offline-1", {{"t", exact + "x"}}, false); },
      LocalStoreErrorCode::tooLarge, "too large");
  EXPECT_EQ(store->localChatMessages(kAccount, "offline-1").front().at("t"), LocalValue(exact));
}

TEST_F(OfflineChatsTest, ListingIsNewestFirstAndCapped) {
  for (int i = 0; i < 3; ++i) {
    store->saveLocalChat(kAccount, "offline-" + std::to_string(i), {}, false);
    later();
  }
  // Saving a message also renews its chat, which lifts offline-0 from the oldest place to the
  // first.
  store->saveLocalMessage(kAccount, "m", "offline-0", {{"text", "hi"}}, false);
  auto ids = [&](std::int64_t limit) {
    std::vector<std::string> out;
    for (const auto& chat : store->localChats(kAccount, limit)) out.push_back(*chat.at("id").get<std::string>());
    return out;
  };
  EXPECT_EQ(ids(10), (std::vector<std::string>{"offline-0", "offline-2", "offline-1"}));
  EXPECT_EQ(ids(1), (std::vector<std::string>{"offline-0"}));
  EXPECT_TRUE(ids(0).empty());
  // SQLite treats a negative LIMIT as no limit at all, so a negative value has to be caught before
  // it could list everything.
  EXPECT_TRUE(ids(-1).empty());

  // With these 600 there are 603 chats, yet a request for 1000 returns 500. One transaction around
  // the loop spares a commit per save.
  store->db().transaction([&] {
    for (int i = 0; i < 600; ++i) store->saveLocalChat(kAccount, "offline-n" + std::to_string(i), {}, false);
  });
  EXPECT_EQ(store->localChats(kAccount, 1000).size(), 500u);
}

TEST_F(OfflineChatsTest, MessagesKeepTheirFirstChatAndMoveItToTheTop) {
  store->saveLocalChat(kAccount, "offline-a", {}, false);
  later();
  store->saveLocalChat(kAccount, "offline-b", {}, false);
  later();
  store->saveLocalMessage(kAccount, "m1", "offline-a", {{"text", "one"}, {"status", "done"}}, false);
  later();
  // The message already belongs to offline-a, so naming offline-b does not move it. Its fields are
  // still merged: text changes and status stays.
  store->saveLocalMessage(kAccount, "m1", "offline-b", {{"text", "two"}}, true);
  EXPECT_TRUE(store->localChatMessages(kAccount, "offline-b").empty());
  const auto messages = store->localChatMessages(kAccount, "offline-a");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].at("text"), LocalValue("two"));
  EXPECT_EQ(messages[0].at("status"), LocalValue("done"));
  EXPECT_EQ(messages[0].at("chatId"), LocalValue("offline-a"));
  EXPECT_EQ(messages[0].count("updatedAt"), 0u);
  // offline-b was created later, but the message saves renewed offline-a, the chat that really
  // owns the message.
  EXPECT_EQ(*store->localChats(kAccount, 10).front().at("id").get<std::string>(), "offline-a");

  // An update always merges, and needs no chat because the message ID finds the row; an unknown ID
  // is an error and does not create a message.
  store->updateLocalMessage(kAccount, "m1", {{"status", "edited"}});
  EXPECT_EQ(store->localChatMessages(kAccount, "offline-a")[0].at("status"), LocalValue("edited"));
  EXPECT_EQ(store->localChatMessages(kAccount, "offline-a")[0].at("text"), LocalValue("two"));
  expectLocalError([&] { store->updateLocalMessage(kAccount, "nope", {}); },
                   LocalStoreErrorCode::notFound, "not_found");

  // The clock moves first, so that a deletion which renewed the chat would show up as a changed
  // updatedAt. Unlike a save, it must not.
  later();
  const std::int64_t before = *store->localChatRecord(kAccount, "offline-a")->integer("updatedAt");
  store->deleteLocalMessage(kAccount, "m1");
  EXPECT_TRUE(store->localChatMessages(kAccount, "offline-a").empty());
  EXPECT_EQ(*store->localChatRecord(kAccount, "offline-a")->integer("updatedAt"), before);
}

TEST_F(OfflineChatsTest, MessagesListOldestFirstWithTiesInInsertionOrder) {
  // z and a are saved in the same millisecond. Their IDs run against the order of insertion, so
  // sorting ties by ID would fail the test.
  store->saveLocalMessage(kAccount, "z", "offline-a", {}, false);
  store->saveLocalMessage(kAccount, "a", "offline-a", {}, false);
  later();
  store->saveLocalMessage(kAccount, "m", "offline-a", {}, false);
  std::vector<std::string> ids;
  for (const auto& m : store->localChatMessages(kAccount, "offline-a")) ids.push_back(*m.at("id").get<std::string>());
  EXPECT_EQ(ids, (std::vector<std::string>{"z", "a", "m"}));
}

TEST_F(OfflineChatsTest, BrokenStoredTextsFailReadsButNotAMergingMessageSave) {
  store->saveLocalChat(kAccount, "offline-a", {{"t", 1}}, false);
  store->saveLocalMessage(kAccount, "m1", "offline-a", {{"t", 1}}, false);
  // The broken text is sealed with the right key, so unsealing works and the error comes from
  // parsing. The UPDATE needs no WHERE, as the table holds one row.
  store->db().execute("UPDATE local_chats SET data = ?", {store->sealText("{broken")});
  store->db().execute("UPDATE local_chat_messages SET data = ?", {store->sealText("[1, 2]")});
  EXPECT_THROW(store->localChatRecord(kAccount, "offline-a"), core::JSONError);
  // Merging needs the old fields, so a chat whose stored text can't be parsed refuses the save
  // instead of losing them.
  EXPECT_THROW(store->saveLocalChat(kAccount, "offline-a", {{"u", 2}}, true), core::JSONError);
  const auto messages = store->localChatMessages(kAccount, "offline-a");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].size(), 3u);  // not an object: only id, chatId, createdAt

  store->db().execute("UPDATE local_chat_messages SET data = ?", {store->sealText("{broken")});
  // Messages behave differently from chats: stored text that can't be parsed counts as having no
  // fields, and the merge writes the new ones.
  store->saveLocalMessage(kAccount, "m1", "offline-a", {{"u", 2}}, true);
  EXPECT_EQ(store->localChatMessages(kAccount, "offline-a")[0].at("u"), LocalValue(2));

  // A box sealed under another key is an error, never silently dropped.
  store->db().execute("UPDATE local_chat_messages SET data = ?",
                      {core::DataProtection(core::SymmetricKey::random()).sealString("{}")});
  // A box that can't be opened stops the save even though broken JSON did not, so data under
  // another key is not overwritten.
  EXPECT_ANY_THROW(store->saveLocalMessage(kAccount, "m1", "offline-a", {{"v", 3}}, true));
  EXPECT_ANY_THROW(store->localChatMessages(kAccount, "offline-a"));
}

TEST_F(OfflineChatsTest, DeletingAChatTakesItsMessagesAndRuntimeData) {
  store->saveLocalChat(kAccount, "offline-a", {}, false);
  store->saveLocalMessage(kAccount, "m1", "offline-a", {}, false);
  // Belongs to a chat that has no row of its own, for the second deletion below.
  store->saveLocalMessage(kAccount, "m2", "offline-b", {}, false);
  const ChatScope chat{kAccount, "offline-a"};
  // Gives the chat a runtime thread, so that the check on threadIDs has something to lose.
  store->openThread(chat.threadID(), chat);
  // The result tells whether a chat row was there, not whether anything was removed: the second
  // call returns false and still clears m2.
  EXPECT_TRUE(store->deleteLocalChat(kAccount, "offline-a", {}));
  EXPECT_FALSE(store->localChatRecord(kAccount, "offline-a"));
  EXPECT_TRUE(store->localChatMessages(kAccount, "offline-a").empty());
  EXPECT_TRUE(store->threadIDs(chat).empty());
  // No chat row, yet its messages still go.
  EXPECT_FALSE(store->deleteLocalChat(kAccount, "offline-b", {}));
  EXPECT_EQ(count("local_chat_messages"), 0);
}

TEST_F(OfflineChatsTest, AFailedChatDeletionKeepsEverything) {
  store->saveLocalChat(kAccount, "offline-a", {}, false);
  store->saveLocalMessage(kAccount, "m1", "offline-a", {}, false);
  // Makes the deletion of messages fail inside deleteLocalChat. A temporary trigger exists only on
  // the connection that made it, so it has to be created through the store's own database.
  store->db().exec(
      "CREATE TEMP TRIGGER fail_delete BEFORE DELETE ON local_chat_messages "
      "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
  EXPECT_THROW(store->deleteLocalChat(kAccount, "offline-a", {}), core::SQLiteError);
  store->db().exec("DROP TRIGGER fail_delete");
  // Both the chat and its message are still there, so the steps of a deletion take effect together
  // or not at all.
  EXPECT_TRUE(store->localChatRecord(kAccount, "offline-a"));
  EXPECT_EQ(count("local_chat_messages"), 1);
}

TEST_F(OfflineChatsTest, VolatileStoreSkipsTextsThatAreNotUTF8) {
  auto keyless = fx.openKeyless();
  keyless->saveLocalChat(kAccount, "offline-a", {{"t", "plain"}}, false);
  keyless->saveLocalMessage(kAccount, "m1", "offline-a", {}, false);
  EXPECT_EQ(core::charView(*keyless->db().queryOne("SELECT data FROM local_chats")->data("data")),
            R"({"t":"plain"})");
  // The byte 0xFF never occurs in UTF-8. Without a key there is no seal to fail, and such rows are
  // passed over instead of raising an error.
  keyless->db().execute("UPDATE local_chats SET data = x'ff'");
  keyless->db().execute("UPDATE local_chat_messages SET data = x'ff'");
  EXPECT_FALSE(keyless->localChatRecord(kAccount, "offline-a"));
  EXPECT_TRUE(keyless->localChatMessages(kAccount, "offline-a").empty());
}

// Adds nothing to the fixture; it gives the session tests a suite name of their own.
class OfflineSessionTest : public OfflineChatsTest {};

TEST_F(OfflineSessionTest, UsableForThirtyDaysInclusive) {
  store->saveOfflineSession("u", std::nullopt, "production", JSONValue::object({{"policy", "allow"}}));
  const std::int64_t saved = store->nowMillis();
  // An empty second argument finds the session saved with none, so the two mean the same; "t" is a
  // different session.
  auto session = store->offlineSession("u", "", "production");
  ASSERT_TRUE(session);
  EXPECT_EQ(*session->string("policy"), "allow");
  EXPECT_EQ(*session->integer("verifiedAt"), saved);
  EXPECT_FALSE(store->offlineSession("u", "t", "production"));

  // At exactly the maximum age the session is still usable, and one millisecond later it is not.
  fx.clock.advance(std::chrono::milliseconds(RuntimeStore::kOfflineSessionMaxAgeMillis));
  EXPECT_TRUE(store->offlineSession("u", std::nullopt, "production"));
  fx.clock.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(store->offlineSession("u", std::nullopt, "production"));
}

TEST_F(OfflineSessionTest, AFutureVerificationBeyondAMinuteIsRefused) {
  store->saveOfflineSession("u", "t", "production", JSONValue::object({}));
  const std::int64_t now = store->nowMillis();
  // The time is written straight to the row, as saving stamps the current one. 60,000 ms ahead is
  // tolerated and 60,001 is not.
  store->db().execute("UPDATE offline_sessions SET verified_at = ?", {now + 60'000});
  EXPECT_TRUE(store->offlineSession("u", "t", "production"));
  store->db().execute("UPDATE offline_sessions SET verified_at = ?", {now + 60'001});
  EXPECT_FALSE(store->offlineSession("u", "t", "production"));
}

TEST_F(OfflineSessionTest, NonObjectRecordsStoreOnlyTheTimeAndOversizedOnesNothing) {
  store->saveOfflineSession("u", std::nullopt, "production", JSONValue("text"));
  // A record that is not an object contributes no fields, so what is left is the time added by the
  // store.
  EXPECT_EQ(*store->offlineSession("u", std::nullopt, "production"),
            JSONValue::object({{"verifiedAt", store->nowMillis()}}));
  expectLocalError(
      [&] {
        // The padding alone fills the limit, and the key, quotes and braces around it push the
        // record over.
        store->saveOfflineSession("u", std::nullopt, "production",
                                  JSONValue::object({{"pad", std::string(RuntimeStore::kOfflineSessionLimit, 'x')}}));
      },
      LocalStoreErrorCode::tooLarge, "too large");
  // The refused save left the earlier record in place, with verifiedAt as its one member.
  EXPECT_EQ(store->offlineSession("u", std::nullopt, "production")->objectValue()->size(), 1u);
  EXPECT_EQ(core::charView(*store->db().queryOne("SELECT data FROM offline_sessions")->data("data")).substr(0, 4),
            "ZVK1");
}

}  // namespace
}  // namespace corvane::agent
