// A chat run on real parts (embedded backend, runtime store, agent runner,
// scripted local model server) whose tools come from the tool box: the
// model is offered the planning, integration and local MCP tools beside the
// file tools, and its calls of them land.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>

#include "chatrun/tests/chat_run_harness.h"
#include "corvane/agent/runner/runtime_catalog.h"
#include "corvane/core/clock.h"
#include "corvane/integrations/tools/shared_tool_definitions.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "host/agent_toolbox.h"

namespace corvane::app {
namespace {

using namespace std::chrono_literals;
using chatrun::ComposerSubmission;
using chatrun::testing::ChatRunHarness;
using chatrun::testing::ScriptedTurn;
using core::JSONValue;

std::vector<std::string> offeredTools(const JSONValue& chatRequest) {
  std::vector<std::string> out;
  if (const auto* tools = chatRequest.member("tools"); tools != nullptr && tools->arrayValue() != nullptr) {
    for (const auto& tool : *tools->arrayValue()) {
      if (const auto* function = tool.member("function")) out.push_back(function->string("name").value_or(""));
    }
  }
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

ScriptedTurn call(const char* name, const char* arguments) {
  return ScriptedTurn::tool(JSONValue::object({{"name", name}, {"arguments", JSONValue::parse(arguments)}}));
}

class ChatRunToolbox : public ::testing::Test {
 protected:
  ChatRunToolbox() {
    integrations::MCPStdioConnection::Launch launch;
    launch.executable = "/usr/bin/python3";
    launch.arguments = {CORVANE_MCP_FAKE_SERVER, "normal"};
    launch.environment = {{"PATH", "/usr/bin:/bin"}, {"PYTHONUNBUFFERED", "1"}};
    manager->launch({"local", "fake", "Local", {"tools"}, true}, std::move(launch));
    installStandardBuilders(toolbox, {manager});
  }

  std::optional<ToolSelection> lastSelection() {
    std::lock_guard lock(mutex);
    return seen;
  }

  std::shared_ptr<integrations::LocalMCPManager> manager =
      integrations::LocalMCPManager::create({}, 10s, core::Clock::system());
  AgentToolbox toolbox;
  std::mutex mutex;
  std::optional<ToolSelection> seen;
  // Declared last: its coordinator's jobs end before the tool box goes.
  ChatRunHarness h{false, [this](agent::ToolContext& context, const ToolSelection& selection) {
                     {
                       std::lock_guard lock(mutex);
                       seen = selection;
                     }
                     return toolbox.tools(&context, selection);
                   }};
};

TEST_F(ChatRunToolbox, TheRunIsOfferedAndCallsMoreThanTheFileTools) {
  h.createChat("chat-1");
  h.script({call("write_todos", R"({"todos":[{"content":"Lees de map","status":"in_progress"}]})"),
            call("local__echo", R"({"q":"hi"})"), ScriptedTurn::answer("Klaar.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Plan het"), "chat-1", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));

  const auto selection = lastSelection();
  ASSERT_TRUE(selection);
  EXPECT_FALSE(selection->planMode);
  EXPECT_FALSE(selection->offline);
  EXPECT_TRUE(selection->hasWorkspace);
  EXPECT_FALSE(selection->threadID.empty());

  const auto requests = h.chatRequestBodies();
  ASSERT_EQ(requests.size(), 3u);
  const auto offered = offeredTools(requests[0]);
  for (const char* name : {"write_file", "move_files", "app_help_search", "local__echo", "local__slow", "write_todos", "task"})
    EXPECT_TRUE(contains(offered, name)) << name;
  // The MCP server's answer came back to the model as the tool's result.
  std::map<std::string, std::string> answers;
  for (const auto& message : *requests[2].member("messages")->arrayValue()) {
    if (message.string("role") == "tool") answers[message.string("tool_name").value_or("")] = message.string("content").value_or("");
  }
  EXPECT_EQ(answers["local__echo"], R"({"q":"hi"})");
  EXPECT_EQ(answers["write_todos"], R"(Updated todo list to [{"content":"Lees de map","status":"in_progress"}])");
}

// A tool's own failure and every part of its result reach the model: the
// server's texts apart by a blank line, a resource link as its name and URI.
TEST_F(ChatRunToolbox, AnMCPToolsFailureReachesTheModelWithEveryPartOfItsText) {
  integrations::MCPStdioConnection::Launch launch;
  launch.executable = "/usr/bin/python3";
  launch.arguments = {CORVANE_MCP_FAKE_SERVER, "answers"};
  launch.environment = {{"PATH", "/usr/bin:/bin"}, {"PYTHONUNBUFFERED", "1"}};
  manager->launch({"asks", "fake", "Asks", {"tools"}, true}, std::move(launch));
  const JSONValue raw(
      R"({"isError":true,"content":[{"type":"text","text":"Access denied"},)"
      R"({"type":"resource_link","uri":"file:///allowed","name":"allowed"}]})");
  h.createChat("chat-mcp-error");
  h.script({ScriptedTurn::tool(JSONValue::object({{"name", "asks__answer"}, {"arguments", JSONValue::object({{"raw", raw}})}})),
            ScriptedTurn::answer("Dat mocht niet.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Lees het"), "chat-mcp-error", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto requests = h.chatRequestBodies();
  ASSERT_EQ(requests.size(), 2u);
  std::string answer;
  for (const auto& message : *requests[1].member("messages")->arrayValue())
    if (message.string("role") == "tool") answer = message.string("content").value_or("");
  EXPECT_EQ(answer, "Access denied\n\nResource link: allowed\nURI: file:///allowed");
}

TEST_F(ChatRunToolbox, APlanModeRunGetsThePlanToolsAndNoWritingTools) {
  h.createChat("chat-2");
  h.coordinator().planMode().insert("chat-2");
  h.script({ScriptedTurn::answer("Dit is mijn plan.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Maak een plan"), "chat-2", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto selection = lastSelection();
  ASSERT_TRUE(selection);
  EXPECT_TRUE(selection->planMode);
  const auto offered = offeredTools(h.chatRequestBodies().at(0));
  for (const char* name : {"propose_plan", "write_todos", "local__echo", "read_file"})
    EXPECT_TRUE(contains(offered, name)) << name;
  // The runner keeps the sub-agent out of plan mode itself; the tool box
  // never offers writing tools there.
  for (const char* name : {"write_file", "move_files", "local__slow", "task"})
    EXPECT_FALSE(contains(offered, name)) << name;
}

// The chat record decides whether the turn may have connector tools: a
// lesson's chat may not, a plain chat may.
TEST_F(ChatRunToolbox, ALessonChatsTurnIsMarkedForNoConnectorTools) {
  h.createChat("chat-3");
  h.records().upsert("chats", "chat-3", foundation::RecordFields{{"lesId", "les-1"}});
  h.script({ScriptedTurn::answer("Goed.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Hallo"), "chat-3", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  auto selection = lastSelection();
  ASSERT_TRUE(selection);
  EXPECT_TRUE(selection->libraryChat);

  h.createChat("chat-4");
  h.script({ScriptedTurn::answer("Goed.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Hallo"), "chat-4", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  selection = lastSelection();
  ASSERT_TRUE(selection);
  EXPECT_FALSE(selection->libraryChat);
}

}  // namespace
}  // namespace corvane::app

namespace corvane::app {
namespace {

// read_file of an office document and a PDF of the work folder reads them
// through the document reader: their text is what the model gets back.
TEST_F(ChatRunToolbox, ReadFileGivesTheModelTheTextOfADocxAndAPdf) {
  const std::filesystem::path data = CORVANE_DOCUMENTS_TEST_DATA;
  std::filesystem::copy_file(data / "verslag.docx", std::filesystem::path(h.folder()) / "verslag.docx");
  std::filesystem::copy_file(data / "tekst.pdf", std::filesystem::path(h.folder()) / "tekst.pdf");
  h.createChat("chat-5");
  h.script({call("read_file", R"({"file_path":"/verslag.docx"})"), call("read_file", R"({"file_path":"/tekst.pdf"})"),
            ScriptedTurn::answer("Gelezen.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Lees beide"), "chat-5", h.model(), h.folder()));
  // Reading the PDF may recognise its page's text, which takes long under
  // the thread sanitizer on a loaded machine.
  ASSERT_TRUE(h.waitForRuns(1, 90000));
  const auto requests = h.chatRequestBodies();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<std::string> answers;
  for (const auto& message : *requests[2].member("messages")->arrayValue()) {
    if (message.string("role") == "tool") answers.push_back(message.string("content").value_or(""));
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_NE(answers[0].find("Dit is de inleiding van het verslag."), std::string::npos) << answers[0];
  EXPECT_NE(answers[0].find("| Huur | 1200 |"), std::string::npos) << answers[0];
  EXPECT_NE(answers[1].find("inleiding van het verslag"), std::string::npos) << answers[1];
}

// A local model without tools asked to change a file is answered at once
// with the read-only text; no model is asked.
TEST_F(ChatRunToolbox, APlainModelAskedToChangeAFileGetsTheReadOnlyAnswer) {
  h.server().route("POST", "/api/show",
                   corvane::testing::LoopbackServer::respond(
                       200, R"({"capabilities":["completion"],"model_info":{"qwen3.context_length":8192}})",
                       {{"Content-Type", "application/json"}}));
  h.createChat("chat-6");
  h.script({ScriptedTurn::answer("Dat kan ik niet.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Maak een nieuw Word-document met de notulen"),
                                     "chat-6", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  EXPECT_EQ(h.chatRequests(), 0u);
  const auto message = h.message(h.onlyMessageId("chat-6"));
  ASSERT_TRUE(message);
  EXPECT_EQ(chatrun::testing::stringAt(*message, "status"), "afgerond");
  EXPECT_EQ(chatrun::testing::stringAt(*message, "response"),
            agent::runner::RuntimeCatalog::shared().text("DESKTOP_PLAIN_MODEL_READ_ONLY", "nl"));
  EXPECT_NE(chatrun::testing::stringAt(*message, "response"), "DESKTOP_PLAIN_MODEL_READ_ONLY");

  // Asked a plain question, the same model runs, without tools.
  h.createChat("chat-7");
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Wat is de hoofdstad van Frankrijk?"), "chat-7",
                                     h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  ASSERT_EQ(h.chatRequests(), 1u);
  EXPECT_TRUE(offeredTools(h.chatRequestBodies().at(0)).empty());
}

}  // namespace
}  // namespace corvane::app

namespace corvane::app {
namespace {

// A streamable HTTP MCP server on loopback with `count` tools; it keeps its
// requests, so a test sees the session end.
void serveRemoteTools(corvane::testing::LoopbackServer& server, int count) {
  server.route("POST", "/mcp", [count](const corvane::testing::LoopbackRequest& request,
                                       corvane::testing::LoopbackResponseWriter& writer) {
    const JSONValue message = JSONValue::parse(request.body);
    if (!message.member("id")) return writer.sendResponse(202), void();
    JSONValue result = JSONValue::object();
    if (message.string("method") == "tools/list") {
      JSONValue::Array tools;
      for (int i = 0; i < count; ++i) {
        tools.push_back(JSONValue::object({{"name", "tool" + std::to_string(i)},
                                           {"description", "Werkt met onderwerp " + std::to_string(i)},
                                           {"inputSchema", JSONValue::object({{"type", "object"}})}}));
      }
      result = JSONValue::object({{"tools", JSONValue(std::move(tools))}});
    }
    const JSONValue answer = JSONValue::object({{"jsonrpc", "2.0"}, {"id", *message.member("id")}, {"result", result}});
    writer.sendResponse(200, {{"Content-Type", "application/json"}, {"Mcp-Session-Id", "s-1"}}, answer.jsonString());
  });
  server.route("DELETE", "/mcp", corvane::testing::LoopbackServer::respond(200, ""));
}

class ChatRunRemoteTools : public ::testing::Test {
 protected:
  ChatRunRemoteTools() {
    serveRemoteTools(remote, 24);
    installStandardBuilders(toolbox);
    RemoteToolSource source;
    source.entries = [this] {
      return std::vector<JSONValue>{
          JSONValue::object({{"id", "r"}, {"name", "Remote"}, {"url", remote.url("/mcp")}}),
          JSONValue::object({{"id", "g"}, {"name", "Gone"}, {"connectorId", "gone"}})};
    };
    installRemoteMCPBuilder(toolbox, std::move(source));
  }

  corvane::testing::LoopbackServer remote;
  AgentToolbox toolbox;
  // Localised, so the notice is the catalogue's text with its names.
  ChatRunHarness h{true, [this](agent::ToolContext& context, const ToolSelection& selection) {
                     return toolbox.tools(&context, selection);
                   }};
};

// The user's remote MCP server is offered in the run; with more server
// tools than the model should see at once, each call sees a ranked part and
// the search tool; a server that cannot be had is named in the notice; the
// session ends with the run; the todo guidance is in the system prompt.
TEST_F(ChatRunRemoteTools, ARemoteServersToolsAreOfferedTrimmedAndItsSessionEndsWithTheRun) {
  h.createChat("chat-r");
  h.script({ScriptedTurn::answer("Klaar.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Werk met onderwerp 3"), "chat-r", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto requests = h.chatRequestBodies();
  ASSERT_EQ(requests.size(), 1u);
  const auto offered = offeredTools(requests[0]);
  EXPECT_TRUE(contains(offered, "search_installed_tools"));
  const auto remoteCount = std::count_if(offered.begin(), offered.end(),
                                         [](const std::string& name) { return name.rfind("Remote__", 0) == 0; });
  EXPECT_GT(remoteCount, 0);
  EXPECT_LE(remoteCount, 18);
  const std::string system = requests[0].member("messages")->arrayValue()->front().string("content").value_or("");
  EXPECT_NE(system.find(integrations::SharedToolDefinitions::writeTodosGuidance()), std::string::npos);
  ASSERT_TRUE(h.coordinator().notice());
  EXPECT_NE(h.coordinator().notice()->find("Gone"), std::string::npos) << *h.coordinator().notice();
  const auto seen = remote.requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().method, "DELETE");
  EXPECT_EQ(seen.back().header("Mcp-Session-Id"), "s-1");
}

}  // namespace
}  // namespace corvane::app
