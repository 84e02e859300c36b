/*
 * Turns a plan into the rows of its card, and into an editable draft and back. Headings and titles
 * leave here as text keys, to be looked up by the caller. A draft is checked with
 * planDraftExecutable and then converted with editedPlan, which does not repeat the check. Both
 * judge list items through trimmedSpaces, so an item that counts as filled in the check also
 * survives the conversion.
 */
#include "chatscreen/plan_card.h"

#include <algorithm>

#include "chatscreen/page_rules.h"

namespace corvane::chatscreen {

namespace {

constexpr const char* kBullet = "\u2022";

PlanCardSection bullets(std::string headingKey, const std::vector<std::string>& items) {
  PlanCardSection section{std::move(headingKey), {}};
  for (const auto& item : items) section.rows.push_back({kBullet, item});
  return section;
}

}  // namespace

// The goal and steps sections are present even when empty, while criteria and risks appear only
// with items. Any status but "executed" gets the ordinary title.
PlanCard planCard(const agent::AgentPlan& plan) {
  PlanCard card;
  card.titleKey = plan.status == "executed" ? "DESKTOP_PLAN_GOAL.PLAN_EXECUTED" : "DESKTOP_PLAN_GOAL.PLAN_TITLE";
  card.sections.push_back(bullets("DESKTOP_PLAN_GOAL.GOAL", {plan.goal}));
  PlanCardSection steps{"DESKTOP_PLAN_GOAL.STEPS", {}};
  // Markers count from 1: index 0 becomes "1.".
  for (std::size_t i = 0; i < plan.steps.size(); ++i) steps.rows.push_back({std::to_string(i + 1) + ".", plan.steps[i]});
  card.sections.push_back(std::move(steps));
  if (!plan.successCriteria.empty()) card.sections.push_back(bullets("DESKTOP_PLAN_GOAL.CRITERIA", plan.successCriteria));
  if (!plan.risks.empty()) card.sections.push_back(bullets("DESKTOP_PLAN_GOAL.RISKS", plan.risks));
  return card;
}

PlanDraft planDraft(const agent::AgentPlan& plan) {
  // Filled by position: steps, criteria and risks have the same type, so swapped arguments would
  // compile and mix up the lists.
  return PlanDraft{plan.goal, plan.steps, plan.successCriteria, plan.risks};
}

namespace {

bool anyFilled(const std::vector<std::string>& items) {
  return std::any_of(items.begin(), items.end(), [](const std::string& item) { return !trimmedSpaces(item).empty(); });
}

std::vector<std::string> filled(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    std::string text = trimmedSpaces(item);
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

}  // namespace

// One filled entry per list is enough: steps "" and "run" pass, but a lone criterion of " " does
// not. An item holding only a line break counts as filled.
bool planDraftExecutable(const PlanDraft& draft) {
  return !trimmedSpaces(draft.goal).empty() && anyFilled(draft.steps) && anyFilled(draft.criteria);
}

agent::AgentPlan editedPlan(const PlanDraft& draft) {
  return agent::AgentPlan{draft.goal, filled(draft.steps), filled(draft.criteria), filled(draft.risks), "proposed"};
}

}  // namespace corvane::chatscreen
