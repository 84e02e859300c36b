// The chat screen's views with fixture models: they load without a QML
// warning, show what they must, and are grabbed to PNG under
// <build>/screenshots.
#include <QQuickItem>
#include <QTest>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "chatscreen/chat_page_model.h"
#include "chatscreen/follow_up_panel_model.h"
#include "chatscreen/goal_row_model.h"
#include "chatscreen/recovery_card_model.h"
#include "chatscreen/run_progress_model.h"
#include "chatscreen/start_view_model.h"
#include "chatscreen/submission_controller.h"
#include "chatscreen/tests/chatscreen_test_support.h"
#include "manual_scheduler.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"
#include "workspace/workspace_services.h"

namespace corvane::chatscreen {
namespace {

using namespace std::chrono_literals;

using fixtures::english;

// Loads ChatPage.qml and StartView.qml with real models, finds items by object name and compares
// their properties with what the models were given. Clicks are made by invoking an item's signal
// by name; from there they run through the models, and for recovery on through the
// SubmissionController to a port that records the call. The fixture owns the harness, the queue
// and the controller, while each test creates its own models as locals. For that reason each test
// ends with closeView(), which destroys the view before those locals go. The composer port here is
// always empty and ignores what is set.
class NoComposer final : public ComposerPort {
 public:
  ComposerContent content() const override { return {}; }
  void setContent(ComposerContent) override {}
};

// A run port that starts nothing. It keeps the arguments of recoverRun() that the tests check, and
// its other methods do nothing or give a fixed answer.
class RecordingRun final : public ChatRunPort {
 public:
  void submit(ComposerSubmission, const std::string&, const chatmodel::DesktopModel&, const std::optional<std::string>&,
              std::function<void(bool)> done) override {
    // Success is reported before submit() returns, so the caller's completion runs inside its own
    // call.
    done(true);
  }
  void regenerate(const std::string&, const std::string&, const chatmodel::DesktopModel&,
                  const std::optional<std::string>&) override {}
  void recoverRun(const std::string&, const std::string&, bool, const chatmodel::DesktopModel&,
                  const std::optional<std::string>& folder, std::vector<std::string> callIds) override {
    recovered.emplace_back(folder, std::move(callIds));
  }
  // The chat never counts as running through this port, whatever the models in a test display.
  bool isRunning(const std::string&) const override { return false; }
  void markPreparing(const std::string&) override {}
  void dropUncertain(const std::string&) override {}
  bool steer(const std::string&, const std::string&) override { return true; }
  void stop(const std::string&, const std::string&) override {}
  void enterPlanMode(const std::string&) override {}
  void setNotice(const std::string&) override {}
  void setLastError(const std::string&) override {}
  // One entry per recoverRun() call, in call order: the folder, which may be absent, and the ids
  // of the tool calls passed along.
  std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> recovered;
};

// Fixed answers for the controller. The project folder and the chat's working directory differ on
// purpose, so a test can tell from the recorded path which of them was used.
class PageContext final : public ChatPageContext {
 public:
  // Returns a default-constructed model inside the optional, so the controller always finds a
  // model for the chat.
  std::optional<chatmodel::DesktopModel> model(const std::string&) const override { return chatmodel::DesktopModel{}; }
  core::JSONValue chatToolSettings() const override { return {}; }
  bool lastMessageAwaitsWorkflowReply() const override { return false; }
  std::optional<std::string> projectPrimaryFolder(const std::string&) const override { return "/home/ann/thesis"; }
  std::optional<std::string> chatWorkingDirectory() const override { return "/tmp/elsewhere"; }
  std::optional<std::string> defaultRoot() const override { return std::nullopt; }
  bool setGoal(const std::string&, const std::string&) override { return true; }
  void reloadLocal() override {}
  // Hands back the key itself, so texts fetched through the context stay keys, unlike those of the
  // models, which use the English lookup.
  std::string text(const std::string& key) const override { return key; }
};

// Markdown with a table and a fenced code block, so one answer takes the message view through both
// kinds of formatting as well as plain paragraphs.
const char* kAnswer =
    "Here is the comparison you asked for:\n\n"
    "| Source | Year | Reliable |\n|---|---|---|\n| Archive letters | 1652 | yes |\n| Travel diary | 1671 | partly |\n\n"
    "And the script that counts the mentions:\n\n"
    "```python\nimport csv\n\nwith open('sources.csv') as f:\n    print(sum(1 for _ in csv.reader(f)))\n```\n";

// Members are built from top to bottom, and the order matters: the queue needs the scheduler and
// the ids, and the controller needs the context, both ports and the queue.
class ChatScreenViewsTest : public ::testing::Test {
 protected:
  // The harness already exists here, because members are initialised before the constructor body.
  // The modules are registered before a test calls load().
  ChatScreenViewsTest() { app::registerQmlModules(harness->engine()); }

  // Closes the view while its fixture models still live, and checks that
  // nothing complained on the way.
  void closeView() {
    // Must run inside the test body. A test's models are locals and die at its end, before the
    // fixture's members, so a view left open would still be bound to destroyed objects. Warnings
    // are read afterwards to include those raised during the teardown.
    harness.reset();
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
  }

  // A question and its answer. The question is always finished; only the answer's status varies,
  // which lets each test choose the state of the last message.
  QVariantList messages(const QString& lastStatus) const {
    return {QVariantMap{{"id", "m1"}, {"role", "user"}, {"text", "Compare my two sources in a table and give me a script."}, {"status", "afgerond"}},
            QVariantMap{{"id", "m2"}, {"role", "assistant"}, {"text", kAnswer}, {"status", lastStatus}}};
  }

  // Returns void because ASSERT_NE can only be used in such a function. On a failed load the QML
  // errors are printed with the failure.
  void expectClean(QObject* root) {
    ASSERT_NE(root, nullptr) << harness->errors().join("\n").toStdString();
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
  }

  // Declared before the harness, so it is built first and destroyed last, and it outlives the view
  // it listens to.
  app::testing::WarningCollector warnings;
  // Held by pointer so that closeView() can destroy it before the fixture itself goes.
  std::unique_ptr<app::testing::ViewHarness> harness = std::make_unique<app::testing::ViewHarness>();
  core::ManualClock clock;
  testing::ManualScheduler scheduler;
  core::SequenceUuidSource ids;
  FollowUpQueue queue{scheduler, {}, ids};
  NoComposer composer;
  RecordingRun run;
  PageContext context;
  SubmissionController controller{"chat-1", context, composer, run, queue};
};

TEST_F(ChatScreenViewsTest, RunningChatShowsProgressGoalAndFollowUps) {
  GoalRowModel goal;
  goal.setGoal(GoalRowModel::Goal{"Finish the history essay", {{"Outline", true}, {"Draft", false}, {"Sources", false}},
                                  GoalStatus::active});
  // The panel and both prompts use "chat-1", the controller's chat as well; a prompt under another
  // id would not be counted in the title.
  FollowUpPanelModel panel(queue, "chat-1", english());
  queue.add("Now write the introduction", "chat-1");
  queue.add("Check the spelling of the Dutch names", "chat-1");
  panel.setRunning(true);
  RunProgressModel progress(clock, english(), clock.now());
  progress.setStatusText("Writing the answer…");
  // 12.3 s is shown in whole seconds as "12 s". No output is reported to the progress model, so
  // the long wait row must appear too.
  clock.advance(12300ms);
  progress.refresh();
  ChatPageModel page("chat-1", english(), &goal, &panel, {});
  page.setDocumentTitle("Sources for the Golden Age");
  page.setMessages(messages("bezig"));
  page.setProgress(&progress);

  // The model is handed over as the view's "page" property, wrapped as a plain QObject pointer so
  // that QML can read its properties by name.
  QObject* root = harness->load(QUrl("qrc:/Corvane/ChatScreen/ChatPage.qml"), {{"page", QVariant::fromValue<QObject*>(&page)}},
                               {1000, 760});
  expectClean(root);
  harness->settle();
  harness->screenshot("chatscreen_running");
  EXPECT_EQ(harness->find("progressElapsed")->property("text").toString(), "12 s");
  EXPECT_TRUE(harness->find("longWaitRow")->property("visible").toBool());
  EXPECT_EQ(harness->find("stopLink")->property("text").toString(),
            QString::fromStdString(english()("PENDING_MESSAGE.STOP_GENERATION")));
  EXPECT_EQ(harness->find("goalProgress")->property("text").toString(), "1/3");
  EXPECT_EQ(harness->find("followUpTitle")->property("text").toString(), "Queued prompts (2)");
  EXPECT_TRUE(harness->find("followUpPanel")->property("visible").toBool());
  closeView();
}

TEST_F(ChatScreenViewsTest, StoppedAgentMessageShowsTheRecoveryCard) {
  GoalRowModel goal;
  FollowUpPanelModel panel(queue, "chat-1", english());
  // The card is tied to "m2", the id of the assistant's answer in messages().
  RecoveryCardModel card(controller, "m2", english());
  RecoveryInput input;
  input.isLastMessage = true;
  input.isLocalAgentRun = true;
  input.status = "gestopt";
  input.stopReason = "user";
  input.hasModel = true;
  // Two tool calls whose outcome is uncertain. While they are listed, the card offers to resume
  // anyway.
  card.setState(input, {{"call-1", "run_command", "npm test -- --watch=false"},
                        {"call-2", "write_file", "src/sources.csv (14 lines)"}});
  // The goal model holds no goal and no progress model is set on the page, which is why the goal
  // row and the progress line are expected to be hidden below.
  ChatPageModel page("chat-1", english(), &goal, &panel, {});
  page.setMessages(messages("gestopt"));
  page.setRecovery(&card);

  QObject* root = harness->load(QUrl("qrc:/Corvane/ChatScreen/ChatPage.qml"), {{"page", QVariant::fromValue<QObject*>(&page)}},
                               {1000, 760});
  expectClean(root);
  harness->settle();
  auto* list = qobject_cast<QQuickItem*>(harness->find("messageList"));
  ASSERT_NE(list, nullptr);
  // The card sits with the last message, and a list view creates items only around its visible
  // part. Without scrolling to the end, the button looked up below might not exist. The method is
  // called by name because it belongs to the QML type.
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  harness->settle();
  harness->screenshot("chatscreen_recovery_uncertain");
  EXPECT_FALSE(harness->find("progressLine")->property("visible").toBool());
  EXPECT_FALSE(harness->find("goalRow")->property("visible").toBool());
  auto* resumeAnyway = harness->find("resumeAnyway");
  ASSERT_NE(resumeAnyway, nullptr);
  // Emits the button's signal as a click would. The call runs from the card through the controller
  // into RecordingRun, which has stored it by the time the next line reads it.
  QMetaObject::invokeMethod(resumeAnyway, "clicked");
  ASSERT_EQ(run.recovered.size(), 1u);
  // The project's folder, as for every other request of the chat.
  EXPECT_EQ(run.recovered[0].first, "/home/ann/thesis");
  // Both uncertain calls are passed on, in the order in which they were given to the card.
  EXPECT_EQ(run.recovered[0].second, (std::vector<std::string>{"call-1", "call-2"}));

  // The run port ignores dropUncertain(), so the new layout does not depend on an answer from it.
  // With the uncertain calls gone, the plain resume button remains.
  card.dropUncertain();
  harness->settle();
  harness->screenshot("chatscreen_recovery_resume");
  EXPECT_EQ(card.layout(), "resumeButton");
  closeView();
}

TEST_F(ChatScreenViewsTest, StartViewShowsThePlacePickerAndTheOfflineCard) {
  StartViewModel start(english());
  start.setPlaces({{"p1", "Thesis"}}, "/home/ann/work", {"/home/ann/work", "/home/ann/site"},
                  workspace::ChatPlace::defaultFolder(), "work");
  // The server runs but has zero models: the card then explains that no model is installed and
  // still offers a retry.
  start.setOffline(true, true, 0);
  QObject* root = harness->load(QUrl("qrc:/Corvane/ChatScreen/StartView.qml"), {{"start", QVariant::fromValue<QObject*>(&start)}},
                               {1000, 640});
  expectClean(root);
  harness->settle();
  harness->screenshot("chatscreen_start_view");
  EXPECT_TRUE(harness->find("offlineStatusCard")->property("visible").toBool());
  EXPECT_EQ(harness->find("offlineStatus")->property("text").toString(),
            "The local model server runs, but no model is installed yet.");
  EXPECT_TRUE(harness->find("offlineRetry")->property("visible").toBool());
  // No folder was chosen, so the picker shows the label of the default one.
  EXPECT_TRUE(harness->find("placePicker")->property("text").toString().contains("work"));
  // The place's symbol is the icon map's picture, not a text glyph.
  QObject* placeIcon = harness->find("placePickerIcon");
  ASSERT_NE(placeIcon, nullptr);
  EXPECT_EQ(placeIcon->property("name").toString(), "folder");
  EXPECT_TRUE(placeIcon->property("themed").toBool());
  EXPECT_FALSE(harness->find("placePicker")->property("text").toString().contains(QChar(0x25A1)));

  auto* picker = harness->find("placePicker");
  QMetaObject::invokeMethod(picker, "clicked");
  // Waits longer than the other calls, to give the menu time to open before the picture is taken.
  harness->settle(300);
  harness->screenshot("chatscreen_place_picker");
  closeView();
}

TEST_F(ChatScreenViewsTest, ThePlaceMenuIsMadeOnItsFirstOpeningAndChoosesTheFolderThen) {
  StartViewModel start(english());
  start.setPlaces({{"p1", "Thesis"}}, "/home/ann/work", {"/home/ann/work", "/home/ann/site"},
                  workspace::ChatPlace::defaultFolder(), "work");
  QObject* root = harness->load(QUrl("qrc:/Corvane/ChatScreen/StartView.qml"), {{"start", QVariant::fromValue<QObject*>(&start)}},
                               {1000, 640});
  expectClean(root);
  harness->settle();
  // Nothing of the menu exists before it is asked for (nor the offline
  // card, which is off).
  QObject* slot = harness->find("placeMenu");
  // The slot itself exists from the start; its "item" property stays null until the menu has been
  // made.
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->property("item").value<QObject*>(), nullptr);
  // find() gives null for an item that was not created, so this proves the card is absent and not
  // merely hidden.
  EXPECT_EQ(harness->find("offlineStatusCard"), nullptr);

  QMetaObject::invokeMethod(harness->find("placePicker"), "clicked");
  harness->settle(300);
  auto* menu = slot->property("item").value<QObject*>();
  ASSERT_NE(menu, nullptr);
  // A popup reports "opened" only after its enter transition has ended, so this depends on the
  // longer wait above.
  EXPECT_TRUE(menu->property("opened").toBool());
  EXPECT_TRUE(slot->property("opened").toBool());
  QObject* site = nullptr;
  // Searches for the entry by its label, so the test does not depend on where the folder stands in
  // the menu. Positions without an item are skipped.
  for (int i = 0; i < menu->property("count").toInt(); ++i) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
    if (item != nullptr && item->property("text").toString().startsWith("site")) site = item;
  }
  ASSERT_NE(site, nullptr);
  QSignalSpy chosen(&start, &StartViewModel::placeChosen);
  // Stands for a click on the entry. The default folder was the current place, so choosing site is
  // a real change and placeChosen fires once.
  QMetaObject::invokeMethod(site, "triggered");
  harness->settle();
  EXPECT_EQ(chosen.count(), 1);

  // Offline mode on: the card is made and shown.
  start.setOffline(true, true, 0);
  harness->settle();
  // The same lookup gave null before offline mode was switched on, so the card was created in the
  // view that was already open.
  ASSERT_NE(harness->find("offlineStatusCard"), nullptr);
  EXPECT_TRUE(qobject_cast<QQuickItem*>(harness->find("offlineStatusCard"))->isVisible());
  closeView();
}

}  // namespace
}  // namespace corvane::chatscreen
