/*
 * Decodes a quiz and its answers from JSON, writes both back, and decides whether the answers
 * suffice to submit. Decoding runs from the quiz through its pages to their questions, and an
 * error at any level is thrown through all of them, so no partly read quiz is returned. The two
 * functions that take raw text turn such errors into an empty result. Answers are tied to
 * questions only by the question's name, which isComplete uses as the key.
 */
#include "chatmodel/quiz.h"

#include <cmath>

#include "chatmodel/json_decoding.h"
#include "corvane/agent/model/decode_error.h"

namespace corvane::chatmodel {

using agent::DecodeError;
using agent::DecodeErrorCode;
using core::JSONValue;

namespace {

// None when the value is no array or when one element is not a string; an empty array gives an
// empty list, which is not the same as none.
std::optional<std::vector<std::string>> stringArray(const JSONValue& value) {
  if (!value.isArray()) return std::nullopt;
  std::vector<std::string> out;
  for (const JSONValue& e : *value.arrayValue()) {
    if (!e.isString()) return std::nullopt;
    out.push_back(*e.stringValue());
  }
  return out;
}

NativeQuiz::Question decodeQuestion(const JSONValue& value) {
  constexpr const char* kRecord = "NativeQuiz.Question";
  strict::object(value, kRecord);
  NativeQuiz::Question q;
  q.name = strict::text(value, kRecord, "name");
  q.type = strict::text(value, kRecord, "type");
  q.title = strict::text(value, kRecord, "title");
  // A JSON null counts as an absent key and leaves the optional empty, while a value of another
  // type fails the question. The same holds for the choices below, where [] is kept as an empty
  // list and written back by toJSON.
  if (const JSONValue* required = value.member("isRequired"); required && !required->isNull()) {
    if (!required->isBool()) throw DecodeError(DecodeErrorCode::wrongType, kRecord, "isRequired", "isRequired is not a Boolean");
    q.isRequired = *required->boolValue();
  }
  if (const JSONValue* choices = value.member("choices"); choices && !choices->isNull()) {
    auto list = stringArray(*choices);
    if (!list) throw DecodeError(DecodeErrorCode::wrongType, kRecord, "choices", "choices is not a list of texts");
    q.choices = std::move(*list);
  }
  return q;
}

NativeQuiz::Page decodePage(const JSONValue& value) {
  constexpr const char* kRecord = "NativeQuiz.Page";
  strict::object(value, kRecord);
  NativeQuiz::Page page;
  page.name = strict::text(value, kRecord, "name");
  page.title = strict::optionalText(value, kRecord, "title");
  for (const JSONValue& q : strict::list(value, kRecord, "elements")) page.elements.push_back(decodeQuestion(q));
  return page;
}

// Only the six ASCII whitespace characters count as blank. A no-break space in UTF-8 is the bytes
// C2 A0, so a text of just that counts as visible.
bool hasVisibleText(const std::string& text) {
  for (unsigned char c : text) {
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) return true;
  }
  return false;
}

}  // namespace

NativeQuiz NativeQuiz::fromJSON(const JSONValue& value) {
  constexpr const char* kRecord = "NativeQuiz";
  strict::object(value, kRecord);
  NativeQuiz quiz;
  quiz.title = strict::optionalText(value, kRecord, "title");
  quiz.description = strict::optionalText(value, kRecord, "description");
  for (const JSONValue& p : strict::list(value, kRecord, "pages")) quiz.pages.push_back(decodePage(p));
  return quiz;
}

std::optional<NativeQuiz> NativeQuiz::tryParse(std::string_view jsonText) noexcept {
  try {
    return fromJSON(JSONValue::parse(jsonText));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

JSONValue NativeQuiz::toJSON() const {
  JSONValue out = JSONValue::object();
  if (title) out["title"] = JSONValue(*title);
  if (description) out["description"] = JSONValue(*description);
  JSONValue::Array pageList;
  for (const Page& page : pages) {
    JSONValue p = JSONValue::object({{"name", page.name}});
    if (page.title) p["title"] = JSONValue(*page.title);
    JSONValue::Array elements;
    for (const Question& q : page.elements) {
      JSONValue e = JSONValue::object({{"name", q.name}, {"type", q.type}, {"title", q.title}});
      if (q.isRequired) e["isRequired"] = JSONValue(*q.isRequired);
      if (q.choices) e["choices"] = JSONValue(*q.choices);
      elements.push_back(std::move(e));
    }
    // Written even when the page has no questions, as are the pages below, because the decoder
    // reads both keys as lists that must be there.
    p["elements"] = JSONValue(std::move(elements));
    pageList.push_back(std::move(p));
  }
  out["pages"] = JSONValue(std::move(pageList));
  return out;
}

std::vector<NativeQuiz::Question> NativeQuiz::allQuestions() const {
  std::vector<Question> out;
  for (const Page& page : pages) out.insert(out.end(), page.elements.begin(), page.elements.end());
  return out;
}

// A quiz without questions is never complete, but one with only optional questions is complete
// even with no answers. A required question needs an entry under its name: " " or an empty choice
// list fails, while a Boolean or a rating passes by being there, so false and 0 are valid answers.
// Two questions of the same name are both satisfied by one entry.
bool NativeQuiz::isComplete(const QuizAnswers& answers) const {
  const auto questions = allQuestions();
  if (questions.empty()) return false;
  for (const Question& q : questions) {
    if (!q.isRequired.value_or(false)) continue;
    const auto it = answers.find(q.name);
    if (it == answers.end()) return false;
    const auto& value = it->second.value();
    if (const auto* t = std::get_if<std::string>(&value)) {
      if (!hasVisibleText(*t)) return false;
    } else if (const auto* c = std::get_if<QuizAnswer::Choices>(&value)) {
      if (c->empty()) return false;
    }
  }
  return true;
}

QuizAnswer QuizAnswer::fromJSON(const JSONValue& value) {
  if (value.isBool()) return boolean(*value.boolValue());
  // Integral numbers only: 3.0 counts, 3.5 does not.
  if (value.isNumber()) {
    const double d = *value.numberValue();
    // The comparison accepts the integer only if it equals the number read as a double. A number
    // refused here matches neither check below and ends in the throw.
    if (auto i = value.intValue(); i && static_cast<double>(*i) == d) return rating(*i);
  }
  if (auto list = stringArray(value)) return choices(std::move(*list));
  if (value.isString()) return text(*value.stringValue());
  throw DecodeError(DecodeErrorCode::wrongType, "QuizAnswer", "", "answer is not a text");
}

JSONValue QuizAnswer::toJSON() const {
  return std::visit([](const auto& v) { return JSONValue(v); }, value_);
}

std::optional<QuizAnswers> parseQuizAnswers(std::string_view jsonText) noexcept {
  try {
    const JSONValue value = JSONValue::parse(jsonText);
    if (!value.isObject()) return std::nullopt;
    QuizAnswers out;
    // One answer that does not decode throws out of the loop, so {"a": "x", "b": 3.5} gives none
    // rather than just the answer to "a".
    for (const auto& [name, answer] : *value.objectValue()) out.emplace(name, QuizAnswer::fromJSON(answer));
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

JSONValue quizAnswersJSON(const QuizAnswers& answers) {
  JSONValue out = JSONValue::object();
  for (const auto& [name, answer] : answers) out[name] = answer.toJSON();
  return out;
}

}  // namespace corvane::chatmodel
