// The headless run command with the npm reference server as its local MCP
// server: the scripted model calls the server's echo tool by its agent name.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../mcp/reference_server.h"
#include "corvane/core/json_value.h"
#include "corvane/testing/temp_dir.h"

extern char** environ;

namespace corvane::integrations {
namespace {

using core::JSONValue;

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

int run(const std::vector<std::string>& arguments, const std::filesystem::path& output) {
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

TEST(AgentRunMCPReference, CallsTheReferenceServersToolsByTheirAgentNames) {
  CORVANE_SKIP_WITHOUT_REFERENCE_SERVER();
  corvane::testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "work");
  const auto script = temp.path() / "script.json";
  std::ofstream(script) << R"([
    {"text":"","toolCalls":[{"id":"c1","name":"ref__echo","args":{"message":"hallo"}},
                            {"id":"c2","name":"ref__get-sum","args":{"a":20,"b":22}},
                            {"id":"c3","name":"ref__get-sum","args":{"a":"twee"}}]},
    {"text":"klaar","toolCalls":[]}])";
  const auto out = temp.path() / "out.jsonl";
  const int status = run({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                          (temp.path() / "work").string(), "--script", script.string(), "--prompt", "go", "--mcp",
                          "ref=" + *testing::nodeProgram(), "--mcp-arg", testing::everythingServer().string(),
                          "--mcp-arg", "stdio"},
                         out);
  const std::string output = readAll(out);
  ASSERT_EQ(status, 0) << output;
  std::map<std::string, JSONValue> answers;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const JSONValue value = JSONValue::parse(line);
    if (value.string("event") == "toolAnswer") answers[*value.string("id")] = value;
  }
  ASSERT_EQ(answers.size(), 3u) << output;
  EXPECT_EQ(answers["c1"].string("status"), "success");
  EXPECT_NE(answers["c1"].string("content").value_or("").find("Echo: hallo"), std::string::npos) << output;
  EXPECT_EQ(answers["c2"].string("status"), "success");
  EXPECT_NE(answers["c2"].string("content").value_or("").find("The sum of 20 and 22 is 42."), std::string::npos);
  // Arguments the server refuses: the server's own error result reaches the
  // model whole (its isError mark and reason), and the run goes on.
  const std::string refused = answers["c3"].string("content").value_or("");
  EXPECT_NE(refused.find(R"("isError":true)"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Invalid arguments for tool get-sum"), std::string::npos) << refused;
}

}  // namespace
}  // namespace corvane::integrations
