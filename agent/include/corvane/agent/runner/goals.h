#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/model/desktop_goal.h"
#include "corvane/agent/runner/plans.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/clock.h"

namespace corvane::agent::runner {

// Paused when asked; achieved when every one of at least one criterion is
// met, or when asked with no criteria; active otherwise.
DesktopGoal::Status resolvedGoalStatus(const std::vector<DesktopGoalCriterion>& criteria,
                                       std::optional<DesktopGoal::Status> requested);

// "<active_goal>" tags removed, user text on one line.
std::string sanitizedGoalText(std::string_view text);
// The goal block of the system prompt, preceded by two line feeds.
std::string goalPromptBlock(const DesktopGoal& goal);

// One criterion update of the model: number counted from 1.
struct GoalCriterionUpdate {
  std::int64_t number = 0;
  bool met = false;
};

// The chat goals of the runtime database (table chat_goals), one per chat
// and account, sealed like every other runtime row. Refusals throw
// PlanGoalError (Dutch for the user's operations, English for the model's)
// and write nothing; database and sealing errors pass through unchanged.
class GoalStore {
 public:
  explicit GoalStore(RuntimeStore& store, const core::Clock& clock = core::Clock::system());

  std::optional<DesktopGoal> loadGoal(const ChatScope& scope);
  void saveGoal(const DesktopGoal& goal, const ChatScope& scope);
  // The user's way to set or replace a goal.
  DesktopGoal setGoal(std::string_view text, const std::vector<DesktopGoalCriterion>& criteria,
                      std::optional<DesktopGoal::Status> requested, const ChatScope& scope);
  // Pause or resume; `achieved` changes nothing. Nothing when there is no goal.
  std::optional<DesktopGoal> setGoalStatus(DesktopGoal::Status requested, const ChatScope& scope);

  struct Update {
    DesktopGoal goal;
    std::string message;  // for the model
  };
  // The model's way to report progress.
  Update updateGoal(const std::vector<GoalCriterionUpdate>& criteria,
                    const std::optional<std::string>& blockedReason, bool achieved,
                    const ChatScope& scope);
  void deleteGoal(const ChatScope& scope);

 private:
  std::int64_t nowMillis() const;

  RuntimeStore& store_;
  const core::Clock& clock_;
};

}  // namespace corvane::agent::runner
