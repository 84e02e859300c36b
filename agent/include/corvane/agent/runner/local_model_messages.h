#pragma once

#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/core/json_value.h"

namespace corvane::agent::runner {

// The "messages" list of a local model server's chat request. Images of tool
// results go into one user message after the run of tool messages.
core::JSONValue::Array messagePayload(const std::vector<AgentMessage>& messages,
                                      bool supportsImages);

}  // namespace corvane::agent::runner
