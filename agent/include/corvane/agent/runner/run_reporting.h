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
// newest ai message anywhere when nothing follows.
std::string answerText(const std::vector<AgentMessage>& messages, std::size_t lowerBound);

// Emits checkpoint (status "error") then status error, and returns the
// failed result with `message`.
AgentRunResult failedResult(CheckpointMetadata metadata, const EmitFunction& emit,
                            std::string message);

// The normalised virtual path a file tool's call works on, or nothing.
std::optional<std::string> toolFilePath(std::string_view name, const core::JSONValue& arguments);

}  // namespace corvane::agent::runner
