/*
 * Prepares the submission of a filled-in quiz and reads the outcome. quizResult packs quiz and
 * answers into one map, which then goes both into the record of the feedback message and into the
 * generation request, so the two must be given the same map. quizFailure interprets the answer to
 * that request. Nothing here sends or stores anything.
 */
#include "chatrun/quiz_submission.h"

#include <array>

namespace corvane::chatrun {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

DocumentData quizResult(const std::string& quizJSON, const chatmodel::QuizAnswers& answers) {
  return DocumentData{{"vragenlijst", quizJSON}, {"antwoorden", chatmodel::quizAnswersJSON(answers).jsonString()}};
}

DocumentData quizMessageFields(const backend::DocumentReference& chat, const std::string& prompt,
                               const chatmodel::DesktopModel& model, const std::string& systemPrompt,
                               const DocumentData& result) {
  // The map has no "id"; the message id is passed to quizRequest separately. The response starts
  // empty.
  return DocumentData{{"prompt", prompt},
                      {"chat", DocumentValue(chat)},
                      {"type", "tekst"},
                      {"label", model.label},
                      {"modelIdentifier", model.identifier},
                      {"assistentId", ""},
                      {"response", ""},
                      {"annotations", DocumentValue(DocumentValue::Array{})},
                      {"beelden", DocumentValue(DocumentValue::Array{})},
                      {"status", "streaming"},
                      {"isFirstPrompt", false},
                      {"geschiedenis", DocumentValue(DocumentValue::Array{})},
                      {"systeemPrompt", systemPrompt},
                      {"versies", DocumentValue(DocumentValue::Array{})},
                      {"quizResultaat", DocumentValue(result)},
                      {"currentTools", DocumentValue(DocumentValue::Array{})}};
}

JSONValue quizRequest(const std::string& messageId, const std::string& chatId, const chatmodel::DesktopModel& model,
                      const std::string& prompt, const std::string& systemPrompt, const std::string& tenant,
                      const std::string& language, const DocumentData& result) {
  static constexpr std::array<std::string_view, 4> kLanguages{"nl", "en", "de", "fr"};
  bool known = false;
  // The comparison is exact: "fr" is sent as it is, while "es", "EN" or "en-US" match nothing and
  // are sent as "nl".
  for (const auto code : kLanguages) known = known || code == language;
  // Here the quiz result is converted to JSON, whereas the record holds it as a document value.
  return JSONValue::object({{"chatberichtId", messageId},
                            {"chatId", chatId},
                            {"modelIdentifier", model.identifier},
                            {"prompt", prompt},
                            {"systeemPrompt", systemPrompt},
                            {"locale", tenant},
                            {"env", "production"},
                            {"language", known ? language : std::string("nl")},
                            {"quizResultaat", DocumentValue(result).toJSON()},
                            {"streamToFirestore", true}});
}

std::optional<std::string> quizFailure(const JSONValue& answer) {
  if (!answer.isObject()) return std::nullopt;
  const JSONValue* success = answer.member("success");
  // A missing "success" is not read as a failure; the value has to be there and be false.
  if (success == nullptr || success->boolValue() != false) return std::nullopt;
  // A failure without a message gives an empty text, which still differs from none. Callers must
  // test whether there is a value, not whether the text is empty.
  return answer.string("message").value_or("");
}

}  // namespace corvane::chatrun
