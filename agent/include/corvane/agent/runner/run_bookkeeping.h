#pragma once

#include <string>
#include <vector>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/runner/agent_run_request.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/json_value.h"

namespace corvane::agent::runner {

// Appends the run's live instructions that are not applied yet as human
// messages (the instruction id is the message id; an id already in the
// conversation is not appended again) and marks them applied. A store
// failure leaves the conversation as it is and never stops the run.
// Returns the ids that were read (whether or not marking them worked).
std::vector<std::string> mergeInstructions(std::vector<AgentMessage>& conversation,
                                           const AgentRunRequest& request,
                                           RuntimeStore& store) noexcept;

// Ends the run's registration: first the message stops accepting live
// instructions, then the thread's count of active runs goes down. The two
// steps take the registry's lock one after the other, never nested, so an
// instruction arriving in between is already refused.
void closeRun(ActiveRuns& active, const AgentRunRequest& request,
              const std::string& threadID) noexcept;

// Appends every string that starts with "http" found under a member "url",
// "source" or "uri", at any depth. Duplicates are kept.
void collectLinks(const core::JSONValue& value, std::vector<std::string>& links);
// The links of an ai message: its content list, additionalKwargs and
// responseMetadata.
void collectLinks(const AgentMessage& message, std::vector<std::string>& links);

}  // namespace corvane::agent::runner
