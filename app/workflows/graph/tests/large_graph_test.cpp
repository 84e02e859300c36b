// A workflow of ten thousand steps, as a hand-edited or generated record
// can hold: validation, the step list's order, the AI checks and the
// editing plans give the same answers as for a small one, and in time
// that grows with the graph rather than with its square (the benchmark
// holds the numbers).

#include <gtest/gtest.h>

#include "workflows/graph/tests/test_texts.h"
#include "workflows/graph/workflow_editing.h"
#include "workflows/graph/workflow_validation.h"

namespace corvane::workflows::graph {
namespace {

using testing::keyTexts;
using testing::link;
using testing::step;

constexpr int kSteps = 10000;

std::string stepId(int i) { return "s" + std::to_string(i); }

// start -> s0 -> ... -> s9999 -> end, the links listed from the end
// backwards so that no pass over them finds a path in one go.
EditableGraph chain(bool withPrompts) {
  EditableGraph g;
  g.steps.push_back(step("start", "start"));
  for (int i = 0; i < kSteps; ++i)
    g.steps.push_back(step(stepId(i), "llm", {},
                           withPrompts ? core::JSONObject{{"systemPrompt", "Doe stap " + std::to_string(i)}}
                                       : core::JSONObject{}));
  g.steps.push_back(step("end", "end"));
  g.links.push_back(link("l-end", stepId(kSteps - 1), "end"));
  for (int i = kSteps - 1; i > 0; --i) g.links.push_back(link("l" + std::to_string(i), stepId(i - 1), stepId(i)));
  g.links.push_back(link("l0", "start", stepId(0)));
  return g;
}

TEST(LargeGraph, ValidatesAndOrdersTenThousandSteps) {
  const EditableGraph g = chain(true);
  const Validation result = validate(g.steps, g.links, keyTexts());
  EXPECT_TRUE(result.messages.empty()) << result.messages.front();

  const auto order = displayOrder(g.steps, g.links);
  ASSERT_EQ(order.size(), g.steps.size());
  EXPECT_EQ(order.front().id, "start");
  EXPECT_EQ(order[1].id, stepId(0));
  EXPECT_EQ(order[kSteps].id, stepId(kSteps - 1));
  EXPECT_EQ(order.back().id, "end");

  EXPECT_TRUE(aiAuthoringIssues("Lang", "P", g.steps, g.links).empty());
}

TEST(LargeGraph, FindsTheOneBrokenLinkAmongTenThousand) {
  EditableGraph g = chain(false);
  // One link now leads nowhere: the steps after it are cut off.
  g.links[kSteps / 2].target = "ghost";
  const Validation result = validate(g.steps, g.links, keyTexts());
  EXPECT_EQ(result.edgeIssues.at(g.links[kSteps / 2].id),
            std::vector<std::string>{"SHARED.WORKFLOW.VALIDATION_EDGE_TARGET_MISSING"});
  EXPECT_FALSE(result.nodeIssues.empty());
  const auto issues = aiAuthoringIssues("Lang", "P", g.steps, g.links);
  EXPECT_EQ(issues, (std::vector<std::string>{"AI_AUTHORING.CONFIG_REQUIRED", "AI_AUTHORING.NO_END_PATH"}));
}

TEST(LargeGraph, EditingPlansOfEveryStep) {
  EditableGraph g = chain(false);
  // The first working step follows the start: it cannot move up; every
  // later one can, and each but the last can move down.
  std::size_t up = 0;
  std::size_t down = 0;
  const LinkIndex index(g);
  for (const WorkflowStep& s : g.steps) {
    up += g.moveUpPlan(s.id, index).has_value() ? 1 : 0;
    down += g.canMoveDown(s.id, index) ? 1 : 0;
  }
  // The index answers as the graph does on its own.
  for (const std::string& id : {std::string("start"), stepId(0), stepId(1), stepId(kSteps - 1), std::string("end")}) {
    EXPECT_EQ(g.moveUpPlan(id, index).has_value(), g.moveUpPlan(id).has_value()) << id;
    EXPECT_EQ(g.canMoveDown(id, index), g.canMoveDown(id)) << id;
  }
  EXPECT_EQ(up, static_cast<std::size_t>(kSteps - 1));
  EXPECT_EQ(down, static_cast<std::size_t>(kSteps - 1));
  EXPECT_EQ(index.target("start", "default"), std::optional<std::string>(stepId(0)));
  EXPECT_EQ(index.target("start", "fallback"), std::nullopt);
  g.moveUp(stepId(1));
  EXPECT_EQ(g.target("start", "default"), std::optional<std::string>(stepId(1)));
  EXPECT_EQ(g.target(stepId(1), "default"), std::optional<std::string>(stepId(0)));
  EXPECT_EQ(g.target(stepId(0), "default"), std::optional<std::string>(stepId(2)));
}

// A condition of ten thousand branches, each led to the end, and the one
// branch whose link went missing.
TEST(LargeGraph, AConditionOfTenThousandBranches) {
  EditableGraph g;
  g.steps.push_back(step("S", "start"));
  core::JSONValue list = core::JSONValue::array();
  for (int i = 0; i < kSteps; ++i) list.push_back(core::JSONValue::object({{"condition", "x" + std::to_string(i)}}));
  g.steps.push_back(step("C", "condition", {}, core::JSONObject{{"branches", list}}));
  g.steps.push_back(step("E", "end"));
  g.links.push_back(link("s", "S", "C"));
  // From the last branch backwards.
  for (int i = kSteps - 1; i >= 0; --i)
    g.links.push_back(link("b" + std::to_string(i), "C", "E", "branch-" + std::to_string(i)));
  g.links.push_back(link("else", "C", "E", "else"));
  EXPECT_TRUE(validate(g.steps, g.links, keyTexts()).messages.empty());
  EXPECT_EQ(displayOrder(g.steps, g.links).size(), 3U);
  const LinkIndex index(g);
  const auto branches = conditionBranches(g.steps[1]);
  std::size_t led = 0;
  for (const std::string& handle : requiredHandles(g.steps[1])) {
    led += index.target("C", handle) == std::optional<std::string>("E") ? 1 : 0;
    EXPECT_EQ(routeLabel(handle, branches, keyTexts()), routeLabel(handle, g.steps[1], keyTexts()));
    if (handle == "branch-3") break;
  }
  EXPECT_EQ(led, 4U);

  g.links.erase(g.links.begin() + 1);  // branch 9999
  const Validation result = validate(g.steps, g.links, keyTexts());
  EXPECT_EQ(result.nodeIssues.at("C"),
            std::vector<std::string>{"SHARED.WORKFLOW.VALIDATION_HANDLE_NEEDS_TARGET[handle=branch-9999]"});
}

}  // namespace
}  // namespace corvane::workflows::graph
