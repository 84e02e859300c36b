#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/decode_error.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "runtime_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using testing::chatScope;
using testing::StoreFixture;

constexpr std::int64_t kDay = 86'400'000;

class ThreadTest : public ::testing::Test {
 protected:
  StoreFixture fx;
  std::unique_ptr<RuntimeStore> store = fx.open();

  std::optional<std::int64_t> expiry(const std::string& thread) {
    return store->db()
        .queryOne("SELECT expires_at FROM threads WHERE thread_id = ?", {thread})
        ->integer("expires_at");
  }
  std::vector<std::string> checkpointIDs(const std::string& thread) {
    std::vector<std::string> ids;
    for (const auto& row : store->db().query(
             "SELECT checkpoint_id FROM checkpoints WHERE thread_id = ? ORDER BY rowid", {thread})) {
      ids.push_back(*row.string("checkpoint_id"));
    }
    return ids;
  }
  std::optional<std::string> pinKind(const std::string& id) {
    const auto row = store->db().queryOne(
        "SELECT kind FROM checkpoint_pins WHERE thread_id = 't' AND checkpoint_id = ?", {id});
    return row ? row->string("kind") : std::nullopt;
  }
};

struct ExpiryCase {
  const char* name;
  std::optional<std::int64_t> stored;  // expiry before, relative to now
  bool storedNone;                     // before: NULL
  RuntimeStore::ExpiryChange given;    // relative to now
  std::optional<std::int64_t> days;
  std::optional<std::int64_t> expected;  // relative to now; nullopt = NULL
};

TEST_F(ThreadTest, ExpiryFollowsCallerStoredValueAndRetention) {
  const ExpiryCase cases[] = {
      {"new thread, retention only", std::nullopt, false, {}, 3, 3 * kDay},
      {"explicit none clears stored", 5 * kDay, false, std::optional<std::int64_t>{}, std::nullopt,
       std::nullopt},
      {"later expiry capped by retention", std::nullopt, false, std::optional<std::int64_t>{10 * kDay},
       2, 2 * kDay},
      {"earlier expiry kept", std::nullopt, false, std::optional<std::int64_t>{kDay}, 2, kDay},
      {"nothing given keeps stored", 4 * kDay, false, {}, std::nullopt, 4 * kDay},
  };
  int n = 0;
  for (const ExpiryCase& c : cases) {
    const std::string thread = "t" + std::to_string(n++);
    const std::int64_t now = store->nowMillis();
    if (c.stored) store->openThread(thread, chatScope(), std::optional<std::int64_t>{now + *c.stored});
    RuntimeStore::ExpiryChange given = c.given;
    if (given && *given) given = std::optional<std::int64_t>{now + **given};
    store->openThread(thread, chatScope(), given, c.days);
    const auto stored = expiry(thread);
    if (c.expected) {
      EXPECT_EQ(stored, now + *c.expected) << c.name;
    } else {
      EXPECT_FALSE(stored) << c.name;
    }
  }
}

TEST_F(ThreadTest, ThreadOfAnotherChatOrAccountIsRefusedUntouched) {
  store->openThread("t", chatScope("chat-1"), std::optional<std::int64_t>{42});
  ChatScope otherAccount = chatScope("chat-1");
  otherAccount.account.locale = "tenant-2";
  for (const ChatScope& scope : {chatScope("chat-2"), otherAccount}) {
    try {
      store->openThread("t", scope, std::optional<std::int64_t>{}, 1);
      FAIL() << "expected recoveryUnavailable";
    } catch (const AgentError& error) {
      EXPECT_EQ(error.code(), AgentErrorCode::recoveryUnavailable);
      EXPECT_EQ(error.errorDescription(), "Deze taak kan niet worden hervat.");
    }
  }
  EXPECT_EQ(expiry("t"), 42);
  EXPECT_EQ(store->threadIDs(chatScope("chat-1")), std::vector<std::string>{"t"});
}

TEST_F(ThreadTest, LatestCheckpointOfEqualTimesIsTheLastInserted) {
  store->openThread("t", chatScope());
  const auto first = store->saveCheckpoint("t", std::nullopt, ThreadState{});
  const auto second = store->saveCheckpoint("t", first, ThreadState{});
  const auto latest = store->checkpoint("t");
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->id, second);
  EXPECT_EQ(latest->parentID, first);
  EXPECT_EQ(latest->createdAt, store->nowMillis());
  EXPECT_EQ(store->checkpoint("t", first)->id, first);
  EXPECT_FALSE(store->checkpoint("t", std::string("nope")));
  EXPECT_FALSE(store->checkpoint("other"));
}

TEST_F(ThreadTest, CheckpointIDsHaveVersionSevenLayout) {
  store->openThread("t", chatScope());
  const std::string id = store->saveCheckpoint("t", std::nullopt, ThreadState{});
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '7');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  char millis[13];
  std::snprintf(millis, sizeof millis, "%012llx",
                static_cast<unsigned long long>(store->nowMillis()));
  EXPECT_EQ(id.substr(0, 8) + id.substr(9, 4), millis);
}

TEST_F(ThreadTest, SavingIntoMissingThreadFailsAndWritesNothing) {
  EXPECT_THROW(store->saveCheckpoint("ghost", std::nullopt, ThreadState{}), core::SQLiteError);
  EXPECT_FALSE(store->db().queryOne("SELECT 1 AS x FROM checkpoints"));
}

TEST_F(ThreadTest, ThreadStateRoundTripsWithFilesTodosAndSummary) {
  store->openThread("t", chatScope());
  ThreadState state;
  state.messages.push_back(AgentMessage::ai("antwoord", {ToolCall{"c1", "read_file", JSONValue::object({{"path", "/a"}})}}));
  state.todos = {{"stap", AgentTodo::Status::inProgress}};
  state.files = {{"/notes.md", "inhoud"}};
  state.summary = "samenvatting";
  state.summarizedCount = 7;
  store->saveCheckpoint("t", std::nullopt, state);
  EXPECT_EQ(store->checkpoint("t")->state, state);
}

TEST(StoredTodoTest, ReadsLenientForms) {
  struct Case {
    const char* json;
    std::string content;
    AgentTodo::Status status;
  };
  const Case cases[] = {
      {R"("bare text")", "bare text", AgentTodo::Status::pending},
      {R"({"title":"Titel","status":"DONE"})", "Titel", AgentTodo::Status::completed},
      {R"({"status":"doing"})", "", AgentTodo::Status::inProgress},
      {R"({"task":1,"description":"d","status":"active"})", "d", AgentTodo::Status::inProgress},
      {R"({"content":"c","status":5})", "c", AgentTodo::Status::pending},
  };
  for (const Case& c : cases) {
    const AgentTodo todo = readStoredTodo(JSONValue::parse(c.json));
    EXPECT_EQ(todo.content, c.content) << c.json;
    EXPECT_EQ(todo.status, c.status) << c.json;
  }
  EXPECT_THROW(readStoredTodo(JSONValue(3)), DecodeError);
}

TEST(ThreadStateTest, MissingRequiredKeyFailsTheRead) {
  const JSONValue full = ThreadState{}.toJSON();
  for (const char* key : {"messages", "todos", "files", "summarizedCount"}) {
    JSONValue broken = full;
    broken.mutableObject()->erase(key);
    EXPECT_THROW(ThreadState::fromJSON(broken), DecodeError) << key;
  }
  EXPECT_FALSE(full.member("summary"));
}

TEST_F(ThreadTest, PinningKeepsPinnedAndClearsDanglingParents) {
  store->openThread("t", chatScope());
  const auto a = store->saveCheckpoint("t", std::nullopt, ThreadState{});
  const auto b = store->saveCheckpoint("t", a, ThreadState{});
  const auto c = store->saveCheckpoint("t", b, ThreadState{});
  store->pinCheckpoints("t", std::nullopt, c, {c, ""});
  EXPECT_EQ(checkpointIDs("t"), std::vector<std::string>{c});
  EXPECT_EQ(pinKind(c), "output");
  EXPECT_FALSE(pinKind(""));
  EXPECT_FALSE(store->checkpoint("t")->parentID);

  // An output pin stays output when later pinned as input.
  store->pinCheckpoints("t", c, std::nullopt, {});
  EXPECT_EQ(pinKind(c), "output");
}

TEST_F(ThreadTest, PinningWithoutIdsDeletesNeverPinnedCheckpoints) {
  store->openThread("t", chatScope());
  store->saveCheckpoint("t", std::nullopt, ThreadState{});
  store->saveCheckpoint("t", std::nullopt, ThreadState{});
  store->pinCheckpoints("t", std::nullopt, std::nullopt, {});
  EXPECT_TRUE(checkpointIDs("t").empty());
}

TEST_F(ThreadTest, FailingPinLeavesEverythingAsItWas) {
  store->openThread("t", chatScope());
  const auto a = store->saveCheckpoint("t", std::nullopt, ThreadState{});
  store->saveCheckpoint("t", a, ThreadState{});
  store->db().exec(
      "CREATE TRIGGER fail_output BEFORE INSERT ON checkpoint_pins WHEN NEW.kind = 'output' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  EXPECT_THROW(store->pinCheckpoints("t", a, std::string("x"), {}), core::SQLiteError);
  EXPECT_EQ(checkpointIDs("t").size(), 2u);
  EXPECT_FALSE(pinKind(a));
}

TEST_F(ThreadTest, DeletingRunningChatOnlyExpiresItsThread) {
  const AccountScope account = chatScope().account;
  store->openThread("run", chatScope("c1"));
  store->openThread("idle", chatScope("c2"));
  for (const char* chat : {"c1", "c2"}) {
    store->db().execute(
        "INSERT INTO chat_goals(uid, locale, environment, chat_id, data, status, updated_at) "
        "VALUES (?, ?, ?, ?, X'00', 'active', 1)",
        {account.uid, account.locale, account.env, chat});
    store->db().execute(
        "INSERT INTO created_files(uid, locale, environment, chat_id, path_hash, created_at) "
        "VALUES (?, ?, ?, ?, 'h', 1)",
        {account.uid, account.locale, account.env, chat});
  }
  const auto result = store->deleteChatData({"c1", "c2"}, account, {"run"});
  EXPECT_EQ(result.expired, std::vector<std::string>{"run"});
  EXPECT_EQ(result.deleted, std::vector<std::string>{"idle"});
  EXPECT_EQ(expiry("run"), 0);
  EXPECT_FALSE(store->db().queryOne("SELECT 1 AS x FROM chat_goals"));
  EXPECT_FALSE(store->db().queryOne("SELECT 1 AS x FROM created_files"));
}

TEST_F(ThreadTest, ChatDeletionThatFailsKeepsEveryChat) {
  const AccountScope account = chatScope().account;
  store->openThread("t1", chatScope("c1"));
  store->openThread("t2", chatScope("c2"));
  store->db().exec(
      "CREATE TRIGGER fail_c2 BEFORE DELETE ON threads WHEN OLD.chat_id = 'c2' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  EXPECT_THROW(store->deleteChatData({"c1", "c2"}, account, {}), core::SQLiteError);
  EXPECT_EQ(store->threadIDs(chatScope("c1")), std::vector<std::string>{"t1"});
}

TEST_F(ThreadTest, SweepDeletesExpiredAndIdleButNotActive) {
  store->openThread("expired", chatScope("a"), std::optional<std::int64_t>{store->nowMillis()});
  store->openThread("active", chatScope("b"), std::optional<std::int64_t>{0});
  store->openThread("idle", chatScope("c"));
  fx.clock.advance(std::chrono::hours(24 * 10));
  store->openThread("fresh", chatScope("d"));
  EXPECT_EQ(store->sweepThreads({"active"}), 1);
  EXPECT_TRUE(store->threadIDs(chatScope("c")).size() == 1);
  EXPECT_EQ(store->sweepThreads({"active"}, 5), 1);
  EXPECT_TRUE(store->threadIDs(chatScope("c")).empty());
  EXPECT_EQ(store->threadIDs(chatScope("b")), std::vector<std::string>{"active"});
  EXPECT_EQ(store->threadIDs(chatScope("d")), std::vector<std::string>{"fresh"});
  EXPECT_EQ(store->sweepThreads({}, std::nullopt), 1);
}

JSONValue text(std::string t) { return JSONValue::object({{"type", "text"}, {"text", std::move(t)}}); }
JSONValue image(std::string url) {
  return JSONValue::object(
      {{"type", "image_url"}, {"image_url", JSONValue::object({{"url", std::move(url)}})}});
}

TEST_F(ThreadTest, AttachedImagesPairNamesWithStoredImages) {
  store->openThread("t", chatScope());
  const std::string one = "data:image/png;base64,AAA";
  const std::string two = "data:image/png;base64,BBB";
  const auto h1 = store->storeChatImage("t", one);
  const auto h2 = store->storeChatImage("t", two);
  AgentMessage first = AgentMessage::human("", "m1");
  first.content = JSONValue::array({text("Attached image: a.png"), text("tussendoor"),
                                    image("desktop-image:" + h1), text("Attached image: lost.png"),
                                    image("https://example.invalid/x.png"), image("desktop-image:" + h2)});
  AgentMessage second = AgentMessage::human("", "m2");
  second.content = JSONValue::array({text("Attached image:  b.png "), image("desktop-image:" + h2)});
  ThreadState state;
  state.messages = {first, AgentMessage::ai("ok"), second};
  store->saveCheckpoint("t", std::nullopt, state);
  const std::vector<std::pair<std::string, std::string>> expected = {{"a.png", one}, {" b.png ", two}};
  EXPECT_EQ(store->attachedImages("t"), expected);
  EXPECT_TRUE(store->attachedImages("none").empty());
}

// ---- checkpoints that store what a step added -------------------------------

// A thread's stored runs, in either place one is kept: its checkpoint rows'
// own items, and the runs moved out of pruned ones.
constexpr const char* kStoredRuns =
    "SELECT first_key, last_key, data FROM checkpoint_item_runs WHERE thread_id = ?1 UNION ALL "
    "SELECT first_key, last_key, items FROM checkpoints WHERE thread_id = ?1 AND items IS NOT NULL";

std::int64_t itemCount(RuntimeStore& store, const std::string& thread) {
  return *store.db()
              .queryOne(std::string("SELECT COALESCE(SUM(last_key - first_key + 1), 0) AS n FROM (") + kStoredRuns + ")",
                        {thread})
              ->integer("n");
}

// The stored data of the run of `thread` starting at `first`.
core::Bytes storedRun(RuntimeStore& store, const std::string& thread, std::int64_t first) {
  const auto row = store.db().queryOne(
      std::string("SELECT data FROM (") + kStoredRuns + ") WHERE first_key = ?2", {thread, first});
  if (!row) throw std::runtime_error("no stored run at " + std::to_string(first));
  return *row->data("data");
}

// Puts `data` in place of the stored run of `thread` starting at `first`
// (every run of the thread: no `first`); no data: the run is gone.
void replaceStoredRun(RuntimeStore& store, const std::string& thread, std::optional<std::int64_t> first,
                      std::optional<core::Bytes> data) {
  const core::SQLValue key = first ? core::SQLValue(*first) : core::SQLValue();
  if (data) {
    store.db().execute("UPDATE checkpoint_item_runs SET data = ?3 WHERE thread_id = ?1 AND (?2 IS NULL OR first_key = ?2)",
                       {thread, key, *data});
    store.db().execute(
        "UPDATE checkpoints SET items = ?3 WHERE thread_id = ?1 AND items IS NOT NULL AND (?2 IS NULL OR first_key = ?2)",
        {thread, key, *data});
  } else {
    store.db().execute("DELETE FROM checkpoint_item_runs WHERE thread_id = ?1 AND (?2 IS NULL OR first_key = ?2)",
                       {thread, key});
    store.db().execute(
        "UPDATE checkpoints SET items = NULL, last_key = NULL WHERE thread_id = ?1 AND (?2 IS NULL OR first_key = ?2)",
                       {thread, key});
  }
}

std::int64_t stateBytes(RuntimeStore& store, const std::string& id) {
  return *store.db().queryOne("SELECT length(state) AS n FROM checkpoints WHERE checkpoint_id = ?", {id})->integer("n");
}

TEST_F(ThreadTest, ChainedCheckpointsStoreOnlyWhatEachStepAdded) {
  store->openThread("t", chatScope());
  ThreadState state;
  std::vector<std::pair<std::string, ThreadState>> saved;
  std::optional<std::string> parent;
  for (int step = 0; step < 300; ++step) {
    state.messages.push_back(AgentMessage::human(std::string(1000, static_cast<char>('a' + step % 26)),
                                                 "m-" + std::to_string(step)));
    parent = store->saveCheckpoint("t", parent, state);
    saved.emplace_back(*parent, state);
  }
  // One item per message, and the checkpoint row itself stays small however
  // long the conversation is.
  EXPECT_EQ(itemCount(*store, "t"), 300);
  EXPECT_LT(stateBytes(*store, saved.back().first), 400);
  EXPECT_LE(stateBytes(*store, saved.back().first), stateBytes(*store, saved[10].first) + 2);
  for (const std::size_t i : {std::size_t{0}, std::size_t{149}, std::size_t{299}})
    EXPECT_EQ(store->checkpoint("t", saved[i].first)->state, saved[i].second) << i;
  EXPECT_EQ(store->checkpoint("t")->state, state);
}

// A new turn after the application started again: the store reads the
// thread's checkpoint from the file once, and the turn's saves store only
// the messages it adds, not the whole conversation again.
TEST_F(ThreadTest, ANewTurnAfterReopeningStoresOnlyItsOwnMessages) {
  store->openThread("t", chatScope());
  ThreadState state;
  std::optional<std::string> parent;
  for (int step = 0; step < 200; ++step) {
    state.messages.push_back(AgentMessage::human("bericht " + std::to_string(step), "m-" + std::to_string(step)));
    if (step % 50 == 49) parent = store->saveCheckpoint("t", parent, state);
  }
  ASSERT_EQ(itemCount(*store, "t"), 200);

  for (int turn = 0; turn < 3; ++turn) {
    store.reset();
    store = fx.open();
    const auto latest = store->checkpoint("t");
    ASSERT_TRUE(latest);
    ASSERT_EQ(latest->state, state);
    const std::size_t before = state.messages.size();
    state.messages.push_back(AgentMessage::human("vraag " + std::to_string(turn), "q-" + std::to_string(turn)));
    state.messages.push_back(AgentMessage::ai("antwoord " + std::to_string(turn)));
    state.files["/notes.md"] = "beurt " + std::to_string(turn);
    parent = store->saveCheckpoint("t", latest->id, state, before);
    // The turn's two messages and its changed file, nothing of the 200.
    EXPECT_EQ(itemCount(*store, "t"), 200 + 3 * (turn + 1)) << turn;
    EXPECT_EQ(store->checkpoint("t")->state, state);
  }
  // Every earlier checkpoint still restores what it held.
  store.reset();
  store = fx.open();
  EXPECT_EQ(store->checkpoint("t", parent)->state, state);
}

// A run tells the store how many leading messages it knows unchanged since
// its last save; the store compares only the rest, and a count that does
// not fit the parent (too long, or another message at its boundary) is not
// trusted. Every checkpoint still restores exactly what was saved.
TEST_F(ThreadTest, UnchangedCountSparesTheComparisonAndNeverLosesAChange) {
  store->openThread("t", chatScope());
  ThreadState state;
  std::vector<std::pair<std::string, ThreadState>> saved;
  std::optional<std::string> parent;
  const auto save = [&](std::size_t unchanged) {
    parent = store->saveCheckpoint("t", parent, state, unchanged);
    saved.emplace_back(*parent, state);
  };
  for (int step = 0; step < 200; ++step) {
    const std::size_t before = state.messages.size();
    state.messages.push_back(AgentMessage::human("stap " + std::to_string(step), "m-" + std::to_string(step)));
    save(before);
  }
  EXPECT_EQ(itemCount(*store, "t"), 200);

  struct Case {
    std::string what;
    std::function<std::size_t()> change;  // returns the count the caller passes
  };
  const std::vector<Case> cases{
      {"appended, count past the parent's length",
       [&] {
         state.messages.push_back(AgentMessage::human("nieuw", "n1"));
         return state.messages.size();
       }},
      {"last message edited, told by index",
       [&] {
         state.messages.back().content = JSONValue("gewijzigd");
         return state.messages.size() - 1;
       }},
      {"another conversation, count claiming all unchanged",
       [&] {
         const std::size_t length = state.messages.size();
         state.messages.clear();
         for (std::size_t i = 0; i < length; ++i)
           state.messages.push_back(AgentMessage::human("ander " + std::to_string(i), "x-" + std::to_string(i)));
         return length;
       }},
      {"shortened, count of the old length",
       [&] {
         const std::size_t length = state.messages.size();
         state.messages.resize(length / 2);
         return length;
       }},
  };
  for (const Case& c : cases) {
    save(c.change());
    EXPECT_EQ(store->checkpoint("t")->state, state) << c.what;
  }
  for (const std::size_t i : {std::size_t{0}, std::size_t{99}, std::size_t{199}, saved.size() - 3})
    EXPECT_EQ(store->checkpoint("t", saved[i].first)->state, saved[i].second) << i;
}

TEST_F(ThreadTest, EditsAnywhereInTheStateRoundTripExactly) {
  store->openThread("t", chatScope());
  ThreadState state;
  std::vector<std::pair<std::string, ThreadState>> saved;
  std::optional<std::string> parent;
  const auto save = [&] {
    parent = store->saveCheckpoint("t", parent, state);
    saved.emplace_back(*parent, state);
  };
  for (int i = 0; i < 6; ++i) state.messages.push_back(AgentMessage::human("bericht " + std::to_string(i), "m" + std::to_string(i)));
  save();
  state.messages[2].content = JSONValue("gewijzigd");  // an earlier message changes
  save();
  state.messages.erase(state.messages.begin() + 1);  // one in the middle goes
  state.messages.push_back(AgentMessage::ai("antwoord", {ToolCall{"c1", "read_file", JSONValue::object({{"path", "/a"}})}}));
  save();
  state.files["/conversation_history/1"] = std::string(5000, 'x');
  state.files["/notes.md"] = "eerste";
  state.todos = {{"stap", AgentTodo::Status::inProgress}};
  save();
  state.files["/notes.md"] = "tweede";
  state.files.erase("/conversation_history/1");
  state.summary = "samenvatting";
  state.summarizedCount = 3;
  save();
  state.messages.clear();
  save();
  // The latest first: the chain the next save builds on is the first read.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    EXPECT_EQ(store->checkpoint("t", it->first)->state, it->second) << it->first;
  // A new store (after a restart) has no memory of the chain: it writes the
  // state whole and reads every earlier checkpoint as before.
  store.reset();
  store = fx.open();
  state.messages.push_back(AgentMessage::human("na herstart", "m-after"));
  save();
  // The latest first: the chain the next save builds on is the first read.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    EXPECT_EQ(store->checkpoint("t", it->first)->state, it->second) << it->first;
}

TEST_F(ThreadTest, PruningDeletesItemsNoCheckpointNamesAnyMore) {
  store->openThread("t", chatScope());
  ThreadState state;
  for (int i = 0; i < 4; ++i) state.messages.push_back(AgentMessage::human("m" + std::to_string(i), "m" + std::to_string(i)));
  state.files["/big"] = std::string(10000, 'y');
  const auto a = store->saveCheckpoint("t", std::nullopt, state);
  state.messages.erase(state.messages.begin(), state.messages.begin() + 3);  // summarised away
  state.files.clear();
  state.messages.push_back(AgentMessage::human("nieuw", "m-new"));
  const auto b = store->saveCheckpoint("t", a, state);
  EXPECT_EQ(itemCount(*store, "t"), 4 + 1 + 2);
  store->pinCheckpoints("t", std::nullopt, b, {b});
  EXPECT_EQ(itemCount(*store, "t"), 2);
  EXPECT_EQ(store->checkpoint("t")->state, state);
  // The chain goes on from the pinned checkpoint.
  state.messages.push_back(AgentMessage::human("daarna", "m-later"));
  store->saveCheckpoint("t", b, state);
  EXPECT_EQ(itemCount(*store, "t"), 3);
  EXPECT_EQ(store->checkpoint("t")->state, state);
}

TEST_F(ThreadTest, CheckpointsStoredWholeStillLoad) {
  store->openThread("t", chatScope());
  ThreadState state;
  state.messages.push_back(AgentMessage::human("oud formaat", "m-old"));
  state.files["/f"] = "inhoud";
  store->db().execute(
      "INSERT INTO checkpoints(thread_id, checkpoint_id, created_at, state) VALUES ('t', 'old', 1, ?)",
      {store->sealEncoded(state.toJSON())});
  EXPECT_EQ(store->checkpoint("t", std::string("old"))->state, state);
  state.messages.push_back(AgentMessage::human("nieuw", "m-new"));
  const auto next = store->saveCheckpoint("t", std::string("old"), state);
  EXPECT_EQ(store->checkpoint("t", next)->state, state);
}

// Whole states written straight to the table without a key, as an import
// writes them: the latest is the one of the latest time (of equal times, the
// last written), and a save on top of them is the latest after it.
TEST_F(ThreadTest, CheckpointsWrittenWithoutAKeyAreOrderedByTheirTime) {
  store->openThread("t", chatScope());
  std::map<std::string, ThreadState> written;
  for (const auto& [id, at] : std::vector<std::pair<std::string, int>>{{"late", 5}, {"early", 3}, {"tie-1", 4}, {"tie-2", 4}}) {
    ThreadState state;
    state.messages.push_back(AgentMessage::human("uit " + id, "m-" + id));
    store->db().execute(
        "INSERT INTO checkpoints(thread_id, checkpoint_id, created_at, state) VALUES ('t', ?, ?, ?)",
        {core::SQLValue(id), core::SQLValue(std::int64_t{at}), core::SQLValue(store->sealEncoded(state.toJSON()))});
    written[id] = state;
  }
  EXPECT_EQ(store->checkpoint("t")->id, "late");
  store->db().execute("DELETE FROM checkpoints WHERE checkpoint_id = 'late'");
  EXPECT_EQ(store->checkpoint("t")->id, "tie-2");
  ThreadState next = written["early"];
  next.messages.push_back(AgentMessage::human("daarna", "m-next"));
  const auto saved = store->saveCheckpoint("t", std::string("early"), next);
  EXPECT_EQ(store->checkpoint("t")->id, saved);
  store.reset();
  store = fx.open();
  EXPECT_EQ(store->checkpoint("t")->state, next);
  EXPECT_EQ(store->checkpoint("t", std::string("tie-1"))->state, written["tie-1"]);
}

// The store hands out the state it saved last from memory; that state is
// the one a fresh store reads from the file, and an earlier checkpoint or
// one whose items were pruned is read from the file.
TEST_F(ThreadTest, TheLastSaveHeldInMemoryIsWhatTheFileHolds) {
  store->openThread("t", chatScope());
  ThreadState state;
  std::optional<std::string> parent;
  std::vector<std::pair<std::string, ThreadState>> saved;
  for (int i = 0; i < 30; ++i) {
    state.messages.push_back(AgentMessage::human("bericht " + std::to_string(i), "m" + std::to_string(i)));
    if (i == 10) state.files["/notes.md"] = "notitie";
    if (i == 20) state.todos = {{"stap", AgentTodo::Status::inProgress}};
    if (i == 25) state.summary = "samenvatting";
    parent = store->saveCheckpoint("t", parent, state, state.messages.size() - 1);
    saved.emplace_back(*parent, state);
  }
  const auto held = store->checkpoint("t");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->state, state);
  EXPECT_EQ(held->id, *parent);
  EXPECT_EQ(held->parentID, saved[28].first);
  EXPECT_EQ(store->checkpoint("t", saved[5].first)->state, saved[5].second);

  store.reset();
  const auto fresh = fx.open();
  const auto read = fresh->checkpoint("t");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->state, held->state);
  EXPECT_EQ(read->parentID, held->parentID);
  EXPECT_EQ(read->createdAt, held->createdAt);
}

// A run works on the latest state itself: the store lends it the messages
// it holds instead of copying them and takes them back only as they were
// saved last. Whether a load is served from memory shows with a damaged
// item: the file's copy fails to open, the held one does not.
TEST_F(ThreadTest, MessagesLentToARunComeBackOnlyAsTheyWereSaved) {
  store->openThread("t", chatScope());
  ThreadState state;
  for (int i = 0; i < 20; ++i)
    state.messages.push_back(AgentMessage::human("bericht " + std::to_string(i), "m" + std::to_string(i)));
  const std::string first = store->saveCheckpoint("t", std::nullopt, state);
  const auto servedFromMemory = [&] {
    const core::Bytes data = storedRun(*store, "t", 1);
    replaceStoredRun(*store, "t", 1, core::Bytes{1, 2, 3});
    bool held = false;
    try {
      held = store->checkpoint("t").has_value();
    } catch (const std::exception&) {
    }
    replaceStoredRun(*store, "t", 1, data);
    return held;
  };
  ASSERT_TRUE(servedFromMemory());

  auto lent = store->checkpointForRun("t");
  ASSERT_TRUE(lent);
  EXPECT_EQ(lent->state, state);
  EXPECT_FALSE(servedFromMemory());
  EXPECT_EQ(store->checkpoint("t")->state, state);

  // The run's save on top stores only what it added, by the count it gives.
  ThreadState run = std::move(lent->state);
  run.messages.push_back(AgentMessage::ai("antwoord"));
  const std::string second = store->saveCheckpoint("t", first, run, 20);
  EXPECT_EQ(itemCount(*store, "t"), 21);
  EXPECT_EQ(store->checkpoint("t")->state, run);

  struct Case {
    std::string what;
    std::string checkpoint;
    std::function<void(std::vector<AgentMessage>&)> change;
  };
  const std::vector<Case> refused{
      {"under an older save", first, [](auto&) {}},
      {"another message", second, [](auto& m) { m[3].id = "ander"; }},
      {"one message short", second, [](auto& m) { m.pop_back(); }},
  };
  for (const Case& c : refused) {
    std::vector<AgentMessage> messages = run.messages;
    c.change(messages);
    store->returnRunMessages("t", c.checkpoint, std::move(messages));
    EXPECT_FALSE(servedFromMemory()) << c.what;
  }
  store->returnRunMessages("t", second, std::vector<AgentMessage>(run.messages));
  EXPECT_TRUE(servedFromMemory());
  EXPECT_EQ(store->checkpoint("t")->state, run);
  // Saves on top compare against the held messages again: told nothing,
  // the store still finds the 20 unchanged ones.
  run.messages.back().content = JSONValue("gewijzigd");
  store->saveCheckpoint("t", second, run, 0);
  EXPECT_EQ(store->checkpoint("t")->state, run);
  EXPECT_EQ(itemCount(*store, "t"), 22);
}

// A run saves its checkpoints inside its durable commits while another
// thread saves and loads its own chat's: both finish (the store takes the
// connection's lock before its own, on every path).
TEST_F(ThreadTest, SavesInsideDurableCommitsAndPlainSavesOnAnotherThreadBothFinish) {
  store->openThread("a", chatScope());
  store->openThread("b", chatScope("chat-b"));
  const auto saves = [&](const std::string& thread, bool durable) {
    ThreadState state;
    std::optional<std::string> parent;
    for (int i = 0; i < 60; ++i) {
      const std::size_t before = state.messages.size();
      state.messages.push_back(AgentMessage::human("bericht " + std::to_string(i), thread + std::to_string(i)));
      if (durable) {
        store->durably([&] { parent = store->saveCheckpoint(thread, parent, state, before); });
      } else {
        parent = store->saveCheckpoint(thread, parent, state, before);
        EXPECT_EQ(store->checkpoint(thread)->state, state);
      }
    }
    return state;
  };
  ThreadState a;
  std::thread other([&] { a = saves("a", true); });
  const ThreadState b = saves("b", false);
  other.join();
  EXPECT_EQ(store->checkpoint("a")->state, a);
  EXPECT_EQ(store->checkpoint("b")->state, b);
}

TEST_F(ThreadTest, AMissingItemMakesTheCheckpointDamaged) {
  store->openThread("t", chatScope());
  ThreadState state;
  state.messages.push_back(AgentMessage::human("een", "m1"));
  const std::string first = store->saveCheckpoint("t", std::nullopt, state);
  state.messages.push_back(AgentMessage::human("twee", "m2"));
  store->saveCheckpoint("t", first, state);
  replaceStoredRun(*store, "t", 2, std::nullopt);
  EXPECT_THROW(store->checkpoint("t"), DecodeError);
  EXPECT_TRUE(store->discardUnreadableThread("t"));
}

// One save's new items are one stored run; a run that holds fewer items than
// its keys say, or whose lengths run past its end, is a damaged checkpoint.
TEST_F(ThreadTest, ARunHoldingOtherThanItsItemsMakesTheCheckpointDamaged) {
  struct Case {
    std::string what;
    std::function<core::Bytes(const std::vector<std::string>&)> plain;
  };
  const auto pack = [](const std::vector<std::string>& texts, std::size_t cut) {
    core::Bytes out;
    for (const std::string& text : texts) {
      for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(text.size() >> shift));
      out.insert(out.end(), text.begin(), text.end());
    }
    out.resize(out.size() - cut);
    return out;
  };
  const std::vector<Case> cases{
      {"one item short", [&](const auto& t) { return pack({t[0], t[1]}, 0); }},
      {"one item too many", [&](const auto& t) { return pack({t[0], t[1], t[2], t[2]}, 0); }},
      {"cut inside an item", [&](const auto& t) { return pack(t, 3); }},
      {"cut inside a length", [&](const auto& t) { return pack({t[0], t[1], t[2], "x"}, 3); }},
  };
  for (const Case& c : cases) {
    const std::string thread = "t-" + std::to_string(&c - cases.data());
    store->openThread(thread, chatScope(thread));
    ThreadState state;
    for (int i = 0; i < 3; ++i) state.messages.push_back(AgentMessage::human("bericht " + std::to_string(i)));
    store->saveCheckpoint(thread, std::nullopt, state);
    std::vector<std::string> texts;
    for (const AgentMessage& m : state.messages) texts.push_back(m.toRecord().jsonString());
    replaceStoredRun(*store, thread, std::nullopt, store->protection().seal(c.plain(texts)));
    store.reset();  // a store opened again reads the file, not what it saved
    store = fx.open();
    EXPECT_THROW(store->checkpoint(thread), DecodeError) << c.what;
  }
}

TEST_F(ThreadTest, DeletedThreadsGiveTheirSpaceBackToTheFileSystem) {
  const auto file = fx.runtimeFolder() / "desktop-runtime.sqlite";
  store->openThread("big", chatScope(), std::optional<std::int64_t>(1));
  ThreadState state;
  std::optional<std::string> parent;
  for (int i = 0; i < 200; ++i) {
    state.messages.push_back(AgentMessage::human(std::string(20000, 'z'), "m" + std::to_string(i)));
    parent = store->saveCheckpoint("big", parent, state);
  }
  store->db().query("PRAGMA wal_checkpoint(TRUNCATE)");
  const auto before = std::filesystem::file_size(file);
  EXPECT_GT(before, 4'000'000u);
  EXPECT_EQ(store->sweepThreads({}), 1);
  const auto after = std::filesystem::file_size(file);
  EXPECT_LT(after, before / 4) << before << " -> " << after;
}

// A save that names part of an earlier save's run keeps that run's items
// until pruning; then only the named ones stay in the file, stored again.
TEST_F(ThreadTest, PruningKeepsOnlyTheNamedItemsOfARunNamedInPart) {
  store->openThread("t", chatScope());
  ThreadState state;
  for (int i = 0; i < 5; ++i) state.messages.push_back(AgentMessage::human("m" + std::to_string(i), "m" + std::to_string(i)));
  const auto a = store->saveCheckpoint("t", std::nullopt, state);  // one run, keys 1-5
  state.messages.resize(2);                                          // the turn after m1 again
  state.messages.push_back(AgentMessage::human("anders", "m-other"));
  const auto b = store->saveCheckpoint("t", a, state);
  EXPECT_EQ(itemCount(*store, "t"), 6);
  store->pinCheckpoints("t", std::nullopt, b, {b});
  EXPECT_EQ(itemCount(*store, "t"), 3);
  const auto rows = store->db().query(std::string("SELECT first_key, last_key FROM (") + kStoredRuns + ") ORDER BY 1",
                                      {std::string("t")});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].integer("first_key"), 1);
  EXPECT_EQ(rows[0].integer("last_key"), 2);
  EXPECT_EQ(store->checkpoint("t")->state, state);
  store.reset();
  store = fx.open();
  EXPECT_EQ(store->checkpoint("t")->state, state);
}

// One save's messages and files are one run; read back from the file (a
// store opened again, or an older checkpoint than the one held), each item
// is where the checkpoint names it, with or without a key.
TEST_F(ThreadTest, MessagesAndFilesOfOneRunReadBackFromTheFile) {
  for (const bool keyless : {false, true}) {
    std::unique_ptr<RuntimeStore> own = keyless ? fx.openKeyless() : fx.open();
    const std::string thread = keyless ? "volatile" : "kept";
    own->openThread(thread, chatScope(thread));
    ThreadState first;
    for (int i = 0; i < 3; ++i) first.messages.push_back(AgentMessage::human("bericht " + std::to_string(i), "m" + std::to_string(i)));
    first.files["/a.md"] = "# a";
    first.files["/b.txt"] = std::string(5000, 'b');
    const std::string older = own->saveCheckpoint(thread, std::nullopt, first);
    ThreadState second = first;
    second.messages.push_back(AgentMessage::human("nog een", "m3"));
    second.files["/a.md"] = "# a, herzien";
    const std::string newer = own->saveCheckpoint(thread, older, second, 3);
    EXPECT_EQ(itemCount(*own, thread), 5 + 2) << keyless;
    EXPECT_EQ(own->checkpoint(thread, older)->state, first) << keyless;
    if (!keyless) {
      own.reset();
      own = fx.open();
    }
    EXPECT_EQ(own->checkpoint(thread, newer)->state, second) << keyless;
    EXPECT_EQ(own->checkpoint(thread, older)->state, first) << keyless;
    own.reset();
  }
}

// The file's checkpoints and items as a store of version 2 kept them: every
// run in checkpoint_item_runs, the checkpoint rows without items or keys,
// ordered by their time.
constexpr const char* kBackToVersionTwo =
    "INSERT INTO checkpoint_item_runs(thread_id, first_key, last_key, data)"
    " SELECT thread_id, first_key, last_key, items FROM checkpoints WHERE items IS NOT NULL;"
    "DROP INDEX idx_checkpoints_order;"
    "ALTER TABLE checkpoints DROP COLUMN items;"
    "ALTER TABLE checkpoints DROP COLUMN last_key;"
    "ALTER TABLE checkpoints DROP COLUMN first_key;"
    "CREATE INDEX idx_checkpoints_latest ON checkpoints(thread_id, created_at);"
    "UPDATE desktop_schema_versions SET version = 2 WHERE version = 3;";

// A file of version 2 (a save's items a row of checkpoint_item_runs, the
// latest checkpoint the one of the latest time, then the last inserted)
// opens with every checkpoint of every thread as it was and the same latest
// one, including runs pruning kept in part; saves on top of them go on, and
// the store opened again reads them all.
TEST_F(ThreadTest, AFileOfVersionTwoOpensWithEveryCheckpoint) {
  std::map<std::string, std::vector<std::pair<std::string, ThreadState>>> saved;
  std::map<std::string, std::string> latest;
  for (const std::string thread : {"a", "b"}) {
    store->openThread(thread, chatScope(thread));
    ThreadState state;
    std::optional<std::string> parent;
    for (int i = 0; i < 8; ++i) {
      const std::size_t before = state.messages.size();
      state.messages.push_back(AgentMessage::human("bericht " + thread + std::to_string(i), thread + std::to_string(i)));
      if (i == 2) state.files["/notes.md"] = "# notities " + thread;
      if (i == 4) state.todos = {{"stap", AgentTodo::Status::inProgress}};
      if (i == 5 && thread == "b") state.messages.resize(2);  // a turn again, after m1: keys 1-2 of a run named
      if (i == 6) fx.clock.advance(std::chrono::milliseconds(5));
      parent = store->saveCheckpoint(thread, parent, state, std::min(before, state.messages.size()));
      saved[thread].emplace_back(*parent, state);
    }
    latest[thread] = *parent;
  }
  // The last two saves of a thread share one time: the later one is the latest.
  ASSERT_EQ(store->checkpoint("a", saved["a"][6].first)->createdAt, store->checkpoint("a")->createdAt);
  // Pruning keeps two checkpoints of "b" (one naming part of an earlier run).
  store->pinCheckpoints("b", saved["b"][3].first, latest["b"], {});
  saved["b"] = {saved["b"][3], saved["b"][7]};
  store->db().exec(kBackToVersionTwo);
  store.reset();
  store = fx.open();
  EXPECT_EQ(store->db().queryOne("SELECT version FROM desktop_schema_versions WHERE store = 'runtime'")->integer("version"), 3);
  for (const std::string thread : {"a", "b"}) {
    const auto read = store->checkpoint(thread);
    ASSERT_TRUE(read) << thread;
    EXPECT_EQ(read->id, latest[thread]) << thread;
    for (const auto& [id, state] : saved[thread]) EXPECT_EQ(store->checkpoint(thread, id)->state, state) << id;
  }
  // Saves on top, from this store and from one that read only the file.
  ThreadState state = saved["a"].back().second;
  state.messages.push_back(AgentMessage::human("daarna", "a-later"));
  const auto next = store->saveCheckpoint("a", latest["a"], state, state.messages.size() - 1);
  EXPECT_EQ(store->checkpoint("a")->id, next);
  store.reset();
  store = fx.open();
  ThreadState other = saved["b"].back().second;
  other.messages.push_back(AgentMessage::human("daarna", "b-later"));
  const auto otherNext = store->saveCheckpoint("b", latest["b"], other);
  store.reset();
  store = fx.open();
  EXPECT_EQ(store->checkpoint("a")->state, state);
  EXPECT_EQ(store->checkpoint("b")->id, otherNext);
  EXPECT_EQ(store->checkpoint("b")->state, other);
  for (const auto& [id, old] : saved["b"]) EXPECT_EQ(store->checkpoint("b", id)->state, old) << id;
}

// A file from before runs, with one row per item, opens with every
// checkpoint as it was, and saves on top of them go on.
TEST_F(ThreadTest, AFileWithOneRowPerItemOpensWithEveryCheckpoint) {
  store->openThread("t", chatScope());
  ThreadState state;
  std::optional<std::string> parent;
  std::vector<std::pair<std::string, ThreadState>> saved;
  for (int i = 0; i < 6; ++i) {
    const std::size_t before = state.messages.size();
    state.messages.push_back(AgentMessage::human("bericht " + std::to_string(i), "m" + std::to_string(i)));
    if (i == 3) state.files["/notes.md"] = "# notities";
    if (i == 3) state.messages.pop_back();  // this save adds only the file
    parent = store->saveCheckpoint("t", parent, state, before);
    saved.emplace_back(*parent, state);
  }
  // Every save above added one item: each run is a row of the old table.
  store->db().exec(kBackToVersionTwo);
  ASSERT_EQ(store->db().queryOne("SELECT COUNT(*) AS n FROM checkpoint_item_runs WHERE first_key <> last_key")->integer("n"), 0);
  store->db().exec(
      "CREATE TABLE checkpoint_items (thread_id TEXT NOT NULL REFERENCES threads(thread_id) ON DELETE CASCADE,"
      " item_key INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (thread_id, item_key)) WITHOUT ROWID;"
      "INSERT INTO checkpoint_items SELECT thread_id, first_key, data FROM checkpoint_item_runs;"
      "DROP TABLE checkpoint_item_runs;"
      "UPDATE desktop_schema_versions SET version = 1 WHERE version = 2;");
  store.reset();
  store = fx.open();
  EXPECT_FALSE(store->db().queryOne("SELECT 1 AS x FROM sqlite_master WHERE name = 'checkpoint_items'"));
  EXPECT_EQ(itemCount(*store, "t"), 6);
  // The latest first: the chain the next save builds on is the first read.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    EXPECT_EQ(store->checkpoint("t", it->first)->state, it->second) << it->first;
  state.messages.push_back(AgentMessage::human("daarna", "m-later"));
  const auto next = store->saveCheckpoint("t", parent, state, state.messages.size() - 1);
  EXPECT_EQ(itemCount(*store, "t"), 7);
  store.reset();
  store = fx.open();
  EXPECT_EQ(store->checkpoint("t", next)->state, state);
}

// The state a chain of saves holds after save `step`: one to three new
// messages of about 2 KB a step, now and then the last message changed in
// place or a virtual file written.
ThreadState crashStateAt(int step) {
  ThreadState state;
  int next = 0;
  for (int i = 0; i <= step; ++i) {
    if (i % 7 == 6 && !state.messages.empty()) {
      state.messages.back().content = JSONValue("gewijzigd in stap " + std::to_string(i));
      continue;
    }
    for (int n = 0; n <= i % 3; ++n, ++next)
      state.messages.push_back(AgentMessage::human(std::string(1800 + next % 400, static_cast<char>('a' + next % 26)),
                                                   "m" + std::to_string(next)));
    if (i % 5 == 4) state.files["/stap.txt"] = "stap " + std::to_string(i);
  }
  return state;
}

// A process killed at any moment of its saves leaves every checkpoint it was
// told was saved, each whole, in the file (the latest one the last saved or
// one after it).
TEST_F(ThreadTest, EveryReportedSaveSurvivesAKill) {
  for (const int reported : {1, 9, 40}) {
    store.reset();
    StoreFixture own;
    own.key = fx.key;
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(channel[0]);
      try {
        auto saver = own.open();
        saver->openThread("t", chatScope());
        std::optional<std::string> parent;
        for (int step = 0;; ++step) {
          const ThreadState state = crashStateAt(step);
          const auto save = [&] { parent = saver->saveCheckpoint("t", parent, state); };
          if (step % 3 == 2) {
            saver->durably(save);
          } else {
            save();
          }
          const std::string line = std::to_string(step) + " " + *parent + "\n";
          if (::write(channel[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(3);
        }
      } catch (...) {
        ::_exit(2);
      }
    }
    ::close(channel[1]);
    FILE* lines = ::fdopen(channel[0], "r");
    std::vector<std::pair<int, std::string>> saves;
    char buffer[128];
    while (static_cast<int>(saves.size()) < reported && std::fgets(buffer, sizeof buffer, lines)) {
      int step = 0;
      char id[64] = {};
      ASSERT_EQ(std::sscanf(buffer, "%d %63s", &step, id), 2) << buffer;
      saves.emplace_back(step, id);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended on its own: " << status;
    ASSERT_GE(static_cast<int>(saves.size()), reported);
    // What it reported before the kill and no one had read yet.
    while (std::fgets(buffer, sizeof buffer, lines)) {
      int step = 0;
      char id[64] = {};
      if (std::sscanf(buffer, "%d %63s", &step, id) == 2) saves.emplace_back(step, id);
    }
    std::fclose(lines);

    auto reopened = own.open();
    for (const auto& [step, id] : saves) {
      const auto read = reopened->checkpoint("t", id);
      ASSERT_TRUE(read) << reported << ": save " << step << " is gone";
      EXPECT_EQ(read->state, crashStateAt(step)) << reported << ": save " << step;
    }
    const auto latest = reopened->checkpoint("t");
    ASSERT_TRUE(latest);
    // The last reported save, or one the kill caught between its commit and
    // its report.
    const int last = saves.back().first;
    EXPECT_TRUE(latest->state == crashStateAt(last) || latest->state == crashStateAt(last + 1)) << reported;
    reopened.reset();
    store = fx.open();
  }
}

}  // namespace
}  // namespace corvane::agent

namespace corvane::agent {
namespace {

// Arrays nested `depth` deep, as the parser still takes them at 512.
JSONValue nestedArrays(int depth) { return JSONValue::parse(std::string(depth, '[') + std::string(depth, ']')); }

// A value the JSON writer refuses (nested past its limit once it stands in
// a message) is refused by the save that meets it, with the writer's
// error; the state stored before stays readable, takes the next save, and
// nothing of it is lost.
TEST_F(ThreadTest, AMessageNestedTooDeepIsRefusedAtItsSaveAndLosesNothing) {
  store->openThread("t", chatScope());
  ThreadState state;
  state.messages.push_back(AgentMessage::human("eerste", "m0"));
  state.files["/notes.md"] = "notitie";
  const std::string first = store->saveCheckpoint("t", std::nullopt, state);
  for (const int depth : {JSONValue::kMaxDepth, JSONValue::kMaxDepth - 2}) {
    // As a run works: on the state lent to it.
    const auto lent = store->checkpointForRun("t");
    ASSERT_TRUE(lent);
    ThreadState deep = lent->state;
    AgentMessage call = AgentMessage::ai("", {ToolCall{"c1", "zoek", nestedArrays(depth)}});
    call.id = "m-deep";
    deep.messages.push_back(std::move(call));
    try {
      (void)store->saveCheckpoint("t", first, deep);
      ADD_FAILURE() << depth << ": saved";
    } catch (const core::JSONError& e) {
      EXPECT_EQ(e.code(), core::JSONErrorCode::depthLimit) << depth;
    }
    const auto latest = store->checkpoint("t");
    ASSERT_TRUE(latest) << depth;
    EXPECT_EQ(latest->id, first) << depth;
    EXPECT_EQ(latest->state, state) << depth;
  }
  state.messages.push_back(AgentMessage::human("tweede", "m1"));
  const std::string second = store->saveCheckpoint("t", first, state);
  EXPECT_EQ(store->checkpoint("t")->state, state);
  store.reset();
  const auto fresh = fx.open();
  const auto read = fresh->checkpoint("t");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->id, second);
  EXPECT_EQ(read->state, state);
  EXPECT_EQ(fresh->checkpoint("t", first)->state.messages.size(), 1u);
}

}  // namespace
}  // namespace corvane::agent
