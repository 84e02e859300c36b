#pragma once

#include <optional>
#include <string>

#include "chatmodel/desktop_model.h"
#include "chatmodel/quiz.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::chatrun {

// The callable the backend answers a submitted quiz with; it writes the
// feedback into the new message record itself while it generates.
inline constexpr std::string_view kQuizFunction = "generateAIResponse";
inline constexpr double kQuizTimeoutSeconds = 920;

// "quizResultaat": the quiz as the message carried it and the answers as
// compact JSON text.
backend::DocumentData quizResult(const std::string& quizJSON, const chatmodel::QuizAnswers& answers);

// The record of the feedback message, "streaming" until the backend fills it.
backend::DocumentData quizMessageFields(const backend::DocumentReference& chat, const std::string& prompt,
                                        const chatmodel::DesktopModel& model, const std::string& systemPrompt,
                                        const backend::DocumentData& result);

// The data of the generation call for that record.
core::JSONValue quizRequest(const std::string& messageId, const std::string& chatId,
                            const chatmodel::DesktopModel& model, const std::string& prompt,
                            const std::string& systemPrompt, const std::string& tenant, const std::string& language,
                            const backend::DocumentData& result);

// The failure a generation answer reports: none for success (anything but a
// map whose "success" is false); its "message", or "" when it gives none.
std::optional<std::string> quizFailure(const core::JSONValue& answer);

}  // namespace corvane::chatrun
