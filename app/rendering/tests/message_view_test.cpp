/*
 * Drives MessageViewModel on its own and then inside MessageView.qml. A test hands the model a
 * message with setMessage and, where permissions matter, the state of the chat with setContext; it
 * then calls an action and looks at signals, properties or the clipboard. An action the state
 * forbids leaves its request signal silent. The last test loads the view, swaps in a failed
 * message and expects the buttons to follow without a QML warning.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

#include "rendering/message_view_model.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::rendering {
namespace {

// CORVANE_RENDERING_TEST_DATA has to be defined as a string literal, because it is joined to the
// file name at compile time.
chatmodel::ChatMessage fixtureMessage() {
  QFile file(QStringLiteral(CORVANE_RENDERING_TEST_DATA "/fixture_answer.md"));
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function that returns
  // a message cannot do.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  chatmodel::ChatMessage message;
  message.id = "m1";
  message.prompt = "Can you explain photosynthesis briefly, with the formula?";
  message.response = file.readAll().toStdString();
  message.status = "afgerond";
  message.label = "Model A";
  message.modelIdentifier = "model-a";
  return message;
}

TEST(MessageViewModel, ExportNeedsAnOnlineChatAndSuggestsAName) {
  MessageViewModel model;
  model.setMessage(fixtureMessage());
  model.setContext({"chat1", true}, {true, true, false, true, false});
  QSignalSpy exports(&model, &MessageViewModel::exportRequested);
  QSignalSpy notices(&model, &MessageViewModel::noticeRequested);
  model.exportAs("pdf");
  ASSERT_EQ(exports.count(), 1);
  EXPECT_EQ(exports[0][1].toString(), "Photosynthesis in short.pdf");
  // An id that begins with "offline-" marks an offline chat. The same call now gives a notice in
  // place of a request, so the export count stays at 1.
  model.setContext({"offline-1", true}, {true, true, false, true, false});
  model.exportAs("pdf");
  EXPECT_EQ(exports.count(), 1);
  EXPECT_EQ(notices.count(), 1);
}

// The earlier answers of the message, an answer with the current one's text
// too (a regeneration that said the same is an answer of its own); a failed
// one is not offered.
TEST(MessageViewModel, OffersTheFinishedEarlierVersionsAndRefusesAChoiceWhileTheChatRuns) {
  MessageViewModel model;
  chatmodel::ChatMessage message = fixtureMessage();
  chatmodel::MessageVersion same{"v1", message.modelIdentifier, "Model A", message.response, std::nullopt, "afgerond", {}, std::nullopt};
  chatmodel::MessageVersion earlier{"v2", "model-b", "Model B", "An older\nanswer", std::nullopt, "afgerond", {}, std::nullopt};
  chatmodel::MessageVersion failed{"v3", "model-b", "Model B", "Broken", std::nullopt, "error", {}, std::nullopt};
  message.versions = {same, earlier, failed};
  model.setMessage(message);
  model.setContext({"chat1", true}, {true, false, false, true, false});
  std::vector<std::string> chosen;
  // A lambda connected without a receiver object runs directly in the emitting call, so chosen is
  // up to date as soon as chooseVersion returns.
  QObject::connect(&model, &MessageViewModel::versionRequested,
                   [&](const chatmodel::MessageVersion& version) { chosen.push_back(version.id); });
  const QVariantList items = model.versionItems();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].toMap()["id"].toString(), QStringLiteral("v1"));
  EXPECT_EQ(items[1].toMap()["id"].toString(), QStringLiteral("v2"));
  // The line break becomes a space, and the ellipsis is added even though the text fits whole.
  EXPECT_EQ(items[1].toMap()["text"].toString(), QStringLiteral("Model B \u2014 An older answer\u2026"));
  model.chooseVersion("v3");  // a failed answer is not offered
  model.chooseVersion("v2");
  EXPECT_EQ(chosen, (std::vector<std::string>{"v2"}));
  // The chat's fourth field and the last action flag both say that the chat runs. The choice that
  // was accepted above now emits nothing.
  model.setContext({"chat1", true, false, true}, {true, false, false, true, true});
  model.chooseVersion("v2");
  EXPECT_EQ(chosen.size(), 1u);
}

TEST(MessageViewModel, RestoreIsAskedOnlyWhenAllowedAndTheChatIsIdle) {
  MessageViewModel model;
  model.setMessage(fixtureMessage());
  model.setContext({"chat1", true}, {true, false, false, true, false});
  QSignalSpy restores(&model, &MessageViewModel::restoreRequested);
  // Being the last message of an idle chat is not enough: restoring stays hidden, and restore()
  // silent, until setRestoreAllowed(true).
  EXPECT_FALSE(model.restoreShown());
  model.restore();
  EXPECT_EQ(restores.count(), 0);
  model.setRestoreAllowed(true);
  EXPECT_TRUE(model.restoreShown());
  EXPECT_TRUE(model.restoreEnabled());
  model.restore();
  EXPECT_EQ(restores.count(), 1);
  // While the chat runs the action stays shown but is disabled. A direct call to restore() is
  // refused as well, so the rule does not depend on the view.
  model.setContext({"chat1", true, false, true}, {true, false, false, true, true});
  EXPECT_TRUE(model.restoreShown());
  EXPECT_FALSE(model.restoreEnabled());
  model.restore();
  EXPECT_EQ(restores.count(), 1);
}

TEST(MessageViewModel, CopiesThePromptOrItsPlaceholder) {
  MessageViewModel model;
  auto message = fixtureMessage();
  model.setMessage(message);
  model.copyPrompt();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), message.prompt);
  message.prompt.clear();
  model.setMessage(message);
  model.copyPrompt();
  EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
  // Without a prompt there is no section to show.
  EXPECT_FALSE(model.hasPromptSection());
}

TEST(MessageViewModel, LongPromptsCollapseToSixLines) {
  MessageViewModel model;
  auto message = fixtureMessage();
  // One character over the limit; the 600 further down sit exactly on it and do not count as long.
  message.prompt = std::string(601, 'x');
  model.setMessage(message);
  EXPECT_TRUE(model.promptLong());
  EXPECT_EQ(model.promptLineLimit(), 6);
  model.togglePromptExpanded();
  // A limit of 0 marks the expanded prompt.
  EXPECT_EQ(model.promptLineLimit(), 0);
  message.prompt = std::string(600, 'x');
  model.setMessage(message);
  EXPECT_FALSE(model.promptLong());
}

TEST(MessageView, RendersAnAnswerWithItsActions) {
  MessageViewModel model;  // outlives the view
  // Made before the view is loaded, so that warnings raised during loading are caught too.
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  // The QML file resolves its imports while loading, so the modules have to be registered with
  // this engine first.
  app::registerQmlModules(harness.engine());
  model.setMessage(fixtureMessage());
  model.setContext({"chat1", true}, {true, true, false, true, false});
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/MessageView.qml"),
                               {{"model", QVariant::fromValue<QObject*>(&model)}}, {900, 1200});
  // Stops here with the loader's own errors, since the look-ups below would fail without telling
  // why.
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle(300);
  EXPECT_NE(harness.find("promptBubble"), nullptr);
  for (const char* action : {"action_copy", "action_annotate", "action_regenerate", "action_readAloud", "action_export"}) {
    EXPECT_NE(harness.find(action), nullptr) << action;
  }
  harness.screenshot("message-view");

  // The loaded view stays and its message alone is replaced, which tests that the bindings follow
  // a change and not just the first build.
  auto failed = fixtureMessage();
  failed.status = "error";
  failed.response = "";
  model.setMessage(failed);
  harness.settle(100);
  auto* error = harness.find("errorLabel");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->property("visible").toBool());
  // The button is expected to be gone from the view, not merely hidden.
  EXPECT_EQ(harness.find("action_copy"), nullptr);
  // Checked last, so that it covers both the finished and the failed message.
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::rendering
