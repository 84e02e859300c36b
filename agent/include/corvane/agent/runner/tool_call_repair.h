#pragma once

#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/core/uuid.h"

namespace corvane::agent::runner {

// Gives every tool call that no tool message answers a synthetic "was
// cancelled" tool message right after its ai message. Running it twice
// adds nothing the second time.
std::vector<AgentMessage> cancelPendingToolCalls(
    const std::vector<AgentMessage>& messages,
    core::UuidSource& ids = core::UuidSource::random());
// Whether cancelPendingToolCalls would add anything (without copying the
// conversation).
bool hasPendingToolCalls(const std::vector<AgentMessage>& messages);

// Renames the calls of a new model answer whose id is empty, already used
// by a call or a tool result of `conversation`, or repeated within the
// answer, so a tool result always answers exactly one call ("call_" + 32
// hex digits of a new UUID). Returns true when an id changed.
bool ensureUniqueToolCallIDs(const std::vector<AgentMessage>& conversation, AgentMessage& answer,
                             core::UuidSource& ids = core::UuidSource::random());

}  // namespace corvane::agent::runner
