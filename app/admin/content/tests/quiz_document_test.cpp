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

// The question editor's edits of one choice question, step by step, with
// what the question holds afterwards.
TEST(QuizDocumentTest, ChoicesAndCorrectAnswers) {
  const std::regex uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
  JSONValue document = addQuestion(addPage(startingDocument()), 0, "checkbox", "Which?", "A");
  document = addChoice(document, 0, 0);
  const JSONValue added = (*questionAt(document, 0, 0).member("choices")->arrayValue())[1];
  // A new choice: a fresh value, no text yet.
  ASSERT_TRUE(added.string("value"));
  EXPECT_TRUE(std::regex_match(*added.string("value"), uuid));
  EXPECT_EQ(added.string("text"), "");
  EXPECT_EQ(choiceRowText(added, "nl"), "");
  document = addChoice(document, 0, 0);
  const JSONValue second = choiceValue((*questionAt(document, 0, 0).member("choices")->arrayValue())[1]);
  const JSONValue third = choiceValue((*questionAt(document, 0, 0).member("choices")->arrayValue())[2]);
  // Switched on in the order C, A: the list keeps that order.
  document = toggleCorrectChoice(document, 0, 0, 2);
  document = toggleCorrectChoice(document, 0, 0, 0);
  EXPECT_EQ(*questionAt(document, 0, 0).member("correctAnswer"), JSONValue::array({third, "A"}));
  EXPECT_TRUE(isCorrectChoice(questionAt(document, 0, 0), 0));
  EXPECT_FALSE(isCorrectChoice(questionAt(document, 0, 0), 1));
  document = toggleCorrectChoice(document, 0, 0, 2);
  EXPECT_EQ(*questionAt(document, 0, 0).member("correctAnswer"), JSONValue::array({"A"}));
  // A value stored twice switches off as a whole; all off leaves [].
  JSONValue twice = questionAt(document, 0, 0);
  twice["correctAnswer"] = JSONValue::array({"A", "A"});
  JSONValue cleared = toggleCorrectChoice(replaceQuestion(document, 0, 0, twice), 0, 0, 0);
  EXPECT_EQ(*questionAt(cleared, 0, 0).member("correctAnswer"), JSONValue::array());
  // Removing a choice leaves the answer alone.
  document = removeChoice(document, 0, 0, 0);
  EXPECT_EQ(*questionAt(document, 0, 0).member("correctAnswer"), JSONValue::array({"A"}));
  EXPECT_EQ(questionAt(document, 0, 0).member("choices")->arrayValue()->size(), 2u);
  EXPECT_EQ(choiceValue((*questionAt(document, 0, 0).member("choices")->arrayValue())[0]), second);

  // A plain choice edited in Dutch keeps its value under "value"; in
  // another language its text becomes a language map; an empty plain choice
  // gets a fresh value.
  JSONValue plain = addQuestion(addPage(startingDocument()), 0, "radiogroup", "Q", "A");
  JSONValue dutch = setChoiceText(plain, 0, 0, 0, "Aa", "nl");
  EXPECT_EQ((*questionAt(dutch, 0, 0).member("choices")->arrayValue())[0], JSONValue::object({{"value", "A"}, {"text", "Aa"}}));
  JSONValue french = setChoiceText(plain, 0, 0, 0, "Ah", "fr");
  EXPECT_EQ((*questionAt(french, 0, 0).member("choices")->arrayValue())[0],
            JSONValue::object({{"value", "A"}, {"text", JSONValue::object({{"nl", "A"}, {"default", "A"}, {"fr", "Ah"}})}}));
  JSONValue empty = questionAt(plain, 0, 0);
  empty["choices"] = JSONValue::array({""});
  const JSONValue named = setChoiceText(replaceQuestion(plain, 0, 0, empty), 0, 0, 0, "X", "nl");
  const JSONValue made = (*questionAt(named, 0, 0).member("choices")->arrayValue())[0];
  EXPECT_TRUE(std::regex_match(made.string("value").value_or(""), uuid));
  EXPECT_EQ(setChoiceText(plain, 0, 0, 5, "X", "nl"), plain);  // no such choice

  // A single choice stores the value itself; pressing another replaces it.
  JSONValue single = addChoice(plain, 0, 0);
  single = toggleCorrectChoice(single, 0, 0, 0);
  single = toggleCorrectChoice(single, 0, 0, 1);
  EXPECT_EQ(*questionAt(single, 0, 0).member("correctAnswer"),
            choiceValue((*questionAt(single, 0, 0).member("choices")->arrayValue())[1]));
  // A list left from a multiple choice marks no row.
  JSONValue list = questionAt(single, 0, 0);
  list["correctAnswer"] = JSONValue::array({"A"});
  EXPECT_FALSE(isCorrectChoice(list, 0));
  single = setCorrectAnswer(single, 0, 0, JSONValue());
  EXPECT_EQ(questionAt(single, 0, 0).member("correctAnswer"), nullptr);

  // Changing the type keeps choices and answer stored.
  single = setQuestionType(toggleCorrectChoice(single, 0, 0, 0), 0, 0, "text");
  EXPECT_EQ(questionAt(single, 0, 0).string("type"), "text");
  EXPECT_NE(questionAt(single, 0, 0).member("choices"), nullptr);
  EXPECT_EQ(*questionAt(single, 0, 0).member("correctAnswer"), JSONValue("A"));
}

// The starting correct answer of each type.
TEST(QuizDocumentTest, TheCorrectAnswerStartsByType) {
  const std::vector<std::pair<std::string, JSONValue>> cases{
      {"boolean", JSONValue(false)}, {"rating", JSONValue(1)},   {"checkbox", JSONValue::array()},
      {"text", JSONValue("")},       {"comment", JSONValue("")}, {"radiogroup", JSONValue("")},
      {"dropdown", JSONValue("")},   {"slider", JSONValue("")}};
  for (const auto& [type, expected] : cases) {
    JSONValue document = addQuestion(addPage(startingDocument()), 0, "text", "Q", "");
    document = addCorrectAnswer(setQuestionType(document, 0, 0, type), 0, 0);
    EXPECT_EQ(*questionAt(document, 0, 0).member("correctAnswer"), expected) << type;
  }
  // Without a type the question counts as a text question.
  JSONValue untyped = addQuestion(addPage(startingDocument()), 0, "text", "Q", "");
  JSONValue question = questionAt(untyped, 0, 0);
  question.mutableObject()->erase("type");
  untyped = addCorrectAnswer(replaceQuestion(untyped, 0, 0, question), 0, 0);
  EXPECT_EQ(*questionAt(untyped, 0, 0).member("correctAnswer"), JSONValue(""));
}

TEST(QuizDocumentTest, QuestionSettingsNeverChangeManagedEntries) {
  JSONValue document = addQuestion(addPage(startingDocument()), 0, "radiogroup", "Q", "A");
  document = withQuestionSettings(document, 0, 0, JSONValue::object({{"title", "other"}, {"description", "Uitleg"}}));
  EXPECT_EQ(questionAt(document, 0, 0).string("title"), "Q");
  EXPECT_EQ(questionAt(document, 0, 0).string("description"), "Uitleg");
  EXPECT_EQ(questionSettings(questionAt(document, 0, 0)), JSONValue::object({{"description", "Uitleg"}}));
  document = withQuestionSettings(document, 0, 0, JSONValue::object());
  EXPECT_EQ(questionAt(document, 0, 0).member("description"), nullptr);
  EXPECT_EQ(questionAt(document, 0, 0).string("name")->size(), 41u);
  // The name is stored as typed, an empty one too.
  EXPECT_EQ(questionAt(setQuestionName(document, 0, 0, ""), 0, 0).string("name"), "");
  EXPECT_EQ(questionAt(setQuestionRequired(document, 0, 0, true), 0, 0).flag("isRequired"), true);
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
