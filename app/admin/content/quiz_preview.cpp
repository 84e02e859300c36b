/*
 * Judges a set of answers against the correct answers stored in a quiz and builds the verdict
 * shown to the author. previewVerdict walks the pages in order, asks answerMatches about each
 * question that has a "correctAnswer", and adds one Markdown line for it. A wrong answer also gets
 * the expected one, which answerLabel turns from stored values into choice labels. Authored and
 * translated texts pass through escaped() before they join the feedback, so only the list marks
 * added here act as Markdown.
 */
#include "admin/content/quiz_preview.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "admin/content/quiz_document.h"
#include "admin/model/admin_tables.h"

namespace corvane::app::admin::quiz {
namespace {

using core::JSONValue;

// Missing, null, "" and [] count as empty; false, 0 and a text of spaces do not.
bool isEmptyAnswer(const JSONValue* value) {
  if (value == nullptr || value->isNull()) return true;
  if (const auto* text = value->stringValue()) return text->empty();
  if (const auto* list = value->arrayValue()) return list->empty();
  return false;
}

bool truthy(const JSONValue& value) {
  if (value.isBool()) return *value.boolValue();
  if (value.isNumber()) return *value.numberValue() != 0;
  // The text "false" counts as false, so a Boolean submitted as text compares properly; other
  // texts that are not empty, "0" among them, count as true.
  if (const auto* text = value.stringValue()) return !text->empty() && *text != "false";
  return !value.isNull();
}

std::optional<double> numberOf(const JSONValue& value) {
  if (value.isNumber()) return value.numberValue();
  const auto* text = value.stringValue();
  if (text == nullptr) return std::nullopt;
  const auto first = text->find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  // For " 42 " the first and last kept positions are 1 and 2, so two characters remain.
  // std::from_chars skips no white space itself.
  const std::string trimmed = text->substr(first, text->find_last_not_of(" \t\r\n") - first + 1);
  double number = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
  // The whole text must be consumed: "12a" stops after "12" and is no number, so it is later
  // compared as text.
  if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
  return number;
}

std::string plainText(const JSONValue& value) {
  // A string is returned bare, since its JSON form would carry quotation marks.
  if (const auto* text = value.stringValue()) return *text;
  return value.jsonString();
}

// Question titles are typed by authors: shown as they are, not as Markdown.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // The listed characters are ASCII, so the bytes of a multi-byte UTF-8 character never match
    // and are copied intact. A line break becomes a space below, because it would end the
    // question's list item.
    if (std::string_view("\\`*_{}[]<>()#+-.!|~").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c == '\n' ? ' ' : c);
  }
  return out;
}

// The correct answer as the learner sees it: the labels of the choices it
// names, else its own text.
std::string answerLabel(const JSONValue& question, const JSONValue& correct, std::string_view language) {
  const auto* choices = question.member("choices");
  const auto labelOf = [&](const JSONValue& value) {
    if (choices && choices->isArray())
      for (const auto& choice : *choices->arrayValue()) {
        // Choices are tried before the Boolean marks, so a choice whose value is true shows its
        // label and not a tick.
        const JSONValue choiceKey = choiceValue(choice);
        if (jsonValuesEqual(&choiceKey, &value)) return choiceLabel(choice, language);
      }
    if (value.isBool()) return std::string(*value.boolValue() ? "✓" : "✗");
    return plainText(value);
  };
  if (const auto* list = correct.arrayValue()) {
    std::string out;
    for (const auto& element : *list) out += (out.empty() ? "" : ", ") + labelOf(element);
    return out;
  }
  return labelOf(correct);
}

}  // namespace

bool answerMatches(const JSONValue* answer, const JSONValue& correct) {
  // The order of the tests matters: empty pairs are settled first, then lists, Booleans and
  // numbers, and text comes last. Thus "3.0" matches 3 by value although the texts differ.
  if (isEmptyAnswer(answer) && isEmptyAnswer(&correct)) return true;
  if (answer == nullptr || answer->isNull() || correct.isNull()) return false;
  if (answer->isArray() && correct.isArray()) {
    const auto& a = *answer->arrayValue();
    const auto& b = *correct.arrayValue();
    // Lists are compared position by position, so ["A", "B"] does not match ["B", "A"].
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!answerMatches(&a[i], b[i])) return false;
    return true;
  }
  if (answer->isBool() || correct.isBool()) return truthy(*answer) == truthy(correct);
  const auto left = numberOf(*answer);
  const auto right = numberOf(correct);
  if (left && right) return *left == *right;
  if (answer->isObject() || answer->isArray() || correct.isObject() || correct.isArray())
    return answer->jsonString() == correct.jsonString();
  return plainText(*answer) == plainText(correct);
}

JSONValue previewVerdict(const JSONValue& document, const JSONValue& answers, std::string_view language,
                         const PreviewText& text) {
  int checked = 0;
  int right = 0;
  std::string feedback;
  for (std::size_t page = 0; page < pages(document).size(); ++page)
    for (const auto& question : questions(document, static_cast<int>(page))) {
      const auto* correct = question.member("correctAnswer");
      if (correct == nullptr) continue;
      ++checked;
      const auto name = question.string("name").value_or("");
      // Without an answers object each question counts as unanswered, which matches only an empty
      // correct answer.
      const bool ok = answerMatches(answers.isObject() ? answers.member(name) : nullptr, *correct);
      if (ok) ++right;
      // The qualification is needed because the parameter `text` hides the function of that name.
      feedback += std::string(ok ? "- ✓ " : "- ✗ ") + escaped(admin::text(question.member("title"), language));
      if (!ok)
        feedback += " — " + escaped(text("NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER")) + ": " +
                    escaped(answerLabel(question, *correct, language));
      feedback += "\n";
    }
  if (checked == 0) feedback = escaped(text("NATIVE.SURVEY_AUTHOR.PREVIEW_NOTHING_TO_CHECK"));
  // Two right of three give 66.67, rounded to 67. The pass mark compares the counts and not this
  // score: 199 of 200 is 99.5 and rounds to 100, yet does not pass.
  const double score = checked == 0 ? 100 : std::round(100.0 * right / checked);
  return JSONValue::object({{"passed", right == checked}, {"score", score}, {"feedback", feedback}});
}

}  // namespace corvane::app::admin::quiz
