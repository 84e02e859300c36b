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

}  // namespace corvane::chatscreen
