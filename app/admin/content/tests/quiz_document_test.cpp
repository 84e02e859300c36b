// The quiz document as the author edits it: pages and questions added,
// moved and removed (positions that do not exist change nothing), choices
// and correct answers, texts per language, the settings, and completeness
// by the administration's one quiz validator.
#include "admin/content/quiz_document.h"

#include <gtest/gtest.h>

#include <regex>

#include "admin/model/admin_tables.h"

namespace corvane::app::admin::quiz {
namespace {

using core::JSONValue;

JSONValue withQuestions(std::initializer_list<const char*> titles) {
  JSONValue document = addPage(startingDocument());
  for (const char* title : titles) document = addQuestion(document, 0, "radiogroup", title, "A");
  return document;
}

std::vector<std::string> titles(const JSONValue& document, int page = 0) {
  std::vector<std::string> out;
  for (const auto& question : questions(document, page)) out.push_back(defaultText(question.member("title")));
  return out;
}

TEST(QuizDocumentTest, TheStartingDocumentHasFiveEntriesAndIsIncomplete) {
  const JSONValue document = startingDocument();
  EXPECT_EQ(document.objectValue()->size(), 5u);
  EXPECT_EQ(document.string("type"), "quiz");
  EXPECT_EQ(settings(document), JSONValue::object({{"type", "quiz"}, {"weging", 0}}));
  EXPECT_FALSE(isValidQuizDocument(document));
  // A record without an exercise, or with a malformed one, reads as it.
  EXPECT_EQ(documentOf(nullptr), document);
  const JSONValue text("not a quiz");
  EXPECT_EQ(documentOf(&text), document);
}

TEST(QuizDocumentTest, NewPagesAndQuestionsHaveFreshUpperCaseNames) {
  const std::regex page("^page_[0-9A-F]{32}$");
  const std::regex question("^question_[0-9A-F]{32}$");
  const std::string first = newPageName();
  EXPECT_TRUE(std::regex_match(first, page)) << first;
  EXPECT_NE(first, newPageName());
  EXPECT_TRUE(std::regex_match(newQuestionName(), question));
}

// One step of the author on a document with three questions A, B, C on
// page 0; what the page holds afterwards and where the moved question is.
struct EditCase {
  const char* name;
  std::function<JSONValue(const JSONValue&, std::optional<int>&)> edit;
  std::vector<std::string> expected;
  std::optional<int> position;
};

class QuizEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(QuizEditTest, ChangesOnlyWhatExists) {
  const JSONValue document = withQuestions({"A", "B", "C"});
  std::optional<int> position;
  const JSONValue edited = GetParam().edit(document, position);
  EXPECT_EQ(titles(edited), GetParam().expected);
  EXPECT_EQ(position, GetParam().position);
  // The other root entries are carried along.
  EXPECT_EQ(edited.string("type"), "quiz");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, QuizEditTest,
    ::testing::Values(
        EditCase{"add", [](const JSONValue& d, std::optional<int>& at) { return addQuestion(d, 0, "text", "D", "", &at); },
                 {"A", "B", "C", "D"}, 3},
        EditCase{"addToMissingPage",
                 [](const JSONValue& d, std::optional<int>& at) { return addQuestion(d, 4, "text", "D", "", &at); },
                 {"A", "B", "C"}, std::nullopt},
        EditCase{"moveFirstDown", [](const JSONValue& d, std::optional<int>& at) { return moveQuestion(d, 0, 0, 1, &at); },
                 {"B", "A", "C"}, 1},
        EditCase{"moveLastDown", [](const JSONValue& d, std::optional<int>& at) { return moveQuestion(d, 0, 2, 1, &at); },
                 {"A", "B", "C"}, std::nullopt},
        EditCase{"moveFirstUp", [](const JSONValue& d, std::optional<int>& at) { return moveQuestion(d, 0, 0, -1, &at); },
                 {"A", "B", "C"}, std::nullopt},
        EditCase{"removeMiddle", [](const JSONValue& d, std::optional<int>&) { return removeQuestion(d, 0, 1); },
                 {"A", "C"}, std::nullopt},
        EditCase{"removeMissing", [](const JSONValue& d, std::optional<int>&) { return removeQuestion(d, 0, 7); },
                 {"A", "B", "C"}, std::nullopt},
        EditCase{"retitleInDutch",
                 [](const JSONValue& d, std::optional<int>&) { return setQuestionTitle(d, 0, 2, "Z", "nl"); },
                 {"A", "B", "Z"}, std::nullopt}),
    [](const ::testing::TestParamInfo<EditCase>& step) { return std::string(step.param.name); });

TEST(QuizDocumentTest, PagesAreAddedMovedAndRemoved) {
  JSONValue document = addPage(addPage(startingDocument()));
  document = addQuestion(document, 1, "boolean", "Second", "");
  ASSERT_EQ(pages(document).size(), 2u);
  // The first page cannot move up; the last cannot move down.
  EXPECT_EQ(movePage(document, 0, -1), document);
  EXPECT_EQ(movePage(document, 1, 1), document);
  const JSONValue swapped = movePage(document, 0, 1);
  EXPECT_EQ(titles(swapped, 0), std::vector<std::string>{"Second"});
  const JSONValue removed = removePage(swapped, 0);
  EXPECT_EQ(pages(removed).size(), 1u);
  EXPECT_TRUE(questions(removed, 0).empty());
  // A question added to a page whose elements are malformed replaces them.
  JSONValue broken = addPage(startingDocument());
  broken["pages"] = JSONValue::array({JSONValue::object({{"name", "p"}, {"elements", "nonsense"}})});
  std::optional<int> at;
  const JSONValue mended = addQuestion(broken, 0, "text", "Q", "", &at);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(questions(mended, 0).size(), 1u);
}

TEST(QuizDocumentTest, ChoiceTypesStartWithOneChoiceOthersWithNone) {
  for (const char* type : {"radiogroup", "checkbox", "dropdown"}) {
    const JSONValue q = questionAt(addQuestion(addPage(startingDocument()), 0, type, "T", "Choice"), 0, 0);
    EXPECT_EQ(*q.member("choices"), JSONValue::array({"Choice"})) << type;
    EXPECT_EQ(q.flag("isRequired"), false);
  }
  for (const char* type : {"text", "boolean", "rating", "comment"}) {
    const JSONValue q = questionAt(addQuestion(addPage(startingDocument()), 0, type, "T", "Choice"), 0, 0);
    EXPECT_EQ(q.member("choices"), nullptr) << type;
    EXPECT_EQ(q.member("correctAnswer"), nullptr) << type;
  }
}

TEST(QuizDocumentTest, TextsAreWrittenPerLanguage) {
  JSONValue document = setQuizText(startingDocument(), "titel", "Quiz", "nl");
  EXPECT_EQ(*document.member("titel"), JSONValue("Quiz"));
  document = setQuizText(document, "titel", "Quiz EN", "en");
  EXPECT_EQ(*document.member("titel"), JSONValue::object({{"nl", "Quiz"}, {"default", "Quiz"}, {"en", "Quiz EN"}}));
  document = setQuizText(document, "titel", "Toets", "nl");
  EXPECT_EQ(text(document.member("titel"), "en"), "Quiz EN");
  EXPECT_EQ(text(document.member("titel"), "de"), "Toets");
  // A page without a title gets empty base texts beside the translation.
  JSONValue paged = setPageTitle(addPage(startingDocument()), 0, "Page FR", "fr");
  EXPECT_EQ(*pages(paged)[0].member("title"), JSONValue::object({{"nl", ""}, {"default", ""}, {"fr", "Page FR"}}));
  // Only the two texts of the quiz are written this way.
  EXPECT_EQ(setQuizText(document, "type", "survey", "nl"), document);
}

TEST(QuizDocumentTest, ChoicesAndCorrectAnswers) {
  JSONValue document = addQuestion(addPage(startingDocument()), 0, "checkbox", "Which?", "A");
  document = addChoice(document, 0, 0, "B");
  document = addChoice(document, 0, 0, "C");
  document = toggleCorrectChoice(document, 0, 0, 2);
  document = toggleCorrectChoice(document, 0, 0, 0);
  // The chosen values in the order of the choices.
  EXPECT_EQ(*questionAt(document, 0, 0).member("correctAnswer"), JSONValue::array({"A", "C"}));
  document = toggleCorrectChoice(document, 0, 0, 0);
  EXPECT_EQ(*questionAt(document, 0, 0).member("correctAnswer"), JSONValue::array({"C"}));
  // Removing a choice removes it from the answer too.
  document = removeChoice(document, 0, 0, 2);
  EXPECT_EQ(*questionAt(document, 0, 0).member("correctAnswer"), JSONValue::array());
  // A plain choice renamed in Dutch is its new value, and the answer
  // follows; translated, it keeps its value.
  document = toggleCorrectChoice(document, 0, 0, 1);
  document = setChoiceText(document, 0, 0, 1, "Bee", "nl");
  EXPECT_EQ((*questionAt(document, 0, 0).member("choices")->arrayValue())[1], JSONValue("Bee"));
  EXPECT_EQ(*questionAt(document, 0, 0).member("correctAnswer"), JSONValue::array({"Bee"}));
  document = setChoiceText(document, 0, 0, 1, "Bij", "de");
  EXPECT_EQ((*questionAt(document, 0, 0).member("choices")->arrayValue())[1],
            JSONValue::object({{"value", "Bee"}, {"text", JSONValue::object({{"nl", "Bee"}, {"default", "Bee"}, {"de", "Bij"}})}}));
  // A new choice never repeats a value, so the question stays complete.
  JSONValue repeated = addQuestion(addPage(startingDocument()), 0, "radiogroup", "Q", "Keuze");
  repeated = addChoice(addChoice(repeated, 0, 0, "Keuze"), 0, 0, "Keuze");
  EXPECT_EQ(*questionAt(repeated, 0, 0).member("choices"), JSONValue::array({"Keuze", "Keuze 2", "Keuze 3"}));
  EXPECT_TRUE(isValidQuizDocument(repeated));
  // A single-choice question has one value as its answer.
  JSONValue single = addQuestion(addPage(startingDocument()), 0, "radiogroup", "One?", "X");
  single = addChoice(single, 0, 0, "Y");
  single = toggleCorrectChoice(single, 0, 0, 1);
  EXPECT_EQ(*questionAt(single, 0, 0).member("correctAnswer"), JSONValue("Y"));
  single = setCorrectAnswer(single, 0, 0, JSONValue());
  EXPECT_EQ(questionAt(single, 0, 0).member("correctAnswer"), nullptr);
  // A type without choices drops them with the answer.
  single = setQuestionType(toggleCorrectChoice(single, 0, 0, 0), 0, 0, "boolean", "");
  EXPECT_EQ(questionAt(single, 0, 0).member("choices"), nullptr);
  EXPECT_EQ(questionAt(single, 0, 0).member("correctAnswer"), nullptr);
}

TEST(QuizDocumentTest, CompletenessFollowsTheValidator) {
  JSONValue document = addPage(startingDocument());
  EXPECT_FALSE(isValidQuizDocument(document));  // a page without questions
  document = addQuestion(document, 0, "radiogroup", "Kleur?", "Rood");
  EXPECT_TRUE(isValidQuizDocument(document));
  // A blank title, and two equal choice values, make it incomplete.
  EXPECT_FALSE(isValidQuizDocument(setQuestionTitle(document, 0, 0, "  ", "nl")));
  JSONValue twice = questionAt(document, 0, 0);
  twice["choices"] = JSONValue::array({"Rood", "Rood"});
  EXPECT_FALSE(isValidQuizDocument(replaceQuestion(document, 0, 0, twice)));
  // A translated title with a Dutch base text stays complete.
  EXPECT_TRUE(isValidQuizDocument(setQuestionTitle(document, 0, 0, "Colour?", "en")));
}

TEST(QuizDocumentTest, SettingsKeepPagesAndTexts) {
  JSONValue document = setQuizText(withQuestions({"A"}), "titel", "T", "nl");
  const JSONValue replaced = withSettings(document, JSONValue::object({{"showProgressBar", true}, {"pages", JSONValue::array()}}));
  EXPECT_EQ(titles(replaced), std::vector<std::string>{"A"});
  EXPECT_EQ(replaced.string("titel"), "T");
  EXPECT_EQ(replaced.member("type"), nullptr);  // deleted in the settings
  EXPECT_EQ(replaced.flag("showProgressBar"), true);
}

TEST(QuizDocumentTest, TranslationsMergeIntoTheQuizOnlyWhenTheStructureMatches) {
  const JSONValue source = withQuestions({"Kleur?"});
  // The translation service answers every text as a language map; its
  // Dutch entry never replaces the author's base text.
  JSONValue answer = source;
  JSONValue question = questionAt(answer, 0, 0);
  question["title"] = JSONValue::object({{"nl", "Anders"}, {"en", "Colour?"}, {"de", "Farbe?"}, {"xx", "?"}});
  answer = replaceQuestion(answer, 0, 0, question);
  const auto merged = mergeQuizTranslations(source, answer);
  ASSERT_TRUE(merged);
  const JSONValue mergedQuestion = questionAt(*merged, 0, 0);
  const JSONValue* title = mergedQuestion.member("title");
  EXPECT_EQ(text(title, "nl"), "Kleur?");
  EXPECT_EQ(text(title, "en"), "Colour?");
  EXPECT_EQ(text(title, "de"), "Farbe?");
  EXPECT_EQ(title->member("xx"), nullptr);  // not a content language
  EXPECT_TRUE(isValidQuizDocument(*merged));
  // An answer with another number of questions, or a renamed question, is
  // refused.
  EXPECT_FALSE(mergeQuizTranslations(source, addQuestion(answer, 0, "text", "Extra", "")));
  question["name"] = "renamed";
  EXPECT_FALSE(mergeQuizTranslations(source, replaceQuestion(answer, 0, 0, question)));
}

}  // namespace
}  // namespace corvane::app::admin::quiz
