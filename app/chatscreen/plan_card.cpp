#include "chatscreen/plan_card.h"

namespace corvane::chatscreen {

namespace {

constexpr const char* kBullet = "\u2022";

PlanCardSection bullets(std::string headingKey, const std::vector<std::string>& items) {
  PlanCardSection section{std::move(headingKey), {}};
  for (const auto& item : items) section.rows.push_back({kBullet, item});
  return section;
}

}  // namespace

PlanCard planCard(const agent::AgentPlan& plan) {
  PlanCard card;
  card.titleKey = plan.status == "executed" ? "DESKTOP_PLAN_GOAL.PLAN_EXECUTED" : "DESKTOP_PLAN_GOAL.PLAN_TITLE";
  card.sections.push_back(bullets("DESKTOP_PLAN_GOAL.GOAL", {plan.goal}));
  PlanCardSection steps{"DESKTOP_PLAN_GOAL.STEPS", {}};
  for (std::size_t i = 0; i < plan.steps.size(); ++i) steps.rows.push_back({std::to_string(i + 1) + ".", plan.steps[i]});
  card.sections.push_back(std::move(steps));
  if (!plan.successCriteria.empty()) card.sections.push_back(bullets("DESKTOP_PLAN_GOAL.CRITERIA", plan.successCriteria));
  if (!plan.risks.empty()) card.sections.push_back(bullets("DESKTOP_PLAN_GOAL.RISKS", plan.risks));
  return card;
}

}  // namespace corvane::chatscreen
