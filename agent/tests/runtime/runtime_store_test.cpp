/*
 * Exercises the database side of RuntimeStore: the schema and file modes of a new folder, what is
 * sealed on disk, when a thread counts as unreadable, and how scopes hash to thread ids. Tests
 * write through the store's methods and then look beneath them with raw SQL on store->db(), or
 * damage rows that way before reading back. Tests that open a store twice rely on the fixture
 * giving the same folder and key to each open() call.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/sha.h"
#include "runtime_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using testing::chatScope;
using testing::StoreFixture;

// The filter drops SQLite's own objects, such as the automatic indexes behind primary keys, so
// only names from the schema remain. The sort lets callers compare against a literal list.
std::vector<std::string> names(core::SQLiteDatabase& db, const std::string& type) {
  std::vector<std::string> out;
  for (const auto& row : db.query(
           "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name",
           {type})) {
    out.push_back(*row.string("name"));
  }
  return out;
}

// The mask strips the file type bits, leaving a value comparable to 0700. A failed stat records a
// test failure but does not stop the test; the zeroed struct then yields 0.
unsigned mode(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

// The fixed message id makes two calls with the same text compare equal, which the reopen test
// uses to check a loaded state.
ThreadState stateWith(std::string text) {
  ThreadState state;
  state.messages.push_back(AgentMessage::human(std::move(text), "m-1"));
  return state;
}

// GoogleTest builds a new instance for each test, so no folder, key or clock carries over between
// tests.
class RuntimeDatabaseTest : public ::testing::Test {
 protected:
  StoreFixture fx;
};

TEST_F(RuntimeDatabaseTest, FreshFolderGetsTheLatestSchemaVersionWithAllTables) {
  auto store = fx.open();
  const auto file = fx.runtimeFolder() / "desktop-runtime.sqlite";
  ASSERT_TRUE(std::filesystem::exists(file));
  // Only the owner may enter the folder or read the file.
  EXPECT_EQ(mode(fx.runtimeFolder()), 0700u);
  EXPECT_EQ(mode(file), 0600u);
  EXPECT_FALSE(store->isVolatile());

  // Must stay in the query's sort order. The comparison is exact, so a table added to the schema
  // needs its entry here too.
  const std::vector<std::string> tables = {
      "allowed_roots", "chat_goals", "chat_images", "checkpoint_item_runs", "checkpoint_pins", "checkpoints",
      "command_rules", "command_workspace_settings", "created_files", "desktop_schema_versions",
      "drafts", "file_changes", "local_chat_messages", "local_chats", "offline_sessions",
      "project_chats", "projects", "recoverable_runs", "run_instructions", "settings",
      "threads", "tool_receipts"};
  EXPECT_EQ(names(store->db(), "table"), tables);
  const std::vector<std::string> indexes = {
      "idx_checkpoints_order", "idx_file_changes_thread", "idx_local_chat_messages_chat",
      "idx_local_chats_recent", "idx_projects_scope", "idx_recoverable_runs_message",
      "idx_run_instructions_message", "idx_threads_accessed", "idx_threads_chat",
      "idx_threads_expiry"};
  EXPECT_EQ(names(store->db(), "index"), indexes);

  const auto version =
      store->db().queryOne("SELECT version FROM desktop_schema_versions WHERE store = 'runtime'");
  ASSERT_TRUE(version);
  // A fresh file must land directly on the current version; raise this number together with the
  // schema.
  EXPECT_EQ(version->integer("version"), 3);
  const auto journal = store->db().queryOne("PRAGMA journal_mode");
  EXPECT_EQ(journal->string("journal_mode"), "wal");
}

TEST_F(RuntimeDatabaseTest, ReopenKeepsDataAndDoesNotMigrateAgain) {
  // Declared outside the block so it outlives the first store, which must be closed before the
  // second one opens the file.
  std::string id;
  {
    auto store = fx.open();
    store->openThread("t-1", chatScope());
    id = store->saveCheckpoint("t-1", std::nullopt, stateWith("hallo"));
    store->setSetting("default_root", "/home/u/work");
  }
  auto store = fx.open();
  const auto record = store->checkpoint("t-1");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->id, id);
  EXPECT_EQ(record->state, stateWith("hallo"));
  EXPECT_EQ(store->setting("default_root"), "/home/u/work");
  EXPECT_FALSE(store->hasForeignKeyData());
}

// Each queried table needs a row first, since an empty result would leave the inner loop nothing
// to check. The receipt is completed as well as started so that its result column is filled.
TEST_F(RuntimeDatabaseTest, EverySealedColumnOnDiskStartsWithPrefix) {
  auto store = fx.open();
  store->openThread("t-1", chatScope());
  store->saveCheckpoint("t-1", std::nullopt, stateWith("geheim"));
  store->addRunInstruction("t-1", "msg", "doe iets");
  store->startToolReceipt("t-1", "msg", ToolCall{"c1", "read_file", JSONValue::object()},
                          ToolKind::readOnly);
  store->completeToolReceipt("t-1", "msg", "c1", {JSONValue("ok"), false, false});
  store->storeChatImage("t-1", "data:image/png;base64,AAAA");
  for (const char* sql : {"SELECT state AS b FROM checkpoints", "SELECT content AS b FROM run_instructions",
                          "SELECT fingerprint AS b FROM tool_receipts", "SELECT result AS b FROM tool_receipts",
                          "SELECT data AS b FROM chat_images"}) {
    for (const auto& row : store->db().query(sql)) {
      const auto blob = row.data("b");
      ASSERT_TRUE(blob) << sql;
      // Stops the test before the iterator arithmetic below could run past a shorter blob.
      ASSERT_GE(blob->size(), 4u);
      EXPECT_EQ(std::string(blob->begin(), blob->begin() + 4), "ZVK1") << sql;
    }
  }
}

// A folder is given, yet without a key no database file appears in it, and sealing text returns
// its plain bytes.
TEST_F(RuntimeDatabaseTest, FolderWithoutKeyGivesUnsealedMemoryStore) {
  auto store = std::make_unique<RuntimeStore>(fx.runtimeFolder(), core::DataProtection::keyless(),
                                              fx.clock, fx.ids);
  EXPECT_TRUE(store->isVolatile());
  EXPECT_FALSE(std::filesystem::exists(fx.runtimeFolder() / "desktop-runtime.sqlite"));
  EXPECT_EQ(store->sealText("abc"), core::Bytes({'a', 'b', 'c'}));
}

TEST_F(RuntimeDatabaseTest, HostFallsBackToMemoryAndSaysSo) {
  // A file where the folder should be: the database cannot be opened.
  std::filesystem::create_directories(fx.dir.path());
  { std::ofstream(fx.dir / "blocked") << "x"; }
  auto opened = RuntimeStore::openForHost(fx.dir / "blocked", core::DataProtection(fx.key),
                                          fx.clock, fx.ids);
  ASSERT_TRUE(opened.store);
  EXPECT_TRUE(opened.store->isVolatile());
  ASSERT_TRUE(opened.notice);
  // A substring search, so the notice may carry further text around the fixed sentence.
  EXPECT_NE(opened.notice->find(RuntimeStore::volatileNotice()), std::string::npos);

  auto good = RuntimeStore::openForHost(fx.runtimeFolder(), core::DataProtection(fx.key), fx.clock,
                                        fx.ids);
  EXPECT_FALSE(good.store->isVolatile());
  EXPECT_FALSE(good.notice);
}

// When the key does not fit, the data may still be readable with another one, so discarding is
// refused and both the thread and its file journal stay.
TEST_F(RuntimeDatabaseTest, WrongKeyKeepsThreadAndJournal) {
  {
    auto store = fx.open();
    store->openThread("t-1", chatScope());
    store->saveCheckpoint("t-1", std::nullopt, stateWith("a"));
    store->db().execute(
        "INSERT INTO file_changes(id, thread_id, message_id, workspace, path, operation, status, "
        "created_at) VALUES ('f1', 't-1', 'm', '/w', '/w/a.txt', 'write', 'applied', 1)");
  }
  // Same folder, different key: the rows are intact but cannot be opened.
  auto store = fx.open(core::SymmetricKey::random());
  EXPECT_TRUE(store->hasForeignKeyData());
  EXPECT_THROW(store->checkpoint("t-1"), core::DataProtectionError);
  EXPECT_FALSE(store->discardUnreadableThread("t-1"));
  EXPECT_TRUE(store->db().queryOne("SELECT 1 AS x FROM threads WHERE thread_id = 't-1'"));
  EXPECT_TRUE(store->db().queryOne("SELECT 1 AS x FROM file_changes WHERE id = 'f1'"));
  // The right key reads everything again.
  auto again = fx.open();
  EXPECT_TRUE(again->checkpoint("t-1"));
}

TEST_F(RuntimeDatabaseTest, SingleCorruptCheckpointDiscardsItsThread) {
  auto store = fx.open();
  store->openThread("t-1", chatScope());
  store->saveCheckpoint("t-1", std::nullopt, stateWith("a"));
  store->openThread("t-2", chatScope("chat-2"));
  store->saveCheckpoint("t-2", std::nullopt, stateWith("b"));
  // The hex is the prefix ZVK1 followed by three zero bytes, so the value looks sealed but cannot
  // be opened. Because t-2 still opens with this key, the damage is confined to t-1 and discarding
  // it is allowed.
  store->db().execute("UPDATE checkpoints SET state = X'5A564B31000000' WHERE thread_id = 't-1'");
  EXPECT_TRUE(store->discardUnreadableThread("t-1"));
  EXPECT_FALSE(store->db().queryOne("SELECT 1 AS x FROM threads WHERE thread_id = 't-1'"));
  // False covers both a thread that reads well and one that does not exist.
  EXPECT_FALSE(store->discardUnreadableThread("t-2"));
  EXPECT_FALSE(store->discardUnreadableThread("missing"));
}

TEST_F(RuntimeDatabaseTest, UndecodableStateDiscardsThread) {
  auto store = fx.open();
  store->openThread("t-1", chatScope());
  store->db().execute(
      "INSERT INTO checkpoints(thread_id, checkpoint_id, created_at, state) VALUES ('t-1', 'c', 1, ?)",
      {store->sealEncoded(JSONValue::object({{"messages", JSONValue::array()}}))});
  EXPECT_TRUE(store->discardUnreadableThread("t-1"));
}

// Every child table checked at the end gets a row first, so finding it empty proves a deletion.
TEST_F(RuntimeDatabaseTest, DeletingThreadCascadesToEveryChildTable) {
  auto store = fx.open();
  store->openThread("t-1", chatScope());
  const auto cp = store->saveCheckpoint("t-1", std::nullopt, stateWith("a"));
  store->pinCheckpoints("t-1", cp, std::nullopt, {});
  store->beginRecoverableRun("t-1", "m", cp, false, false, {});
  store->addRunInstruction("t-1", "m", "x");
  store->startToolReceipt("t-1", "m", ToolCall{"c", "n", JSONValue()}, ToolKind::unknown);
  store->storeChatImage("t-1", "data:image/png;base64,AA");
  store->db().execute(
      "INSERT INTO file_changes(id, thread_id, message_id, workspace, path, operation, status, "
      "created_at) VALUES ('f1', 't-1', 'm', '/w', '/w/a', 'write', 'applied', 1)");
  // Plain SQL instead of a store method, so the child rows can only go through the schema's own
  // cascade.
  store->db().execute("DELETE FROM threads WHERE thread_id = 't-1'");
  for (const char* table : {"checkpoints", "checkpoint_pins", "recoverable_runs", "run_instructions",
                            "tool_receipts", "chat_images", "file_changes"}) {
    // No thread filter is needed: t-1 is the only thread, so any row left is an orphan.
    EXPECT_FALSE(store->db().queryOne(std::string("SELECT 1 AS x FROM ") + table)) << table;
  }
}

TEST(AccountScopeTest, ThreadIDUsesHashAndDefaults) {
  struct Case {
    AccountScope account;
    std::string material;
    std::string env;
  };
  // The hashed text is locale, a zero byte, then uid, with default and anonymous standing in for
  // empty fields; an empty environment becomes production. The explicit lengths keep the zero
  // byte, at which a plain literal would end: 7 + 1 + 9 = 17, and 1 + 1 + 1 = 3.
  const Case cases[] = {
      {{"", "", ""}, std::string("default\0anonymous", 17), "production"},
      {{"u", "t", "staging"}, std::string("t\0u", 3), "staging"},
  };
  for (const Case& c : cases) {
    // The id carries the first 16 of the digest's 64 hex digits.
    const std::string hash = core::sha256Hex(c.material).substr(0, 16);
    EXPECT_EQ(c.account.identityHash(), hash);
    EXPECT_EQ(c.account.threadID("chat"), "desktop:" + c.env + ":" + hash + ":chat");
  }
  EXPECT_EQ(ChatScope::fromJSON(chatScope().toJSON()), chatScope());
}

TEST_F(RuntimeDatabaseTest, SettingsRoundTripAndDelete) {
  auto store = fx.openKeyless();
  EXPECT_FALSE(store->setting("k"));
  store->setSetting("k", "1");
  store->setSetting("k", "2");
  EXPECT_EQ(store->setting("k"), "2");
  // An empty optional removes the setting, so the next read finds nothing rather than an empty
  // string.
  store->setSetting("k", std::nullopt);
  EXPECT_FALSE(store->setting("k"));
}

TEST_F(RuntimeDatabaseTest, OpenTextRejectsNonUTF8) {
  auto keyed = fx.open();
  const core::Bytes bad = {0xff, 0xfe};
  // Sealed by the store's own protection, so unsealing works and the error comes from the text
  // check. The keyless store below reports the same bytes as no value instead of throwing.
  EXPECT_THROW(keyed->openText(keyed->protection().seal(bad)), core::DataProtectionError);
  auto keyless = fx.openKeyless();
  EXPECT_FALSE(keyless->openText(bad));
  EXPECT_FALSE(keyless->openText(std::nullopt));
}

}  // namespace
}  // namespace corvane::agent
