#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corvane/agent/model/agent_plan.h"
#include "corvane/agent/model/agent_tool.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::integrations {

// The tools with which the agent plans and reports its own work: the run's
// todo list, a plan for the user in plan mode, progress on the chat's goal
// and a sub-agent for a self-contained piece of work.
class PlanningTools {
 public:
  using Tool = std::shared_ptr<const agent::AgentTool>;

  // Why a proposed plan was refused; never leaves propose_plan.
  class PlanValidationError : public Error {
   public:
    explicit PlanValidationError(const std::string& message) : Error(message) {}
    std::string message() const { return what(); }
  };

  static Tool writeTodos();
  static Tool proposePlan();
  static Tool updateGoal();
  // A step limit below 1 counts as 1.
  static Tool task(std::int64_t maxSteps);

  // The answer to each write_todos call of a model response that holds more
  // than one of them.
  static const std::string& parallelWriteTodosMessage();

  // The plan of propose_plan's arguments (status "proposed"); throws
  // PlanValidationError at the first refused argument.
  static agent::AgentPlan validatedPlan(const core::JSONValue& arguments);
};

}  // namespace corvane::integrations
