// The headless run command with a scripted model: the main agent writes its
// todo list, hands a task to a sub-agent (which looks something up and
// reports), and then answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "corvane/core/json_value.h"
#include "corvane/testing/agent_run.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;
using corvane::testing::runCommand;
using corvane::testing::toolCallTurn;

// Both tests run the headless agent command against a scripted model and judge it by the events it
// prints. A test builds an array of model turns, writes it to script.json in a temporary
// directory, starts the command with that path, and then walks the JSON lines of the output. Main
// agent and sub-agent draw their turns from the same array, so a turn's position decides who
// receives it. The exit status is checked before the events, and the raw output is attached to
// failed checks.
TEST(AgentRunPlanning, TodosAndASubagentUpdateTheRun) {
  corvane::testing::TempDir temp;
  const auto work = temp.path() / "work";
  std::filesystem::create_directories(work);
  // Five turns serve five model calls: two by the main agent, two by the sub-agent that the task
  // call starts, and one more by the main agent. Moving a turn would hand it to the wrong agent.
  const JSONValue::Array turns{
      toolCallTurn("c1", "write_todos",
                   JSONValue::parse(R"({"todos":[{"content":"Look it up","status":"in_progress"}]})")),
      toolCallTurn("c2", "task", JSONValue::object({{"subagent_type", "general-purpose"}, {"description", "Find x"}})),
      // The sub-agent's two model calls.
      toolCallTurn("s1", "lookup", JSONValue::object({{"query", "x"}})),
      JSONValue::object({{"text", " x is 42 "}}),
      // Back in the main run.
      JSONValue::object({{"text", "It is 42."}}),
  };
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the command opens it.
  std::ofstream(temp.path() / "script.json") << JSONValue(turns).jsonString(false);
  const auto run = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                               work.string(), "--script", (temp.path() / "script.json").string(), "--prompt",
                               "What is x?", "--planning"});
  const std::string& printed = run.output;
  ASSERT_EQ(run.status, 0) << printed;
  bool sawTodos = false, sawSubagentStep = false;
  std::string taskAnswer;
  for (const JSONValue& value : run.jsonLines()) {
    if (value.string("event") == "todos") {
      sawTodos = value.member("todos")->jsonString().find("Look it up") != std::string::npos;
    }
    if (value.string("event") == "step" && value.member("step")->string("id") == "subagent-tool:s1") {
      sawSubagentStep = true;
    }
    if (value.string("event") == "toolAnswer" && value.string("id") == "c2") {
      taskAnswer = value.member("content")->jsonString();
    }
  }
  EXPECT_TRUE(sawTodos) << printed;
  EXPECT_TRUE(sawSubagentStep) << printed;
  // The scripted text " x is 42 " has a space on either side and the expected answer has none, so
  // the sub-agent's report arrives trimmed. The inner quotes appear because jsonString writes a
  // string value as JSON.
  EXPECT_EQ(taskAnswer, R"("x is 42")") << printed;
}

// In plan mode the model proposes a plan: the run's plan event and result
// carry it, and no writing tool is offered.
TEST(AgentRunPlanning, APlanModeRunProposesAPlan) {
  corvane::testing::TempDir temp;
  const auto work = temp.path() / "work";
  std::filesystem::create_directories(work);
  const JSONValue::Array turns{
      toolCallTurn("p1", "propose_plan",
                   JSONValue::parse(R"({"goal":"Tidy the folder","steps":["List the files","Group them"],"successCriteria":["Nothing is lost"]})")),
      JSONValue::object({{"text", "Here is my plan."}}),
  };
  std::ofstream(temp.path() / "script.json") << JSONValue(turns).jsonString(false);
  const auto run = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                               work.string(), "--script", (temp.path() / "script.json").string(), "--prompt",
                               "Plan it", "--planning", "--plan-mode"});
  const std::string& printed = run.output;
  ASSERT_EQ(run.status, 0) << printed;
  std::optional<JSONValue> planEvent, result, offered;
  for (const JSONValue& value : run.jsonLines()) {
    if (value.string("event") == "plan") planEvent = *value.member("plan");
    // The first tool offer is kept, while plan and result take the last one printed.
    if (value.string("event") == "modelTools" && !offered) offered = *value.member("names");
    if (const JSONValue* r = value.member("result")) result = *r;
  }
  ASSERT_TRUE(planEvent) << printed;
  EXPECT_EQ(planEvent->string("goal"), "Tidy the folder");
  EXPECT_EQ(planEvent->member("steps")->jsonString(), R"(["List the files","Group them"])");
  ASSERT_TRUE(result && result->member("plan")) << printed;
  EXPECT_EQ(result->member("plan")->string("goal"), "Tidy the folder");
  ASSERT_TRUE(offered);
  const std::string names = offered->jsonString();
  // The names are searched with their JSON quotes, so a longer tool name that merely contains one
  // of them does not match.
  EXPECT_NE(names.find("\"propose_plan\""), std::string::npos) << names;
  EXPECT_NE(names.find("\"read_file\""), std::string::npos) << names;
  EXPECT_EQ(names.find("\"write_file\""), std::string::npos) << names;
}

}  // namespace
}  // namespace corvane::integrations
