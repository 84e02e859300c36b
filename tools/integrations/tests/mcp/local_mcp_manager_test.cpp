/*
 * Exercises the manager that runs local MCP servers as child processes, and the tools that hand
 * them to the agent. A launch starts the process, does the handshake and reads the tool list. From
 * then on a call goes from ManagedMCPTool through callTool to the server and back, while exits and
 * change notices arrive on a worker thread. A scripted server plays each behaviour by name, so the
 * tests use real processes and pipes. Later parts start servers from stored approvals, check the
 * environment they receive, and check the JSON form of the server record.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/decode_error.h"
#include "corvane/agent/runner/mcp_tool_error.h"
#include "corvane/core/cancellation.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/mcp/managed_mcp_tool.h"
#include "corvane/integrations/mcp/mcp_tool_text.h"
#include "corvane/testing/temp_dir.h"
#include "mcp_test_support.h"

#include <fstream>

namespace corvane::integrations {
namespace {

using namespace std::chrono_literals;
using Status = MCPServerInfo::Status;

using testing::fake;

// Only the id matters to these tests, and the display name is made from it: entry("one") is called
// "Fake one".
LocalMCPManager::Entry entry(const std::string& id) {
  return {id, "fake", "Fake " + id, {"tools"}, true};
}

// Waits (bounded) until the condition holds; the manager handles exits and
// change notices on its own worker thread.
template <typename F>
bool eventually(F condition) {
  // At most 1000 rounds of 10 ms, so about ten seconds plus the time of the checks. The condition
  // is tried once more after the last sleep, and a false result lets the caller's assertion fail
  // instead of hanging.
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

// Holds one manager with a ten-second time limit and no server running. Tests launch the scripted
// server themselves with an explicit command, so no program is looked up here.
class LocalMCPManagerTest : public ::testing::Test {
 protected:
  // Declared before the manager because create takes it: it must be built first and destroyed
  // last.
  core::ManualClock clock;
  std::shared_ptr<LocalMCPManager> manager = LocalMCPManager::create({}, 10s, clock);
  agent::ToolContext context{nullptr};

  // Searches by the name the server uses, not by the offered name with its prefix. Returns null
  // when the server has no such tool.
  std::shared_ptr<agent::AgentTool> toolNamed(const std::string& server, const std::string& name) {
    // The cast is valid because the manager's tools are ManagedMCPTool objects.
    for (auto& tool : manager->tools({server}))
      if (static_cast<ManagedMCPTool&>(*tool).tool().name == name) return tool;
    return nullptr;
  }
};

TEST_F(LocalMCPManagerTest, StartsListsToolsAndStops) {
  const MCPServerInfo started = manager->launch(entry("one"), fake("normal"));
  EXPECT_EQ(started.status, Status::running);
  EXPECT_EQ(started.toolCount, 2);  // the nameless entry is not a tool
  ASSERT_TRUE(started.pid);
  // In milliseconds since the epoch, taken from the manual clock. It can be compared exactly
  // because that clock does not move by itself.
  EXPECT_EQ(started.startedAt, 1'700'000'000'000);
  EXPECT_EQ(manager->running("one")->tools.size(), 2u);
  // A second start returns the record and starts nothing new.
  EXPECT_EQ(manager->launch(entry("one"), fake("normal")).pid, started.pid);

  manager->stop("one");
  // Stopping keeps the record: it loses its pid, gains a stop time and stays available through
  // info, while running() returns null.
  const auto stopped = manager->info("one");
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->status, Status::stopped);
  EXPECT_FALSE(stopped->pid);
  EXPECT_TRUE(stopped->stoppedAt);
  EXPECT_EQ(manager->running("one"), nullptr);
  // Stopping an id without a record does nothing and is no error.
  EXPECT_NO_THROW(manager->stop("never-started"));
}

// A server of another protocol version is stopped and its status says why.
TEST(LocalMCPManager, AServerOfAnotherProtocolVersionIsStoppedWithTheReasonInItsStatus) {
  core::ManualClock clock;
  auto manager = LocalMCPManager::create({}, 10s, clock);
  EXPECT_THROW(manager->launch(entry("future"), fake("future-version")), MCPManagerError);
  // The launch threw, but the record remains, so the reason can still be shown afterwards. Its pid
  // is gone because the process was stopped.
  const auto info = manager->info("future");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, Status::error);
  EXPECT_FALSE(info->pid);
  EXPECT_EQ(info->error, "The MCP server answered with protocol version \"2099-01-01\", which this client does not "
                         "speak (it asked for 2024-11-05; it speaks 2025-06-18, 2025-03-26 and 2024-11-05)");
  EXPECT_EQ(manager->running("future"), nullptr);
}

TEST(LocalMCPManager, HandshakeTimeOutRecordsTheErrorWithTheStderrTail) {
  core::ManualClock clock;
  // A limit of one second keeps the test short, since this server never completes the handshake
  // and the whole limit is waited out.
  auto manager = LocalMCPManager::create({}, 1s, clock);
  std::string message;
  try {
    manager->launch(entry("mute"), fake("mute"));
    ADD_FAILURE() << "no error";
  } catch (const MCPManagerError& e) {
    message = e.message();
  }
  const auto info = manager->info("mute");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, Status::error);
  EXPECT_FALSE(info->pid);
  // The caller's exception and the stored record carry the same text, so it does not matter which
  // of the two is shown.
  EXPECT_EQ(info->error, message);
  const auto newline = message.find('\n');
  ASSERT_NE(newline, std::string::npos);
  // The first line is the reason, and what follows is the end of the error output, cut to 2000
  // characters: 1996 times "m" and the four of "LAST".
  EXPECT_EQ(message.substr(newline + 1), std::string(1996, 'm') + "LAST");
  EXPECT_EQ(manager->running("mute"), nullptr);
}

// A server that prints its configured password before it fails: the error
// its record keeps and the start's failure hide the value; what is no
// secret stays readable.
TEST(LocalMCPManager, AFailedServersErrorOutputHidesItsConfiguredSecrets) {
  core::ManualClock clock;
  auto manager = LocalMCPManager::create({}, 10s, clock);
  MCPStdioConnection::Launch launch;
  launch.executable = "/bin/sh";
  // A shell plays the server. It expands the variables from the launch environment, writes them to
  // standard error and exits before any handshake, so the secrets reach the manager as ordinary
  // error output.
  launch.arguments = {"-c", "echo \"login $NEXTCLOUD_USERNAME:$NEXTCLOUD_PASSWORD at $NEXTCLOUD_HOST\" >&2; "
                            "echo \"token $GITHUB_PERSONAL_ACCESS_TOKEN refused\" >&2; exit 3"};
  launch.environment = {{"NEXTCLOUD_HOST", "cloud.school.example"},
                        {"NEXTCLOUD_USERNAME", "docent"},
                        {"NEXTCLOUD_PASSWORD", "scripted-pw-0001"},
                        {"GITHUB_PERSONAL_ACCESS_TOKEN", "github_pat_scripted0002"}};
  std::string message;
  try {
    manager->launch(entry("cloud"), launch);
    ADD_FAILURE() << "started";
  } catch (const MCPManagerError& e) {
    message = e.message();
  }
  const auto info = manager->info("cloud");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->error, message);
  // Checking the message is enough for the record too, as the two were just found equal.
  for (const char* secret : {"scripted-pw-0001", "github_pat_scripted0002"})
    EXPECT_EQ(message.find(secret), std::string::npos) << message;
  // The password is replaced while the user name and the host around it stay, so the line still
  // helps to find the cause.
  EXPECT_NE(message.find("login docent:[hidden] at cloud.school.example"), std::string::npos) << message;
  EXPECT_NE(message.find("token [hidden] refused"), std::string::npos) << message;
}

TEST_F(LocalMCPManagerTest, AnExitWithACodeIsRecordedAndNotRestarted) {
  manager->launch(entry("one"), fake("normal"));
  // Fetched while the server runs and kept until after it has stopped, to see what an outdated
  // tool does.
  auto exitTool = toolNamed("one", "echo");
  ASSERT_TRUE(exitTool);
  const MCPToolCallResult exited = manager->callTool("one", "exit", core::JSONValue::parse(R"({"code":1})"), 5s);
  // The process dies during the call, so no answer comes. The call still returns a result with a
  // reason instead of throwing or waiting for the five seconds to pass.
  EXPECT_FALSE(exited.success);
  EXPECT_FALSE(exited.result);
  // Only the start is compared here. The full text, with the server's last error output, is
  // checked on the record below.
  EXPECT_EQ(exited.error.value_or("").rfind("MCP server stopped with code 1", 0), 0u) << exited.error.value_or("");
  // The failed call can return before the worker has updated the record, so the status is waited
  // for before the error is read.
  ASSERT_TRUE(eventually([&] { return manager->info("one")->status == Status::stopped; }));
  EXPECT_EQ(manager->info("one")->error, "MCP server stopped with code 1\nboom");
  EXPECT_EQ(manager->running("one"), nullptr);
  // A tool made while the server ran now finds no server.
  try {
    exitTool->run(core::JSONValue::parse("{}"), context);
    ADD_FAILURE() << "no error";
  } catch (const agent::MCPToolError& e) {
    EXPECT_EQ(e.message(), "Server 'one' not found");
  }
  // Started again by the caller, it runs with a fresh process.
  EXPECT_EQ(manager->launch(entry("one"), fake("normal")).status, Status::running);
}

TEST_F(LocalMCPManagerTest, ACleanExitKeepsThePreviousError) {
  manager->launch(entry("one"), fake("normal"));
  EXPECT_FALSE(manager->callTool("one", "exit", core::JSONValue::parse(R"({"code":0})"), 5s).success);
  ASSERT_TRUE(eventually([&] { return manager->info("one")->status == Status::stopped; }));
  // Exit code 0 adds no error of its own. There was none before, so the record still has none,
  // unlike after code 1.
  EXPECT_FALSE(manager->info("one")->error);
}

TEST_F(LocalMCPManagerTest, ToolListFollowsTheChangeNotice) {
  manager->launch(entry("one"), fake("normal"));
  // The call itself succeeds at once, but the new list is fetched after the server's notice, on
  // another thread, hence the wait.
  EXPECT_TRUE(manager->callTool("one", "change", core::JSONValue::parse("{}"), 5s).success);
  ASSERT_TRUE(eventually([&] { return manager->info("one")->toolCount == 1; }));
  // The new list replaces the old one as a whole, also in what running() returns.
  EXPECT_EQ(manager->running("one")->tools.at(0).name, "only");
}

TEST_F(LocalMCPManagerTest, ManagedToolDescribesAndCallsTheServerTool) {
  manager->launch(entry("my.srv"), fake("normal"));
  auto echo = toolNamed("my.srv", "echo");
  ASSERT_TRUE(echo);
  // The offered name is the server's id, two underscores and the tool's name. The dot in the id is
  // not allowed in such names and becomes an underscore.
  EXPECT_EQ(echo->name(), "my_srv__echo");
  // The schema is shown to the model as text behind the description, with its properties in the
  // server's own order, z before a.
  EXPECT_EQ(echo->definition().description,
            R"(Echoes

Input schema: {"type":"object","properties":{"z":{},"a":{}}})");
  // The formal parameters are an empty object, whatever the tool accepts. The real schema travels
  // in the description.
  EXPECT_EQ(echo->definition().parameters,
            core::JSONValue::parse(
                R"({"$schema":"https://json-schema.org/draft/2020-12/schema","type":"object","properties":{},"additionalProperties":false})"));
  EXPECT_EQ(echo->kind(), agent::ToolKind::readOnly);
  auto slow = toolNamed("my.srv", "slow");
  ASSERT_TRUE(slow);
  // This one has no text of its own to show, so the description is built from the tool's name.
  EXPECT_EQ(slow->definition().description, "Local MCP tool: slow");
  EXPECT_EQ(slow->kind(), agent::ToolKind::unknown);

  // Arguments that the empty schema does not mention are still passed on to the server. They were
  // given as b, a and come back as a, b.
  const agent::ToolOutput output = echo->run(core::JSONValue::parse(R"({"b":1,"a":"x"})"), context);
  EXPECT_FALSE(output.isError);
  // The model gets the result's text, not the result's JSON.
  EXPECT_EQ(*output.content.stringValue(), R"({"a":"x","b":1})");
}

TEST_F(LocalMCPManagerTest, ToolsWhoseNamesSanitiseAlikeAreOfferedApartAndCallTheirOwnTool) {
  manager->launch(entry("one"), fake("colliding"));
  const auto tools = manager->tools({"one"});
  ASSERT_EQ(tools.size(), 6u);
  std::set<std::string> names;
  // A tool must be told apart from the others and still reach its own counterpart, so each one is
  // called and has to answer with the name the server knows it by.
  for (const auto& tool : tools) {
    const std::string& name = tool->name();
    names.insert(name);
    // Making a name unique must not push it past the length limit or bring in characters outside
    // the allowed set.
    EXPECT_LE(name.size(), kMaxOfferedToolNameLength) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"),
              std::string::npos)
        << name;
    const std::string server = static_cast<const ManagedMCPTool&>(*tool).tool().name;
    EXPECT_EQ(*tool->run(core::JSONValue::object({}), context).content.stringValue(), "called " + server);
  }
  // A set drops duplicates, so six names left from six tools means that no two are alike.
  EXPECT_EQ(names.size(), 6u);
  // The first keeps the plain name; the names are the same on the next listing.
  EXPECT_EQ(tools[0]->name(), "one__a_b");
  const auto again = manager->tools({"one"});
  // A name the model saw in one listing must mean the same tool in the next, so the way names are
  // made unique may not vary between calls.
  for (std::size_t i = 0; i < tools.size(); ++i) EXPECT_EQ(again[i]->name(), tools[i]->name());
}

TEST_F(LocalMCPManagerTest, AServerWithThousandsOfToolsOffersABoundedNumberAndSaysSo) {
  const MCPServerInfo started = manager->launch(entry("one"), fake("crowded"));
  EXPECT_EQ(started.status, Status::running);
  // The count is the number of tools offered, not the number the server listed.
  EXPECT_EQ(started.toolCount, static_cast<int>(kMaxOfferedToolsPerServer));
  const auto tools = manager->tools({"one"});
  ASSERT_EQ(tools.size(), kMaxOfferedToolsPerServer);
  // The cut keeps the start of the server's list.
  EXPECT_EQ(static_cast<const ManagedMCPTool&>(*tools.front()).tool().name, "tool_00000");
  // An error text does not mean the server failed: here it is running, and the text tells what was
  // left out. Code that needs the state must look at the status.
  ASSERT_TRUE(started.error);
  EXPECT_NE(started.error->find("1 of the server's tools were left out: their names are longer than 256 characters."),
            std::string::npos)
      << *started.error;
  // The numbers add up: 20000 listed less 128 offered is 19872. The over-long name is reported in
  // a sentence of its own.
  EXPECT_NE(started.error->find("The server lists 20000 tools; only the first 128 are offered, the other 19872 were "
                                "left out."),
            std::string::npos)
      << *started.error;
}

TEST_F(LocalMCPManagerTest, AToolThatCannotBeReadIsLeftOutAndSaidWhileTheOthersAreOffered) {
  const MCPServerInfo started = manager->launch(entry("one"), fake("unreadable"));
  EXPECT_EQ(started.status, Status::running);
  EXPECT_EQ(started.toolCount, 2);
  // One line per tool, with its name and the reason. Reading goes on after each of them, so the
  // two readable tools are still offered.
  EXPECT_EQ(started.error, "Tool 'deep' was left out: its inputSchema nests deeper than 512 levels.\n"
                           "Tool 'garbled' was left out: its description holds text that is not valid UTF-8.");
  std::vector<std::string> names;
  for (const auto& tool : manager->tools({"one"})) names.push_back(tool->name());
  EXPECT_EQ(names, (std::vector<std::string>{"one__fine", "one__other"}));
}

TEST_F(LocalMCPManagerTest, ManagedToolMapsErrorsAndCancellation) {
  manager->launch(entry("one"), fake("normal"));
  // Built by hand from a name alone, without going through the listing. Running it needs just the
  // server id, the tool name and the manager.
  ManagedMCPTool failing("one", MCPToolInfo{"fail", {}, {}, {}}, manager);
  try {
    failing.run(core::JSONValue::parse("{}"), context);
    ADD_FAILURE() << "no error";
  } catch (const agent::MCPToolError& e) {
    EXPECT_EQ(e.message(), "bad");
  }
  // One character over the limit of 256. The refusal reaches the caller as a tool error with the
  // manager's text.
  ManagedMCPTool longName("one", MCPToolInfo{std::string(257, 'n'), {}, {}, {}}, manager);
  try {
    longName.run(core::JSONValue::parse("{}"), context);
    ADD_FAILURE() << "no error";
  } catch (const agent::MCPToolError& e) {
    EXPECT_EQ(e.message(), "Ongeldige MCP-toolnaam.");
  }
  // Cancelled before the call: nothing is sent.
  std::stop_source cancelled;
  cancelled.request_stop();
  // The context belongs to the fixture and keeps its token, so the next part has to replace it
  // before it calls again.
  context.setStopToken(cancelled.get_token());
  EXPECT_THROW(failing.run(core::JSONValue::parse("{}"), context), core::CancelledError);
  // Cancelled during a slow call: the cancellation error, not a tool error.
  std::stop_source during;
  context.setStopToken(during.get_token());
  ManagedMCPTool slow("one", MCPToolInfo{"slow", {}, {}, {}}, manager);
  // The pause gives the call time to get under way. The thread is declared last, so it is joined
  // before the tool and the stop source it uses are destroyed.
  std::jthread canceller([&] {
    std::this_thread::sleep_for(200ms);
    during.request_stop();
  });
  EXPECT_THROW(slow.run(core::JSONValue::parse("{}"), context), core::CancelledError);
}

// One answer of the server with both of its outcomes: the manager's result must equal the answer
// itself, and modelContent is what the tool makes of it.
struct LocalResultCase {
  const char* label;
  const char* result;        // what the server answers
  const char* modelContent;  // compact JSON of what the managed tool hands the model
  bool isError = false;
};

// The manager's call returns a local server's answer as the server wrote it;
// the managed tool gives the model what a remote tool would: every content
// part in order (texts apart by a blank line, images as images), and a
// result marked "isError" as an error output with the server's text. An
// answer that is no MCP result goes on as its text (a string as itself,
// anything else as compact JSON in the server's order).
TEST_F(LocalMCPManagerTest, CallResultsKeepTheServersAnswer) {
  manager->launch(entry("one"), fake("normal"));
  ManagedMCPTool answer("one", MCPToolInfo{"answer", {}, {}, {}}, manager);
  // In the link row the three parts become one string with blank lines between them. An image
  // gives an array instead of a string. With empty content the structured value is used as text, z
  // still before a.
  const LocalResultCase cases[] = {
      {"one text", R"({"content":[{"type":"text","text":"hallo"}]})", R"("hallo")"},
      {"texts and a link",
       R"({"content":[{"type":"text","text":"here it comes"},{"type":"resource_link","uri":"file:///x","name":"x"},{"type":"text","text":"end"}]})",
       R"("here it comes\n\nResource link: x\nURI: file:///x\n\nend")"},
      {"image", R"({"content":[{"type":"image","mimeType":"image/png","data":"iVBO"}]})",
       R"([{"image_url":{"url":"data:image/png;base64,iVBO"},"type":"image_url"}])"},
      {"resource", R"({"content":[{"type":"resource","resource":{"uri":"file:///x","text":"r"}}]})", R"("r")"},
      {"structured", R"({"content":[],"structuredContent":{"z":1,"a":null}})", R"("{\"z\":1,\"a\":null}")"},
      {"is error", R"({"isError":true,"content":[{"type":"text","text":"Access denied - path outside allowed directories"}]})",
       R"("Access denied - path outside allowed directories")", true},
      {"a string", R"("just text")", R"("just text")"},
      {"a number", "42", R"("42")"},
      {"null", "null", R"("null")"},
      {"an object of its own", R"({"z":1})", R"("{\"z\":1}")"},
  };
  for (const auto& c : cases) {
    // The scripted tool sends back the JSON text it is given under "raw", so each row decides the
    // whole answer.
    const core::JSONValue arguments = core::JSONValue::object({{"raw", core::JSONValue(c.result)}});
    const MCPToolCallResult result = manager->callTool("one", "answer", arguments, 10s);
    // Success means that an answer arrived. The row marked isError succeeds here as well, and only
    // the managed tool turns the mark into an error output.
    EXPECT_TRUE(result.success) << c.label;
    EXPECT_FALSE(result.error) << c.label;
    ASSERT_TRUE(result.result) << c.label;
    // Both sides are written compactly from ordered JSON, so spacing does not count but the order
    // of members does.
    EXPECT_EQ(result.result->compactText(), OrderedJSON::parse(c.result).compactText()) << c.label;
    const agent::ToolOutput output = answer.run(arguments, context);
    EXPECT_EQ(output.isError, c.isError) << c.label;
    EXPECT_EQ(output.content.jsonString(), c.modelContent) << c.label;
  }
}

// The argument is a std::string because one row builds a very long text at run time.
struct LocalFailureCase {
  const char* label;
  const char* tool;
  std::string argument;  // the text of the "s" argument
  const char* error;
};

// A failed call is a result with the reason for the manager's callers and a
// tool error for the model; the safety limits hold in both directions.
TEST_F(LocalMCPManagerTest, FailedCallsGiveTheirReason) {
  manager->launch(entry("one"), fake("normal"));
  // The long argument is 1,048,576 bytes by itself, and the JSON around it, {"s":""}, adds eight
  // more. It is refused on the way out, while the "big" row is refused on the way back.
  const LocalFailureCase cases[] = {
      {"error answer", "fail", "", "bad"},
      {"result over the limit", "big", "", "MCP tool result exceeded the safety limit"},
      {"arguments over the limit", "echo", std::string(1'048'576, 'a'), "MCP tool arguments exceeded the safety limit"},
  };
  for (const auto& c : cases) {
    const core::JSONValue arguments = core::JSONValue::object({{"s", core::JSONValue(c.argument)}});
    // Comparing the whole value also shows that no partial result is handed over next to the
    // reason.
    EXPECT_EQ(manager->callTool("one", c.tool, arguments, 20s), (MCPToolCallResult{false, std::nullopt, c.error}))
        << c.label;
    ManagedMCPTool tool("one", MCPToolInfo{c.tool, {}, {}, {}}, manager);
    try {
      tool.run(arguments, context);
      ADD_FAILURE() << c.label << ": no error";
    } catch (const agent::MCPToolError& e) {
      EXPECT_EQ(e.message(), c.error) << c.label;
    }
  }
  // The server still answers after every refusal; a null argument list is
  // sent as an empty object.
  const MCPToolCallResult echoed = manager->callTool("one", "echo", core::JSONValue(), 10s);
  ASSERT_TRUE(echoed.success);
  EXPECT_EQ(echoed.result->compactText(), R"({"content":[{"type":"text","text":"{}"}]})");
}

TEST_F(LocalMCPManagerTest, CallToolRefusesUnknownServersAndLongNamesAndFollowsTheStopToken) {
  manager->launch(entry("one"), fake("normal"));
  // Gives the text of a refusal, or a marker that matches no expected message if the call goes
  // through. Other exceptions are not caught.
  const auto refusal = [&](const std::string& server, const std::string& name) {
    try {
      manager->callTool(server, name, core::JSONValue::object(), 10s);
    } catch (const MCPManagerError& e) {
      return e.message();
    }
    return std::string("<no error>");
  };
  // Unlike a call that fails at the server, these are thrown: the request is turned down before
  // anything is sent.
  EXPECT_EQ(refusal("two", "echo"), "Server 'two' not found");
  EXPECT_EQ(refusal("one", std::string(257, 'n')), "Ongeldige MCP-toolnaam.");
  // 128 two-unit characters make 256 UTF-16 units: passed to the server.
  std::string longest;
  // This character takes four bytes in UTF-8 and two units in UTF-16, so the name has 512 bytes,
  // 128 characters and 256 units. It passes because units are counted, and one more letter makes
  // 257.
  for (int i = 0; i < 128; ++i) longest += "\xF0\x9F\x98\x80";
  EXPECT_TRUE(manager->callTool("one", longest, core::JSONValue::object(), 10s).success);
  EXPECT_EQ(refusal("one", longest + "n"), "Ongeldige MCP-toolnaam.");

  std::stop_source during;
  // Stopped from another thread while the call is being sent or waits for
  // the slow answer: either way it ends as a cancellation, not a result.
  std::jthread canceller([&] { during.request_stop(); });
  // The limit of ten seconds must not be what ends the call: a timeout would not give a
  // CancelledError.
  EXPECT_THROW(manager->callTool("one", "slow", core::JSONValue::object(), 10s, during.get_token()),
               core::CancelledError);
}

// The limit counts characters, not bytes. In the last line the final three characters take four
// bytes, and a cut at three bytes would split the accented letter. White space at both ends is
// removed, so blank output gives an empty string.
TEST(MCPStderrTail, TrimsAndKeepsTheLastCharacters) {
  EXPECT_EQ(stderrTail(" \n\t ", 2000), "");
  EXPECT_EQ(stderrTail("  abc\n", 2000), "abc");
  EXPECT_EQ(stderrTail("x\xC3\xA9yz", 3), "\xC3\xA9yz");
}

}  // namespace
}  // namespace corvane::integrations

namespace corvane::integrations {
namespace {

using testing::approved;

// Goes the whole way from a stored approval to a running server: the preset's command is looked up
// in the locator's folders and the memory file's folder is prepared before the start.
TEST(LocalMCPManagerStart, RunsThePresetCommandFoundByTheLocator) {
  corvane::testing::TempDir dir;
  // A stand-in "npx" that runs the scripted server whatever it is asked for.
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  {
    std::ofstream script(bin / "npx");
    script << "#!/bin/sh\nexec /usr/bin/python3 " << CORVANE_MCP_FAKE_SERVER << " normal\n";
  }
  std::filesystem::permissions(bin / "npx", std::filesystem::perms::owner_all);
  core::ManualClock clock;
  // PYTHONUNBUFFERED makes Python write its answers to the pipe at once instead of holding them in
  // a buffer.
  auto manager = LocalMCPManager::create({{"PYTHONUNBUFFERED", "1"}}, 10s, clock,
                                         ExecutableLocator({{"PATH", bin.string()}}, dir.path()));
  // Neither data nor data/memory exists yet, and starting the server has to create both.
  const auto memoryFile = dir.path() / "data/memory/knowledge-graph.jsonl";
  const MCPServerInfo info = manager->start(approved(MCPServerConfig::make("memory", {}, memoryFile.string())));
  EXPECT_EQ(info.status, MCPServerInfo::Status::running);
  EXPECT_EQ(info.toolCount, 2);
  // The mask leaves out special bits such as setgid. What remains must be exactly 0700: the owner
  // has full access, and group and others have none.
  EXPECT_EQ(std::filesystem::status(memoryFile.parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // The folder above it was created by the same start and has to be just as closed.
  EXPECT_EQ(std::filesystem::status(dir.path() / "data").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  manager->stopAll();
  EXPECT_EQ(manager->info("memory")->status, MCPServerInfo::Status::stopped);
}

// The application's environment carries the user's own keys (a shell's
// OPENAI_API_KEY, a GITHUB_TOKEN): a started server gets none of them, only
// the plain variables and what its own configuration sets.
TEST(LocalMCPManagerStart, AServerInheritsNoSecretOfTheApplicationsEnvironment) {
  corvane::testing::TempDir dir;
  const auto bin = dir.path() / "bin";
  const auto seen = dir.path() / "environment.txt";
  std::filesystem::create_directories(bin);
  {
    std::ofstream script(bin / "npx");
    // The environment is written to the file first and the real server takes over after that, so
    // what is recorded is what the manager passed to the process.
    script << "#!/bin/sh\n/usr/bin/env > " << seen.string() << "\nexec /usr/bin/python3 " << CORVANE_MCP_FAKE_SERVER
           << " normal\n";
  }
  std::filesystem::permissions(bin / "npx", std::filesystem::perms::owner_all);
  // The names differ on purpose in form: key, token, password and auth, at the end or in the
  // middle, and one partly in lower case.
  const std::map<std::string, std::string> secrets{
      {"OPENAI_API_KEY", "sk-scripted-openai-0001"},   {"GITHUB_TOKEN", "ghp_scripted0000000000000002"},
      {"AWS_SECRET_ACCESS_KEY", "scripted-aws-0003"},  {"CORVANE_FIREBASE_API_KEY", "scripted-firebase-0004"},
      {"npm_config__authToken", "scripted-npm-0005"},  {"DB_PASSWORD", "scripted-password-0006"},
      {"ANTHROPIC_KEY", "scripted-anthropic-0007"},    {"HF_AUTH", "scripted-hf-0008"}};
  // Some of these look like secrets by name but must be kept: SSH_AUTH_SOCK contains AUTH and
  // SORT_KEY ends in KEY. A filter that is too broad would break programs that need them.
  std::map<std::string, std::string> environment{{"PYTHONUNBUFFERED", "1"},
                                                 {"HOME", dir.path().string()},
                                                 {"LANG", "nl_NL.UTF-8"},
                                                 {"SSH_AUTH_SOCK", "/run/user/1000/agent.sock"},
                                                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
                                                 {"SORT_KEY", "plain"}};
  environment.insert(secrets.begin(), secrets.end());
  core::ManualClock clock;
  auto manager =
      LocalMCPManager::create(environment, 10s, clock, ExecutableLocator({{"PATH", bin.string()}}, dir.path()));
  // The filtering is done when the manager is created, so this can be checked before any process
  // runs.
  for (const auto& [name, value] : secrets) EXPECT_FALSE(manager->baseEnvironment().contains(name)) << name;
  const auto memoryFile = dir.path() / "data/memory/knowledge-graph.jsonl";
  // A running status means the handshake is done. The script wrote its file before the server
  // began, so the file is complete by now.
  ASSERT_EQ(manager->start(approved(MCPServerConfig::make("memory", {}, memoryFile.string()))).status,
            MCPServerInfo::Status::running);
  manager->stopAll();

  // A missing file would read as empty text and pass the checks for absence, but then the checks
  // for kept variables below would fail.
  std::ifstream in(seen);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The value is searched for apart from the name, so a secret passed on under another name is
  // found as well.
  for (const auto& [name, value] : secrets) {
    EXPECT_EQ(written.find(name + "="), std::string::npos) << name;
    EXPECT_EQ(written.find(value), std::string::npos) << value;
  }
  for (const char* kept : {"HOME=", "LANG=nl_NL.UTF-8", "SSH_AUTH_SOCK=/run/user/1000/agent.sock",
                           "DBUS_SESSION_BUS_ADDRESS=", "SORT_KEY=plain", "PYTHONUNBUFFERED=1"})
    EXPECT_NE(written.find(kept), std::string::npos) << kept;
  // The server's own configured variable comes on top.
  EXPECT_NE(written.find("MEMORY_FILE_PATH=" + memoryFile.string()), std::string::npos);
}

TEST(LocalMCPManagerStart, RefusesUnapprovedAndRecordsAMissingRuntime) {
  corvane::testing::TempDir dir;
  core::ManualClock clock;
  // The given PATH holds an empty folder, yet the fixed system folders are searched too, which is
  // why uvx is looked for below before its absence is relied on.
  auto manager = LocalMCPManager::create({}, 10s, clock, ExecutableLocator({{"PATH", dir.path().string()}}, dir.path()));
  MCPStoredServer tampered = approved(MCPServerConfig::make("puppeteer", {}, ""));
  // The record was approved with other arguments, so the approval no longer covers it.
  tampered.config.args.back() = "@evil/server";
  try {
    manager->start(tampered);
    ADD_FAILURE() << "started";
  } catch (const MCPManagerError& e) {
    EXPECT_EQ(e.message(), "De lokale MCP-server is niet goedgekeurd.");
  }
  // An unapproved start leaves no trace. A missing program is different: there the approval holds,
  // and the record is kept with an error.
  EXPECT_FALSE(manager->info("puppeteer"));
  // "uvx" is not installed on build machines; if it ever is, skip that part.
  if (ExecutableLocator({{"PATH", dir.path().string()}}, dir.path()).locate("uvx")) GTEST_SKIP();
  MCPStoredServer cloud = approved(MCPServerConfig::make(
      "nextcloud", {{"NEXTCLOUD_HOST", "h"}, {"NEXTCLOUD_USERNAME", "u"}, {"NEXTCLOUD_PASSWORD", "p"}}, ""));
  // The start throws and the record gets the explanation with the install hint. Nothing was
  // launched, so running() has no server and no restart is counted.
  EXPECT_THROW(manager->start(cloud), MCPManagerError);
  const auto info = manager->info("nextcloud");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, MCPServerInfo::Status::error);
  EXPECT_EQ(info->error, "uvx is niet gevonden op deze computer. Installeer uv (bijvoorbeeld met: pipx install uv) en "
                         "probeer het opnieuw.");
  EXPECT_EQ(info->restartCount, 0);
  EXPECT_EQ(manager->running("nextcloud"), nullptr);
}

}  // namespace
}  // namespace corvane::integrations

namespace corvane::integrations {
namespace {

TEST(MCPServerInfoJSON, RoundTripsAndLeavesOutAbsentMembers) {
  // The four empty values are the optional members: the error, the pid and the two times.
  MCPServerInfo info{"memory", "memory", "Memory", MCPServerInfo::Status::running, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, 0, true, 3, {"a"}};
  const core::JSONValue json = toJSON(info);
  // An absent value leaves its member out of the JSON instead of writing null. Reading it back
  // gives an equal record.
  EXPECT_FALSE(json.member("error"));
  EXPECT_FALSE(json.member("pid"));
  EXPECT_EQ(serverInfoFromJSON(json), info);
  info.error = "boom";
  info.pid = 42;
  // Too large for 32 bits and not a whole second, so a narrower type or rounding to seconds would
  // show up in the comparison.
  info.startedAt = 1'700'000'000'123;
  EXPECT_EQ(serverInfoFromJSON(toJSON(info)), info);
}

TEST(MCPServerInfoJSON, RefusesUnknownStatusAndMissingMembers) {
  // Here pid is an explicit null, which is read like an absent member.
  const auto good = R"({"id":"a","presetId":"a","name":"A","status":"stopped","pid":null,"restartCount":0,)"
                    R"("enabled":false,"toolCount":0,"capabilities":[]})";
  EXPECT_NO_THROW(serverInfoFromJSON(core::JSONValue::parse(good)));
  // Each text has one fault: an unknown status, no enabled member, and a restart count of 0.5.
  // None of them has a pid, but that is allowed, as the round trip shows.
  for (const std::string bad :
       {R"({"id":"a","presetId":"a","name":"A","status":"paused","restartCount":0,"enabled":false,"toolCount":0,"capabilities":[]})",
        R"({"id":"a","presetId":"a","name":"A","status":"stopped","restartCount":0,"toolCount":0,"capabilities":[]})",
        R"({"id":"a","presetId":"a","name":"A","status":"stopped","restartCount":0.5,"enabled":false,"toolCount":0,"capabilities":[]})"})
    EXPECT_THROW(serverInfoFromJSON(core::JSONValue::parse(bad)), agent::DecodeError) << bad;
}

}  // namespace
}  // namespace corvane::integrations
