/*
 * Tests a quiz from its JSON definition to the submitted answers. setQuiz gives the model the
 * questions, any saved answers and a lock; the model turns them into a flat list of items for the
 * view and collects answers by question name. Submitting opens once the required questions have an
 * answer and sends the answers out as JSON. A locked or already submitted quiz is read-only. The
 * final test shows a filled-in model in the QML page.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "rendering/quiz_model.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::rendering {
namespace {

chatmodel::NativeQuiz fixtureQuiz() {
  // In a raw string the backslashes reach the parser as written, so each double one is a JSON
  // escape: "\\nu" arrives in the title as \nu. q1 and q3 are the required questions that the
  // tests below count on.
  auto quiz = chatmodel::NativeQuiz::tryParse(R"({
    "title": "Photosynthesis check",
    "description": "Three short questions about $6\\,CO_2$ and light.",
    "pages": [{"name": "p1", "title": "Photosynthesis check", "elements": [
      {"name": "q1", "type": "radiogroup", "title": "Where do the light reactions take place?", "isRequired": true,
       "choices": ["thylakoid", "stroma", "nucleus"]},
      {"name": "q2", "type": "checkbox", "title": "Which are products?", "choices": ["oxygen", "glucose", "salt"]},
      {"name": "q3", "type": "boolean", "title": "Is chlorophyll green?", "isRequired": true},
      {"name": "q4", "type": "rating", "title": "How sure are you?"},
      {"name": "q5", "type": "comment", "title": "Explain $E = h\\nu$ in your own words."}]}]})");
  EXPECT_TRUE(quiz);
  return *quiz;
}

TEST(QuizModel, ItemsAndControls) {
  QuizModel model;
  model.setQuiz(fixtureQuiz(), std::nullopt, false);
  const QVariantList items = model.items();
  // Title, description and five questions make 7, so question n stands at index n + 1: items[2] is
  // q1 and items[4] is q3.
  ASSERT_EQ(items.size(), 7);  // the page title equals the quiz title and is left out
  EXPECT_EQ(items[0].toMap()["kind"], "title");
  EXPECT_EQ(items[1].toMap()["kind"], "description");
  // The star marks a required question.
  EXPECT_TRUE(items[2].toMap()["plain"].toString().endsWith(" *"));
  EXPECT_EQ(items[2].toMap()["control"], "radio");
  EXPECT_EQ(items[4].toMap()["control"], "boolean");
  // Types without a control of their own fall back to a text field. "Rating" does too, because the
  // type names are matched with their case.
  EXPECT_EQ(quizControl("short"), "text");
  EXPECT_EQ(quizControl("Rating"), "text");
}

TEST(QuizModel, AnswersAndCompleteness) {
  QuizModel model;
  model.setQuiz(fixtureQuiz(), std::nullopt, false);
  EXPECT_FALSE(model.canSubmit());
  // One of the two required answers is not enough; q3 has to be given too.
  model.setText("q1", "stroma");
  EXPECT_FALSE(model.canSubmit());
  model.setBoolean("q3", 1);
  EXPECT_TRUE(model.canSubmit());
  model.setBoolean("q3", -1);  // no selection removes the answer
  EXPECT_FALSE(model.canSubmit());
  // 0 is the answer "no" and differs from -1, so from here on only the blank q1 holds the quiz
  // back.
  model.setBoolean("q3", 0);
  model.setText("q1", "  ");
  EXPECT_FALSE(model.canSubmit());  // blank text does not count
  model.setText("q1", "thylakoid");

  // Ticking glucose again after removing it must not leave a duplicate. The result is oxygen,
  // glucose, which is both the order of the last ticks and that of the quiz's choices.
  model.setChecked("q2", "glucose", true);
  model.setChecked("q2", "oxygen", true);
  model.setChecked("q2", "glucose", false);
  model.setChecked("q2", "glucose", true);
  EXPECT_EQ(std::get<chatmodel::QuizAnswer::Choices>(model.answers().at("q2").value()),
            (chatmodel::QuizAnswer::Choices{"oxygen", "glucose"}));
  // A rating of 6 is not taken, and 0 is what an unrated question reports.
  model.setRating("q4", 6);
  EXPECT_EQ(model.ratingAnswer("q4"), 0);
  model.setRating("q4", 4);

  QSignalSpy submitted(&model, &QuizModel::submitRequested);
  model.submit();
  ASSERT_EQ(submitted.count(), 1);
  // Each answer keeps its JSON type: string, array, boolean, number. The unanswered q5 is left out
  // and does not hold back the submit.
  EXPECT_EQ(submitted[0][0].toString().toStdString(),
            R"({"q1":"thylakoid","q2":["oxygen","glucose"],"q3":false,"q4":4})");
}

TEST(QuizModel, LockedAndSubmittedAreReadOnly) {
  QuizModel model;
  model.setQuiz(fixtureQuiz(), std::nullopt, true);
  // The lock makes the setter do nothing, so no answer is stored.
  model.setText("q1", "stroma");
  EXPECT_TRUE(model.answers().empty());
  // Passing saved answers is what makes the quiz count as submitted, even with the lock off. The
  // star of required questions goes as well.
  chatmodel::QuizAnswers saved{{"q1", chatmodel::QuizAnswer::text("stroma")}};
  model.setQuiz(fixtureQuiz(), saved, false);
  EXPECT_TRUE(model.submitted());
  EXPECT_EQ(model.textAnswer("q1"), "stroma");
  EXPECT_FALSE(model.items()[2].toMap()["plain"].toString().endsWith(" *"));
  EXPECT_FALSE(model.canSubmit());
}

TEST(QuizView, LoadsWithoutWarnings) {
  // Declared before the harness so that it is destroyed after it; the view holds a plain pointer
  // to this model.
  QuizModel model;
  model.setQuiz(fixtureQuiz(), std::nullopt, false);
  model.setText("q1", "thylakoid");
  model.setChecked("q2", "oxygen", true);
  model.setBoolean("q3", 1);
  model.setRating("q4", 4);
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  app::registerQmlModules(harness.engine());
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/QuizViewPage.qml"),
                               {{"quiz", QVariant::fromValue<QObject*>(&model)}}, {760, 900});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle(300);
  auto* submit = harness.find("quizSubmit");
  ASSERT_NE(submit, nullptr);
  // Enabled from the start, because q1 and q3 were answered before the page was loaded.
  EXPECT_TRUE(submit->property("enabled").toBool());
  harness.screenshot("quiz-view");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::rendering
