#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

// What the tests of the headless command corvane-agent-run share: the turns
// of its scripted model and the events it prints. Plain JSON, so the helper
// needs nothing above core; the command's path comes from each test target.
namespace corvane::testing {

// One scripted model turn that calls one tool: {"text":"","toolCalls":[...]}.
core::JSONValue toolCallTurn(std::string_view id, std::string_view name, core::JSONValue arguments);

// The "toolAnswer" events among the printed lines, by call id (a later
// answer to the same id wins).
std::map<std::string, core::JSONValue> toolAnswers(const std::vector<core::JSONValue>& lines);
// The same answers' "content" texts ("" where there is none).
std::map<std::string, std::string> toolAnswerTexts(const std::vector<core::JSONValue>& lines);

}  // namespace corvane::testing
