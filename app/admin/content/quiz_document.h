#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

// The quiz of a video's exercise as the author edits it: pages of
// questions, each of a field type, with choices and a correct answer; every
// text either a plain string (the Dutch base text) or a map from language
// to text holding the base text under "nl" and "default". The operations
// take the document, change a copy and return it whole; none reports an
// error: a position that does not exist changes nothing. Completeness is
// the administration model's isValidQuizDocument.
namespace corvane::app::admin::quiz {

// {"titel": "", "beschrijving": "", "type": "quiz", "weging": 0, "pages": []}.
core::JSONValue startingDocument();
// The record's "verwerking" when it is an object, else the starting document.
core::JSONValue documentOf(const core::JSONValue* stored);

// "page_" / "question_" and 32 upper-case hexadecimal digits.
std::string newPageName();
std::string newQuestionName();

// The "pages" as objects (empty when missing or malformed).
std::vector<core::JSONValue> pages(const core::JSONValue& document);
std::vector<core::JSONValue> questions(const core::JSONValue& document, int page);
// The question at the position, or an empty object.
core::JSONValue questionAt(const core::JSONValue& document, int page, int question);
int questionCount(const core::JSONValue& document);

// A text value written in `language`: in "nl" the base text (a plain
// string stays plain), in another language an entry of the language map.
core::JSONValue withText(const core::JSONValue& current, const std::string& text, std::string_view language);
core::JSONValue setQuizText(const core::JSONValue& document, const std::string& key, const std::string& text,
                            std::string_view language);
core::JSONValue setPageTitle(const core::JSONValue& document, int page, const std::string& text, std::string_view language);

core::JSONValue addPage(const core::JSONValue& document);
core::JSONValue removePage(const core::JSONValue& document, int page);
core::JSONValue movePage(const core::JSONValue& document, int page, int offset);

// Appends a question of `type` with `title` ("choices" holding
// `firstChoice` for the choice types) and gives its position.
core::JSONValue addQuestion(const core::JSONValue& document, int page, const std::string& type, const std::string& title,
                            const std::string& firstChoice, std::optional<int>* added = nullptr);
core::JSONValue removeQuestion(const core::JSONValue& document, int page, int question);
// Swaps with the neighbour at question + offset; `moved` gets the new
// position (none when nothing moved).
core::JSONValue moveQuestion(const core::JSONValue& document, int page, int question, int offset,
                             std::optional<int>* moved = nullptr);
core::JSONValue replaceQuestion(const core::JSONValue& document, int page, int question, const core::JSONValue& replacement);

// Question edits (each through replaceQuestion).
core::JSONValue setQuestionTitle(const core::JSONValue& document, int page, int question, const std::string& text,
                                 std::string_view language);
// Only "type" changes: choices and the correct answer stay stored (hidden
// while the type carries no choices) and show again when it does.
core::JSONValue setQuestionType(const core::JSONValue& document, int page, int question, const std::string& type);
// The name exactly as typed (an empty one too) and the required flag.
core::JSONValue setQuestionName(const core::JSONValue& document, int page, int question, const std::string& name);
core::JSONValue setQuestionRequired(const core::JSONValue& document, int page, int question, bool required);
// A new choice {"value": fresh upper-case UUID, "text": ""}; none beyond
// kMaxChoices.
core::JSONValue addChoice(const core::JSONValue& document, int page, int question);
// The choice goes; the correct answer is left as it is.
core::JSONValue removeChoice(const core::JSONValue& document, int page, int question, int choice);
core::JSONValue moveChoice(const core::JSONValue& document, int page, int question, int choice, int offset);
// The text shown in a choice row: a plain choice itself, an object
// choice's text in the language, anything else empty.
std::string choiceRowText(const core::JSONValue& choice, std::string_view language);
// An object choice keeps its value and gets the text in the language; a
// plain choice s becomes {"value": s (a fresh UUID when s is empty),
// "text": the text written over s}.
core::JSONValue setChoiceText(const core::JSONValue& document, int page, int question, int choice,
                              const std::string& text, std::string_view language);
// The starting correct answer of the question's type: false (boolean), 1
// (rating), [] (checkbox), "" (any other).
core::JSONValue addCorrectAnswer(const core::JSONValue& document, int page, int question);
// Writes the answer as it is; null removes it.
core::JSONValue setCorrectAnswer(const core::JSONValue& document, int page, int question, const core::JSONValue& answer);
// A choice row pressed in the correct-answer editor: a checkbox question's
// list loses every copy of the value and, when it was off, gets it at the
// end (the order of switching on); any other type stores the value itself.
core::JSONValue toggleCorrectChoice(const core::JSONValue& document, int page, int question, int choice);
// Whether the stored correct answer marks the choice as correct.
bool isCorrectChoice(const core::JSONValue& question, int choice);

// The keys the question editor gives controls of their own.
bool isManagedQuestionKey(std::string_view key) noexcept;
// The question's other settings, and writing them back: managed entries
// always stay as they are.
core::JSONValue questionSettings(const core::JSONValue& question);
core::JSONValue withQuestionSettings(const core::JSONValue& document, int page, int question,
                                     const core::JSONValue& settings);

// The root entries but "pages", "titel" and "beschrijving"; writing keeps
// those three and replaces the rest.
core::JSONValue settings(const core::JSONValue& document);
core::JSONValue withSettings(const core::JSONValue& document, const core::JSONValue& settings);

inline constexpr int kMaxPages = 100;
inline constexpr int kMaxQuestions = 200;
inline constexpr int kMaxChoices = 200;

}  // namespace corvane::app::admin::quiz
