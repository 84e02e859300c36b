/*
 * A plan is turned into the title, headings and rows of its card, and the result is compared as
 * data without any view. The helper fills a plan with a fixed goal, so each test names just the
 * parts it is about. Sections come in a fixed order, which the tests rely on when they pick one by
 * index.
 */
#include "chatscreen/plan_card.h"

#include <gtest/gtest.h>

namespace corvane::chatscreen {
namespace {

agent::AgentPlan plan(std::string status, std::vector<std::string> steps, std::vector<std::string> criteria = {},
                      std::vector<std::string> risks = {}) {
  agent::AgentPlan p;
  p.goal = "Tidy the parser";
  p.steps = std::move(steps);
  p.successCriteria = std::move(criteria);
  p.risks = std::move(risks);
  p.status = std::move(status);
  return p;
}

struct TitleCase {
  std::string status;
  std::string key;
};

class PlanCardTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(PlanCardTitleTest, ExecutedChangesOnlyTheTitle) {
  EXPECT_EQ(planCard(plan(GetParam().status, {"a"})).titleKey, GetParam().key);
}

// The status is compared exactly: "Executed" with a capital gets the ordinary title, as an empty
// status does.
INSTANTIATE_TEST_SUITE_P(Cases, PlanCardTitleTest,
                         ::testing::Values(TitleCase{"executed", "DESKTOP_PLAN_GOAL.PLAN_EXECUTED"},
                                           TitleCase{"proposed", "DESKTOP_PLAN_GOAL.PLAN_TITLE"},
                                           TitleCase{"", "DESKTOP_PLAN_GOAL.PLAN_TITLE"},
                                           TitleCase{"Executed", "DESKTOP_PLAN_GOAL.PLAN_TITLE"}));

TEST(PlanCardTest, SectionsAndMarkers) {
  // Equal steps are not merged; they are numbered by position.
  const auto card = planCard(plan("proposed", {"a", "a", "b"}, {}, {"breaks callers"}));
  ASSERT_EQ(card.sections.size(), 3u);  // no criteria heading
  EXPECT_EQ(card.sections[0], (PlanCardSection{"DESKTOP_PLAN_GOAL.GOAL", {{"\u2022", "Tidy the parser"}}}));
  EXPECT_EQ(card.sections[1],
            (PlanCardSection{"DESKTOP_PLAN_GOAL.STEPS", {{"1.", "a"}, {"2.", "a"}, {"3.", "b"}}}));
  EXPECT_EQ(card.sections[2].headingKey, "DESKTOP_PLAN_GOAL.RISKS");
}

TEST(PlanCardTest, EmptyStepsKeepTheirHeading) {
  const auto card = planCard(plan("proposed", {}));
  // Goal and steps remain, even without steps; empty criteria and risks lose their heading.
  ASSERT_EQ(card.sections.size(), 2u);
  EXPECT_TRUE(card.sections[1].rows.empty());
  std::vector<std::string> twelve(12, "x");
  EXPECT_EQ(planCard(plan("", twelve)).sections[1].rows.back().marker, "12.");
}

}  // namespace
}  // namespace corvane::chatscreen
