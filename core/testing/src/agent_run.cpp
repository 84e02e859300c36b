/*
 * Builds a scripted tool-call turn as JSON and sorts printed events into maps keyed by call id,
 * with the text map derived from the map of whole answers.
 */
#include "corvane/testing/agent_run.h"

#include <utility>

namespace corvane::testing {

using core::JSONValue;

JSONValue toolCallTurn(std::string_view id, std::string_view name, JSONValue arguments) {
  return JSONValue::object({{"text", ""},
                            {"toolCalls", JSONValue(JSONValue::Array{JSONValue::object(
                                              {{"id", id}, {"name", name}, {"args", std::move(arguments)}})})}});
}

std::map<std::string, JSONValue> toolAnswers(const std::vector<JSONValue>& lines) {
  std::map<std::string, JSONValue> answers;
  for (const JSONValue& line : lines) {
    // An answer without an id makes value() throw, so it cannot slip in under an empty key.
    if (line.string("event") == "toolAnswer") answers[line.string("id").value()] = line;
  }
  return answers;
}

std::map<std::string, std::string> toolAnswerTexts(const std::vector<JSONValue>& lines) {
  std::map<std::string, std::string> texts;
  for (const auto& [id, answer] : toolAnswers(lines)) texts[id] = answer.string("content").value_or("");
  return texts;
}

}  // namespace corvane::testing
