// The runner's entry points that are not the run itself: live instructions
// and the step-limit rule.
#include <algorithm>

#include "../text_units.h"
#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/runner/agent_runner.h"

namespace corvane::agent {

AgentRunner::AgentRunner(RuntimeStore& store, ActiveRuns& active, core::UuidSource& ids)
    : store_(store), active_(active), ids_(ids) {}

std::string AgentRunner::sendInstruction(const std::string& messageID, const std::string& text) {
  const std::string trimmed(detail::trimWhitespaceAndNewlines(text));
  const std::size_t count = detail::characterCount(trimmed);
  if (count == 0 || count > static_cast<std::size_t>(maxInstructionCharacters)) {
    throw AgentError::invalidRequest("Invalid instruction.");
  }
  const auto thread = active_.instructionThread(messageID);
  if (!thread) throw AgentError::invalidRequest("Run is no longer active.");
  // The row says "finishing" from the run's last look for instructions on,
  // so nothing is accepted that the run would no longer read.
  const auto status = store_.recoverableRunStatus(*thread);
  if (!status || *status != "running") {
    throw AgentError::invalidRequest("Run is no longer accepting instructions.");
  }
  return store_.addRunInstruction(*thread, messageID, trimmed);
}

std::int64_t AgentRunner::stepLimit(std::optional<std::int64_t> configured) {
  if (!configured) return defaultStepLimit;
  return std::clamp(*configured, minimumStepLimit, maximumStepLimit);
}

}  // namespace corvane::agent
