/*
 * Runs one question through the real prompt view: text typed in the QML field goes to the prompt
 * model, the coordinator starts a run, and a scripted model's answer comes back to the screen. The
 * script and the default model are set before the question is sent, so the run has something to
 * answer with.
 */
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "chat_run_harness.h"
#include "chatrun/chat_prompt_model.h"
#include "chatrun/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::chatrun::testing {
namespace {

TEST(PromptView, ShowsTheStreamedAnswerOfTheScriptedModel) {
  // Created before the view, so warnings raised while the QML loads are caught as well.
  app::testing::WarningCollector warnings;
  ChatRunHarness h(true);
  h.createChat("chat-view");
  h.coordinator().setDefaultModel(h.model());
  h.script({ScriptedTurn::answer("Hallo! Ik ben je lokale assistent en werk in de goedgekeurde map.")});
  ChatPromptModel prompt(h.coordinator(), "chat-view");

  app::testing::ViewHarness view;
  registerChatRunQml(view.engine());
  QObject* root = view.load(QUrl("qrc:/Corvane/ChatRun/PromptView.qml"),
                            {{"prompt", QVariant::fromValue(static_cast<QObject*>(&prompt))}}, {720, 420});
  ASSERT_NE(root, nullptr) << view.errors().join("\n").toStdString();
  QObject* field = view.find("promptField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("Stel een vraag…"));

  field->setProperty("text", QStringLiteral("Wie ben jij?"));
  // Raises the field's accepted signal by name, as pressing Enter would, without needing keyboard
  // focus.
  QMetaObject::invokeMethod(field, "accepted");
  // The run counts as running at once, before any answer has arrived.
  EXPECT_TRUE(prompt.running());
  ASSERT_TRUE(h.waitForRuns(1));
  // The run has ended, but bindings still need the event loop to bring the answer to the screen.
  view.settle();

  EXPECT_EQ(view.find("answer")->property("text").toString(),
            QStringLiteral("Hallo! Ik ben je lokale assistent en werk in de goedgekeurde map."));
  EXPECT_EQ(field->property("text").toString(), QString());
  EXPECT_FALSE(prompt.running());
  const QImage shot = view.screenshot("chatrun-prompt-view");
  EXPECT_EQ(shot.width(), 720);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::chatrun::testing
