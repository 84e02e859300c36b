#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/agent/runner/agent_run_request.h"
#include "corvane/agent/runner/agent_run_result.h"
#include "corvane/agent/model/chat_model.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/core/error.h"
#include "corvane/core/uuid.h"

namespace corvane::agent {

// Runs agent runs: restores a thread from its checkpoints, calls the model,
// runs the answer's tool calls one after another, checkpoints every step
// and ends with one AgentRunResult. One runner serves every chat of the
// process; it holds only the store and the registry, so several runs may
// proceed at once (on different threads of the runtime).
class AgentRunner {
 public:
  static constexpr std::int64_t defaultStepLimit = 400;
  static constexpr std::int64_t stepsPerApproval = 400;
  static constexpr std::int64_t minimumStepLimit = 25;
  static constexpr std::int64_t maximumStepLimit = 1000;
  static constexpr std::int64_t maxInstructionCharacters = 16000;

  // Raised between steps when the step count reached the request's limit;
  // the run turns it into the step-limit pause.
  class RecursionLimitReached : public Error {
   public:
    RecursionLimitReached() : Error("step limit reached") {}
  };

  AgentRunner(RuntimeStore& store, ActiveRuns& active,
              core::UuidSource& ids = core::UuidSource::random());
  AgentRunner(const AgentRunner&) = delete;
  AgentRunner& operator=(const AgentRunner&) = delete;

  // One run, on the calling (worker) thread; `stop` is its cancellation.
  // Never throws: every ending is a result. Events go out through the
  // context's emit callback.
  AgentRunResult run(const AgentRunRequest& request, const ChatModel& model,
                     ToolContext& context, std::stop_token stop = {});

  // Stores a live instruction for a running message and returns its id.
  // Throws AgentError invalidRequest, or the store's error.
  std::string sendInstruction(const std::string& messageID, const std::string& text);

  // The step limit the coordinator puts into a request: 400 without a
  // configured value, otherwise the value clamped to 25..1000.
  static std::int64_t stepLimit(std::optional<std::int64_t> configured);

  RuntimeStore& store() noexcept { return store_; }
  ActiveRuns& active() noexcept { return active_; }

 private:
  RuntimeStore& store_;
  ActiveRuns& active_;
  core::UuidSource& ids_;
};

}  // namespace corvane::agent
