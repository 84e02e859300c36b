#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/chat_model.h"
#include "corvane/agent/model/model_request.h"

namespace corvane::agent::runner {

using EmitFunction = std::function<void(AgentEvent)>;

inline constexpr std::size_t kNoteMaxCharacters = 600;

// One streamed model step: answer tokens, reasoning, the provider's own
// tools as work-log steps, and text written before a provider tool moved
// out of the answer into a note. Returns the final ai message (without the
// text that went into notes, unless that text is all it has). Rethrows the
// model's errors; AgentError::model("Het model gaf geen antwoord.") when
// the stream ends without a final message.
AgentMessage streamModelTurn(const ChatModel& model, const ModelRequest& request,
                             const EmitFunction& emit, std::stop_token stop = {});

// Emits a non-empty text as a token, marking the turn streamed and adding
// it to the pending text.
void emitToken(std::string_view text, bool& streamed, std::string& pending,
               const EmitFunction& emit);

}  // namespace corvane::agent::runner
