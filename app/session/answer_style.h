#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::app::session {

// The four answer-style choices of the account settings, in line order,
// with their options (value, label code) as the settings screen lists them.
struct AnswerStyleField {
  std::string_view key;
  std::vector<std::pair<std::string_view, std::string_view>> options;
};
const std::vector<AnswerStyleField>& answerStyleFields();
// The instruction sentence of a value; none for "standaard" and unknown values.
const std::map<std::string_view, std::string_view>& answerStyleSentences();

// One Dutch instruction line per choice that has a sentence, in the order of
// the fields, joined by line feeds; exact lookups, other keys ignored.
std::string answerStyleInstructions(const std::map<std::string, std::string>& choices);

}  // namespace corvane::app::session
