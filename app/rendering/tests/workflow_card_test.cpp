/*
 * Checks the card with which a user answers a workflow that waits for approval or for leave to
 * continue. Each answer leaves the card through one signal, holding a map with the choice and its
 * text, and that text again as second argument. A spy on the signal shows both what is sent and
 * that nothing goes out for blank input.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "rendering/workflow_card_model.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::rendering {
namespace {

chatmodel::WorkflowStepInfo approvalStep() {
  chatmodel::WorkflowStepInfo step;
  step.type = "approval";
  step.approvalQuestion = "Send the summary to the class?";
  step.approvalContext = "The summary has **3** parts.";
  // The second choice has an empty label on purpose, to reach the default text.
  step.choices = {{"yes", "Send it"}, {"no", ""}};
  return step;
}

TEST(WorkflowCards, ApprovalAnswers) {
  WorkflowCardModel card;
  card.setStep(approvalStep(), WorkflowCardModel::Kind::Approval);
  QSignalSpy answers(&card, &WorkflowCardModel::respond);
  EXPECT_EQ(card.yesText(), "Send it");
  EXPECT_NE(card.noText(), "");  // an empty label falls back to the default text
  card.choose("yes");
  ASSERT_EQ(answers.count(), 1);
  EXPECT_EQ(answers[0][0].toMap()["choice"], "yes");
  EXPECT_EQ(answers[0][0].toMap()["text"], "Send it");
  EXPECT_EQ(answers[0][1], "Send it");

  card.setCustom(" \t ");
  // Spaces and tabs alone count as blank, so the button stays off.
  EXPECT_FALSE(card.canSend());
  // Line breaks are not trimmed for the button; sending trims them.
  card.setCustom(" \n ");
  EXPECT_TRUE(card.canSend());
  // Trimming now removes the line break too, nothing is left, and the count stays at 1.
  card.submitCustom();
  EXPECT_EQ(answers.count(), 1);
  card.setCustom("   ");
  EXPECT_FALSE(card.canSend());
  card.submitCustom();
  EXPECT_EQ(answers.count(), 1);
  EXPECT_EQ(card.custom(), "   ");  // nothing sent, field kept
  card.setCustom("  only to the teacher \n");
  card.submitCustom();
  ASSERT_EQ(answers.count(), 2);
  // Text of the user's own goes out as a "no" with the trimmed text as its reason, and the field
  // is emptied only after such a send.
  EXPECT_EQ(answers[1][0].toMap()["choice"], "no");
  EXPECT_EQ(answers[1][1], "only to the teacher");
  EXPECT_TRUE(card.custom().isEmpty());
}

TEST(WorkflowCards, ContinueAndStop) {
  WorkflowCardModel card;
  // This kind needs no step; both answers get their text from the card itself.
  card.setStep(std::nullopt, WorkflowCardModel::Kind::Continue);
  QSignalSpy answers(&card, &WorkflowCardModel::respond);
  card.continueRun();
  card.stopRun();
  ASSERT_EQ(answers.count(), 2);
  EXPECT_EQ(answers[0][0].toMap()["choice"], "continue");
  EXPECT_EQ(answers[1][0].toMap()["choice"], "stop");
  EXPECT_EQ(answers[1][0].toMap()["text"], answers[1][1]);
}

TEST(WorkflowCards, ViewLoads) {
  WorkflowCardModel card;
  card.setStep(approvalStep(), WorkflowCardModel::Kind::Approval);
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  app::registerQmlModules(harness.engine());
  ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Rendering/WorkflowActionCard.qml"),
                         {{"card", QVariant::fromValue<QObject*>(&card)}}, {600, 260}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  // Finding this button shows that the card's approval form was built, beyond the view having
  // loaded.
  EXPECT_NE(harness.find("approveButton"), nullptr);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::rendering
