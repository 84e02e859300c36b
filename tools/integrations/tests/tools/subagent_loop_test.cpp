/*
 * Runs SubagentLoop against a scripted model and checks the report, the tool calls, the step
 * limit, stopping and errors. The loop sends the system text and the task, runs the calls the
 * model asks for and hands their results to the next model request, where toolResults finds them.
 * A ScriptedModel throws once its turns run out, so a loop that asks too often fails. Most tests
 * give the model to the loop directly; the last two go through the task tool, which takes it from
 * the context and so needs setModel first.
 */
#include "corvane/integrations/tools/subagent_loop.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/runner/mcp_tool_error.h"
#include "corvane/core/cancellation.h"
#include "corvane/integrations/tools/planning_tools.h"
#include "tool_test_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;
using testing::ScriptedModel;

// Test tools differ in name and body; the description, kind and empty parameter schema are fixed,
// as no test here looks at them.
std::shared_ptr<const agent::AgentTool> tool(std::string name, agent::FunctionTool::Body body) {
  return std::make_shared<agent::FunctionTool>(agent::ToolDefinition{std::move(name), "d", JSONValue::object()},
                                               agent::ToolKind::readOnly, std::move(body));
}

agent::ToolCall call(std::string id, std::string name, JSONValue args = JSONValue::object()) {
  return agent::ToolCall{std::move(id), std::move(name), std::move(args)};
}

// An event of another kind yields a step named "none", so a wrong event shows up as a failed
// comparison and not as a null dereference.
agent::AgentTimelineStep stepOf(const agent::AgentEvent& event) {
  const auto* step = event.get<agent::AgentEvent::Step>();
  return step ? step->step : agent::AgentTimelineStep{"none"};
}

// Inheriting the fixture gives each test a new context and an empty event log, with context() and
// events() callable without a prefix.
class SubagentLoopTest : public ::testing::Test, protected testing::ContextFixture {
 protected:
  SubagentLoopTest() {
    // The two planning tools are included on purpose: the tests need them in the context to show
    // that a subagent is neither offered them nor able to run them.
    context().setTools({PlanningTools::writeTodos(), PlanningTools::task(3),
                        tool("echo", [](const JSONValue& a, agent::ToolContext&) {
                          return agent::ToolOutput::text("echo " + a.string("x").value_or(""));
                        }),
                        tool("broken", [](const JSONValue&, agent::ToolContext&) -> agent::ToolOutput {
                          // This text must not reach the model; the masking test searches the
                          // result for it.
                          throw agent::MCPToolError("server text");
                        })});
  }
  std::vector<agent::AgentMessage> toolResults(const ScriptedModel& model) {
    std::vector<agent::AgentMessage> out;
    // The copy is kept in a local because iterating over a member of the temporary vector would
    // leave the loop with a dangling reference. The last request is the one to read, as results of
    // a step travel with the following model call. At least one request must have been made.
    const auto requests = model.requests();
    for (const auto& m : requests.back().messages) {
      if (m.role == agent::AgentMessage::Role::tool) out.push_back(m);
    }
    return out;
  }
};

TEST_F(SubagentLoopTest, AFinalAnswerIsTheTrimmedReport) {
  auto model = std::make_shared<ScriptedModel>(std::vector<ScriptedModel::Turn>{{"  found it \n"}});
  EXPECT_EQ(SubagentLoop(model, 5).run("look", context()), "found it");
  const auto requests = model->requests();
  // A turn without calls ends the loop, so one request is enough.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].role, agent::ModelRequest::Role::subagent);
  ASSERT_EQ(requests[0].messages.size(), 2u);
  EXPECT_EQ(requests[0].messages[0].text(), SubagentLoop::systemText());
  EXPECT_EQ(requests[0].messages[1].text(), "look");
  std::vector<std::string> offered;
  for (const auto& d : requests[0].tools) offered.push_back(d.name);
  // The planning tools are missing from the offer; the others keep their order from the context.
  EXPECT_EQ(offered, (std::vector<std::string>{"echo", "broken"}));
}

TEST_F(SubagentLoopTest, RunsToolsAndFallsBackToAnEarlierReport) {
  // The first turn has both text and a call, the second has neither. The loop ends on the empty
  // turn and goes back to "working" as the report.
  auto model = std::make_shared<ScriptedModel>(std::vector<ScriptedModel::Turn>{
      {"working", {call("c1", "echo", JSONValue::object({{"x", "hi"}}))}},
      {"", {}}});
  EXPECT_EQ(SubagentLoop(model, 5).run("look", context()), "working");
  const auto results = toolResults(*model);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].text(), "echo hi");
  EXPECT_EQ(results[0].status, "success");
  const auto all = events();
  // One executed call gives two events, running and then completed, whose id is the call's id
  // behind a fixed prefix.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(stepOf(all[0]).id, "subagent-tool:c1");
  EXPECT_EQ(stepOf(all[0]).status, agent::AgentTimelineStep::Status::running);
  EXPECT_EQ(stepOf(all[1]).status, agent::AgentTimelineStep::Status::completed);
}

TEST_F(SubagentLoopTest, WithoutAnyTextTheReportIsTaskCompleted) {
  // With no text in the final turn and no earlier turn to fall back on, the fixed sentence is the
  // report.
  auto model = std::make_shared<ScriptedModel>(std::vector<ScriptedModel::Turn>{{""}});
  EXPECT_EQ(SubagentLoop(model, 1).run("look", context()), "Task completed");
}

TEST_F(SubagentLoopTest, HidesPlanningToolsRefusesRawArgumentsAndMasksMCPErrors) {
  // One turn with four calls covers the outcomes side by side: c1 and c2 name hidden tools, c3
  // carries arguments that could not be parsed, and c4 throws. A failed call does not stop the
  // ones after it, and the loop goes on to the next turn.
  auto model = std::make_shared<ScriptedModel>(std::vector<ScriptedModel::Turn>{
      {"", {call("c1", "task"), call("c2", "write_todos"),
            call("c3", "echo", JSONValue::object({{"__raw_arguments", "{"}})), call("c4", "broken")}},
      {"done"}});
  EXPECT_EQ(SubagentLoop(model, 5).run("look", context()), "done");
  const auto results = toolResults(*model);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].text(), "Error: Tool 'task' does not exist. Use one of the available tools.");
  EXPECT_EQ(results[1].text(), "Error: Tool 'write_todos' does not exist. Use one of the available tools.");
  // The echo tool exists, but the __raw_arguments member makes the loop answer with this error
  // instead of running it.
  EXPECT_EQ(results[2].text(),
            "Error: The arguments of this call were not valid JSON. Send the call again with valid JSON arguments.");
  EXPECT_EQ(results[3].status, "error");
  // The result starts with a general sentence; the server's own words are left out.
  EXPECT_EQ(results[3].text().rfind("The MCP server returned an error for this tool call.", 0), 0u);
  EXPECT_EQ(results[3].text().find("server text"), std::string::npos);
  const auto all = events();  // only the MCP tool ran
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(stepOf(all[1]).status, agent::AgentTimelineStep::Status::error);
}

TEST_F(SubagentLoopTest, StopsAtItsStepLimitAfterRunningTheLastCalls) {
  auto model = std::make_shared<ScriptedModel>(std::vector<ScriptedModel::Turn>{
      {"", {call("c1", "echo")}}, {"never"}});
  try {
    // A limit of 0 is treated as 1, as the message shows. The calls of that last step still run
    // before the failure is thrown, and the second scripted turn is never requested.
    SubagentLoop(model, 0).run("look", context());
    FAIL();
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), "The subagent reached its limit of 1 steps without a final report.");
  }
  EXPECT_EQ(model->requests().size(), 1u);
  EXPECT_EQ(events().size(), 2u);  // the tool ran
}

TEST_F(SubagentLoopTest, AStoppedParentRunStopsTheSubagent) {
  std::stop_source stop;
  context().setStopToken(stop.get_token());
  // The stop is requested from inside the first call. That call still finishes and gives both its
  // events; the loop sees the stop before it starts c2.
  context().setTools({tool("stopper", [&](const JSONValue&, agent::ToolContext&) {
    stop.request_stop();
    return agent::ToolOutput::text("ok");
  })});
  auto model = std::make_shared<ScriptedModel>(std::vector<ScriptedModel::Turn>{
      {"", {call("c1", "stopper"), call("c2", "stopper")}}, {"never"}});
  EXPECT_THROW(SubagentLoop(model, 5).run("look", context()), core::CancelledError);
  EXPECT_EQ(model->requests().size(), 1u);
  EXPECT_EQ(events().size(), 2u);  // the second call never started
}

TEST_F(SubagentLoopTest, ModelErrorsPassThroughTheTaskTool) {
  // An empty script makes the first model call throw.
  auto model = std::make_shared<ScriptedModel>(std::vector<ScriptedModel::Turn>{});
  context().setModel(model);
  // The error must leave the tool as an exception; turned into a result text, it would look like a
  // report to the caller.
  EXPECT_THROW(PlanningTools::task(3)->run(
                   JSONValue::parse(R"({"subagent_type":"general-purpose","description":"d"})"), context()),
               agent::AgentError);
}

TEST_F(SubagentLoopTest, TheTaskToolReturnsTheReport) {
  // The script is given to the context because the task tool takes no model of its own.
  context().setModel(std::make_shared<ScriptedModel>(std::vector<ScriptedModel::Turn>{{"report"}}));
  const auto output = PlanningTools::task(3)->run(
      JSONValue::parse(R"({"subagent_type":"general-purpose","description":"d"})"), context());
  EXPECT_EQ(*output.content.stringValue(), "report");
}

}  // namespace
}  // namespace corvane::integrations
