// The group chats model against a scripted "groupChat": list, open chat,
// seen markers, sending, the AI, the manager's actions, the polls on a
// hand-moved clock, and answers dropped after a chat switch.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include <QTest>

#include "corvane/backend/functions.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"
#include "groupchats/group_chats_model.h"

namespace corvane::groupchats {
namespace {

using backend::FunctionsError;
using backend::FunctionsErrorCode;
using core::JSONValue;

// The backend's "groupChat" as a script: an answer per action, gates that
// hold an action's calls until opened, and every request as it came.
class ScriptedGroupChat {
 public:
  using Handler = std::function<JSONValue(const JSONValue& request)>;

  // A later call for the same action replaces the handler, so a test can turn a working answer
  // into a failure, or back, between two operations.
  void on(const std::string& action, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[action] = std::move(handler);
  }
  // Closes the gate for one action. A call that arrives after this is still recorded in requests_,
  // but it gets no answer until open() or a stop request, which lets a test act while a call is
  // under way.
  void hold(const std::string& action) {
    std::lock_guard lock(mutex_);
    held_.insert(action);
  }
  // All held actions wait on the same condition variable, so every waiter is woken and checks its
  // own action again; calls of an action still in held_ go back to waiting.
  void open(const std::string& action) {
    {
      std::lock_guard lock(mutex_);
      held_.erase(action);
    }
    changed_.notify_all();
  }
  // Returns copies made under the lock, so a test can read them while further calls are being
  // added. Without an argument it returns every request, in order of arrival.
  std::vector<JSONValue> requests(const std::string& action = {}) const {
    std::lock_guard lock(mutex_);
    std::vector<JSONValue> out;
    for (const auto& request : requests_) {
      // A request without an action compares as an empty optional and so matches no named action.
      if (action.empty() || request.string("action") == action) out.push_back(request);
    }
    return out;
  }
  std::size_t count(const std::string& action) const { return requests(action).size(); }

  // A call is recorded first, then waits at its gate, then is answered. Because recording comes
  // first, a test that sees count("send") == 1 on a held action knows that the call has left the
  // model and has no answer yet.
  JSONValue operator()(const JSONValue& request, std::stop_token stop) {
    const std::string action = request.string("action").value_or("");
    Handler handler;
    {
      std::unique_lock lock(mutex_);
      requests_.push_back(request);
      // The wait releases the lock, so on(), open() and requests() still work while calls are
      // held. It ends when the gate opens or when stop is requested; its result is not looked at,
      // so a stopped call goes on to its handler as well.
      changed_.wait(lock, stop, [&] { return !held_.contains(action); });
      // The handler is looked up after the wait, so one set while the call was held is the one
      // that answers. It is copied so that it can run after the lock is released.
      if (const auto found = handlers_.find(action); found != handlers_.end()) handler = found->second;
    }
    // Runs outside the lock: a handler may throw or take another mutex, such as readMutex, without
    // blocking the script. An action without a handler answers with an empty object, which is how
    // "send" succeeds in tests that set nothing for it.
    return handler ? handler(request) : JSONValue::object();
  }

 private:
  // Mutable because the const requests() has to lock it too.
  mutable std::mutex mutex_;
  // The _any variant, because waiting with a stop token is not offered by std::condition_variable.
  std::condition_variable_any changed_;
  std::map<std::string, Handler> handlers_;
  std::set<std::string> held_;
  std::vector<JSONValue> requests_;
};

// The smallest message the tests use. Fields such as isOwn, expiresAt and reply are left out, and
// a test that needs one adds it to the returned object.
JSONValue message(const std::string& id, int sequence, const std::string& text = "tekst") {
  return JSONValue::object({{"id", id}, {"sequence", sequence}, {"author", "Tom"}, {"text", text}});
}

// Builds the answer to a "read". The activity is a debate, which decides the default kind of help
// when the AI is asked, and the user is a manager unless the last argument says otherwise.
// hasOlder, nextBefore, pinned, aiBusy and aiFailed are absent until a test adds them.
JSONValue conversation(const std::string& chatId, std::vector<JSONValue> messages, bool manager = true) {
  JSONValue::Array list(messages.begin(), messages.end());
  return JSONValue::object({{"group", JSONValue::object({{"id", chatId}, {"name", "Chat " + chatId},
                                                         {"activity", "debate"}})},
                            {"isManager", manager},
                            {"canRequestAi", true},
                            {"messages", JSONValue(std::move(list))}});
}

// Holds one model together with everything it is given: preferences, a clock moved by hand, the
// script and a counter for request ids. Tests change what the backend will say, start an
// operation, and wait for its callback while Qt events are processed.
class GroupChatsModelTest : public ::testing::Test {
 protected:
  GroupChatsModelTest() {
    // Chat "a" has sequence 4 and no seen marker at first, so it starts unread; chat "b" with
    // sequence 0 does not.
    backend.on("list", [](const JSONValue&) {
      return JSONValue::parse(R"({"groups": [{"id": "a", "name": "A", "sequence": 4},
                                             {"id": "b", "name": "B", "sequence": 0}], "canCreate": true})");
    });
    // A chat that has no answer from serveRead() reads as an empty conversation managed by the
    // user, so open("b") works without any setup.
    backend.on("read", [this](const JSONValue& request) {
      // This handler runs on the side of the call while the test may be in serveRead(), so both
      // take readMutex around the map.
      std::lock_guard lock(readMutex);
      return reads.count(request.string("groupId").value_or("")) ? reads[*request.string("groupId")]
                                                                  : conversation(*request.string("groupId"), {});
    });
    // Built in the constructor body, when all the members it points to exist and the two default
    // handlers are in place.
    model = makeModel();
  }

  // Builds a model with the fixture's user and services. With another store, a test can imitate a
  // restart or a folder that cannot be written; the store is passed as a pointer and has to
  // outlive the model's use of it.
  std::unique_ptr<GroupChatsModel> makeModel(foundation::SettingsStore* store = nullptr) {
    GroupChatsModel::Services services;
    // The stop token is passed on to the script, so that a call held at a gate can be ended by the
    // model.
    services.call = [this](const JSONValue& request, std::stop_token stop) { return backend(request, stop); };
    services.preferences = store != nullptr ? store : &preferences;
    services.clock = &clock;
    services.language = [] { return std::string("de"); };
    // The counter belongs to the fixture, not to the model, so a second model goes on counting:
    // after "id-1" it gets "id-2". When a rebuilt model sends an id that was used before, it must
    // have read it back from the preferences.
    services.newRequestId = [this] { return "id-" + std::to_string(++ids); };
    // The id "u1" is also the ending of the preference keys that the tests look up.
    return std::make_unique<GroupChatsModel>(GroupChatsModel::User{"u1", "school-7", {"medewerker"}, true},
                                             std::move(services));
  }

  // Sets what later reads of this chat return. A conversation the model has already loaded stays
  // as it is until it loads again.
  void serveRead(const std::string& chatId, JSONValue answer) {
    std::lock_guard lock(readMutex);
    reads[chatId] = std::move(answer);
  }

  // Opens a chat and waits for its first load.
  void open(const std::string& chatId) {
    // The chat has to be selected first, since loadConversation() takes no chat id and reads the
    // selected one.
    model->selectChat(std::optional<std::string>(chatId));
    bool done = false;
    model->loadConversation(false, [&] { done = true; });
    // qWaitFor keeps processing events, which a plain blocking wait would not do. ASSERT_TRUE
    // needs a function that returns void, so this helper has no result to check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  }

  // Starts one operation and waits until it has called back. The operation gets the callback as
  // its argument and hands it to the model, so the same helper serves loading, sending and the
  // manager's actions.
  template <typename Operation>
  void await(Operation operation) {
    bool done = false;
    operation([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  }

  // Declared before preferences, whose file path is made from it.
  corvane::testing::TempDir temp;
  foundation::SettingsStore preferences{temp.path() / "settings.json"};
  core::ManualClock clock;
  ScriptedGroupChat backend;
  std::mutex readMutex;
  std::map<std::string, JSONValue> reads;
  int ids = 0;
  // Declared last and therefore destroyed first, while the script, the clock and the preferences
  // it was given still exist.
  std::unique_ptr<GroupChatsModel> model;
};

TEST_F(GroupChatsModelTest, EveryRequestNamesTheTenantLanguageAndEnvironment) {
  await([&](auto done) { model->loadChats(done); });
  const auto sent = backend.requests("list");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].string("tenantId"), "school-7");
  EXPECT_EQ(sent[0].string("language"), "de");
  // The fixture sets no environment in the services, so this is the model's own default.
  EXPECT_EQ(sent[0].string("env"), "production");
  ASSERT_EQ(model->chats().size(), 2u);
  EXPECT_TRUE(model->canCreate());
  EXPECT_TRUE(model->listLoaded());
}

TEST_F(GroupChatsModelTest, AFailedListKeepsTheChatsShown) {
  await([&](auto done) { model->loadChats(done); });
  // The return type is written out because a lambda that only throws would be deduced as void and
  // would not fit Handler.
  backend.on("list", [](const JSONValue&) -> JSONValue { throw FunctionsError(FunctionsErrorCode::internal, "x"); });
  await([&](auto done) { model->loadChats(done); });
  EXPECT_TRUE(model->listFailed());
  // The two chats come from the first load; the failed one neither cleared nor changed them.
  EXPECT_EQ(model->chats().size(), 2u);
  EXPECT_FALSE(model->error());  // shown in place, not as an alert
}

TEST_F(GroupChatsModelTest, AnswersThatArriveAfterAChatSwitchAreDropped) {
  serveRead("a", conversation("a", {message("a1", 1)}));
  serveRead("b", conversation("b", {message("b1", 1)}));
  model->selectChat(std::optional<std::string>("a"));
  // Both gates are closed before the loads start, so neither answer can come in before the switch
  // to "b".
  backend.hold("read");
  backend.hold("list");
  bool readDone = false;
  bool listDone = false;
  model->loadConversation(false, [&] { readDone = true; });
  model->loadChats([&] { listDone = true; });
  // Waits until both calls stand at their gates. Without this the switch could happen before a
  // request had been made for "a", and there would be no late answer to drop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.count("read") == 1 && backend.count("list") == 1; }, 5000));
  model->selectChat(std::optional<std::string>("b"));
  backend.open("read");
  backend.open("list");
  // Dropped answers still call back, so a caller waiting for the end of a load is not left
  // hanging.
  ASSERT_TRUE(QTest::qWaitFor([&] { return readDone && listDone; }, 5000));
  EXPECT_FALSE(model->conversation());
  EXPECT_TRUE(model->conversationLoading());  // B waits for its own answer
  // The list answer is dropped as well, although it is not about one chat: the list stays unloaded
  // and empty until the next loadChats().
  EXPECT_FALSE(model->listLoaded());
  EXPECT_TRUE(model->chats().empty());
  await([&](auto done) { model->loadConversation(false, done); });
  ASSERT_TRUE(model->conversation());
  EXPECT_EQ(model->conversation()->chat.id, "b");
  EXPECT_FALSE(model->conversationLoading());
}

TEST_F(GroupChatsModelTest, SelectingTheSameChatChangesNothing) {
  open("a");
  model->setDraft(std::string("half a sentence"));
  // The revision makes a needless change notice visible: selecting "a" again must leave it as it
  // is, and going to "b" must raise it by exactly one.
  const int revision = model->revision();
  model->selectChat(std::optional<std::string>("a"));
  EXPECT_EQ(model->revision(), revision);
  EXPECT_EQ(model->draft(), "half a sentence");
  model->selectChat(std::optional<std::string>("b"));
  EXPECT_EQ(model->revision(), revision + 1);
  EXPECT_EQ(model->draft(), "");
}

TEST_F(GroupChatsModelTest, SeenMarkersFollowTheOpenChatAndStayInThePreferences) {
  serveRead("a", conversation("a", {message("a1", 2), message("a2", 3)}));
  await([&](auto done) { model->loadChats(done); });
  // Copies of the summaries, so that the same chat with sequence 4 can be judged again after the
  // seen markers have changed.
  const auto chatA = model->chats()[0];  // sequence 4
  const auto chatB = model->chats()[1];  // sequence 0
  EXPECT_TRUE(model->isUnread(chatA));
  EXPECT_FALSE(model->isUnread(chatB));
  open("a");
  EXPECT_FALSE(model->isUnread(chatA));  // the open chat never is
  // The marker comes from the highest message loaded, 3, and not from the list's sequence, 4.
  EXPECT_EQ(model->seen().at("a"), 3);
  // Looks in the store itself, since the marker has to be there for the next start and not just in
  // the model's memory.
  const auto stored = preferences.get("velmora:groepschats:gezien:u1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->integer("a"), 3);
  model->selectChat(std::nullopt);
  EXPECT_TRUE(model->isUnread(chatA));  // 4 is above the marker 3
  GroupChatSummary archived = chatA;
  // Its sequence 4 is still above the marker 3, so the result below comes from the archived flag
  // alone.
  archived.archived = true;
  EXPECT_FALSE(model->isUnread(archived));

  // Never lowered, never below 1.
  model->markSeen("a", 2);
  model->markSeen("c", 0);
  EXPECT_EQ(model->seen().at("a"), 3);
  EXPECT_FALSE(model->seen().contains("c"));
  // A new model reads them back; a map with a text in it reads as none.
  EXPECT_EQ(makeModel()->seen().at("a"), 3);
  // One value of the wrong type discards the whole map, the valid marker 3 for "a" included.
  preferences.set("velmora:groepschats:gezien:u1", JSONValue::parse(R"({"a": 3, "b": "4"})"));
  EXPECT_TRUE(makeModel()->seen().empty());
}

// Preferences that cannot be written (here: their folder is a file) cost
// the markers and the unsent text their keeping, never the chat: it opens,
// is marked seen in memory, and a message goes out.
TEST_F(GroupChatsModelTest, PreferencesThatCannotBeWrittenLeaveTheChatWorking) {
  {
    // Opening the stream creates the file, and the end of the block closes it. A path that goes on
    // below a regular file cannot be created as a folder, so each write of the store fails.
    std::ofstream blocker(temp.path() / "blocker");
  }
  foundation::SettingsStore unwritable(temp.path() / "blocker" / "settings.json");
  model = makeModel(&unwritable);
  serveRead("a", conversation("a", {message("a1", 2)}));
  open("a");
  EXPECT_EQ(model->seen().at("a"), 2);
  model->setDraft(std::string("Toch verstuurd"));
  await([&](auto done) { model->send(done); });
  EXPECT_EQ(backend.count("send"), 1u);
  // The draft is cleared after the send although its record could not be written, so the outcome
  // follows the backend's answer and not the store.
  EXPECT_EQ(model->draft(), "");
  EXPECT_FALSE(model->sending());
}

TEST_F(GroupChatsModelTest, AReloadKeepsTheOlderPagesThatHaveNotExpired) {
  std::vector<JSONValue> first;
  for (int i = 1; i <= 60; ++i) first.push_back(message("m" + std::to_string(i), i));
  JSONValue answer = conversation("a", first);
  // These two values describe the oldest page loaded. The second answer further down leaves them
  // out, which shows whether the merge keeps them.
  answer["hasOlder"] = JSONValue(true);
  answer["nextBefore"] = JSONValue(1);
  // Message 10 expires one second from the clock's now.
  const auto expiry = core::toUnixMillis(clock.now()) + 1000;
  (*answer["messages"].mutableArray())[9]["expiresAt"] = JSONValue(static_cast<double>(expiry));
  serveRead("a", answer);
  open("a");
  ASSERT_EQ(model->conversation()->messages.size(), 60u);
  // Remembers the count of scroll requests, to show that a reload without newer messages adds
  // none.
  const int scrolls = model->scrollToEnd();

  // The reload brings just messages 51 to 60, the newest page. The model has to keep 1 to 50 from
  // before and must not show the overlapping ten twice.
  std::vector<JSONValue> newest;
  for (int i = 51; i <= 60; ++i) newest.push_back(message("m" + std::to_string(i), i));
  serveRead("a", conversation("a", newest));
  // Two seconds pass the expiry set one second ahead, so message 10 is due to go at the next load.
  clock.advance(std::chrono::seconds(2));
  await([&](auto done) { model->loadConversation(false, done); });
  // A reference into the model's current conversation, to be used before the next load changes it.
  const auto& messages = model->conversation()->messages;
  ASSERT_EQ(messages.size(), 59u);  // 1-50 without 10, then 51-60
  // Index 9 held m10 before; with that one gone, m11 moves into its place.
  EXPECT_EQ(messages[9].id, "m11");
  EXPECT_TRUE(model->conversation()->hasOlder);
  EXPECT_EQ(model->conversation()->nextBefore, 1);
  EXPECT_EQ(model->scrollToEnd(), scrolls);  // nothing newer, not asked

  // An answer without messages has nothing to join the older pages to, so it stands for the whole
  // conversation.
  serveRead("a", conversation("a", {}));
  await([&](auto done) { model->loadConversation(false, done); });
  EXPECT_TRUE(model->conversation()->messages.empty());  // replaced, no merge
}

TEST_F(GroupChatsModelTest, WhatCanBeSent) {
  open("a");
  struct Case {
    std::string draft;
    bool sendable;
  };
  // 4000 characters is the longest text accepted, and the count is taken before trimming: two
  // spaces and 4000 letters make 4002 and are refused, although the trimmed text would fit.
  const std::string limit(4000, 'x');
  for (const Case& c : {Case{"hallo", true}, Case{" \n\t ", false}, Case{limit, true}, Case{limit + "x", false},
                        Case{"  " + limit, false}}) {
    model->setDraft(c.draft);
    // Prints the length on a failure, as the text itself can be 4000 letters long.
    EXPECT_EQ(model->canSend(), c.sendable) << c.draft.size();
  }
  JSONValue archived = conversation("a", {});
  // The same "hallo" that could be sent above is refused once the chat is archived.
  archived["group"]["archived"] = JSONValue(true);
  serveRead("a", archived);
  await([&](auto done) { model->loadConversation(false, done); });
  model->setDraft(std::string("hallo"));
  EXPECT_FALSE(model->canSend());
}

TEST_F(GroupChatsModelTest, AQuotationShowsItsAuthorInBoldAndBothPartsAsWritten) {
  JSONValue quoted = message("m2", 2, "*Niet* <b>vet</b>");
  // Contains both Markdown and HTML signs, so that either being interpreted would show in the
  // result.
  quoted["reply"] = JSONValue::object({{"author", "<i>Tom</i> & co"}, {"text", "a < b\n_c_"}});
  serveRead("a", conversation("a", {message("m1", 1), quoted}));
  open("a");
  const QVariantList rows = model->messageList();
  ASSERT_EQ(rows.size(), 2);
  const QVariantMap map = rows[1].toMap();
  EXPECT_TRUE(map["hasQuote"].toBool());
  // The quotation is markup: the only tags are the bold around the author and the break made from
  // the newline. Everything the users typed is escaped, so their <i> appears as text, and _c_
  // keeps its underscores.
  EXPECT_EQ(map["quote"].toString(), "<b>&lt;i&gt;Tom&lt;/i&gt; &amp; co</b>: a &lt; b<br>_c_");
  // The message's own text is handed over unescaped, unlike the quotation, so the two fields
  // cannot be displayed in the same text format.
  EXPECT_EQ(map["text"].toString(), "*Niet* <b>vet</b>");
  EXPECT_FALSE(rows[0].toMap()["hasQuote"].toBool());
}

// A direction override in someone's name or text ends with it: the lines
// that go on after it (the reply bar, the quotation, the pins, the list's
// teacher and activity) keep their own order. Texts without one are as
// written.
TEST_F(GroupChatsModelTest, ADirectionOverrideInWhatOthersWroteEndsWithIt) {
  // Written as escapes because these characters are invisible and would reorder the source line in
  // an editor.
  const std::string rlo = "\u202E";
  const std::string fsi = "\u2068";
  const std::string pdi = "\u2069";
  EXPECT_EQ(isolated("Tom"), "Tom");
  EXPECT_EQ(isolated("\u05E9\u05DC\u05D5\u05DD"), "\u05E9\u05DC\u05D5\u05DD");  // right to left, no override
  for (const char* control : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"}) {
    // Each of the nine controls, the closing one included, causes the whole text to be wrapped
    // between U+2068 and U+2069; the control itself stays inside.
    EXPECT_EQ(isolated(std::string("a") + control + "b"), fsi + "a" + control + "b" + pdi) << control;
  }

  backend.on("list", [&](const JSONValue&) {
    return JSONValue::object({{"groups", JSONValue::array({JSONValue::object(
                                             {{"id", "a"}, {"name", "A"}, {"teacher", "Mevr" + rlo}, {"activity", "debate"}})})}});
  });
  await([&](auto done) { model->loadChats(done); });
  ASSERT_EQ(model->visibleChatList().size(), 1);
  // The wrapping closes before the separator, so the activity that follows is outside the reach of
  // the teacher's override.
  EXPECT_EQ(model->visibleChatList()[0].toMap()["subtitle"].toString().toStdString(),
            fsi + "Mevr" + rlo + pdi + " \u00B7 GROUP_CHAT.ACTIVITY_debate");

  // Built by hand because message() sets a fixed author.
  JSONValue tricky = JSONValue::object({{"id", "m1"}, {"sequence", 1}, {"author", "Tom" + rlo}, {"text", "ja" + rlo + "nee"}});
  JSONValue quoting = message("m2", 2);
  quoting["reply"] = JSONValue::object({{"author", "Tom" + rlo}, {"text", "ja" + rlo + "nee"}});
  JSONValue answer = conversation("a", {tricky, quoting});
  answer["pinned"] = JSONValue::array({tricky});
  serveRead("a", answer);
  open("a");
  // Author and text are wrapped separately. One wrapping around the whole line would let an
  // override in the name reorder the text after the colon.
  const std::string author = fsi + "Tom" + rlo + pdi;
  const std::string text = fsi + "ja" + rlo + "nee" + pdi;
  EXPECT_EQ(model->messageList()[1].toMap()["quote"].toString().toStdString(), "<b>" + author + "</b>: " + text);
  EXPECT_EQ(model->pinnedList()[0].toMap()["line"].toString().toStdString(), author + ": " + text);
  EXPECT_EQ(model->messageList()[0].toMap()["text"].toString().toStdString(), "ja" + rlo + "nee");  // the bubble as written
  model->replyToMessage("m1");
  // Compares just the end of the line; the wording before the dash is left open here.
  EXPECT_TRUE(model->replyLine().toStdString().ends_with(" \u2014 " + author + ": " + text));
}

TEST_F(GroupChatsModelTest, AFailedSendKeepsTheTextAndARetryKeepsItsRequestId) {
  serveRead("a", conversation("a", {message("m1", 1)}));
  open("a");
  backend.on("send", [](const JSONValue&) -> JSONValue { throw FunctionsError(FunctionsErrorCode::unavailable, "x"); });
  // The outer spaces tell the draft from what is sent: the draft keeps them after a failure, the
  // request carries the trimmed text.
  model->setDraft(std::string("  Mijn antwoord  "));
  await([&](auto done) { model->send(done); });
  EXPECT_EQ(model->draft(), "  Mijn antwoord  ");
  EXPECT_FALSE(model->sending());
  ASSERT_TRUE(model->error());
  model->clearError();
  // Nothing was edited after the failure, so this second send is a retry and must repeat the first
  // id.
  await([&](auto done) { model->send(done); });
  // Another text is another message.
  model->setDraft(std::string("Iets anders"));
  await([&](auto done) { model->send(done); });
  // The same text to another reply target too.
  model->replyToMessage("m1");
  // The previous send failed as well, so "Iets anders" is still the draft; the reply target is the
  // one thing that differs from the third request.
  await([&](auto done) { model->send(done); });
  const auto sent = backend.requests("send");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].string("text"), "Mijn antwoord");
  EXPECT_EQ(sent[0].string("requestId"), sent[1].string("requestId"));
  EXPECT_NE(sent[1].string("requestId"), sent[2].string("requestId"));
  EXPECT_NE(sent[2].string("requestId"), sent[3].string("requestId"));
  // Without a reply target the field is absent, not present with an empty value.
  EXPECT_EQ(sent[2].member("replyTo"), nullptr);
  EXPECT_EQ(sent[3].string("replyTo"), "m1");
  // The id goes out as the generator made it, with nothing added: four characters, as in "id-1".
  EXPECT_EQ(sent[0].string("requestId")->size(), std::string("id-1").size());
}

TEST_F(GroupChatsModelTest, TextTypedDuringASendStaysAndTheReplyTargetGoes) {
  serveRead("a", conversation("a", {message("m1", 1)}));
  open("a");
  model->replyToMessage("m1");
  model->setDraft(std::string("Eerste"));
  backend.hold("send");
  bool done = false;
  model->send([&] { done = true; });
  // Checked without processing events, so send() must set this state before it returns. That is
  // what stops a quick second press.
  EXPECT_TRUE(model->sending());
  EXPECT_FALSE(model->canSend());
  model->setDraft(std::string("Eerste en meer"));
  // This is what the reload after the send will receive. It has to be in place before the gate
  // opens.
  serveRead("a", conversation("a", {message("m1", 1), message("m2", 2, "Eerste")}));
  const int scrolls = model->scrollToEnd();
  backend.open("send");
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  // The draft no longer equals the text that was sent, so it is kept whole; the part already sent
  // is not cut off.
  EXPECT_EQ(model->draft(), "Eerste en meer");
  EXPECT_FALSE(model->replyTo());
  EXPECT_FALSE(model->sending());
  // The callback comes after the conversation has been read again, so m2 is already there without
  // a separate load.
  EXPECT_EQ(model->conversation()->messages.size(), 2u);
  EXPECT_GT(model->scrollToEnd(), scrolls);
}

// The application killed while a message was on its way: the next start
// (a new preferences store over the same file) shows it as not sent, with
// its reply target, and sending it again carries the same request id, so
// the backend can tell a second delivery from a second message. Once the
// backend has taken it, nothing comes back.
TEST_F(GroupChatsModelTest, AMessageCutOffWhileSendingComesBackAsNotSentWithItsRequestId) {
  serveRead("a", conversation("a", {message("m1", 1)}));
  open("a");
  model->replyToMessage("m1");
  model->setDraft(std::string("Hallo allemaal"));
  backend.hold("send");
  model->send();
  // The request must have reached the script before the model is destroyed, otherwise there is no
  // first request id to compare with.
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.count("send") == 1; }, 5000));
  EXPECT_FALSE(model->canSend());  // a second press sends nothing
  model->send();
  // Stands for the end of the application while the answer is still outstanding. What is left is
  // the file on disk and the script's record of the request.
  model.reset();

  // Makes a model over the given store and opens the chat again, since an unsent text belongs to
  // its chat and appears when that chat is loaded.
  const auto restart = [&](foundation::SettingsStore& store) {
    model = makeModel(&store);
    model->loadSeen();
    open("a");
  };
  // A new store over the same path sees what was written to the file, not what the fixture's store
  // holds in memory.
  foundation::SettingsStore afterCrash(temp.path() / "settings.json");
  restart(afterCrash);
  EXPECT_EQ(model->draft(), "Hallo allemaal");
  ASSERT_TRUE(model->replyTo());
  EXPECT_EQ(model->replyTo()->id, "m1");
  EXPECT_EQ(model->error(), "GROUP_CHAT.NOT_SENT");
  backend.open("send");
  model->clearError();
  await([&](auto done) { model->send(done); });
  const auto sent = backend.requests("send");
  // Two requests in all: the first one and the one after the restart. The second press on line
  // with the first added none.
  ASSERT_EQ(sent.size(), 2u);
  // The shared counter would have given the new model another id, so an equal one proves that the
  // id was stored with the text.
  EXPECT_EQ(sent[1].string("requestId"), sent[0].string("requestId"));
  EXPECT_EQ(sent[1].string("text"), "Hallo allemaal");
  EXPECT_EQ(sent[1].string("replyTo"), "m1");
  model.reset();

  // A third store reads the file again, to show that the record was removed on disk after the
  // delivery.
  foundation::SettingsStore afterDelivery(temp.path() / "settings.json");
  restart(afterDelivery);
  EXPECT_EQ(model->draft(), "");
  EXPECT_FALSE(model->error());
}

// The application ended after the backend had taken the message but
// before its answer came: the next start finds the message in the chat,
// written by the user after what they had seen, and shows it as sent, not
// as a text to send again. The same text sent earlier does not count.
TEST_F(GroupChatsModelTest, AMessageTheBackendTookBeforeTheEndIsShownAsSentAfterARestart) {
  // The user's own message with the same text, already seen when the new one is sent. Matching on
  // text alone would take it for the delivery.
  JSONValue earlier = message("m1", 1, "Hallo allemaal");
  earlier["isOwn"] = JSONValue(true);
  serveRead("a", conversation("a", {earlier}));
  open("a");
  model->setDraft(std::string("Hallo allemaal"));
  backend.hold("send");
  model->send();
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.count("send") == 1; }, 5000));
  model.reset();

  // Not in the chat yet: not sent, even though an earlier message has its text.
  {
    foundation::SettingsStore restarted(temp.path() / "settings.json");
    model = makeModel(&restarted);
    open("a");
    EXPECT_EQ(model->draft(), "Hallo allemaal");
    EXPECT_EQ(model->error(), "GROUP_CHAT.NOT_SENT");
    // The model is destroyed before the store in this block, because it was given a pointer to it.
    model.reset();
  }
  // In the chat as the user's newest message: sent.
  JSONValue delivered = message("m2", 2, "Hallo allemaal");
  // Sequence 2 lies above the 1 seen before the send. Together with isOwn and the same text, this
  // identifies the message that was cut off.
  delivered["isOwn"] = JSONValue(true);
  serveRead("a", conversation("a", {earlier, delivered}));
  foundation::SettingsStore restarted(temp.path() / "settings.json");
  model = makeModel(&restarted);
  open("a");
  EXPECT_EQ(model->draft(), "");
  EXPECT_FALSE(model->error());
  // The draft is empty, so there is nothing left that could be sent a second time.
  EXPECT_FALSE(model->canSend());
  model.reset();
  // Reads the file once more: the record itself must be gone, otherwise a later start would look
  // for the message again.
  foundation::SettingsStore again(temp.path() / "settings.json");
  EXPECT_FALSE(again.get("velmora:groepschats:onverzonden:u1"));
  // Releases the gate, so that no call is left waiting on it when the test ends.
  backend.open("send");
}

// A send that fails after the user went to another chat is not dropped
// unseen: back in its chat the text waits as not sent; one that succeeded
// meanwhile does not come back, and a text the user cleared stays gone.
TEST_F(GroupChatsModelTest, ASendThatFailsAfterAChatSwitchWaitsInItsChat) {
  serveRead("a", conversation("a", {message("m1", 1)}));
  open("a");
  // The error is raised when the gate opens, by which time the user is in chat "b".
  backend.on("send", [](const JSONValue&) -> JSONValue { throw FunctionsError(FunctionsErrorCode::permissionDenied, "weg"); });
  backend.hold("send");
  bool done = false;
  model->setDraft(std::string("Ben ik nog lid?"));
  model->send([&] { done = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.count("send") == 1; }, 5000));
  // Reads are not held, so "b" loads normally while the send in "a" is still waiting.
  open("b");
  backend.open("send");
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_FALSE(model->error());  // chat B shows nothing of it
  // The failure was kept with chat "a", and loading that chat again brings back both the text and
  // the notice.
  open("a");
  EXPECT_EQ(model->draft(), "Ben ik nog lid?");
  EXPECT_EQ(model->error(), "GROUP_CHAT.NOT_SENT");

  // Cleared by the user, it does not come back.
  model->clearError();
  // Emptying the draft has to drop the stored text too; going to "b" and back would otherwise
  // bring it up again.
  model->setDraft(std::string());
  open("b");
  open("a");
  EXPECT_EQ(model->draft(), "");
  EXPECT_FALSE(model->error());

  // Delivered while the user was elsewhere, it does not come back either.
  backend.on("send", [](const JSONValue&) { return JSONValue::object(); });
  // The gate was opened for the first send, so it must be closed again before the second one.
  backend.hold("send");
  done = false;
  model->setDraft(std::string("Tweede poging"));
  model->send([&] { done = true; });
  // The count includes the failed first send, so the second request is number 2.
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.count("send") == 2; }, 5000));
  open("b");
  backend.open("send");
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  open("a");
  EXPECT_EQ(model->draft(), "");
  EXPECT_FALSE(model->error());
}

TEST_F(GroupChatsModelTest, AskingTheAIReusesTheIdOnlyForARetryOfTheSameDraft) {
  serveRead("a", conversation("a", {message("m1", 1), message("m2", 2)}));
  open("a");
  GroupChatAIDraft draft = model->makeAIDraft();
  EXPECT_EQ(draft.help, "counterargument");  // a debate
  // Just the newest message is preselected as context, not the whole conversation.
  EXPECT_EQ(draft.contextIDs, std::vector<std::string>{"m2"});
  draft.question = "Wie heeft gelijk?";

  // The handler captures this by reference, so assigning another code changes the next failure
  // without setting a new handler.
  FunctionsErrorCode failure = FunctionsErrorCode::unavailable;
  backend.on("requestAi", [&](const JSONValue&) -> JSONValue { throw FunctionsError(failure, "x"); });
  await([&](auto done) { model->askAI(draft, done); });
  EXPECT_TRUE(model->error());
  EXPECT_EQ(model->makeAIDraft().question, "Wie heeft gelijk?");  // offered again
  await([&](auto done) { model->askAI(draft, done); });             // same id
  // The ids over the four calls run A, A, A, B. The third call still follows an "unavailable",
  // after which the request may have arrived, so it repeats A. Its own answer is a definite
  // refusal, which ends A, and the fourth call gets B.
  failure = FunctionsErrorCode::failedPrecondition;
  await([&](auto done) { model->askAI(draft, done); });  // same id, then refused: a new one next
  await([&](auto done) { model->askAI(draft, done); });
  const auto sent = backend.requests("requestAi");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].string("requestId"), sent[1].string("requestId"));
  EXPECT_EQ(sent[1].string("requestId"), sent[2].string("requestId"));
  EXPECT_NE(sent[2].string("requestId"), sent[3].string("requestId"));
  EXPECT_EQ(sent[0].string("help"), "counterargument");

  // A reload that shows the request failed also makes the next one new.
  failure = FunctionsErrorCode::unavailable;
  JSONValue failed = conversation("a", {message("m1", 1), message("m2", 2)});
  failed["aiFailed"] = JSONValue(true);
  // The test does not load the conversation itself here, so the aiFailed flag reaches the model
  // through the read that askAI makes.
  serveRead("a", failed);
  await([&](auto done) { model->askAI(draft, done); });
  await([&](auto done) { model->askAI(draft, done); });
  const auto later = backend.requests("requestAi");
  ASSERT_EQ(later.size(), 6u);
  // An "unavailable" alone would keep the id, as the first two calls showed. The aiFailed flag
  // read in between is what makes the sixth request a new one.
  EXPECT_NE(later[4].string("requestId"), later[5].string("requestId"));

  // Success forgets the draft.
  backend.on("requestAi", [](const JSONValue&) { return JSONValue::object(); });
  await([&](auto done) { model->askAI(draft, done); });
  // After a success neither the question nor its id is offered again, so the next draft starts
  // empty.
  EXPECT_FALSE(model->aiDraft());
  EXPECT_EQ(model->makeAIDraft().question, "");
}

TEST_F(GroupChatsModelTest, TheAICannotBeAskedWhileBusyOrWithoutMessages) {
  open("a");  // no messages
  EXPECT_FALSE(model->canRequestAI());
  EXPECT_TRUE(model->makeAIDraft().contextIDs.empty());
  JSONValue busy = conversation("a", {message("m1", 1)});
  busy["aiBusy"] = JSONValue(true);
  serveRead("a", busy);
  await([&](auto done) { model->loadConversation(false, done); });
  EXPECT_FALSE(model->canRequestAI());
  // The draft itself is complete, so the refusal comes from the busy state. askAI still calls
  // back, otherwise this wait would run into its limit.
  await([&](auto done) { model->askAI(GroupChatAIDraft{"Vraag", "question", {"m1"}}, done); });
  EXPECT_EQ(backend.count("requestAi"), 0u);
}

TEST_F(GroupChatsModelTest, PinsFlipAndOnlyAManagerActs) {
  JSONValue pinned = conversation("a", {message("m1", 1), message("m2", 2)});
  // m1 starts as pinned and m2 does not, so the same call has to send false for the first and true
  // for the second.
  pinned["pinned"] = JSONValue::array({message("m1", 1)});
  serveRead("a", pinned);
  open("a");
  await([&](auto done) { model->togglePin("m1", done); });
  await([&](auto done) { model->togglePin("m2", done); });
  // Access for one time is sent as two flags, allowed and once, both true.
  await([&](auto done) { model->setAccess(GroupChatStudent::Access::once, "s1", done); });
  const auto pins = backend.requests("pin");
  ASSERT_EQ(pins.size(), 2u);
  EXPECT_EQ(pins[0].flag("pinned"), false);
  EXPECT_EQ(pins[1].flag("pinned"), true);
  EXPECT_EQ(pins[0].string("groupId"), "a");
  // Two separate actions get separate ids, even though they are of the same kind and in the same
  // chat.
  EXPECT_NE(pins[0].string("requestId"), pins[1].string("requestId"));
  const auto access = backend.requests("setAi");
  ASSERT_EQ(access.size(), 1u);
  EXPECT_EQ(access[0].flag("allowed"), true);
  EXPECT_EQ(access[0].flag("once"), true);
  EXPECT_FALSE(model->managing());

  // The last argument makes the user an ordinary member of "b".
  serveRead("b", conversation("b", {message("b1", 1)}, false));
  open("b");
  await([&](auto done) { model->togglePin("b1", done); });
  await([&](auto done) { model->toggleArchived(done); });
  // The two pins are those from chat "a"; in "b" the model calls back without asking the backend.
  EXPECT_EQ(backend.count("pin"), 2u);
  EXPECT_EQ(backend.count("archive"), 0u);
}

TEST_F(GroupChatsModelTest, ArchivingReloadsTheListEvenWhenItFails) {
  open("a");
  backend.on("archive", [](const JSONValue&) -> JSONValue { throw FunctionsError(FunctionsErrorCode::internal, "x"); });
  const auto lists = backend.count("list");
  await([&](auto done) { model->toggleArchived(done); });
  // The request names the state wanted, not a toggle: the chat is not archived, so true is sent.
  EXPECT_EQ(backend.requests("archive")[0].flag("archived"), true);
  // The list is loaded again after the failure too, so that it shows what the backend really
  // holds.
  EXPECT_EQ(backend.count("list"), lists + 1);
  EXPECT_TRUE(model->error());
  EXPECT_FALSE(model->managing());
}

TEST_F(GroupChatsModelTest, ACreateAnswerWithoutAnIdIsAFailureAndLoadsNothing) {
  const auto lists = backend.count("list");
  std::optional<std::string> created;
  std::exception_ptr failure;
  bool done = false;
  // No handler is set for "create" yet, so the script answers with an empty object: a call that
  // succeeds but brings no id.
  model->createChat("Klas 2B", {"g2", "g1"}, "hint", "req-1", [&](std::optional<std::string> id, std::exception_ptr e) {
    created = id;
    failure = e;
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_FALSE(created);
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), GroupChatError);
  EXPECT_EQ(backend.count("list"), lists);
  // The failure goes to the callback alone and does not become the model's own error, so it is not
  // reported twice.
  EXPECT_FALSE(model->error());

  backend.on("create", [](const JSONValue&) { return JSONValue::object({{"id", "new-chat"}}); });
  done = false;
  // The caller supplies the request id, and repeating "req-1" marks this as another try of the
  // same creation.
  model->createChat("Klas 2B", {"g2", "g1"}, "hint", "req-1", [&](std::optional<std::string> id, std::exception_ptr) {
    created = id;
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_EQ(created, std::optional<std::string>("new-chat"));
  EXPECT_EQ(backend.count("list"), lists + 1);
  const auto sent = backend.requests("create");
  EXPECT_EQ(sent[1].string("requestId"), "req-1");
  // The groups are sent in the order given, g2 before g1, and are not sorted.
  EXPECT_EQ(sent[1].member("groupIds")->jsonString(), R"(["g2","g1"])");
}

TEST_F(GroupChatsModelTest, ThePollsRunOnTheClockFromTheEndOfEachLoad) {
  model->selectChat(std::optional<std::string>("a"));
  model->startPolling();
  // Both polls load at once when started, before the clock has moved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.count("list") == 1 && backend.count("read") == 1; }, 5000));
  // The clock may be moved only when both waits are armed. A wait armed after the step would count
  // from the later time, and the expected load would not come.
  ASSERT_TRUE(QTest::qWaitFor([&] { return clock.sleepers() == 2; }, 5000));  // both waits armed
  clock.advance(std::chrono::seconds(5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.count("read") == 2; }, 5000));
  // At 5 seconds just the read was due; the list has a longer interval.
  EXPECT_EQ(backend.count("list"), 1u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clock.sleepers() == 2; }, 5000));  // both waits armed
  // The clock now stands at 15 seconds and the list is due. The read comes once and not twice,
  // although the step covers two intervals of 5 seconds, because its next wait starts after the
  // load has ended.
  clock.advance(std::chrono::seconds(10));
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.count("list") == 2 && backend.count("read") == 3; }, 5000));

  // Another chat is read at once, and then every 5 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return clock.sleepers() == 2; }, 5000));  // both waits armed
  model->selectChat(std::optional<std::string>("b"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.requests("read").back().string("groupId") == "b"; }, 5000));
  // Counts from here, so the reads of "a" do not matter for the interval of "b".
  const auto readsOfB = backend.count("read");
  ASSERT_TRUE(QTest::qWaitFor([&] { return clock.sleepers() == 2; }, 5000));  // both waits armed
  clock.advance(std::chrono::seconds(5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend.count("read") == readsOfB + 1; }, 5000));

  // Stopped, nothing more is asked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return clock.sleepers() == 2; }, 5000));  // both waits armed
  model->stopPolling();
  clock.advance(std::chrono::seconds(60));
  // That nothing happens cannot be awaited as a condition, so a short real pause gives a stray
  // call the time to show up.
  QTest::qWait(50);
  EXPECT_EQ(backend.count("read"), readsOfB + 1);
  EXPECT_EQ(backend.count("list"), 2u);
  // Stopping also ends the two waits themselves; they do not stay on the clock until their time
  // comes.
  EXPECT_EQ(clock.sleepers(), 0);
}


TEST_F(GroupChatsModelTest, TheSheetsLimitsCountWhatTheUserSees) {
  struct Case {
    QString text;
    int groups;
    bool saveable;
  };
  // One visible character made of two code points, which is four QChars. Repeated 100 times it has
  // a size of 400 and is still accepted, so the limit of 100 counts visible characters.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
  const auto idList = [](int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QString("g%1").arg(i);
    return out;
  };
  // Names may have up to 100 characters with outer spaces counted, so two spaces and 99 letters
  // make 101 and fail. The number of groups runs from 1 to 20.
  for (const Case& c : {Case{"Klas", 1, true}, Case{" \n ", 1, false}, Case{"Klas", 0, false}, Case{"Klas", 20, true},
                        Case{"Klas", 21, false}, Case{QString(100, 'x'), 1, true},
                        Case{"  " + QString(99, 'x'), 1, false}, Case{emoji.repeated(100), 1, true}}) {
    EXPECT_EQ(model->canSave(c.text, idList(c.groups)), c.saveable) << c.text.size() << " " << c.groups;
  }
  // A question has a limit of 2000 characters, and needs from 1 to 20 messages as context.
  EXPECT_TRUE(model->canAsk(QString(2000, 'x'), {"m1"}));
  EXPECT_FALSE(model->canAsk(QString(2001, 'x'), {"m1"}));
  EXPECT_FALSE(model->canAsk(" \n", {"m1"}));
  EXPECT_FALSE(model->canAsk("Waarom?", {}));
  EXPECT_TRUE(model->canAsk("Waarom?", idList(20)));
  EXPECT_FALSE(model->canAsk("Waarom?", idList(21)));
  // Ticking C then A after N gives N, C, A; unticking drops every copy.
  EXPECT_EQ(model->toggled(model->toggled({"N"}, "C", true), "A", true), (QStringList{"N", "C", "A"}));
  EXPECT_EQ(model->toggled({"N", "C", "N"}, "N", false), QStringList{"C"});
  // Ticking an entry that is already there leaves the list as it is, without a second copy.
  EXPECT_EQ(model->toggled({"N"}, "N", true), QStringList{"N"});
}

TEST_F(GroupChatsModelTest, TheListRowsAndTheirMenu) {
  // The second chat has no teacher and the third is archived, to show how a subtitle is built
  // without its first part and which rows are hidden.
  backend.on("list", [](const JSONValue&) {
    return JSONValue::parse(R"({"groups": [
      {"id": "a", "name": "A", "teacher": "Mevr. Peters", "activity": "debate", "sequence": 1},
      {"id": "b", "name": "B", "activity": "hint"},
      {"id": "c", "name": "C", "archived": true}]})");
  });
  await([&](auto done) { model->loadChats(done); });
  QVariantList rows = model->visibleChatList();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toMap()["subtitle"].toString(), QString::fromUtf8("Mevr. Peters \u00B7 GROUP_CHAT.ACTIVITY_debate"));
  EXPECT_EQ(rows[1].toMap()["subtitle"].toString(), "GROUP_CHAT.ACTIVITY_hint");
  EXPECT_TRUE(rows[0].toMap()["unread"].toBool());
  // The spoken name joins the name, the subtitle and the unread notice, since the mark for new
  // messages is otherwise just visible.
  EXPECT_EQ(rows[0].toMap()["accessibleName"].toString(),
            QString::fromUtf8("A, Mevr. Peters \u00B7 GROUP_CHAT.ACTIVITY_debate, GROUP_CHAT.NEW_MESSAGES"));
  EXPECT_TRUE(model->emptyTitle().isEmpty());
  // This switches to the archived chats and does not add them to the others: two rows become one.
  model->setShowArchived(true);
  rows = model->visibleChatList();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].toMap()["id"].toString(), "c");

  // The archive entry only for the open chat of its manager.
  EXPECT_TRUE(model->archiveMenuText("a").isEmpty());
  open("a");
  // The fixture's conversation makes the user a manager, and the chat is not archived, so the
  // entry offers to archive it.
  EXPECT_EQ(model->archiveMenuText("a"), "GROUP_CHAT.ARCHIVE");
  EXPECT_TRUE(model->archiveMenuText("b").isEmpty());
}

TEST_F(GroupChatsModelTest, AnEmptyListSpeaksToStudentsAndOthersApart) {
  backend.on("list", [](const JSONValue&) { return JSONValue::object(); });
  // Preferences, clock, language and ids are left unset; loading a list and showing its texts has
  // to work with the call alone.
  GroupChatsModel::Services services;
  services.call = [this](const JSONValue& request, std::stop_token stop) { return backend(request, stop); };
  GroupChatsModel student(GroupChatsModel::User{"u2", "school-7", {"leerling"}, false}, std::move(services));
  bool done = false;
  student.loadChats([&] { done = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_EQ(student.emptyTitle(), "DASHBOARD.EMPTY_GROUP_CHATS.TITLE");
  EXPECT_EQ(student.emptyDescription(), "DASHBOARD.EMPTY_GROUP_CHATS.DESCRIPTION");
  // In the archive view a student gets the neutral title and no description.
  student.setShowArchived(true);
  EXPECT_EQ(student.emptyTitle(), "GROUP_CHAT.NO_GROUPS");
  EXPECT_TRUE(student.emptyDescription().isEmpty());
  EXPECT_FALSE(student.showsGroupsButton());
  // The fixture's model has a staff user and gets the same empty list, so the different title
  // comes from the user and not from the answer.
  await([&](auto finished) { model->loadChats(finished); });
  EXPECT_EQ(model->emptyTitle(), "GROUP_CHAT.NO_GROUPS");
  EXPECT_TRUE(model->showsGroupsButton());
  // No stored width: 260 points; a stored one as stored.
  EXPECT_EQ(model->listWidth(), 260);
  // The width is read when asked for, so a value stored after the model was made is seen at once.
  preferences.set("native.groupChats.listWidth", JSONValue(312.5));
  EXPECT_EQ(model->listWidth(), 312.5);
}

}  // namespace
}  // namespace corvane::groupchats
