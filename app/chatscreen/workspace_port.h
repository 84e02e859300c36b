#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chatscreen/page_rules.h"
#include "corvane/agent/model/agent_plan.h"
#include "workspace/navigation.h"

namespace corvane::chatscreen {

// The window's workspace and run coordinator, as the toolbar, the plan and
// goal editors and the dialogs use them (the workspace implements it).
class WorkspacePort {
 public:
  virtual ~WorkspacePort() = default;

  // Takes the chat out of plan mode and sends the plan's execution prompt.
  virtual void executePlan(const agent::AgentPlan& plan, const std::string& chatId) = 0;
  // Puts the chat back in plan mode with the discuss hint as notice.
  virtual void discussPlan(const std::string& chatId) = 0;
  // Posts the focus-composer command unless it is already pending.
  virtual void focusComposer() = 0;

  struct StoredGoal {
    std::string text;
    std::vector<GoalCriterion> criteria;
    GoalStatus status = GoalStatus::active;
  };
  // Stores the goal in the runtime store and publishes the stored goal in
  // the workspace. Throws corvane::Error with a user-facing message when
  // the store refuses it; nothing is stored then.
  virtual StoredGoal storeGoal(const std::string& chatId, const std::string& text,
                               const std::vector<GoalCriterion>& criteria, std::optional<GoalStatus> requested) = 0;

  // The goal row's menu: pause and resume set the status; clear deletes the
  // goal. Failures are the workspace's to report.
  virtual void setGoalStatus(GoalStatus status, const std::string& chatId) = 0;
  virtual void clearGoal(const std::string& chatId) = 0;

  virtual workspace::InspectorState inspectorState(const std::string& chatId) const = 0;
  virtual void setInspectorState(const workspace::InspectorState& state, const std::string& chatId) = 0;
  // The chat's project name; none for a chat outside a project or when the
  // lookup fails.
  virtual std::optional<std::string> projectName(const std::string& chatId) const = 0;
  virtual void showCommandPalette() = 0;
  // Shows the chat in the window.
  virtual void openChat(const std::string& chatId) = 0;

  // The step-limit request of the chat's paused agent run.
  virtual void approveStepLimit(const std::string& chatId) = 0;
  virtual void declineStepLimit(const std::string& chatId) = 0;
  // Removes the message at `position` and all after it; `done` gets the
  // removed prompt, or none when the coordinator refused (its own notice
  // says why). Called back on the GUI thread.
  virtual void restore(std::int64_t position, const std::string& chatId,
                       std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace corvane::chatscreen
