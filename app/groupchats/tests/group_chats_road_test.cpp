// The group chats on the window's road, offscreen: the embedded backend in a
// temporary data folder with "groupChat" scripted in its handler registry, a
// student who is also a teacher signed in, the sidebar leading to the list,
// a chat opened with its bubbles, a message sent (after one failed try that
// kept the text), a reply, a question to the AI, both popovers and every
// sheet, and a new chat that opens at once.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "groupchats/group_chats_model.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using core::JSONValue;

// The backend's side of "groupChat": two chats, their messages and pins,
// and what each action changes.
class FakeGroupChats {
 public:
  JSONValue handle(const JSONValue& request) {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    const std::string action = request.string("action").value_or("");
    if (action == "send") released_.wait(lock, [&] { return !holdSends_; });
    const std::string chat = request.string("groupId").value_or("");
    if (action == "list") {
      JSONValue groups = JSONValue::array();
      for (const auto& [id, summary] : chats_) groups.push_back(summary);
      return JSONValue::object({{"groups", groups},
                                {"canCreate", true},
                                {"availableGroups", JSONValue::array({JSONValue::object({{"id", "g-2b"}, {"name", groupName_}})})}});
    }
    if (action == "read") {
      JSONValue::Array messages(messages_[chat].begin(), messages_[chat].end());
      JSONValue pinned = JSONValue::array();
      for (const auto& message : messages_[chat]) {
        if (pins_.contains(*message.string("id"))) pinned.push_back(message);
      }
      return JSONValue::object({{"group", chats_.at(chat)},
                                {"isManager", true},
                                {"canRequestAi", true},
                                {"messages", JSONValue(std::move(messages))},
                                {"pinned", pinned},
                                {"students", students()}});
    }
    if (action == "send") {
      if (failNextSend_) {
        failNextSend_ = false;
        throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "not now");
      }
      JSONValue message = add(chat, "Anna de Vries", *request.string("text"), false, true);
      if (const auto reply = request.string("replyTo")) {
        for (const auto& other : messages_[chat]) {
          if (other.string("id") == reply)
            message["reply"] = JSONValue::object({{"author", *other.string("author")}, {"text", *other.string("text")}});
        }
        messages_[chat].back() = message;
      }
      return JSONValue::object();
    }
    if (action == "requestAi") {
      JSONValue answer = add(chat, "AI", "Goede vraag! **Fotosynthese** zet licht om in energie.", true, false);
      answer["aiQuestion"] = JSONValue(*request.string("question"));
      answer["help"] = JSONValue(*request.string("help"));
      messages_[chat].back() = answer;
      return JSONValue::object();
    }
    if (action == "archive") {
      chats_.at(chat)["archived"] = JSONValue(request.flag("archived").value_or(false));
      return JSONValue::object();
    }
    if (action == "create") {
      chats_["c-new"] = JSONValue::object({{"id", "c-new"}, {"name", *request.string("name")}, {"activity", *request.string("activity")}});
      return JSONValue::object({{"id", "c-new"}});
    }
    return JSONValue::object();
  }

  void rename(const std::string& chat, const std::string& name) {
    std::lock_guard lock(mutex_);
    chats_.at(chat)["name"] = JSONValue(name);
  }
  void renameGroup(const std::string& name) {
    std::lock_guard lock(mutex_);
    groupName_ = name;
  }
  // The open chat's students: the two of the road, or as many as asked.
  void setStudentCount(int count) {
    std::lock_guard lock(mutex_);
    studentCount_ = count;
  }
  // A message of someone else's at the end of a chat.
  void post(const std::string& chat, const std::string& author, const std::string& text) {
    std::lock_guard lock(mutex_);
    add(chat, author, text, false, false);
  }
  // Sends wait until released.
  void holdSends(bool hold) {
    {
      std::lock_guard lock(mutex_);
      holdSends_ = hold;
    }
    released_.notify_all();
  }
  void failNextSend() {
    std::lock_guard lock(mutex_);
    failNextSend_ = true;
  }
  std::vector<JSONValue> requests(const std::string& action) {
    std::lock_guard lock(mutex_);
    std::vector<JSONValue> out;
    for (const auto& request : requests_) {
      if (request.string("action") == action) out.push_back(request);
    }
    return out;
  }

  FakeGroupChats() {
    chats_["c-bio"] = JSONValue::object({{"id", "c-bio"}, {"name", "Biologie 2B"}, {"teacher", "Mevr. Peters"},
                                         {"activity", "discussion"}, {"sequence", 2}});
    chats_["c-ak"] = JSONValue::object({{"id", "c-ak"}, {"name", "Aardrijkskunde"}, {"teacher", "Dhr. Smit"},
                                        {"activity", "debate"}, {"sequence", 0}});
    add("c-bio", "Mevr. Peters", "Waarom hebben planten **licht** nodig? <script>alert(1)</script>", false, false);
    add("c-bio", "Tom Bakker", "Voor de fotosynthese, denk ik.", false, false);
    pins_.insert("c-bio-1");
  }

 private:
  JSONValue students() const {
    if (studentCount_ == 0) {
      return JSONValue::array({JSONValue::object({{"id", "s-1"}, {"name", "Sara Jansen"}, {"aiOnce", true}}),
                               JSONValue::object({{"id", "s-2"}, {"name", "Tom Bakker"}})});
    }
    JSONValue list = JSONValue::array();
    for (int i = 1; i <= studentCount_; ++i)
      list.push_back(JSONValue::object({{"id", "s-" + std::to_string(i)}, {"name", "Leerling " + std::to_string(i)}}));
    return list;
  }
  JSONValue add(const std::string& chat, const std::string& author, const std::string& text, bool ai, bool own) {
    auto& list = messages_[chat];
    const int sequence = static_cast<int>(list.size()) + 1;
    JSONValue message = JSONValue::object({{"id", chat + "-" + std::to_string(sequence)},
                                           {"sequence", sequence},
                                           {"author", author},
                                           {"text", text},
                                           {"isOwn", own},
                                           {"createdAt", JSONValue::object({{"_seconds", 1'767'000'000 + sequence * 60}})}});
    if (ai) message["kind"] = JSONValue("ai");
    list.push_back(message);
    if (chats_.contains(chat)) chats_[chat]["sequence"] = JSONValue(sequence);
    return message;
  }

  std::mutex mutex_;
  std::map<std::string, JSONValue> chats_;
  std::map<std::string, std::vector<JSONValue>> messages_;
  std::set<std::string> pins_;
  std::vector<JSONValue> requests_;
  bool failNextSend_ = false;
  std::string groupName_ = "Klas 2B";
  std::condition_variable released_;
  bool holdSends_ = false;
  int studentCount_ = 0;
};

class GroupChatsRoadTest : public ::testing::Test {
 protected:
  GroupChatsRoadTest() {
    app.chooseWorkFolder(work);
    testing::addLocalModelRoutes(model);
    app.local().localFunctions().registerHandler(
        "groupChat", [this](const JSONValue& data, const backend::CallContext&) { return chats.handle(data); });
  }

  // A held send never outlives the test's window.
  ~GroupChatsRoadTest() override { chats.holdSends(false); }

  // The road account, made a student too (the sidebar offers students the
  // group chats; the account is a teacher as well).
  void signIn() {
    ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string& uid) {
      backend::LocalBackend& local = app.local();
      const JSONValue claims = JSONValue::object({{"medewerker", true}, {"admin", true}, {"leerling", true}});
      local.auth().signInWithCustomToken(local.createCustomToken(uid, claims));
      local.auth().signOut();
    }, {1280, 860}));
  }

  QQuickItem* shown(const QString& name, int timeout = 10000) {
    QQuickItem* found = nullptr;
    const bool ok = QTest::qWaitFor([&] {
      found = qobject_cast<QQuickItem*>(harness->find(name));
      return found != nullptr && found->isVisible() && found->width() > 0;
    }, timeout);
    return ok ? found : nullptr;
  }
  // The toolbar's new-chat button, once it can be used: it stays disabled
  // until the groups a chat can be for have arrived.
  QQuickItem* enabledCreateButton() {
    QQuickItem* button = shown("groupChatCreateButton");
    if (button == nullptr || !QTest::qWaitFor([&] { return button->isEnabled(); }, 10000)) return nullptr;
    return button;
  }
  void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(item, nullptr);
    // Where the item is once the window's layouts are through: a change just
    // before (an opened chat hides the toolbar's refresh button) moves it at
    // the next polish, and a click at the place it had lands beside it.
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseMove(harness->window(), center.toPoint());
    QTest::mouseClick(harness->window(), button, {}, center.toPoint());
  }
  groupchats::GroupChatsModel* chatModel() {
    QObject* screen = harness->find("groupChatsScreen");
    return screen != nullptr ? qobject_cast<groupchats::GroupChatsModel*>(screen->property("model").value<QObject*>())
                             : nullptr;
  }
  // The options menu opened to its end (after an earlier one has closed to
  // its end), then the entry `name`.
  QQuickItem* optionsEntry(const QString& name) {
    const bool closed = QTest::qWaitFor([&] {
      QObject* menu = harness->find("groupChatOptionsMenu");
      return menu == nullptr || !menu->property("visible").toBool();
    }, 5000);
    if (!closed) return nullptr;
    click(shown("groupChatOptionsButton"));
    const bool opened = QTest::qWaitFor([&] {
      QObject* menu = harness->find("groupChatOptionsMenu");
      return menu != nullptr && menu->property("opened").toBool();
    }, 5000);
    if (!opened) return nullptr;
    // The menu's list places its entries after it has opened: until then
    // they all stand at its top.
    QQuickItem* entry = nullptr;
    const bool placed = QTest::qWaitFor([&] {
      entry = shown(name);
      QQuickItem* last = shown("groupChatRefreshItem");
      harness->settle(20);
      return entry != nullptr && last != nullptr && (entry == last || entry->mapToScene(QPointF()) != last->mapToScene(QPointF()));
    }, 5000);
    return placed ? entry : nullptr;
  }
  void typeInto(QQuickItem* input, const QString& text) {
    ASSERT_NE(input, nullptr);
    input->forceActiveFocus();
    input->setProperty("text", text);
    harness->settle(50);
  }
  void shot(const QString& name) {
    harness->settle(250);
    harness->screenshot(name);
  }

  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  corvane::testing::LoopbackServer model;
  FakeGroupChats chats;
  testing::RoadApp app{temp.path(), model.baseUrl()};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  workspace::WorkspaceModel*& workspace = app.workspace;
};

TEST_F(GroupChatsRoadTest, TheListOpensAChatWhereAMessageIsSentRepliedToAndTheAIAsked) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());

  // The sidebar leads to the list; the unread chat is marked.
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groupChats")));
  ASSERT_NE(shown("groupChatRow-c-bio"), nullptr);
  ASSERT_NE(shown("groupChatRow-c-ak"), nullptr);
  EXPECT_NE(shown("groupChatUnread-c-bio"), nullptr);
  ASSERT_NE(shown("groupChatSelectPlaceholder"), nullptr);
  shot("group-chat-list");

  // Opening the chat moves the destination and shows its bubbles; the
  // teacher's markup is text, not markup that runs.
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatRow-c-bio")));
  ASSERT_NE(shown("groupChatBubble-c-bio-2"), nullptr);
  EXPECT_EQ(workspace->destinationPayload().toStdString(), "c-bio");
  groupchats::GroupChatsModel* chatsModel = chatModel();
  ASSERT_NE(chatsModel, nullptr);
  EXPECT_TRUE(chatsModel->polling());
  EXPECT_EQ(chatsModel->seen().at("c-bio"), 2);
  EXPECT_NE(shown("groupChatPinMark-c-bio-1"), nullptr);
  // The window's focus-composer command puts the focus in the message input.
  workspace->requestComposerFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("groupChatComposerInput")->hasActiveFocus(); }, 5000));
  EXPECT_FALSE(workspace->pendingCommand());

  // A send that fails keeps the typed text and shows the error; the retry
  // carries the same request id.
  chats.failNextSend();
  ASSERT_NO_FATAL_FAILURE(typeInto(shown("groupChatComposerInput"), "Planten maken suiker van licht."));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatSendButton")));
  QQuickItem* errorText = shown("groupChatErrorText");
  ASSERT_NE(errorText, nullptr);
  EXPECT_EQ(errorText->property("text").toString().toStdString(), foundation::L10n::localized("GROUP_CHAT.ERROR"));
  EXPECT_EQ(shown("groupChatComposerInput")->property("text").toString(), "Planten maken suiker van licht.");
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatErrorClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return chatsModel->errorText().isEmpty(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatSendButton")));
  ASSERT_NE(shown("groupChatBubble-c-bio-3"), nullptr);
  EXPECT_EQ(shown("groupChatComposerInput")->property("text").toString(), "");
  {
    const auto sent = chats.requests("send");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].string("requestId"), sent[1].string("requestId"));
    EXPECT_EQ(sent[1].string("text"), "Planten maken suiker van licht.");
    EXPECT_EQ(sent[1].string("tenantId"), std::string(foundation::LocalSignIn::kTenantKey));
  }

  // A reply to Tom's message, from the button the pointer brings out.
  // (Moved over and clicked again when a busy machine's redraw took the
  // button away under the pointer.)
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* tom = shown("groupChatBubble-c-bio-2", 1000);
    if (tom == nullptr) return false;
    const QPointF overTom = tom->mapToScene(QPointF(tom->width() / 4, tom->height() / 2));
    QTest::mouseMove(harness->window(), overTom.toPoint());
    if (QQuickItem* button = shown("groupChatReplyButton-c-bio-2", 1000)) click(button);
    return chatsModel->hasReplyTo();
  }, 15000));
  ASSERT_NE(shown("groupChatReplyBar"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeInto(shown("groupChatComposerInput"), "Klopt, met *water* en _CO2_ <b>x</b>."));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatSendButton")));
  ASSERT_NE(shown("groupChatQuote-c-bio-4"), nullptr);
  {
    // The message as written, as plain text the user can select; the
    // quoted author in bold.
    QQuickItem* body = shown("groupChatBubbleText-c-bio-4");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->property("text").toString(), "Klopt, met *water* en _CO2_ <b>x</b>.");
    EXPECT_EQ(body->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_TRUE(body->property("selectByMouse").toBool());
    EXPECT_TRUE(body->property("readOnly").toBool());
    QQuickItem* quote = shown("groupChatQuoteText-c-bio-4");
    ASSERT_NE(quote, nullptr);
    EXPECT_TRUE(quote->property("text").toString().startsWith("<b>")) << quote->property("text").toString().toStdString();
    EXPECT_EQ(quote->property("textFormat").toInt(), 4);  // Text.StyledText
  }
  {
    // Assistive tools answer a message through its row's press action.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(shown("groupChatBubble-c-bio-1"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->actionInterface(), nullptr);
    EXPECT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chatsModel->hasReplyTo(); }, 3000));
    ASSERT_NE(shown("groupChatReplyBar"), nullptr);
    chatsModel->clearReply();
  }
  EXPECT_EQ(chats.requests("send").back().string("replyTo"), "c-bio-2");
  EXPECT_FALSE(chatsModel->hasReplyTo());
  shot("group-chat-conversation");

  // The activity and the pins.
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatActivityButton")));
  QQuickItem* steps = shown("groupChatActivitySteps");
  ASSERT_NE(steps, nullptr);
  EXPECT_EQ(steps->property("text").toString().toStdString(), foundation::L10n::localized("GROUP_CHAT.STEPS_discussion"));
  shot("group-chat-activity-popover");
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("groupChatActivitySteps") == nullptr ||
                                           !qobject_cast<QQuickItem*>(harness->find("groupChatActivitySteps"))->isVisible(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatPinsButton")));
  ASSERT_NE(shown("groupChatPinRow-c-bio-1"), nullptr);
  ASSERT_NE(shown("groupChatUnpin-c-bio-1"), nullptr);
  shot("group-chat-pins-popover");
  QTest::keyClick(harness->window(), Qt::Key_Escape);

  // The students' AI access.
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatManageButton")));
  ASSERT_NE(shown("groupChatAccess-s-1"), nullptr);
  shot("group-chat-management-sheet");
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatManagementClose")));

  // Asking the AI: the sheet starts with the newest message as context.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chatsModel->canRequestAI(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatAskAiButton")));
  QQuickItem* ask = shown("groupChatAiAsk");
  ASSERT_NE(ask, nullptr);
  EXPECT_FALSE(ask->isEnabled());  // no question yet
  ASSERT_NO_FATAL_FAILURE(typeInto(shown("groupChatAiQuestion"), "Hoe werkt fotosynthese precies?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ask->isEnabled(); }, 5000));
  shot("group-chat-ask-ai-sheet");
  ASSERT_NO_FATAL_FAILURE(click(ask));
  ASSERT_NE(shown("groupChatBubble-c-bio-5"), nullptr);
  {
    const auto asked = chats.requests("requestAi");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].string("question"), "Hoe werkt fotosynthese precies?");
    EXPECT_EQ(asked[0].string("help"), "question");
    EXPECT_EQ(asked[0].member("contextIds")->jsonString(), R"(["c-bio-4"])");
  }

  // The AI answer's request, in its sheet.
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatViewAiRequest-c-bio-5")));
  QQuickItem* question = shown("groupChatAiRequestQuestion");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->property("text").toString(), "Hoe werkt fotosynthese precies?");
  shot("group-chat-ai-request-sheet");
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatAiRequestClose")));

  // A new chat for a group opens at once.
  ASSERT_NO_FATAL_FAILURE(click(enabledCreateButton()));
  ASSERT_NO_FATAL_FAILURE(typeInto(shown("groupChatSetupName"), "  Natuurkunde 2B "));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatSetupGroup-g-2b")));
  QQuickItem* create = shown("groupChatSetupCreate");
  ASSERT_NE(create, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return create->isEnabled(); }, 5000));
  shot("group-chat-setup-sheet");
  ASSERT_NO_FATAL_FAILURE(click(create));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->destinationPayload() == "c-new"; }, 10000));
  ASSERT_NE(shown("groupChatEmpty"), nullptr);
  {
    const auto created = chats.requests("create");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].string("name"), "Natuurkunde 2B");
    EXPECT_EQ(created[0].string("activity"), "discussion");
    EXPECT_EQ(created[0].member("groupIds")->jsonString(), R"(["g-2b"])");
    EXPECT_EQ(created[0].string("requestId")->size(), 36u);
  }

  for (const QString& warning : warnings.warnings()) {
    EXPECT_FALSE(warning.contains("qrc:/Corvane/GroupChats")) << warning.toStdString();
    EXPECT_FALSE(warning.contains("Icons: no symbol")) << warning.toStdString();
  }
}

// Names other people chose show as written: a picture in a chat's or a
// group's name is text, never fetched from wherever it points.
TEST_F(GroupChatsRoadTest, MarkupInNamesOthersChoseIsShownAsWrittenAndFetchesNothing) {
  const std::string picture = "<img src=\"" + model.url("/picture.png") + "\" width=40 height=40>";
  chats.rename("c-ak", "Aardrijkskunde " + picture);
  chats.renameGroup("Klas 2B " + picture);
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groupChats")));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatRow-c-ak")));
  ASSERT_NE(shown("groupChatEmpty"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click(enabledCreateButton()));
  QQuickItem* group = shown("groupChatSetupGroup-g-2b");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->property("text").toString().toStdString(), "Klas 2B " + picture);
  shot("group-chat-markup-names");
  const auto fetched = [&] {
    for (const auto& request : model.requests()) {
      if (request.path == "/picture.png") return true;
    }
    return false;
  };
  EXPECT_FALSE(QTest::qWaitFor(fetched, 3000));
}

// A chat of a year's 5,000 students: opening it makes no row of the access
// sheet, the open sheet makes the rows in view, and the last student is
// reached by scrolling.
TEST_F(GroupChatsRoadTest, AChatOfFiveThousandStudentsMakesOnlyTheAccessRowsInView) {
  chats.setStudentCount(5000);
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groupChats")));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatRow-c-bio")));
  ASSERT_NE(shown("groupChatBubble-c-bio-2"), nullptr);
  groupchats::GroupChatsModel* chatsModel = chatModel();
  ASSERT_NE(chatsModel, nullptr);
  ASSERT_EQ(chatsModel->studentList().size(), 5000);
  // The rows the sheet holds, shown or not: its content walked item by item
  // (a closed sheet's content hangs off the window).
  const auto accessRows = [&] {
    QObject* sheet = nullptr;
    std::vector<QObject*> pending{harness->window()->contentItem(), harness->find("groupChatsScreen")};
    std::set<QObject*> visited;
    while (!pending.empty() && sheet == nullptr) {
      QObject* next = pending.back();
      pending.pop_back();
      if (next == nullptr || !visited.insert(next).second) continue;
      if (next->objectName() == "groupChatManagementSheet") sheet = next;
      for (QObject* child : next->children()) pending.push_back(child);
      if (auto* item = qobject_cast<QQuickItem*>(next)) {
        for (QQuickItem* child : item->childItems()) pending.push_back(child);
      }
    }
    EXPECT_NE(sheet, nullptr);
    auto* content = sheet != nullptr ? sheet->property("contentItem").value<QQuickItem*>() : nullptr;
    int count = 0;
    std::vector<QQuickItem*> items{content};
    while (!items.empty()) {
      QQuickItem* item = items.back();
      items.pop_back();
      if (item == nullptr) continue;
      if (item->objectName().startsWith("groupChatAccess-")) ++count;
      for (QQuickItem* child : item->childItems()) items.push_back(child);
    }
    return count;
  };
  EXPECT_EQ(accessRows(), 0);
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatManageButton")));
  ASSERT_NE(shown("groupChatAccess-s-1"), nullptr);
  EXPECT_LT(accessRows(), 100);
  QObject* list = harness->find("groupChatStudentList");
  ASSERT_NE(list, nullptr);
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  ASSERT_NE(shown("groupChatAccess-s-5000"), nullptr);
  EXPECT_LT(accessRows(), 100);
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatManagementClose")));
}

// The toolbar's other controls: the AI by its shortcut, the options menu's
// refresh and archive (the chat moves to the archived segment and reopens
// from there), and the way back to the groups.
TEST_F(GroupChatsRoadTest, TheOptionsMenuArchivesAndReopensAndTheToolbarLeadsBackToTheGroups) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groupChats")));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatRow-c-bio")));
  ASSERT_NE(shown("groupChatBubble-c-bio-2"), nullptr);
  groupchats::GroupChatsModel* chatsModel = chatModel();
  ASSERT_NE(chatsModel, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chatsModel->canRequestAI(); }, 5000));
  QTest::keyClick(harness->window(), Qt::Key_J, Qt::ControlModifier);
  ASSERT_NE(shown("groupChatAiAsk"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatAiCancel")));

  const auto reads = chats.requests("read").size();
  ASSERT_NO_FATAL_FAILURE(click(optionsEntry("groupChatRefreshItem")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.requests("read").size() > reads; }, 5000));

  QQuickItem* archive = optionsEntry("groupChatArchiveItem");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->property("text").toString().toStdString(), foundation::L10n::localized("GROUP_CHAT.ARCHIVE"));
  ASSERT_NO_FATAL_FAILURE(click(archive));
  ASSERT_TRUE(QTest::qWaitFor([&] { return chatsModel->conversationMap().value("archived").toBool(); }, 5000))
      << chats.requests("archive").size() << " archive requests, reads " << chats.requests("read").size() - reads;
  ASSERT_EQ(chats.requests("archive").size(), 1u);
  EXPECT_EQ(chats.requests("archive")[0].flag("archived"), true);
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatArchivedSegment")));
  ASSERT_NE(shown("groupChatRow-c-bio"), nullptr);
  archive = optionsEntry("groupChatArchiveItem");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->property("text").toString().toStdString(), foundation::L10n::localized("GROUP_CHAT.REOPEN"));
  ASSERT_NO_FATAL_FAILURE(click(archive));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !chatsModel->conversationMap().value("archived").toBool(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatActiveSegment")));
  ASSERT_NE(shown("groupChatRow-c-bio"), nullptr);

  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatBackToGroups")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->destinationName() == "groups"; }, 5000));
}

// A message whose send fails (the writer was taken out of the group) after
// the user went on to another chat: back in its chat, the text is in the
// input and the window says it was not sent; sending it again is the same
// request.
TEST_F(GroupChatsRoadTest, AMessageThatFailsAfterTheUserMovedOnWaitsInItsChatAsNotSent) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groupChats")));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatRow-c-bio")));
  ASSERT_NE(shown("groupChatBubble-c-bio-2"), nullptr);
  chats.holdSends(true);
  chats.failNextSend();
  ASSERT_NO_FATAL_FAILURE(typeInto(shown("groupChatComposerInput"), "Mag ik nog meedoen?"));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatSendButton")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return chats.requests("send").size() == 1; }, 5000));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatRow-c-ak")));
  ASSERT_NE(shown("groupChatEmpty"), nullptr);
  chats.holdSends(false);
  harness->settle(300);
  EXPECT_EQ(shown("groupChatErrorText", 500), nullptr);  // nothing about it in another chat
  EXPECT_EQ(shown("groupChatComposerInput")->property("text").toString(), "");

  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatRow-c-bio")));
  QQuickItem* notice = shown("groupChatErrorText");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->property("text").toString().toStdString(), foundation::L10n::localized("GROUP_CHAT.NOT_SENT"));
  EXPECT_EQ(shown("groupChatComposerInput")->property("text").toString(), "Mag ik nog meedoen?");
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatErrorClose")));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatSendButton")));
  ASSERT_NE(shown("groupChatBubble-c-bio-3"), nullptr);
  const auto sent = chats.requests("send");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].string("requestId"), sent[0].string("requestId"));
  EXPECT_EQ(sent[1].string("text"), "Mag ik nog meedoen?");
}

// What others wrote at its worst: a message of 2 MB full of control and
// direction characters and a chat name of 10,000 characters. The message
// shows its start as written, the name stays within its row, and the window goes on
// sending. (Laid out whole, the message held the window for seconds at
// every change of the chat.)
TEST_F(GroupChatsRoadTest, AHugeMessageAndAnEndlessNameLeaveTheWindowWorking) {
  std::string huge;
  const std::string piece = std::string("regel\x01\x07\x1b[31m\u202Eomgekeerd\u202C\t") + '\0' + "\n";
  while (huge.size() < 2 * 1024 * 1024) huge += piece;
  chats.post("c-bio", "Tom Bakker", huge);
  chats.rename("c-ak", std::string(10'000, 'x'));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groupChats")));
  QQuickItem* row = shown("groupChatRow-c-ak");
  QQuickItem* list = shown("groupChatList");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_LE(row->width(), list->width());
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatRow-c-bio")));
  QQuickItem* bubble = shown("groupChatBubbleText-c-bio-3", 20000);
  ASSERT_NE(bubble, nullptr);
  // Its start, marked as such; Copy gives all of it.
  const QString start = bubble->property("text").toString();
  EXPECT_EQ(start.size(), groupchats::protocol::kShownLimit + 1);
  EXPECT_TRUE(QString::fromStdString(huge).startsWith(start.chopped(1)));
  QQuickItem* note = shown("groupChatShortened-c-bio-3");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->property("text").toString().toStdString(), foundation::L10n::localized("GROUP_CHAT.TEXT_SHORTENED"));
  chatModel()->copyMessage("c-bio-3");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(huge));
  ASSERT_NO_FATAL_FAILURE(typeInto(shown("groupChatComposerInput"), "Wat een lap tekst."));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupChatSendButton")));
  ASSERT_NE(shown("groupChatBubble-c-bio-4", 20000), nullptr);
  EXPECT_EQ(chats.requests("send").back().string("text"), "Wat een lap tekst.");
}

TEST_F(GroupChatsRoadTest, OfflineModeShowsItsPlaceholderAndStopsThePolls) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groupChats")));
  ASSERT_NE(shown("groupChatRow-c-bio"), nullptr);
  groupchats::GroupChatsModel* chatsModel = chatModel();
  ASSERT_NE(chatsModel, nullptr);
  EXPECT_TRUE(chatsModel->polling());
  workspace->setOfflineMode(true);
  ASSERT_NE(shown("groupChatsOffline"), nullptr);
  EXPECT_FALSE(chatsModel->polling());
  workspace->setOfflineMode(false);
  ASSERT_NE(shown("groupChatRow-c-bio"), nullptr);
  EXPECT_TRUE(chatsModel->polling());
}

}  // namespace
}  // namespace corvane::app
