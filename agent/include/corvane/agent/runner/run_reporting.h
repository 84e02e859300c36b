#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/runner/agent_run_result.h"
#include "corvane/agent/model/checkpoint_metadata.h"
#include "corvane/agent/runner/model_turn_stream.h"
#include "corvane/core/json_value.h"

namespace corvane::agent::runner {

// The run's answer: after the latest user message (and `lowerBound`), the
// newest ai message without tool calls, else the newest ai message; the
// newest ai message anywhere when nothing follows. With `lowerBound` set,
// live instructions the user sent during the run (user messages after it)
// do not cut what came before them: each answer the model finished before
// one is kept, followed by the instruction as a quote (instructionQuote)
// and what the model answered to it.
std::string answerText(const std::vector<AgentMessage>& messages, std::size_t lowerBound);

// A live instruction as the answer shows it: a Markdown quote of its lines.
std::string instructionQuote(std::string_view instruction);

// Emits checkpoint (status "error") then status error, and returns the
// failed result with `message`.
AgentRunResult failedResult(CheckpointMetadata metadata, const EmitFunction& emit,
                            std::string message);

// The normalised virtual path a file tool's call works on, or nothing.
std::optional<std::string> toolFilePath(std::string_view name, const core::JSONValue& arguments);

}  // namespace corvane::agent::runner
