#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

// One answer: a text, a list of choices, a yes/no value or a rating.
class QuizAnswer {
 public:
  using Choices = std::vector<std::string>;
  using Value = std::variant<std::string, Choices, bool, std::int64_t>;

  QuizAnswer() = default;
  explicit QuizAnswer(Value value) : value_(std::move(value)) {}
  static QuizAnswer text(std::string t) { return QuizAnswer(Value(std::move(t))); }
  static QuizAnswer choices(Choices c) { return QuizAnswer(Value(std::move(c))); }
  static QuizAnswer boolean(bool b) { return QuizAnswer(Value(b)); }
  static QuizAnswer rating(std::int64_t r) { return QuizAnswer(Value(r)); }

  const Value& value() const noexcept { return value_; }

  // A Boolean, else an integer, else an array of strings, else a string;
  // throws agent::DecodeError when none fits.
  static QuizAnswer fromJSON(const core::JSONValue& value);
  core::JSONValue toJSON() const;

  friend bool operator==(const QuizAnswer&, const QuizAnswer&) = default;

 private:
  Value value_;
};

using QuizAnswers = std::map<std::string, QuizAnswer, std::less<>>;

// A quiz carried by a chat answer: pages of questions.
struct NativeQuiz {
  struct Question {
    std::string name;
    std::string type;
    std::string title;
    std::optional<bool> isRequired;  // absent is not the same as false
    std::optional<std::vector<std::string>> choices;
    friend bool operator==(const Question&, const Question&) = default;
  };
  struct Page {
    std::string name;
    std::optional<std::string> title;
    std::vector<Question> elements;
    friend bool operator==(const Page&, const Page&) = default;
  };

  std::optional<std::string> title;
  std::optional<std::string> description;
  std::vector<Page> pages;

  // Strict: a missing required key or a wrong type fails the whole quiz
  // (agent::DecodeError, or core::JSONError for text that is no JSON).
  static NativeQuiz fromJSON(const core::JSONValue& value);
  static std::optional<NativeQuiz> tryParse(std::string_view jsonText) noexcept;
  // Absent optionals are left out.
  core::JSONValue toJSON() const;

  std::vector<Question> allQuestions() const;
  // Whether the answers are enough to submit.
  bool isComplete(const QuizAnswers& answers) const;

  friend bool operator==(const NativeQuiz&, const NativeQuiz&) = default;
};

// A JSON object of question name to answer; none when it does not decode.
std::optional<QuizAnswers> parseQuizAnswers(std::string_view jsonText) noexcept;
core::JSONValue quizAnswersJSON(const QuizAnswers& answers);

}  // namespace corvane::chatmodel
