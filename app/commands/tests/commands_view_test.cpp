// The command views on the real run coordinator: the approval card of a
// waiting command and its decisions, the commands panel with a running and
// a finished command, and the command safety settings of the folder.
#include <gtest/gtest.h>

#include <map>

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include "chatrun/chat_run_coordinator.h"
#include "commands/qml_registration.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/commands/command_manager.h"
#include "corvane/core/data_protection.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::commands_ui {
namespace {

using agent::CommandEvent;
using agent::CommandStatus;
using agent::DesktopCommand;

// Takes the text for a key from the English catalog and fills in its placeholders. With no
// catalog, or a key the catalog lacks, the key itself comes back, so a missing translation shows
// up as readable text and not as a crash. The fixture hands this to the coordinator as its text
// service, and the tests build their expected wording with it.
std::string english(std::string_view key, const foundation::TextParams& params) {
  const auto catalog = foundation::TranslationCatalogs::shared().catalog("en");
  const std::string* text = catalog != nullptr ? catalog->find(key) : nullptr;
  return text != nullptr ? foundation::fillPlaceholders(*text, params) : std::string(key);
}

// Puts the command views on a real coordinator whose commands arrive by hand: a test feeds states
// through applyCommandEvent, loads the view, clicks in it, then reads the outcome from the
// approval center, the manager or the view itself. No model takes part. The helpers item() and
// click() use the harness, which is null until load() has run.
class CommandsViewTest : public ::testing::Test {
 protected:
  CommandsViewTest() {
    // The folder has to be on disk before its root is approved. The string approveRoot returns is
    // kept, as both the commands and the settings lookup name the folder by it.
    std::filesystem::create_directories(folder);
    approved = store.approveRoot(folder.string());
    commands::CommandManagerConfiguration configuration;
    configuration.readLoginShellPath = false;
    // A fixed answer in place of what this machine offers: the sandbox counts as available, so the
    // tests see the same switches on a machine that has none.
    configuration.sandboxOverride = agent::SandboxInfo{true, std::string("bubblewrap"), std::nullopt};
    manager = std::make_unique<commands::CommandManager>(std::move(configuration));
    chatrun::ChatRunCoordinator::Services services;
    // The services hold plain pointers into the fixture, so the store, the approvals and the
    // manager must outlive the coordinator.
    services.store = &store;
    services.approvals = &approvals;
    services.commands = manager.get();
    services.context.uid = "anna";
    services.context.tenant.tenant = "school";
    services.text = english;
    coordinator = std::make_unique<chatrun::ChatRunCoordinator>(std::move(services));
  }

  // Builds a command with the fields the tests share. Its chat id is the one load() gives the view
  // and the one the events are applied under; all three have to agree. It starts out as sandboxed,
  // and a test sets any further field itself before sending the state.
  DesktopCommand command(std::string id, std::string text, CommandStatus status) const {
    DesktopCommand c;
    c.id = std::move(id);
    c.chatId = "chat-1";
    c.command = std::move(text);
    c.workspace = approved;
    c.status = status;
    c.sandboxed = true;
    return c;
  }

  QObject* load() {
    harness = std::make_unique<app::testing::ViewHarness>();
    // The command types are registered on this harness's own engine, and before the load, because
    // the QML file is resolved against them.
    registerCommandsQml(harness->engine());
    QObject* view = harness->load(QUrl("qrc:/Corvane/Commands/ChatCommands.qml"),
                                  {{"coordinator", QVariant::fromValue(static_cast<QObject*>(coordinator.get()))},
                                   {"chatId", QStringLiteral("chat-1")}},
                                  {760, 620});
    harness->settle(200);
    return view;
  }

  // Finds a visible item by its object name. A null result means either absent or hidden, which is
  // what the tests rely on when they expect a card or panel to be gone.
  QQuickItem* item(const QString& name) const {
    return app::testing::findItemBelow(harness->window()->contentItem(),
                                       [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
  }

  // Sends a real mouse click to the window at the middle of the item, so the item has to be on
  // screen and uncovered to receive it. The assertion on null leaves only this helper: the test is
  // marked as failed but goes on with its next line.
  void click(QQuickItem* target) {
    ASSERT_NE(target, nullptr);
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
  }

  // Members are destroyed from the bottom up, so this order matters: the harness goes first, while
  // the coordinator its view points at still exists, then the coordinator, then the services it
  // points at. The folder path is also built from the temp directory declared before it.
  app::UiThreadPoster poster;
  corvane::testing::TempDir temp;
  std::filesystem::path folder = temp.path() / "site";
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  std::string approved;
  agent::ApprovalCenter approvals;
  std::unique_ptr<commands::CommandManager> manager;
  std::unique_ptr<chatrun::ChatRunCoordinator> coordinator;
  std::unique_ptr<app::testing::ViewHarness> harness;
};

TEST_F(CommandsViewTest, TheApprovalCardShowsTheCommandAndHandsEveryDecisionToTheCoordinator) {
  // Made before the view loads, so that warnings from the loading itself are collected too. The
  // check at the end looks only at those that name a qrc file.
  app::testing::WarningCollector warnings;
  DesktopCommand waiting = command("cmd-wait", "npm install\tleft-pad", CommandStatus::approval);
  waiting.purpose = "Install the dependencies of the site.";
  waiting.network = true;
  // The trust offer and the prefix rule are what the card's two remembering buttons, checked
  // below, stand for.
  waiting.trustOffer = DesktopCommand::TrustOffer::available;
  waiting.ruleOptions = std::vector<agent::CommandRuleOption>{{agent::CommandRuleKind::prefix, {"npm", "install"}}};
  coordinator->applyCommandEvent(CommandEvent::state(waiting), "chat-1");
  ASSERT_NE(load(), nullptr) << harness->errors().join("\n").toStdString();

  QQuickItem* card = item("approvalCard");
  ASSERT_NE(card, nullptr);
  auto* box = app::testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalCommand"; });
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->property("text").toString(), QStringLiteral("npm install\\u0009left-pad"));
  auto* chips = app::testing::findItemBelow(card, [](QQuickItem* i) { return i->objectName() == "approvalChips"; });
  EXPECT_EQ(chips->property("text").toString().toStdString(),
            english("DESKTOP_COMMAND_SAFETY.CHIP.SANDBOX_ON", {}) + " \u00B7 " +
                english("DESKTOP_COMMAND_SAFETY.CHIP.NETWORK_ON", {}));
  EXPECT_NE(item("approvalTrust"), nullptr);
  EXPECT_NE(item("approvalAlwaysAllow"), nullptr);
  EXPECT_EQ(item("approvalSandboxAuto"), nullptr);
  harness->screenshot("commands-approval-card");

  // Trusting the project approves and remembers; the card stays until the
  // command's next state arrives.
  click(item("approvalTrust"));
  // The click leaves its answer in the approval center under the command's id. It does not change
  // the command's state in the coordinator, so the card is still there afterwards.
  const auto decision = approvals.decision("cmd-wait");
  EXPECT_TRUE(decision.approved);
  EXPECT_EQ(decision.remember, agent::CommandRemember::trustProject);
  EXPECT_NE(item("approvalCard"), nullptr);
  // The same id with a new status replaces the waiting state; this is what takes the card away.
  coordinator->applyCommandEvent(CommandEvent::state(command("cmd-wait", "npm install\tleft-pad", CommandStatus::running)),
                                 "chat-1");
  harness->settle(100);
  EXPECT_EQ(item("approvalCard"), nullptr);
  EXPECT_TRUE(warnings.warnings().filter("qrc:/").isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(CommandsViewTest, DenyAnswersNoWithoutRemembering) {
  // The event only places a state in the coordinator; the test itself starts no command.
  coordinator->applyCommandEvent(CommandEvent::state(command("cmd-no", "rm -rf build", CommandStatus::approval)), "chat-1");
  ASSERT_NE(load(), nullptr);
  click(item("approvalDeny"));
  const auto decision = approvals.decision("cmd-no");
  EXPECT_FALSE(decision.approved);
  // An empty value, as opposed to trustProject above: the refusal counts for this one command.
  EXPECT_FALSE(decision.remember.has_value());
}

TEST_F(CommandsViewTest, ThePanelListsTheNewestCommandFirstUnderTheFolderSafety) {
  app::testing::WarningCollector warnings;
  DesktopCommand finished = command("cmd-1", "npm test", CommandStatus::completed);
  finished.output = "> site@1.0.0 test\n> vitest run\n\n 12 passed (12)\n";
  finished.exitCode = 0;
  DesktopCommand server = command("cmd-2", "npm run dev", CommandStatus::running);
  server.server = true;
  server.url = "http://127.0.0.1:5173/";
  server.output = "VITE v5.0.0  ready in 312 ms\n\n  Local:   http://127.0.0.1:5173/\n";
  server.approval = DesktopCommand::Approval::rule;
  // The finished command is applied first and the server second, so newest first means the
  // server's title has to be on top.
  coordinator->applyCommandEvent(CommandEvent::state(finished), "chat-1");
  coordinator->applyCommandEvent(CommandEvent::state(server), "chat-1");
  ASSERT_NE(load(), nullptr) << harness->errors().join("\n").toStdString();
  ASSERT_EQ(item("commandsPanel"), nullptr);  // closed until asked for
  click(item("commandsPanelButton"));
  harness->settle(200);
  ASSERT_NE(item("commandsPanel"), nullptr);
  EXPECT_EQ(item("commandsEmpty"), nullptr);

  // Top to bottom on the screen.
  std::map<qreal, QString> titles;
  // The search serves as a walk here: the callback returns false for each item, so nothing matches
  // and the whole tree is visited. The map sorts the titles by their height in the scene; two at
  // exactly the same height would leave only one.
  app::testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* i) {
    if (i->objectName() == "commandTitle") titles[i->mapToScene(QPointF(0, 0)).y()] = i->property("text").toString();
    return false;
  });
  std::vector<QString> order;
  for (const auto& [y, title] : titles) order.push_back(title);
  EXPECT_EQ(order, (std::vector<QString>{"npm run dev", "npm test"}));
  // The running server is open with its output and stop button; the
  // finished command is closed.
  EXPECT_NE(item("commandStop"), nullptr);
  EXPECT_NE(item("commandOpen"), nullptr);
  EXPECT_NE(item("commandOutput"), nullptr);
  harness->screenshot("commands-panel");

  // Its stop goes to the command manager (which knows no such command here).
  click(item("commandStop"));
  EXPECT_TRUE(warnings.warnings().filter("qrc:/").isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// Output streaming into a command and a second command arriving change the
// cards and rows in place: the delegates on screen stay (with a row the user
// closed still closed), rather than the whole list being made again while
// its layout arranges it.
TEST_F(CommandsViewTest, UpdatesKeepTheCardsAndRowsOnScreen) {
  app::testing::WarningCollector warnings;
  DesktopCommand first = command("cmd-1", "npm run dev", CommandStatus::running);
  first.output = "starting\n";
  coordinator->applyCommandEvent(CommandEvent::state(first), "chat-1");
  coordinator->applyCommandEvent(CommandEvent::state(command("cmd-2", "npm test", CommandStatus::approval)), "chat-1");
  ASSERT_NE(load(), nullptr) << harness->errors().join("\n").toStdString();
  click(item("commandsPanelButton"));
  harness->settle(100);
  // The item named `name` that holds an item named `part` showing `text`.
  auto holding = [&](const QString& name, const QString& part, const QString& text) {
    // Matches the outer item by what it contains, since cards and rows share their object names
    // and only the command text tells them apart. It returns the outer item, not the text.
    return app::testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* i) {
      if (i->objectName() != name || !i->isVisible()) return false;
      return app::testing::findItemBelow(i, [&](QQuickItem* t) {
               return t->objectName() == part && t->property("text").toString() == text;
             }) != nullptr;
    });
  };
  auto cardFor = [&](const QString& text) { return holding("approvalCard", "approvalCommand", text); };
  auto rowFor = [&](const QString& text) { return holding("commandRow", "commandTitle", text); };
  // A QPointer turns null when its item is deleted, so a delegate that was made again can be
  // noticed without touching freed memory.
  QPointer<QQuickItem> card = cardFor("npm test");
  QPointer<QQuickItem> server = rowFor("npm run dev");
  ASSERT_NE(card, nullptr);
  ASSERT_NE(server, nullptr);
  // The user closes the running server's row.
  ASSERT_TRUE(server->property("expanded").toBool());
  click(app::testing::findItemBelow(server, [](QQuickItem* i) { return i->objectName() == "commandTitle"; }));
  ASSERT_FALSE(server->property("expanded").toBool());

  // The event carries the whole output so far, not just the new line, under the same id as before.
  first.output += "ready on http://127.0.0.1:5173/\n";
  coordinator->applyCommandEvent(CommandEvent::state(first), "chat-1");
  coordinator->applyCommandEvent(CommandEvent::state(command("cmd-3", "npm run lint", CommandStatus::approval)), "chat-1");
  harness->settle(100);

  EXPECT_EQ(card.data(), cardFor("npm test")) << "the waiting card was made again";
  EXPECT_EQ(server.data(), rowFor("npm run dev")) << "the server's row was made again";
  // Two nulls would pass the comparison above, so the row is also checked to be alive before its
  // property is read.
  ASSERT_FALSE(server.isNull());
  EXPECT_FALSE(server->property("expanded").toBool());
  EXPECT_NE(cardFor("npm run lint"), nullptr);
  EXPECT_NE(rowFor("npm run lint"), nullptr);

  // Decided and running, its card goes; the other stays as it was.
  QPointer<QQuickItem> second = cardFor("npm run lint");
  // Only cmd-2 changes here. The card for cmd-3 must remain the very same item, even though the
  // one beside it is removed.
  coordinator->applyCommandEvent(CommandEvent::state(command("cmd-2", "npm test", CommandStatus::running)), "chat-1");
  harness->settle(100);
  EXPECT_EQ(cardFor("npm test"), nullptr);
  ASSERT_FALSE(second.isNull());
  EXPECT_EQ(second.data(), cardFor("npm run lint"));
  EXPECT_TRUE(warnings.warnings().filter("qrc:/").isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(CommandsViewTest, TheSafetySectionOpensOnTheFolderSettings) {
  app::testing::WarningCollector warnings;
  coordinator->applyCommandEvent(CommandEvent::state(command("cmd-1", "make", CommandStatus::completed)), "chat-1");
  ASSERT_NE(load(), nullptr);
  click(item("commandsPanelButton"));
  harness->settle(100);
  QQuickItem* section = item("commandSafetySection");
  ASSERT_NE(section, nullptr);
  auto* title = app::testing::findItemBelow(section, [](QQuickItem* i) { return i->objectName() == "commandSafetyTitle"; });
  click(title);
  auto* form = section->property("settings").value<QObject*>();
  ASSERT_NE(form, nullptr);
  // The settings arrive after the section opens, so the test waits for them, and on a timeout
  // prints the folder and the form's own error.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->property("loaded").toBool(); }, 5000))
      << form->property("folder").toString().toStdString() << " " << form->property("error").toString().toStdString();
  EXPECT_TRUE(section->property("expanded").toBool());
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("mode_ask") != nullptr; }, 5000));
  // Nothing has been saved for this folder yet, so asking is the mode it starts with.
  EXPECT_TRUE(item("mode_ask")->property("checked").toBool());
  EXPECT_TRUE(item("useSandbox")->property("enabled").toBool());
  harness->settle(100);
  harness->screenshot("commands-safety-settings");
  // Switching the sandbox off is saved and shown.
  click(item("useSandbox"));
  // The form's value is awaited first; the switch is looked up again afterwards to see that it
  // follows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->property("useSandbox").toBool(); }, 5000));
  harness->settle(50);
  EXPECT_FALSE(item("useSandbox")->property("checked").toBool());
  // The network switch follows the sandbox: off without it.
  EXPECT_FALSE(item("allowNetwork")->property("enabled").toBool());
  // Read back through the manager with the same scope, folder and store, which shows that the
  // change was stored and not merely displayed.
  const auto stored = manager->folderSettings(coordinator->commandScope(), approved, store);
  EXPECT_FALSE(stored.settings.useSandbox);
  EXPECT_TRUE(warnings.warnings().filter("qrc:/").isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::commands_ui
