#include "corvane/integrations/tools/planning_tools.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/integrations/tools/integration_tools.h"
#include "tool_test_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

// Only for outputs whose content is text: stringValue() gives a pointer that is dereferenced
// unchecked.
std::string text(const agent::ToolOutput& output) { return *output.content.stringValue(); }

// The fixture is a base class, so the tests call context(), events(), store() and scope()
// directly, and gtest makes a new one for each test.
class PlanningToolsTest : public ::testing::Test, protected testing::ContextFixture {
 protected:
  // Writes through the store and scope that update_goal reads, so the tool finds this goal.
  // Without a status the goal is open for updates.
  void setGoal(std::vector<agent::DesktopGoalCriterion> criteria,
               std::optional<agent::DesktopGoal::Status> status = std::nullopt) {
    agent::runner::GoalStore(store()).setGoal("Ship it", criteria, status, scope());
  }
  agent::ToolOutput updateGoal(const std::string& json) {
    return PlanningTools::updateGoal()->run(JSONValue::parse(json), context());
  }
};

TEST_F(PlanningToolsTest, WriteTodosStoresTheListAndEchoesItCompact) {
  const auto output = PlanningTools::writeTodos()->run(
      JSONValue::parse(R"({"todos":[{"status":"in_progress","content":" a "},{"content":"","status":"pending"}]})"),
      context());
  // The content is kept as given: " a " is not trimmed and an empty text is allowed. The echo puts
  // content before status, whatever the order in the input.
  EXPECT_EQ(text(output), R"(Updated todo list to [{"content":" a ","status":"in_progress"},{"content":"","status":"pending"}])");
  ASSERT_EQ(context().todoList().size(), 2u);
  EXPECT_EQ(context().todoList()[0].status, agent::AgentTodo::Status::inProgress);

  // An empty list is valid and clears the stored one, unlike a missing list, which is refused
  // below.
  EXPECT_EQ(text(PlanningTools::writeTodos()->run(JSONValue::parse(R"({"todos":[]})"), context())),
            "Updated todo list to []");
  EXPECT_TRUE(context().todoList().empty());
}

struct BadTodos {
  const char* arguments;
  const char* message;
};

class WriteTodosRefuses : public PlanningToolsTest, public ::testing::WithParamInterface<BadTodos> {};

TEST_P(WriteTodosRefuses, AndKeepsTheOldList) {
  // Stored first, so that a refused call can be seen to leave it alone.
  context().setTodoList({agent::AgentTodo{"keep", agent::AgentTodo::Status::pending}});
  try {
    PlanningTools::writeTodos()->run(JSONValue::parse(GetParam().arguments), context());
    FAIL() << "accepted";
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), GetParam().message);
  }
  ASSERT_EQ(context().todoList().size(), 1u);
  EXPECT_EQ(context().todoList()[0].content, "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTodosRefuses,
    ::testing::Values(
        BadTodos{R"({})", "todos must be a list of {content, status} items."},
        BadTodos{R"({"todos":"x"})", "todos must be a list of {content, status} items."},
        BadTodos{R"({"todos":[3]})", "Every todo needs a content text."},
        BadTodos{R"({"todos":[{"content":"a","status":"pending"},{"content":"b","status":"done"}]})",
                 "The status of a todo must be pending, in_progress or completed."},
        BadTodos{R"({"todos":[{"content":"a","status":"Pending"}]})",
                 "The status of a todo must be pending, in_progress or completed."}));

TEST_F(PlanningToolsTest, ProposePlanEmitsThePlanAndEndsTheRun) {
  // The goal is trimmed and the white space inside a step, here two spaces, a line break and
  // another space, becomes a single space. Risks may be left out and then stay empty.
  const auto output = PlanningTools::proposePlan()->run(
      JSONValue::parse(R"({"goal":" Do it ","steps":["one  \n two"],"successCriteria":["works"]})"), context());
  EXPECT_EQ(text(output), "Plan presented to the user. Stop here and wait for their decision.");
  // Ends the run so that the model cannot carry on before the user has decided.
  EXPECT_TRUE(output.endsRun);
  EXPECT_FALSE(output.isError);
  // Kept in a variable because the plan pointer below points into this list.
  const auto all = events();
  ASSERT_EQ(all.size(), 1u);
  const auto* plan = all[0].get<agent::AgentEvent::Plan>();
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->plan.goal, "Do it");
  EXPECT_EQ(plan->plan.steps, std::vector<std::string>{"one two"});
  EXPECT_TRUE(plan->plan.risks.empty());
  EXPECT_EQ(plan->plan.status, "proposed");
}

// Holds std::string and not char pointers, because many of the arguments are built at run time by
// the helpers below.
struct PlanCase {
  std::string arguments;
  std::string reason;  // empty: accepted
};

class PlanValidation : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanValidation, FollowsTheRules) {
  try {
    PlanningTools::validatedPlan(JSONValue::parse(GetParam().arguments));
    // Reached only when the plan is accepted, so a case that expects a reason fails here. An
    // unexpected rejection fails in the handler, where its message is compared with the empty
    // text.
    EXPECT_EQ(GetParam().reason, "");
  } catch (const PlanningTools::PlanValidationError& error) {
    EXPECT_EQ(error.message(), GetParam().reason);
  }
}

// Builds a JSON list of equal texts: listOf(2) gives ["s","s"]. The item is not escaped, so it
// must not contain quotes or backslashes.
std::string listOf(std::size_t count, const std::string& item = "s") {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) out += (i ? ",\"" : "\"") + item + "\"";
  return out + "]";
}

// The steps go in as raw JSON, which lets a case pass something that is no list at all. The goal
// is placed between quotes unescaped.
std::string planWith(const std::string& goal, const std::string& steps) {
  return R"({"goal":")" + goal + R"(","steps":)" + steps + R"(,"successCriteria":["c"]})";
}

// Each limit is tested on both sides: 2000 and 2001 characters for the goal, 30 and 31 steps, 500
// and 501 characters per step. A goal of spaces counts as missing. Success criteria are required;
// risks may be absent but must be a list when given.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanValidation,
    ::testing::Values(PlanCase{"[]", "A plan is required."},
                      PlanCase{planWith("   ", "[\"a\"]"), "goal is required."},
                      PlanCase{planWith(std::string(2000, 'g'), "[\"a\"]"), ""},
                      PlanCase{planWith(std::string(2001, 'g'), "[\"a\"]"), "goal may be at most 2000 characters."},
                      PlanCase{planWith("g", listOf(30)), ""},
                      PlanCase{planWith("g", listOf(31)), "steps may contain at most 30 items."},
                      PlanCase{planWith("g", "[]"), "steps needs at least one item."},
                      PlanCase{planWith("g", "\"a\""), "steps must be a list of short texts."},
                      PlanCase{planWith("g", "[\"a\", 3]"), "steps may only contain non-empty texts."},
                      PlanCase{planWith("g", listOf(1, std::string(500, 's'))), ""},
                      PlanCase{planWith("g", listOf(1, std::string(501, 's'))),
                               "Each item in steps may be at most 500 characters."},
                      PlanCase{R"({"goal":"g","steps":["a"]})", "successCriteria must be a list of short texts."},
                      PlanCase{R"({"goal":"g","steps":["a"],"successCriteria":["c"],"risks":5})",
                               "risks must be a list of short texts."}));

// The counterpart of the accepted plan: no error flag, no end of the run and no event. The model
// can therefore correct the plan in the same run, and the user never sees the rejected one.
TEST_F(PlanningToolsTest, ProposePlanAnswersARejectionAsOrdinaryOutput) {
  const auto output = PlanningTools::proposePlan()->run(JSONValue::parse(planWith(" ", "[\"a\"]")), context());
  EXPECT_EQ(text(output), "Plan rejected: goal is required. Correct it and call propose_plan again.");
  EXPECT_FALSE(output.isError);
  EXPECT_FALSE(output.endsRun);
  EXPECT_TRUE(events().empty());
}

TEST_F(PlanningToolsTest, UpdateGoalWithoutGoalOrWhilePaused) {
  EXPECT_EQ(text(updateGoal("{}")), "Goal not updated: There is no goal for this chat.");
  setGoal({{"a", false}}, agent::DesktopGoal::Status::paused);
  // A paused goal is refused even for an empty update, so the model cannot work around the user's
  // pause.
  EXPECT_EQ(text(updateGoal("{}")), "Goal not updated: The goal is paused by the user; do not update it.");
  EXPECT_TRUE(events().empty());
}

// Criterion numbers start at 1. A number above the last one is answered as output with the valid
// range, while 0 or a "met" that is no boolean is malformed input and throws.
TEST_F(PlanningToolsTest, UpdateGoalRefusesUnknownCriteriaAndEarlyAchievement) {
  setGoal({{"a", false}, {"b", false}});
  EXPECT_EQ(text(updateGoal(R"({"criteria":[{"number":3,"met":true}]})")),
            "Goal not updated: Criterion 3 does not exist; use numbers 1 to 2.");
  // The update in the same call is taken into account: with criterion 1 met only 2 is still named
  // as open. The refusal then drops the whole call, including criterion 1.
  EXPECT_EQ(text(updateGoal(R"({"achieved":true,"criteria":[{"number":1,"met":true}]})")),
            "Goal not updated: The goal is not reached: criteria 2 are not met yet.");
  // Loaded again from the store, so this checks the saved goal and not a copy held by the tool.
  const auto goal = agent::runner::GoalStore(store()).loadGoal(scope());
  EXPECT_FALSE(goal->criteria[0].met);  // nothing changed
  EXPECT_THROW(updateGoal(R"({"criteria":[{"number":0,"met":true}]})"), agent::ToolFailure);
  EXPECT_THROW(updateGoal(R"({"criteria":[{"number":1,"met":"yes"}]})"), agent::ToolFailure);
}

// The three calls build on each other: criterion 1 stays met from the second call to the third.
TEST_F(PlanningToolsTest, UpdateGoalReportsOpenCriteriaAndEmitsTheGoal) {
  setGoal({{"a", false}, {"b", false}});
  EXPECT_EQ(text(updateGoal("{}")), "Goal updated. Criteria still open: 1, 2.");
  EXPECT_EQ(text(updateGoal(R"({"criteria":[{"number":1,"met":true}],"blockedReason":"need a key"})")),
            "Goal updated. Criteria still open: 2. Explain to the user what you need from them.");
  // 2.9 is cut to 2. That meets the last open criterion, and the goal is then recorded as reached
  // without "achieved" in the call.
  EXPECT_EQ(text(updateGoal(R"({"criteria":[{"number":2.9,"met":true}]})")),
            "Goal recorded as reached. Summarise for the user how each criterion was met.");
  const auto all = events();
  // One event for each accepted update, the last with the final status.
  ASSERT_EQ(all.size(), 3u);
  const auto* goal = all.back().get<agent::AgentEvent::Goal>();
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->goal.status, agent::DesktopGoal::Status::achieved);
}

// With no criteria nothing can be open, so the model's own word is enough.
TEST_F(PlanningToolsTest, UpdateGoalAchievesAGoalWithoutCriteria) {
  setGoal({});
  EXPECT_EQ(text(updateGoal(R"({"achieved":true})")),
            "Goal recorded as reached. Summarise for the user how each criterion was met.");
}

// The checks run in a fixed order: type, description, then the model. The empty arguments lack
// both fields and still get the message about the type.
TEST_F(PlanningToolsTest, TaskChecksTheTypeBeforeTheDescription) {
  const auto task = PlanningTools::task(5);
  for (const char* arguments : {R"({})", R"({"subagent_type":"explorer","description":"x"})"}) {
    try {
      task->run(JSONValue::parse(arguments), context());
      FAIL();
    } catch (const agent::ToolFailure& failure) {
      // Only the start and the list of allowed types are compared; the text between them is left
      // open because the two cases give different types.
      EXPECT_EQ(failure.message().rfind("Error: invoked agent of type ", 0), 0u);
      EXPECT_NE(failure.message().find("the only allowed types are `general-purpose`"), std::string::npos);
    }
  }
  try {
    task->run(JSONValue::parse(R"({"subagent_type":"general-purpose"})"), context());
    FAIL();
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), "Missing required argument 'description' (a string).");
  }
  // Valid arguments get past both checks and stop at the model, since the fixture's context
  // provides none.
  try {
    task->run(JSONValue::parse(R"({"subagent_type":"general-purpose","description":"d"})"), context());
    FAIL();
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), "No model is available for the subagent.");
  }
}

struct AssemblyCase {
  bool planMode;
  bool goalActive;
  bool includeSubagentAndTodos;
  std::vector<std::string> names;
};

// Names are compared in order, so the order in which the tools are offered is fixed as well.
class PlanningAssembly : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(PlanningAssembly, PicksTheToolsOfTheRun) {
  IntegrationToolOptions options;
  options.offline = true;  // plays no part for the planning tools
  options.planMode = GetParam().planMode;
  options.goalActive = GetParam().goalActive;
  options.includeSubagentAndTodos = GetParam().includeSubagentAndTodos;
  std::vector<std::string> names;
  for (const auto& tool : IntegrationTools::planningTools(options)) names.push_back(tool->name());
  EXPECT_EQ(names, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanningAssembly,
    ::testing::Values(AssemblyCase{true, true, true, {"propose_plan", "write_todos", "task"}},
                      AssemblyCase{false, true, true, {"update_goal", "write_todos", "task"}},
                      AssemblyCase{false, false, true, {"write_todos", "task"}},
                      AssemblyCase{false, false, false, {}}));

// A setting is off only when it says so in a known form. A bare false or null leaves the tool on,
// while false under "enabled" switches it off, so the two must not be treated alike.
TEST(ToolSettings, OffOnlyForTheDisabledForms) {
  const char* off[] = {R"("disabled")", R"("hidden")", R"({"enabled":false})", R"({"enabled":"hidden"})"};
  const char* on[] = {R"("enabled")", R"("other")", R"({})", R"({"enabled":true})", "false", "null", "[]", "3"};
  for (const char* v : off) EXPECT_TRUE(IntegrationTools::settingIsOff(JSONValue::parse(v))) << v;
  for (const char* v : on) EXPECT_FALSE(IntegrationTools::settingIsOff(JSONValue::parse(v))) << v;
}

}  // namespace
}  // namespace corvane::integrations
