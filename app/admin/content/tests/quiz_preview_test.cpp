// The author's preview checks the answers against the quiz's own correct
// answers: which match, the score, and what the learner is told.
#include "admin/content/quiz_preview.h"

#include <gtest/gtest.h>

#include "admin/content/quiz_document.h"
#include "admin/model/admin_tables.h"

namespace corvane::app::admin::quiz {
namespace {

using core::JSONValue;

// Each row pairs a learner's answer with the stored correct answer. Text compares case-sensitively
// and lists compare in order, yet a scalar also matches its text form, so "3" counts for 3 and
// "true" for true.
TEST(QuizPreview, AnswersMatchAsTheQuizCountsThem) {
  struct Case {
    JSONValue answer;
    JSONValue correct;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"Rood", "Rood", true},
      {"rood", "Rood", false},
      {3, 3, true},
      {"3", 3, true},  // a rating read back as text
      {3.5, 3, false},
      {true, true, true},
      {false, true, false},
      {"true", true, true},
      {JSONValue::array({"a", "b"}), JSONValue::array({"a", "b"}), true},
      {JSONValue::array({"b", "a"}), JSONValue::array({"a", "b"}), false},
      {JSONValue::array({"a"}), JSONValue::array({"a", "b"}), false},
      {JSONValue(), JSONValue::array(), true},  // nothing chosen, none correct
      {JSONValue(), "", true},
      {JSONValue(), "Rood", false},
      {JSONValue::object({{"a", 1}}), JSONValue::object({{"a", 1}}), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answerMatches(&c.answer, c.correct), c.matches) << c.answer.jsonString() << " vs " << c.correct.jsonString();
  // The rows above pass a pointer to a JSON null for an unanswered question; here there is no
  // value at all, as when the answers lack the question's name. That must not match a non-empty
  // correct answer either.
  EXPECT_FALSE(answerMatches(nullptr, "Rood"));
}

// Builds one page with three questions: a choice whose right answer is its second row, a rating
// with 6 as answer, and a comment without a correct answer. The tests address them by these
// positions, 0 to 2.
JSONValue quizWithAnswers() {
  JSONValue document = addPage(startingDocument());
  document = addQuestion(document, 0, "radiogroup", "Welke kleur heeft gras?", "Rood");
  document = addChoice(document, 0, 0);
  document = setChoiceText(document, 0, 0, 1, "Groen", "nl");
  // addChoice gives the new row a generated value, so the correct answer has to be read back from
  // the document; the label "Groen" is not what is stored.
  const JSONValue green = choiceValue((*questionAt(document, 0, 0).member("choices")->arrayValue())[1]);
  document = setCorrectAnswer(document, 0, 0, green);
  document = addQuestion(document, 0, "rating", "Hoeveel poten heeft een *kever*?", "");
  document = setCorrectAnswer(document, 0, 1, 6);
  document = addQuestion(document, 0, "comment", "Wat vond je ervan?", "");  // not checked
  return document;
}

// Stands in for the translation lookup. The brackets show that a text came through it, and they
// appear escaped in the feedback.
std::string key(const std::string& name) { return "[" + name + "]"; }

TEST(QuizPreview, TheVerdictScoresTheCheckedQuestionsAndNamesTheRightAnswer) {
  const JSONValue document = quizWithAnswers();
  // Question names are generated afresh for each document, so the answers can only be keyed by
  // names read from this one.
  const auto names = [&](int question) { return *questionAt(document, 0, question).string("name"); };
  const JSONValue green = *questionAt(document, 0, 0).member("correctAnswer");

  JSONValue answers = JSONValue::object({{names(0), green}, {names(1), 6}, {names(2), "Leuk"}});
  JSONValue verdict = previewVerdict(document, answers, "nl", key);
  EXPECT_EQ(verdict.flag("passed"), true);
  EXPECT_EQ(verdict.number("score"), 100);

  // One of the two checked questions is right, which gives 50. The comment question is left out
  // here and does not lower the score.
  answers = JSONValue::object({{names(0), green}, {names(1), 4}});
  verdict = previewVerdict(document, answers, "nl", key);
  EXPECT_EQ(verdict.flag("passed"), false);
  EXPECT_EQ(verdict.number("score"), 50);
  const std::string feedback = verdict.string("feedback").value_or("");
  EXPECT_NE(feedback.find("- ✓ Welke kleur heeft gras?"), std::string::npos) << feedback;
  // The title shows as typed, not as Markdown; the right answer is named.
  EXPECT_NE(feedback.find("- ✗ Hoeveel poten heeft een \\*kever\\*? — \\[NATIVE\\.SURVEY\\_AUTHOR\\.CORRECT\\_ANSWER\\]: 6"),
            std::string::npos)
      << feedback;
  EXPECT_EQ(feedback.find("Wat vond je ervan"), std::string::npos);

  // A wrong choice names the right one by its label.
  answers = JSONValue::object({{names(0), "Rood"}, {names(1), 6}});
  verdict = previewVerdict(document, answers, "nl", key);
  // The stored answer is a generated value, so finding "Groen" proves that it was turned back into
  // the choice's text.
  EXPECT_NE(verdict.string("feedback")->find(": Groen"), std::string::npos) << *verdict.string("feedback");
}

TEST(QuizPreview, AQuizWithoutCorrectAnswersPassesAndSaysSo) {
  const JSONValue document = addQuestion(addPage(startingDocument()), 0, "text", "Naam?", "");
  const JSONValue verdict = previewVerdict(document, JSONValue::object(), "nl", key);
  EXPECT_EQ(verdict.flag("passed"), true);
  EXPECT_EQ(verdict.number("score"), 100);
  // The comparison is exact: the feedback holds this message alone, with no line for the unchecked
  // question.
  EXPECT_EQ(verdict.string("feedback"), "\\[NATIVE\\.SURVEY\\_AUTHOR\\.PREVIEW\\_NOTHING\\_TO\\_CHECK\\]");
}

}  // namespace
}  // namespace corvane::app::admin::quiz
