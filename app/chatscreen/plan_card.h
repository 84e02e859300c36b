#pragma once

#include <string>
#include <vector>

#include "corvane/agent/model/agent_plan.h"

namespace corvane::chatscreen {

// What the plan card shows of a plan: its title key and its sections with
// their headings and marked rows. The plan's own texts go through verbatim.
struct PlanCardSection {
  struct Row {
    std::string marker;  // "•" or "1.", "2.", ...
    std::string text;
    friend bool operator==(const Row&, const Row&) = default;
  };
  std::string headingKey;
  std::vector<Row> rows;
  friend bool operator==(const PlanCardSection&, const PlanCardSection&) = default;
};

struct PlanCard {
  std::string titleKey;
  std::vector<PlanCardSection> sections;
  friend bool operator==(const PlanCard&, const PlanCard&) = default;
};

PlanCard planCard(const agent::AgentPlan& plan);

// --- Plan editor -----------------------------------------------------------
// How many items the editor lets the user add to each list; a plan that
// arrives with more keeps them all, only adding stops.
inline constexpr std::size_t kPlanStepLimit = 30;
inline constexpr std::size_t kPlanCriterionLimit = 15;
inline constexpr std::size_t kPlanRiskLimit = 15;

struct PlanDraft {
  std::string goal;
  std::vector<std::string> steps;
  std::vector<std::string> criteria;
  std::vector<std::string> risks;
  friend bool operator==(const PlanDraft&, const PlanDraft&) = default;
};

PlanDraft planDraft(const agent::AgentPlan& plan);
// A goal, a step and a criterion with more than spaces and tabs; risks may
// all be empty.
bool planDraftExecutable(const PlanDraft& draft);
// The plan that is carried out: the goal as typed, list items trimmed with
// the empty ones dropped, status "proposed".
agent::AgentPlan editedPlan(const PlanDraft& draft);

}  // namespace corvane::chatscreen
