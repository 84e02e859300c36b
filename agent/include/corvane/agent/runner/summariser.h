#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/chat_model.h"
#include "corvane/agent/runner/model_turn_stream.h"
#include "corvane/agent/runtime/thread_state.h"
#include "corvane/core/uuid.h"

namespace corvane::agent::runner {

inline constexpr std::string_view kSummaryStepLabel = "Gesprek samenvatten";
inline constexpr std::size_t kTranscriptMaxCharacters = 400000;

// One message as a transcript line: "User: ...", "Assistant: ...",
// "Tool <name>: ...", "System: ...", text cut to 4000 characters, then one
// "→ name(args)" line per tool call (args cut to 400 characters).
std::string transcriptLine(const AgentMessage& message);

// The part of a transcript that goes into the summariser's prompt: its tail
// of at most 400000 characters, and, with a known input limit, no more than
// fits in half of that limit (by TokenEstimate), so the prompt itself can
// never overflow the model it is meant to rescue.
std::string transcriptTail(std::string_view transcript, std::optional<int> inputLimit);

// The request-only message that carries a stored summary into each request.
AgentMessage summaryMessage(const std::string& summary,
                            core::UuidSource& ids = core::UuidSource::random());

// Compacts the thread when its estimate passes 85 % of the model's input
// limit (170000 without one), or always when `force` (after a context
// overflow, with a smaller tail). Returns true when messages were replaced
// by a summary. Rethrows the model's errors with the state unchanged.
bool summarizeIfNeeded(ThreadState& state, const ChatModel& model, const EmitFunction& emit,
                       bool force, std::stop_token stop = {},
                       core::UuidSource& ids = core::UuidSource::random());
// The same with the thread's estimate already known (TokenEstimate::messages
// of its messages, as a TokenTally keeps it), so a step does not measure
// the whole history again.
bool summarizeIfNeeded(ThreadState& state, std::int64_t estimate, const ChatModel& model,
                       const EmitFunction& emit, bool force, std::stop_token stop,
                       core::UuidSource& ids);

}  // namespace corvane::agent::runner
