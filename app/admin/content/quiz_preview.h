#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

// The author's preview of a video's exercise checks the answers against
// the correct answers of the quiz itself, on this machine: nothing is sent
// and nothing is stored. The verdict has the shape the exercise view shows:
// {"passed", "score" (0..100), "feedback" (Markdown, one line per checked
// question)}.
namespace corvane::app::admin::quiz {

// Whether an answer matches the correct answer as the quiz's form engine
// counts it: empty matches empty, lists element by element, a Boolean by
// truth, numbers (and number texts) by value, anything else by its text.
bool answerMatches(const core::JSONValue* answer, const core::JSONValue& correct);

using PreviewText = std::function<std::string(const std::string& key)>;
// `answers` by question name, as the form engine submits them; only
// questions with a correct answer are checked, and all of them must match
// to pass. With none to check the preview passes with 100 and says so.
core::JSONValue previewVerdict(const core::JSONValue& document, const core::JSONValue& answers,
                               std::string_view language, const PreviewText& text);

}  // namespace corvane::app::admin::quiz
