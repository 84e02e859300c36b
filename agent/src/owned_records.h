#pragma once

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/runtime/thread_state.h"
#include "corvane/core/json_value.h"

namespace corvane::agent::detail {

// As AgentMessage::fromRecord and ThreadState::fromJSON, for a parsed value
// the caller owns and gives up: texts and nested values are moved out of it
// instead of copied, which is most of the cost of reading a large checkpoint.
// Same checks and errors; `value` is left in an unspecified state.
AgentMessage agentMessageFromOwnedRecord(core::JSONValue& value);
ThreadState threadStateFromOwnedJSON(core::JSONValue& value);

}  // namespace corvane::agent::detail
