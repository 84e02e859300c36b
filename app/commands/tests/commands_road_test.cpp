// The window's road for local commands, offscreen on the embedded backend:
// the scripted local model asks to run a command in the approved work
// folder, the approval card shows in the chat, approving runs it (in the
// sandbox where the machine has one) and its output shows in the commands
// panel; declining answers the model with the refusal; a local server shows
// in the panel and ends with the run's stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "browser/browser_hub.h"
#include "browser/browser_panel_controller.h"
#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/chat_screen_host.h"
#include "corvane/backend/local_backend.h"
#include "corvane/commands/command_manager.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "composer/composer_model.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using core::JSONValue;
using testing::ScriptedModel;

class CommandsRoadTest : public ::testing::Test {
 protected:
  CommandsRoadTest() {
    // The browser tab's web engine, as root (the app's own start does the same).
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    app.chooseWorkFolder(work);
  }

  void signIn() { ASSERT_NO_FATAL_FAILURE((void)app.signIn()); }
  void send(const QString& prompt) { ASSERT_NO_FATAL_FAILURE(app.send(prompt)); }
  QQuickItem* shown(const QString& name) const { return app.shown(name); }
  QQuickItem* waitShown(const QString& name) { return app.waitShown(name); }
  void clickItem(QQuickItem* item) { ASSERT_NO_FATAL_FAILURE(app.click(item)); }

  chatrun::ChatRunCoordinator& coordinator() { return app->chatScreens()->coordinator(); }
  std::string chatId() { return app->chatScreens()->openChat()->chatId(); }
  // The chat's commands as the coordinator lists them.
  std::vector<agent::DesktopCommand> commands() {
    const auto& all = coordinator().commands();
    const auto it = all.find(chatId());
    return it == all.end() ? std::vector<agent::DesktopCommand>{} : it->second;
  }
  bool runOver() { return app->chatScreens()->openChat() != nullptr && !app->chatScreens()->openChat()->running(); }

  UiThreadPoster poster;
  // First in, last out: it sees everything the window does.
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  ScriptedModel model{"Opdrachten"};
  testing::RoadApp app{temp.path(), model.server.baseUrl()};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
};

JSONValue runCommand(const std::string& command) {
  return ScriptedModel::toolCall("run_local_command",
                                 JSONValue::object({{"command", command}, {"purpose", "Het bestand maken"}}));
}

TEST_F(CommandsRoadTest, AnApprovedCommandRunsAndItsOutputShowsInThePanel) {
  model.setScript({runCommand("printf abc > made.txt && cat made.txt")});
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(send("Maak made.txt"));

  // The model was offered the command tools, and its command waits on a card.
  QQuickItem* card = waitShown("approvalCard");
  ASSERT_NE(card, nullptr);
  ASSERT_FALSE(model.requests().empty());
  EXPECT_NE(model.requests().front().jsonString().find("run_local_command"), std::string::npos);
  EXPECT_NE(model.requests().front().jsonString().find("start_local_server"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(work / "made.txt"));
  clickItem(testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalRun"; }));

  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(work / "made.txt"); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 20000));
  const auto listed = commands();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.front().status, agent::CommandStatus::completed);
  EXPECT_EQ(listed.front().output, "abc");
  // Inside the sandbox wherever this machine has one.
  EXPECT_EQ(listed.front().sandboxed.value_or(false), app->runtime().commands().sandboxInfo().available);
  const auto answers = model.toolAnswers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_NE(answers.front().find("\"completed\""), std::string::npos) << answers.front();

  // The card has gone; the panel shows the finished command and its output.
  harness->settle(100);
  EXPECT_EQ(shown("approvalCard"), nullptr);
  clickItem(waitShown("commandsPanelButton"));
  harness->settle(200);
  ASSERT_NE(shown("commandsPanel"), nullptr);
  QQuickItem* row = waitShown("commandRow");
  ASSERT_NE(row, nullptr);
  clickItem(testing::findItemBelow(row, [](QQuickItem* i) { return i->objectName() == "commandTitle"; }));
  harness->settle(100);
  QQuickItem* output = waitShown("commandOutput");
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->property("text").toString(), QStringLiteral("abc"));
}

TEST_F(CommandsRoadTest, DecliningAnswersTheModelWithTheRefusal) {
  model.setScript({runCommand("printf abc > made.txt")});
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(send("Maak made.txt"));
  QQuickItem* card = waitShown("approvalCard");
  ASSERT_NE(card, nullptr);
  clickItem(testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalDeny"; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver() && model.toolAnswers().size() == 1; }, 20000));
  const std::string answer = model.toolAnswers().front();
  EXPECT_NE(answer.find("\"denied\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("Do not retry"), std::string::npos) << answer;
  EXPECT_FALSE(std::filesystem::exists(work / "made.txt"));
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands().front().status, agent::CommandStatus::denied);
}

// With the commands panel open, a declined command asked for again: the
// card offers its decisions inside its own bounds (the primary one too),
// its text is not cut at the edge, and the progress line says in words
// what the run does.
TEST_F(CommandsRoadTest, AnAskedAgainCommandKeepsEveryDecisionInsideItsCard) {
  std::ofstream(work / "untracked.txt") << "weg";
  model.setScript({runCommand("rm untracked.txt"), runCommand("rm untracked.txt")});
  // A narrow window: the card has less room than its decisions in one row.
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {900, 800}));
  ASSERT_NO_FATAL_FAILURE(send("Verwijder untracked.txt"));
  QQuickItem* card = waitShown("approvalCard");
  ASSERT_NE(card, nullptr);
  clickItem(waitShown("commandsPanelButton"));
  harness->settle(200);
  ASSERT_NE(shown("commandsPanel"), nullptr);
  clickItem(testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalDeny"; }));
  // The model asks again: a new card for the same command.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto listed = commands();
    return listed.size() == 2 && shown("approvalCard") != nullptr;
  }, 20000));
  card = waitShown("approvalCard");
  ASSERT_NE(card, nullptr);
  ASSERT_NE(shown("commandsPanel"), nullptr);
  harness->settle(300);
  harness->screenshot("commands-asked-again-card");
  const QRectF cardBounds = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
  const QRectF windowBounds(0, 0, harness->window()->width(), harness->window()->height());
  EXPECT_LE(cardBounds.right(), windowBounds.right() + 0.5);
  for (const char* name : {"approvalRun", "approvalDeny", "approvalSandboxAuto", "approvalTrust", "approvalAlwaysAllow",
                           "approvalPanelLink", "approvalTitle", "approvalCommand"}) {
    SCOPED_TRACE(name);
    QQuickItem* item = testing::findItemBelow(card, [&](QQuickItem* i) { return i->objectName() == name; });
    if (item == nullptr || !item->isVisible()) continue;
    const QRectF bounds = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    EXPECT_TRUE(cardBounds.adjusted(-0.5, -0.5, 0.5, 0.5).contains(bounds))
        << bounds.x() << "," << bounds.y() << " " << bounds.width() << "x" << bounds.height() << " in " << cardBounds.x()
        << "," << cardBounds.y() << " " << cardBounds.width() << "x" << cardBounds.height();
  }
  // The title is not cut: it fits its line or wraps.
  QQuickItem* title = testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalTitle"; });
  ASSERT_NE(title, nullptr);
  EXPECT_LE(title->property("contentWidth").toReal(), title->width() + 0.5);
  // The primary decision is the run button, and it runs nothing else.
  QQuickItem* run = testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalRun"; });
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->isVisible());
  EXPECT_TRUE(run->property("highlighted").toBool());

  // The progress line speaks of the work folder in words, not as a key.
  QQuickItem* status = waitShown("progressStatus");
  ASSERT_NE(status, nullptr);
  const QString said = status->property("text").toString();
  EXPECT_FALSE(said.contains(QStringLiteral("PENDING_MESSAGE"))) << said.toStdString();
  EXPECT_FALSE(said.isEmpty());

  clickItem(run);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::exists(work / "untracked.txt"); }, 20000));
}

// A command of twelve lines shows in a box of at most eight; the card's
// link opens the chat's inspector on its commands tab, whose safety
// settings, like those of the list above the composer, are the chat's own
// work folder's.
TEST_F(CommandsRoadTest, TheCardCapsItsCommandAtEightLinesAndItsLinkOpensTheInspectorsCommands) {
  std::string longCommand = "printf start";
  for (int i = 1; i < 12; ++i) longCommand += " \\\n  && printf " + std::to_string(i);
  model.setScript({runCommand(longCommand)});
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(send("Voer de lange opdracht uit"));
  QQuickItem* card = waitShown("approvalCard");
  ASSERT_NE(card, nullptr);
  harness->settle(200);
  QQuickItem* box = testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalCommandBox"; });
  QQuickItem* command = testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalCommand"; });
  ASSERT_NE(box, nullptr);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->property("lineCount").toInt(), 12);
  const qreal line = command->property("contentHeight").toReal() / 12;
  EXPECT_LE(command->height(), 8 * line + 1) << command->height();
  EXPECT_GE(command->height(), 7 * line) << command->height();
  EXPECT_LE(box->height(), command->height() + 16 + 0.5);
  const QRectF boxBounds = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
  const QRectF textBounds = command->mapRectToScene(QRectF(0, 0, command->width(), command->height()));
  EXPECT_TRUE(boxBounds.contains(textBounds));
  harness->screenshot("commands-card-eight-lines");

  // The list above the composer works under the chat's own folder.
  QObject* inline_ = app.harness->find("commandsPanel");
  ASSERT_NE(inline_, nullptr);
  EXPECT_EQ(std::filesystem::path(inline_->property("folder").toString().toStdString()), work);

  const std::string chat = chatId();
  clickItem(testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalPanelLink"; }));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto state = app.workspace->inspectorState(chat);
    return state.open && state.panel == workspace::InspectorPanel::commands;
  }, 5000));
  QQuickItem* panel = waitShown("inspectorCommands");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(std::filesystem::path(panel->property("folder").toString().toStdString()), work);
  // The inline list did not open for it.
  EXPECT_EQ(shown("commandsPanel"), nullptr);
  harness->settle(200);
  harness->screenshot("commands-card-link-inspector");
  // The card stays until it is decided.
  ASSERT_NE(shown("approvalCard"), nullptr);
  clickItem(testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalDeny"; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 20000));
}

// Return decides a card only through the decision that has the keyboard
// focus: pressed in the composer it runs nothing; on the focused run button
// it runs the command, on the focused deny button it declines the next one.
TEST_F(CommandsRoadTest, ReturnDecidesACardOnlyOnTheFocusedDecision) {
  model.setScript({runCommand("printf een > een.txt"), runCommand("printf twee > twee.txt")});
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(send("Maak twee bestanden"));
  QQuickItem* card = waitShown("approvalCard");
  ASSERT_NE(card, nullptr);
  const auto decision = [&](const char* name) {
    return testing::findItemBelow(card, [&](QQuickItem* i) { return i->objectName() == name; });
  };

  // In the composer, Return is the composer's.
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  auto* input = chatComposer->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(input, nullptr);
  clickItem(input);
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 5000));
  QTest::keyClick(harness->window(), Qt::Key_Return);
  QTest::keyClick(harness->window(), Qt::Key_Enter);
  harness->settle(500);
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands().front().status, agent::CommandStatus::approval);
  EXPECT_FALSE(std::filesystem::exists(work / "een.txt"));
  ASSERT_NE(shown("approvalCard"), nullptr);

  // The run button, reached with the keyboard: Return runs.
  QQuickItem* run = decision("approvalRun");
  ASSERT_NE(run, nullptr);
  run->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(run->hasActiveFocus());
  QTest::keyClick(harness->window(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(work / "een.txt"); }, 20000));

  // The next card: Enter on its focused deny button declines.
  ASSERT_TRUE(QTest::qWaitFor([&] { return commands().size() == 2 && shown("approvalCard") != nullptr; }, 20000));
  card = waitShown("approvalCard");
  ASSERT_NE(card, nullptr);
  QQuickItem* deny = decision("approvalDeny");
  ASSERT_NE(deny, nullptr);
  deny->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(deny->hasActiveFocus());
  QTest::keyClick(harness->window(), Qt::Key_Enter);
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 20000));
  EXPECT_FALSE(std::filesystem::exists(work / "twee.txt"));
  ASSERT_EQ(commands().size(), 2u);
  EXPECT_EQ(commands().back().status, agent::CommandStatus::denied);
  EXPECT_TRUE(testing::ViewFaultWatch::seen().isEmpty()) << testing::ViewFaultWatch::seen().join("\n").toStdString();
}

TEST_F(CommandsRoadTest, ALocalServerShowsInThePanelAndEndsWithTheRunsStop) {
  // The server prints its address and keeps running; the model then asks
  // for a command that waits on its card, so the run is still going.
  model.setScript({ScriptedModel::toolCall(
                       "start_local_server",
                       JSONValue::object({{"command", "printf 'Listening on http://127.0.0.1:45871/\\n'; exec sleep 300"},
                                          {"purpose", "De site laten zien"}})),
                   runCommand("printf later > later.txt")});
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(send("Start de site"));
  QQuickItem* card = waitShown("approvalCard");
  ASSERT_NE(card, nullptr);
  clickItem(testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalRun"; }));

  // Running, with its address, in the panel.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto listed = commands();
    return !listed.empty() && listed.front().status == agent::CommandStatus::running && listed.front().url;
  }, 20000));
  const std::string serverId = commands().front().id;
  // The next command waits for approval: the run is still going.
  ASSERT_TRUE(QTest::qWaitFor([&] { return commands().size() == 2; }, 20000));
  clickItem(waitShown("commandsPanelButton"));
  harness->settle(200);
  // Its address opens in the built-in browser, on the chat's browser tab.
  clickItem(waitShown("commandOpen"));
  auto* browser = browser_ui::BrowserHub::shared().controller();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto state = app.workspace->inspectorState(chatId());
    return state.open && state.panel == workspace::InspectorPanel::browser;
  }, 10000));
  EXPECT_NE(app.waitShown("browserPanelView", 10000), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser->webView() != nullptr && browser->webView()->url().host() == "127.0.0.1"; }, 10000));
  EXPECT_EQ(browser->webView()->url().port(), 45871);
  harness->settle(300);
  harness->screenshot("commands-server-in-browser");

  coordinator().stop(QString::fromStdString(chatId()));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const auto& c : commands()) {
      if (c.id == serverId) return c.status != agent::CommandStatus::running && c.status != agent::CommandStatus::queued;
    }
    return false;
  }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 20000));
  const agent::ChatScope scope{coordinator().commandScope(), chatId()};
  EXPECT_TRUE(app->runtime().commands().servers(scope).empty());
}

}  // namespace
}  // namespace corvane::app
