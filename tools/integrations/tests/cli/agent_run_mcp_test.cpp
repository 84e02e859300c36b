// The headless run command with a local MCP server: the scripted model calls
// the server's tool through its agent name and gets the server's answer.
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

#include "corvane/core/json_value.h"
#include "corvane/testing/loopback_http_server.h"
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

TEST(AgentRunMCP, CallsALocalServersToolByItsAgentName) {
  corvane::testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "work");
  const JSONValue turns = JSONValue::parse(
      R"([{"text":"","toolCalls":[{"id":"c1","name":"fake__echo","args":{"q":"hi"}}]},{"text":"done","toolCalls":[]}])");
  const auto script = temp.path() / "script.json";
  std::ofstream(script) << turns.jsonString(false);
  const auto out = temp.path() / "out.jsonl";
  const int status = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                                 (temp.path() / "work").string(), "--script", script.string(), "--prompt", "go",
                                 "--mcp", "fake=/usr/bin/python3", "--mcp-arg", CORVANE_MCP_FAKE_SERVER, "--mcp-arg",
                                 "normal"},
                                out);
  ASSERT_EQ(status, 0) << readFile(out);
  std::map<std::string, JSONValue> answers;
  std::istringstream lines(readFile(out));
  for (std::string line; std::getline(lines, line);) {
    const JSONValue value = JSONValue::parse(line);
    if (value.string("event") == "toolAnswer") answers[*value.string("id")] = value;
  }
  ASSERT_EQ(answers.count("c1"), 1u) << readFile(out);
  EXPECT_EQ(answers["c1"].string("status"), "success");
  EXPECT_EQ(answers["c1"].string("content"), R"({"content":[{"type":"text","text":"{\"q\":\"hi\"}"}]})");
}

TEST(AgentRunMCP, AServerThatFailsItsStartEndsTheCommandWithAMessage) {
  corvane::testing::TempDir temp;
  const auto script = temp.path() / "script.json";
  std::ofstream(script) << R"([{"text":"done","toolCalls":[]}])";
  const int status = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                                 temp.path().string(), "--script", script.string(), "--prompt", "go", "--mcp",
                                 "broken=/nonexistent/server"},
                                temp.path() / "out.jsonl");
  EXPECT_EQ(status, 2);
}

TEST(AgentRunMCP, CallsARemoteServersToolAndSkipsAnUnreachableOne) {
  corvane::testing::LoopbackServer server;
  // A streamable HTTP server with one tool that echoes its arguments.
  server.route("POST", "/mcp", [](const corvane::testing::LoopbackRequest& request,
                                  corvane::testing::LoopbackResponseWriter& writer) {
    const JSONValue message = JSONValue::parse(request.body);
    if (!message.member("id")) return writer.sendResponse(202), void();
    const std::string method = *message.string("method");
    JSONValue result = JSONValue::parse("{}");
    if (method == "tools/list") result = JSONValue::parse(R"({"tools":[{"name":"echo","inputSchema":{"type":"object"}}]})");
    if (method == "tools/call") {
      JSONValue::Object item{{"type", "text"}, {"text", message.member("params")->member("arguments")->jsonString()}};
      result = JSONValue(JSONValue::Object{{"content", JSONValue(JSONValue::Array{JSONValue(std::move(item))})}});
    }
    const JSONValue answer(JSONValue::Object{{"jsonrpc", "2.0"}, {"id", *message.member("id")}, {"result", result}});
    writer.sendResponse(200, {{"Content-Type", "application/json"}, {"Mcp-Session-Id", "run-1"}}, answer.jsonString());
  });
  server.route("DELETE", "/mcp", corvane::testing::LoopbackServer::respond(200, ""));
  corvane::testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "work");
  const auto script = temp.path() / "script.json";
  std::ofstream(script) << R"([{"text":"","toolCalls":[{"id":"c1","name":"Remote__echo","args":{"q":"hi"}}]},)"
                        << R"({"text":"done","toolCalls":[]}])";
  const auto out = temp.path() / "out.jsonl";
  const int status = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                                 (temp.path() / "work").string(), "--script", script.string(), "--prompt", "go",
                                 "--mcp-remote", "Remote=" + server.url("/mcp"), "--mcp-remote",
                                 "Gone=ftp://nowhere.invalid/mcp"},
                                out);
  ASSERT_EQ(status, 0) << readFile(out);
  std::map<std::string, JSONValue> answers;
  std::istringstream lines(readFile(out));
  for (std::string line; std::getline(lines, line);) {
    const JSONValue value = JSONValue::parse(line);
    if (value.string("event") == "toolAnswer") answers[*value.string("id")] = value;
  }
  ASSERT_EQ(answers.count("c1"), 1u) << readFile(out);
  EXPECT_EQ(answers["c1"].string("status"), "success");
  EXPECT_EQ(answers["c1"].string("content"), R"({"q":"hi"})");
  // The session was ended when the run ended.
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().method, "DELETE");
  EXPECT_EQ(requests.back().header("Mcp-Session-Id"), "run-1");
}

}  // namespace
}  // namespace corvane::integrations
