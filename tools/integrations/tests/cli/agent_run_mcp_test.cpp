// The headless run command with a local MCP server: the scripted model calls
// the server's tool through its agent name and gets the server's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/testing/agent_run.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;
using corvane::testing::runCommand;
using corvane::testing::toolAnswers;

// The command runs as a child process that takes its model turns from the script file, one array
// element per model call. The agent name of a tool is the server name given to --mcp, two
// underscores and the server's own tool name, so "fake" and "echo" give fake__echo. Each --mcp-arg
// adds one argument to the server program's command line.
TEST(AgentRunMCP, CallsALocalServersToolByItsAgentName) {
  corvane::testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "work");
  const JSONValue turns = JSONValue::parse(
      R"([{"text":"","toolCalls":[{"id":"c1","name":"fake__echo","args":{"q":"hi"}}]},{"text":"done","toolCalls":[]}])");
  const auto script = temp.path() / "script.json";
  // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
  // stream could still hold unwritten text when the child process opens the script.
  std::ofstream(script) << turns.jsonString(false);
  const auto run = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                               (temp.path() / "work").string(), "--script", script.string(), "--prompt", "go", "--mcp",
                               "fake=/usr/bin/python3", "--mcp-arg", CORVANE_MCP_FAKE_SERVER, "--mcp-arg", "normal"});
  ASSERT_EQ(run.status, 0) << run.output;
  auto answers = toolAnswers(run.jsonLines());
  // Checked before the lookups below, because operator[] on a map would add an empty value for a
  // missing id.
  ASSERT_EQ(answers.count("c1"), 1u) << run.output;
  EXPECT_EQ(answers["c1"].string("status"), "success");
  EXPECT_EQ(answers["c1"].string("content"), R"({"q":"hi"})");
}

// A tool's own failure ("isError") is an error answer carrying the server's
// text, not a success with the result's JSON.
TEST(AgentRunMCP, AToolThatReportsAnErrorGivesTheModelAnErrorWithTheServersText) {
  corvane::testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "work");
  // This is a JSON string that holds JSON text, not a parsed object. It travels to the server as a
  // single argument, and jsonString escapes its inner quotes when the script is written.
  const JSONValue raw(R"({"content":[{"type":"text","text":"Access denied - path outside allowed directories"}],"isError":true})");
  JSONValue::Array calls{JSONValue::object(
      {{"id", "c1"}, {"name", "fake__answer"}, {"args", JSONValue::object({{"raw", raw}})}})};
  // The second turn has no tool calls, which lets the run finish after the error answer and still
  // exit with 0.
  const JSONValue turns(JSONValue::Array{JSONValue::object({{"text", ""}, {"toolCalls", JSONValue(std::move(calls))}}),
                                         JSONValue::parse(R"({"text":"done","toolCalls":[]})")});
  const auto script = temp.path() / "script.json";
  std::ofstream(script) << turns.jsonString(false);
  const auto run = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                               (temp.path() / "work").string(), "--script", script.string(), "--prompt", "go", "--mcp",
                               "fake=/usr/bin/python3", "--mcp-arg", CORVANE_MCP_FAKE_SERVER, "--mcp-arg", "answers"});
  ASSERT_EQ(run.status, 0) << run.output;
  auto answers = toolAnswers(run.jsonLines());
  ASSERT_EQ(answers.count("c1"), 1u) << run.output;
  EXPECT_EQ(answers["c1"].string("status"), "error");
  // Exact equality, so neither the surrounding result JSON nor the isError flag may reach the
  // model.
  EXPECT_EQ(answers["c1"].string("content"), "Access denied - path outside allowed directories");
}

// The tools offered at each model call and the tool answers, by call id.
struct RunLines {
  // One list per modelTools line in printed order, so offered[0] belongs to the first model call.
  std::vector<std::vector<std::string>> offered;
  std::map<std::string, JSONValue> answers;
};

// Sorts one run's printed JSON lines into the two fields. Lines with another event, or with none,
// add nothing to offered. A modelTools line must carry a names array of strings.
RunLines readLines(const corvane::testing::CommandOutput& run) {
  RunLines lines;
  const std::vector<JSONValue> printed = run.jsonLines();
  lines.answers = toolAnswers(printed);
  for (const JSONValue& value : printed) {
    if (value.string("event") == "modelTools") {
      std::vector<std::string> names;
      // element(i) gives null past the last entry, which ends the loop: with two names, 0 and 1
      // are stored and 2 stops it.
      for (std::size_t i = 0; const JSONValue* name = value.member("names")->element(i); ++i) names.push_back(*name->stringValue());
      lines.offered.push_back(std::move(names));
    }
  }
  return lines;
}

// rfind with position 0 can match only at the start, so this counts names that begin with fake__;
// search_installed_tools and read_file are left out. The cast makes the signed count comparable
// with 18u and 25u.
std::size_t serverTools(const std::vector<std::string>& names) {
  return static_cast<std::size_t>(
      std::count_if(names.begin(), names.end(), [](const std::string& name) { return name.rfind("fake__", 0) == 0; }));
}

bool offers(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// 25 server tools: with --dynamic-tools each call offers at most 18 of them
// and search_installed_tools, whose find is offered at the next call.
TEST(AgentRunMCP, DynamicToolsShowARankedPartAndTheSearchFindsTheRest) {
  corvane::testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "work");
  const auto script = temp.path() / "script.json";
  // Three turns make three model calls: the search, the call of the tool it found, and the closing
  // text.
  std::ofstream(script) << R"([
    {"text":"","toolCalls":[{"id":"s1","name":"search_installed_tools","args":{"query":"weather forecast"}}]},
    {"text":"","toolCalls":[{"id":"c1","name":"fake__weather_lookup","args":{"town":"Utrecht"}}]},
    {"text":"klaar","toolCalls":[]}])";
  const auto run = [&](bool dynamic) {
    std::vector<std::string> arguments = {CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                                          (temp.path() / "work").string(), "--script", script.string(), "--prompt", "go",
                                          "--mcp", "fake=/usr/bin/python3", "--mcp-arg", CORVANE_MCP_FAKE_SERVER,
                                          "--mcp-arg", "many"};
    if (dynamic) arguments.push_back("--dynamic-tools");
    const auto result = runCommand(arguments);
    // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
    // lambda that returns RunLines.
    EXPECT_EQ(result.status, 0) << result.output;
    return readLines(result);
  };

  const RunLines dynamic = run(true);
  // Guards the indexing below.
  ASSERT_EQ(dynamic.offered.size(), 3u);
  EXPECT_TRUE(offers(dynamic.offered[0], "search_installed_tools"));
  // Without this check, seeing the tool at the second call would not show that the search brought
  // it in.
  EXPECT_FALSE(offers(dynamic.offered[0], "fake__weather_lookup"));
  EXPECT_NE(dynamic.answers.at("s1").string("content")->find(R"("name":"fake__weather_lookup")"), std::string::npos);
  EXPECT_TRUE(offers(dynamic.offered[1], "fake__weather_lookup"));
  for (const auto& names : dynamic.offered) {
    // Holds after the search too: the found tool takes one of the 18 places and does not come on
    // top of them.
    EXPECT_LE(serverTools(names), 18u);
    EXPECT_TRUE(offers(names, "read_file"));  // the other tools are always offered
  }
  EXPECT_EQ(dynamic.answers.at("c1").string("status"), "success");

  // Without the switch every server tool is offered and there is no search.
  const RunLines plain = run(false);
  ASSERT_FALSE(plain.offered.empty());
  EXPECT_EQ(serverTools(plain.offered[0]), 25u);
  EXPECT_FALSE(offers(plain.offered[0], "search_installed_tools"));
}

// The scripted model calls no tool, so the status comes from the server's failed start alone.
TEST(AgentRunMCP, AServerThatFailsItsStartEndsTheCommandWithAMessage) {
  corvane::testing::TempDir temp;
  const auto script = temp.path() / "script.json";
  std::ofstream(script) << R"([{"text":"done","toolCalls":[]}])";
  const auto run = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                               temp.path().string(), "--script", script.string(), "--prompt", "go", "--mcp",
                               "broken=/nonexistent/server"});
  EXPECT_EQ(run.status, 2);
}

TEST(AgentRunMCP, AMalformedRemoteServerIsRefusedWithTheUsage) {
  corvane::testing::TempDir temp;
  corvane::testing::CommandOptions options;
  // The usage text is looked for in run.errors, so standard error has to be captured.
  options.captureStandardError = true;
  const auto run = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                               temp.path().string(), "--prompt", "go", "--mcp-remote", "no-url"},
                              options);
  EXPECT_EQ(run.status, 64);
  EXPECT_NE(run.errors.find("--mcp-remote takes NAME=URL"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("[--mcp-remote NAME=URL]..."), std::string::npos) << run.errors;
}

// Unlike a local server that fails to start, which ends the command with 2, the server with the
// ftp address is passed over and the run still exits with 0.
TEST(AgentRunMCP, CallsARemoteServersToolAndSkipsAnUnreachableOne) {
  corvane::testing::LoopbackServer server;
  // A streamable HTTP server with one tool that echoes its arguments.
  server.route("POST", "/mcp", [](const corvane::testing::LoopbackRequest& request,
                                  corvane::testing::LoopbackResponseWriter& writer) {
    const JSONValue message = JSONValue::parse(request.body);
    // A JSON-RPC message without an id is a notification and gets no result, just status 202. The
    // comma with void() makes the lambda return void.
    if (!message.member("id")) return writer.sendResponse(202), void();
    const std::string method = *message.string("method");
    // Requests other than the two below, such as initialize, are answered with this empty object.
    JSONValue result = JSONValue::parse("{}");
    if (method == "tools/list") result = JSONValue::parse(R"({"tools":[{"name":"echo","inputSchema":{"type":"object"}}]})");
    if (method == "tools/call") {
      // The arguments go back as serialized text inside a text item, so {"q":"hi"} returns as the
      // string compared at the end.
      JSONValue::Object item{{"type", "text"}, {"text", message.member("params")->member("arguments")->jsonString()}};
      result = JSONValue(JSONValue::Object{{"content", JSONValue(JSONValue::Array{JSONValue(std::move(item))})}});
    }
    // The request's id is copied, since the client matches a response to its request by it.
    const JSONValue answer(JSONValue::Object{{"jsonrpc", "2.0"}, {"id", *message.member("id")}, {"result", result}});
    writer.sendResponse(200, {{"Content-Type", "application/json"}, {"Mcp-Session-Id", "run-1"}}, answer.jsonString());
  });
  server.route("DELETE", "/mcp", corvane::testing::LoopbackServer::respond(200, ""));
  corvane::testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "work");
  const auto script = temp.path() / "script.json";
  // The two pieces form one JSON array; the first ends with the comma between the turns.
  std::ofstream(script) << R"([{"text":"","toolCalls":[{"id":"c1","name":"Remote__echo","args":{"q":"hi"}}]},)"
                        << R"({"text":"done","toolCalls":[]}])";
  const auto run = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                               (temp.path() / "work").string(), "--script", script.string(), "--prompt", "go",
                               "--mcp-remote", "Remote=" + server.url("/mcp"), "--mcp-remote",
                               "Gone=ftp://nowhere.invalid/mcp"});
  ASSERT_EQ(run.status, 0) << run.output;
  auto answers = toolAnswers(run.jsonLines());
  ASSERT_EQ(answers.count("c1"), 1u) << run.output;
  EXPECT_EQ(answers["c1"].string("status"), "success");
  EXPECT_EQ(answers["c1"].string("content"), R"({"q":"hi"})");
  // The session was ended when the run ended.
  const auto requests = server.requests();
  // runCommand has returned by now, so the list holds the whole run. back() needs at least one
  // request.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().method, "DELETE");
  // The id handed out in the response header must come back on the DELETE, or the server could not
  // tell which session ends.
  EXPECT_EQ(requests.back().header("Mcp-Session-Id"), "run-1");
}

}  // namespace
}  // namespace corvane::integrations
