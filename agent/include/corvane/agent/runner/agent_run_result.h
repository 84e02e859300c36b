#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_plan.h"
#include "corvane/agent/model/checkpoint_metadata.h"
#include "corvane/agent/model/generated_image.h"
#include "corvane/agent/model/recursion_approval.h"
#include "corvane/agent/model/run_status.h"
#include "corvane/agent/model/uncertain_tool_call.h"

namespace corvane::agent {

// The error code of a run that found no local model server at its address;
// also the "reason" in the details of a backend model function's error when
// the model server that answers for it is not reachable.
inline constexpr std::string_view kModelServerUnreachable = "MODEL_SERVER_UNREACHABLE";

// The outcome of one agent run. No JSON form: the run coordinator copies its
// fields into the message record itself.
struct AgentRunResult {
  bool success = false;  // also true when paused at the step limit
  std::string message{};   // short outcome text
  std::string response{};  // the answer; empty when there is none
  RunStatus status = RunStatus::afgerond;
  std::vector<std::string> toolUse{};     // names of the tools the run called
  std::vector<std::string> nativeURLs{};  // addresses from the provider's own tools
  std::optional<CheckpointMetadata> checkpoint{};
  std::optional<AgentPlan> plan{};
  std::optional<RecursionApproval> recursionApproval{};
  std::optional<std::string> errorCode{};  // "RECOVERY_UNCERTAIN", "RECOVERY_UNAVAILABLE", "PII_BLOCKED",
                                           // "MODEL_SERVER_UNREACHABLE" (no local model server at its address)
  std::vector<UncertainToolCall> uncertainTools{};
  std::optional<std::string> redactedPrompt{};

  friend bool operator==(const AgentRunResult&, const AgentRunResult&) = default;
};

}  // namespace corvane::agent
