// The headless run command with the npm reference server as its local MCP
// server: the scripted model calls the server's echo tool by its agent name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../mcp/reference_server.h"
#include "corvane/core/json_value.h"
#include "corvane/testing/agent_run.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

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
  const auto run = corvane::testing::runCommand(
      {CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work", (temp.path() / "work").string(),
       "--script", script.string(), "--prompt", "go", "--mcp", "ref=" + *testing::nodeProgram(), "--mcp-arg",
       testing::everythingServer().string(), "--mcp-arg", "stdio"});
  const std::string& output = run.output;
  ASSERT_EQ(run.status, 0) << output;
  auto answers = corvane::testing::toolAnswers(run.jsonLines());
  ASSERT_EQ(answers.size(), 3u) << output;
  EXPECT_EQ(answers["c1"].string("status"), "success");
  EXPECT_NE(answers["c1"].string("content").value_or("").find("Echo: hallo"), std::string::npos) << output;
  EXPECT_EQ(answers["c2"].string("status"), "success");
  EXPECT_NE(answers["c2"].string("content").value_or("").find("The sum of 20 and 22 is 42."), std::string::npos);
  // Arguments the server refuses: the server's error result is an error
  // answer carrying its reason as text, and the run goes on.
  EXPECT_EQ(answers["c3"].string("status"), "error");
  const std::string refused = answers["c3"].string("content").value_or("");
  EXPECT_EQ(refused.find(R"("isError")"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Invalid arguments for tool get-sum"), std::string::npos) << refused;
}

}  // namespace
}  // namespace corvane::integrations
