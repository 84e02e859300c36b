// The quiz author over a held document, as the video editor hands it: the
// selection that the question editor follows through adds, moves and
// deletes, the editor's view of a question, the language it edits in and
// the limits of its controls.
#include "admin/content/quiz_author_model.h"

#include <gtest/gtest.h>

#include "admin/content/quiz_document.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

QString q(const std::string& text) { return QString::fromStdString(text); }

struct Held {
  JSONValue document;  // null until the first write, as in a new record
  int writes = 0;
  QuizAuthorModel author{[this] { return document; },
                         [this](JSONValue next) {
                           document = std::move(next);
                           ++writes;
                         },
                         [](const std::string& key) -> std::string {
                           if (key == "NATIVE.SURVEY_AUTHOR.TITLE") return "Nieuwe vraag";
                           return key.starts_with("NATIVE.SURVEY_AUTHOR.RATING") ? key : "Keuze";
                         }};
};

QStringList titles(const QuizAuthorModel& author, int page = 0) {
  QStringList out;
  for (const auto& question : author.pages().at(page).toMap().value("questions").toList())
    out.push_back(question.toMap().value("title").toString());
  return out;
}

TEST(QuizAuthorModelTest, AStartingDocumentShowsNoPagesAndIsStoredOnTheFirstWrite) {
  Held held;
  EXPECT_TRUE(held.author.pages().isEmpty());
  EXPECT_FALSE(held.author.complete());
  EXPECT_TRUE(held.author.canAddPage());
  EXPECT_EQ(held.author.languages().size(), 20);
  EXPECT_EQ(held.author.languages().front(), "nl");
  EXPECT_EQ(held.author.settings().size(), 2);  // "type" and "weging"
  EXPECT_EQ(held.writes, 0);
  held.author.setTitle("Kleuren");
  EXPECT_EQ(held.document.string("titel"), "Kleuren");
  EXPECT_EQ(held.document.string("type"), "quiz");
}

// Adding opens the editor on the new question; moving keeps it on the
// moved question; deleting closes it.
TEST(QuizAuthorModelTest, TheQuestionEditorFollowsItsQuestion) {
  Held held;
  held.author.addPage();
  held.author.addQuestion(0, "radiogroup");
  ASSERT_TRUE(held.author.questionOpen());
  held.author.setQuestionTitle("Eerste");
  held.author.closeQuestion();
  held.author.addQuestion(0, "text");
  held.author.setQuestionTitle("Tweede");
  EXPECT_EQ(titles(held.author), (QStringList{"Eerste", "Tweede"}));
  QVariantMap question = held.author.question();
  EXPECT_TRUE(question.value("canPrevious").toBool());
  EXPECT_FALSE(question.value("canNext").toBool());
  EXPECT_FALSE(question.value("carriesChoices").toBool());
  held.author.moveQuestion(-1);
  EXPECT_EQ(titles(held.author), (QStringList{"Tweede", "Eerste"}));
  EXPECT_EQ(held.author.question().value("title"), "Tweede");
  EXPECT_FALSE(held.author.question().value("canPrevious").toBool());
  held.author.moveQuestion(-1);  // already first: stays
  EXPECT_EQ(titles(held.author), (QStringList{"Tweede", "Eerste"}));
  held.author.removeQuestion();
  EXPECT_FALSE(held.author.questionOpen());
  EXPECT_EQ(titles(held.author), (QStringList{"Eerste"}));
  // An unknown type adds nothing; a question that does not exist opens
  // nothing.
  held.author.addQuestion(0, "slider");
  held.author.openQuestion(0, 4);
  EXPECT_FALSE(held.author.questionOpen());
  EXPECT_EQ(titles(held.author).size(), 1);
  EXPECT_TRUE(held.author.complete());
}

TEST(QuizAuthorModelTest, ChoicesAndTheCorrectAnswerThroughTheEditor) {
  Held held;
  held.author.addPage();
  held.author.addQuestion(0, "checkbox");
  held.author.addChoice();
  held.author.setChoiceText(1, "Blauw");
  held.author.setChoiceText(0, "Rood");
  QVariantList choices = held.author.question().value("choices").toList();
  ASSERT_EQ(choices.size(), 2);
  EXPECT_EQ(choices[0].toMap().value("text"), "Rood");
  EXPECT_FALSE(held.author.question().value("hasCorrectAnswer").toBool());
  held.author.addCorrectAnswer();
  EXPECT_EQ(held.author.question().value("answerKind"), "multiple");
  held.author.toggleCorrectChoice(1);
  choices = held.author.question().value("choices").toList();
  EXPECT_FALSE(choices[0].toMap().value("correct").toBool());
  EXPECT_TRUE(choices[1].toMap().value("correct").toBool());
  // A type without choices hides them and keeps the answer; back again
  // they show as before.
  held.author.setType("rating");
  EXPECT_FALSE(held.author.question().value("carriesChoices").toBool());
  EXPECT_EQ(held.author.question().value("answerKind"), "rating");
  held.author.setAnswerValue("3");
  EXPECT_EQ(*quiz::questionAt(held.document, 0, 0).member("correctAnswer"), JSONValue(3));
  held.author.setType("checkbox");
  EXPECT_EQ(held.author.question().value("choices").toList().size(), 2);
  held.author.removeCorrectAnswer();
  EXPECT_FALSE(held.author.question().value("hasCorrectAnswer").toBool());
  // Further settings keep JSON typed and leave the managed keys alone.
  held.author.setQuestionSetting("maxCount", "2");
  held.author.setQuestionSetting("name", "overwritten");
  held.author.setQuestionSetting("description", "Kies er twee");
  const JSONValue stored = quiz::questionAt(held.document, 0, 0);
  EXPECT_EQ(*stored.member("maxCount"), JSONValue(2));
  EXPECT_EQ(stored.string("description"), "Kies er twee");
  EXPECT_NE(stored.string("name"), "overwritten");
  held.author.removeQuestionSetting("maxCount");
  EXPECT_EQ(quiz::questionAt(held.document, 0, 0).member("maxCount"), nullptr);
}

// A rating's correct answer is typed as a number of its scale; anything
// else is not stored and says why, until a good number replaces it.
TEST(QuizAuthorModelTest, ARatingAnswerIsANumberOfTheQuestionsScale) {
  struct Case {
    const char* typed;
    JSONValue scale;  // the question's scale settings
    std::optional<JSONValue> stored;  // none: refused
    const char* error;
  };
  const JSONValue byDefault = JSONValue::object();
  const JSONValue tenSteps = JSONValue::object({{"rateMin", 0}, {"rateMax", 10}, {"rateStep", 2}});
  const JSONValue listed = JSONValue::object({{"rateValues", JSONValue::array({1, JSONValue::object({{"value", 3}}), 7})}});
  const std::vector<Case> cases = {
      {"4", byDefault, JSONValue(4), ""},
      {" 5 ", byDefault, JSONValue(5), ""},
      {"1", byDefault, JSONValue(1), ""},
      {"6", byDefault, std::nullopt, "RATING_OUT_OF_SCALE"},
      {"0", byDefault, std::nullopt, "RATING_OUT_OF_SCALE"},
      {"2,5", byDefault, std::nullopt, "RATING_OUT_OF_SCALE"},
      {"drie", byDefault, std::nullopt, "RATING_NOT_A_NUMBER"},
      {"", byDefault, std::nullopt, "RATING_NOT_A_NUMBER"},
      {"3x", byDefault, std::nullopt, "RATING_NOT_A_NUMBER"},
      {"\"3\"", byDefault, std::nullopt, "RATING_NOT_A_NUMBER"},
      {"8", tenSteps, JSONValue(8), ""},
      {"0", tenSteps, JSONValue(0), ""},
      {"7", tenSteps, std::nullopt, "RATING_OUT_OF_SCALE"},
      {"3", listed, JSONValue(3), ""},
      {"5", listed, std::nullopt, "RATING_OUT_OF_SCALE"},
  };
  for (const auto& c : cases) {
    Held held;
    held.author.addPage();
    held.author.addQuestion(0, "rating");
    for (const auto& [key, value] : *c.scale.objectValue()) held.author.setQuestionSetting(q(key), q(value.jsonString()));
    held.author.addCorrectAnswer();
    held.author.setAnswerValue(c.typed);
    const JSONValue question = quiz::questionAt(held.document, 0, 0);
    const JSONValue* answer = question.member("correctAnswer");
    ASSERT_NE(answer, nullptr) << c.typed;
    EXPECT_EQ(*answer, c.stored.value_or(JSONValue(1))) << c.typed;  // a refusal keeps the answer
    const QString error = held.author.question().value("answerError").toString();
    if (c.stored) EXPECT_TRUE(error.isEmpty()) << c.typed;
    else EXPECT_EQ(error, QString("NATIVE.SURVEY_AUTHOR.") + c.error) << c.typed;
    // The refused text stays shown; a taken one is the answer's own.
    EXPECT_EQ(held.author.question().value("answerTyped").toString(), c.stored ? QString() : QString(c.typed)) << c.typed;
  }
  // The scale shows with the editor; a good number clears the message, and
  // another question does not carry it.
  Held held;
  held.author.addPage();
  held.author.addQuestion(0, "rating");
  held.author.addCorrectAnswer();
  EXPECT_EQ(held.author.question().value("ratingScale"), QString::fromUtf8("1–5"));
  held.author.setAnswerValue("9");
  EXPECT_FALSE(held.author.question().value("answerError").toString().isEmpty());
  held.author.setAnswerValue("2");
  EXPECT_TRUE(held.author.question().value("answerError").toString().isEmpty());
  held.author.setAnswerValue("9");
  held.author.addQuestion(0, "rating");
  EXPECT_TRUE(held.author.question().value("answerError").toString().isEmpty());
}

TEST(QuizAuthorModelTest, TextsAreEditedInTheChosenLanguage) {
  Held held;
  held.author.setTitle("A");
  held.author.setLanguage("en");
  EXPECT_EQ(held.author.title(), "A");  // the base text until translated
  held.author.setTitle("B");
  EXPECT_EQ(*held.document.member("titel"), JSONValue::object({{"nl", "A"}, {"default", "A"}, {"en", "B"}}));
  held.author.setLanguage("xx");  // not a content language
  EXPECT_EQ(held.author.language(), "en");
  held.author.setLanguage("nl");
  EXPECT_EQ(held.author.title(), "A");
  // Settings: a key of the quiz's own texts is dropped.
  held.author.setSetting("titel", "\"X\"");
  held.author.setSetting("showProgressBar", "true");
  EXPECT_EQ(held.author.title(), "A");
  EXPECT_EQ(held.document.flag("showProgressBar"), true);
  held.author.removeSetting("weging");
  EXPECT_EQ(held.document.member("weging"), nullptr);
}

TEST(QuizAuthorModelTest, TheControlsKeepTheLimits) {
  Held held;
  for (int page = 0; page < quiz::kMaxPages + 1; ++page) held.author.addPage();
  EXPECT_EQ(held.author.pages().size(), quiz::kMaxPages);
  EXPECT_FALSE(held.author.canAddPage());
  for (int question = 0; question < quiz::kMaxQuestions + 1; ++question) held.author.addQuestion(0, "text");
  EXPECT_EQ(titles(held.author).size(), quiz::kMaxQuestions);
  EXPECT_FALSE(held.author.canAddQuestion());
}

}  // namespace
}  // namespace corvane::app::admin
