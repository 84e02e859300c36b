// The headless run command with a scripted model: the main agent writes its
// todo list, hands a task to a sub-agent (which looks something up and
// reports), and then answers.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/testing/temp_dir.h"

extern char** environ;

namespace corvane::integrations {
namespace {

using core::JSONValue;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

int runCommand(const std::vector<std::string>& arguments, const std::filesystem::path& output) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

JSONValue turn(const char* id, const char* name, JSONValue arguments) {
  return JSONValue::object({{"text", ""},
                            {"toolCalls", JSONValue(JSONValue::Array{JSONValue::object(
                                              {{"id", id}, {"name", name}, {"args", std::move(arguments)}})})}});
}

TEST(AgentRunPlanning, TodosAndASubagentUpdateTheRun) {
  corvane::testing::TempDir temp;
  const auto work = temp.path() / "work";
  std::filesystem::create_directories(work);
  const JSONValue::Array turns{
      turn("c1", "write_todos",
           JSONValue::parse(R"({"todos":[{"content":"Look it up","status":"in_progress"}]})")),
      turn("c2", "task", JSONValue::object({{"subagent_type", "general-purpose"}, {"description", "Find x"}})),
      // The sub-agent's two model calls.
      turn("s1", "lookup", JSONValue::object({{"query", "x"}})),
      JSONValue::object({{"text", " x is 42 "}}),
      // Back in the main run.
      JSONValue::object({{"text", "It is 42."}}),
  };
  std::ofstream(temp.path() / "script.json") << JSONValue(turns).jsonString(false);
  const auto output = temp.path() / "out.jsonl";
  const int status = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                                 work.string(), "--script", (temp.path() / "script.json").string(), "--prompt",
                                 "What is x?", "--planning"},
                                output);
  const std::string printed = readFile(output);
  ASSERT_EQ(status, 0) << printed;
  bool sawTodos = false, sawSubagentStep = false;
  std::string taskAnswer;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);) {
    const JSONValue value = JSONValue::parse(line);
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
  EXPECT_EQ(taskAnswer, R"("x is 42")") << printed;
}

// In plan mode the model proposes a plan: the run's plan event and result
// carry it, and no writing tool is offered.
TEST(AgentRunPlanning, APlanModeRunProposesAPlan) {
  corvane::testing::TempDir temp;
  const auto work = temp.path() / "work";
  std::filesystem::create_directories(work);
  const JSONValue::Array turns{
      turn("p1", "propose_plan",
           JSONValue::parse(R"({"goal":"Tidy the folder","steps":["List the files","Group them"],"successCriteria":["Nothing is lost"]})")),
      JSONValue::object({{"text", "Here is my plan."}}),
  };
  std::ofstream(temp.path() / "script.json") << JSONValue(turns).jsonString(false);
  const auto output = temp.path() / "out.jsonl";
  const int status = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                                 work.string(), "--script", (temp.path() / "script.json").string(), "--prompt",
                                 "Plan it", "--planning", "--plan-mode"},
                                output);
  const std::string printed = readFile(output);
  ASSERT_EQ(status, 0) << printed;
  std::optional<JSONValue> planEvent, result, offered;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);) {
    JSONValue value = JSONValue::parse(line);
    if (value.string("event") == "plan") planEvent = *value.member("plan");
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
  EXPECT_NE(names.find("\"propose_plan\""), std::string::npos) << names;
  EXPECT_NE(names.find("\"read_file\""), std::string::npos) << names;
  EXPECT_EQ(names.find("\"write_file\""), std::string::npos) << names;
}

}  // namespace
}  // namespace corvane::integrations
