/*
 * Drives MCPStdioConnection against real child processes, either a scripted server in a chosen
 * mode or Python source written inline. A typical test starts the connection, which performs the
 * handshake, then sends requests or tool calls and stops it. What the server read is checked
 * through a log file, while notifications and exit codes come back through handlers that fulfil a
 * promise and are set before the start. Calls expected to end at once get an hour's time-out and
 * run under returnsWithoutHanging, so that merely waiting cannot pass for an answer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "corvane/core/cancellation.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"
#include "corvane/testing/temp_dir.h"
#include "returns_without_hanging.h"
#include "mcp_test_support.h"

namespace corvane::integrations {
namespace {

using namespace std::chrono_literals;
using Seconds = MCPStdioConnection::Seconds;

// The scripted server (tests/mcp/data/fake_mcp_server.py) in one of its modes;
// what it read goes to `log` when given.
using testing::fake;

// Gives the message of the MCPClientError that the body throws. When nothing is thrown it records
// a test failure and returns an empty text, so it suits only calls that must fail. A given `code`
// is overwritten on each caught error, also with an empty value, so nothing from an earlier call
// lingers. Other exceptions, such as core::CancelledError, pass through.
std::string errorOf(const std::function<void()>& body, std::optional<std::int64_t>* code = nullptr) {
  try {
    body();
  } catch (const MCPClientError& e) {
    if (code) *code = e.code();
    return e.message();
  }
  ADD_FAILURE() << "no MCPClientError";
  return "";
}

// A file that does not exist yet reads as empty text, which lets waitForLogged poll before the
// server has created its log.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The scripted server logs what it reads in its own time: wait for `text`
// before a stop's SIGTERM can cut it short.
void waitForLogged(const std::filesystem::path& log, std::string_view text) {
  // Polls up to 1000 times with 10 ms between, so about ten seconds at the least before it gives
  // up. Giving up is silent; the caller's own check of the log then shows what is missing.
  for (int i = 0; i < 1000 && readAll(log).find(text) == std::string::npos; ++i)
    std::this_thread::sleep_for(10ms);
}

// A server written inline for the case at hand.
MCPStdioConnection::Launch script(const std::string& source) {
  MCPStdioConnection::Launch launch;
  launch.executable = "/usr/bin/python3";
  // Python puts whatever follows the source into sys.argv from index 1 on, so a test can append
  // arguments such as a log path after this returns.
  launch.arguments = {"-c", source};
  launch.environment = {{"PATH", "/usr/bin:/bin"}};
  return launch;
}

using mcp_tests::returnsWithoutHanging;

// Reads the first content item alone, the form in which the servers here return their text.
std::string textOf(const OrderedJSON& result) {
  return result.member("content")->asArray().at(0).member("text")->asString();
}

TEST(MCPStdioConnection, HandshakeSendsTheFixedInitializeAndNotification) {
  corvane::testing::TempDir dir;
  const auto log = dir.path() / "read.log";
  MCPStdioConnection connection(fake("normal", log.string()));
  const OrderedJSON result = connection.start(Seconds(10));
  EXPECT_EQ(result.member("protocolVersion")->asString(), "2024-11-05");
  // start can return before the server has written the notification to its log, so stopping right
  // away could lose the second line that is compared below.
  waitForLogged(log, "notifications/initialized");
  connection.stop(Seconds(2));
  // The whole log is compared byte for byte: one request with id 1, one notification without an
  // id, each on its own line, and nothing else. Key order and the absence of spaces are part of
  // the check.
  EXPECT_EQ(readAll(log),
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2024-11-05\","
            "\"capabilities\":{\"tools\":{}},\"clientInfo\":{\"name\":\"velmora-desktop\",\"version\":\"1.0.0\"}}}\n"
            "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n");
  EXPECT_FALSE(connection.isRunning());
  EXPECT_EQ(errorOf([&] { connection.request("x", std::nullopt, Seconds(1)); }), "Server not running");
}

struct VersionCase {
  const char* answered;  // the JSON of "protocolVersion" in the initialize result
  const char* error;     // empty when the server is used
};

// A server is used only when it answers with a version the client speaks;
// any other fails the handshake before the initialized notice, naming both.
TEST(MCPStdioConnection, TheHandshakeRefusesAProtocolVersionTheClientDoesNotSpeak) {
  const VersionCase cases[] = {
      {R"("2024-11-05")", ""},
      {R"("2025-03-26")", ""},
      {R"("2025-06-18")", ""},
      {R"("garbage")", "The MCP server answered with protocol version \"garbage\", which this client does not speak (it "
                       "asked for 2024-11-05; it speaks 2025-06-18, 2025-03-26 and 2024-11-05)"},
      {R"("2099-01-01")", "The MCP server answered with protocol version \"2099-01-01\", which this client does not "
                          "speak (it asked for 2024-11-05; it speaks 2025-06-18, 2025-03-26 and 2024-11-05)"},
      {"20241105", "The MCP server answered with protocol version \"20241105\", which this client does not speak (it "
                   "asked for 2024-11-05; it speaks 2025-06-18, 2025-03-26 and 2024-11-05)"},
  };
  for (const auto& c : cases) {
    corvane::testing::TempDir dir;
    const auto log = dir.path() / "read.log";
    // The answered version is pasted into the reply as raw JSON. The quoted rows therefore arrive
    // as strings and 20241105 as a number, which has to be refused although its digits resemble a
    // spoken version.
    MCPStdioConnection::Launch launch = script(
        "import sys\n"
        "log = open(sys.argv[1], 'a')\n"
        "for line in sys.stdin:\n"
        "    log.write(line); log.flush()\n"
        "    if '\"initialize\"' in line:\n"
        "        print('{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"protocolVersion\":" + std::string(c.answered) +
        ",\"capabilities\":{}}}', flush=True)\n");
    launch.arguments.push_back(log.string());
    MCPStdioConnection connection(launch);
    // errorOf would record a failure for the accepted versions, where nothing is thrown, so the
    // error is caught by hand and stays empty on success.
    std::string error;
    try {
      connection.start(Seconds(10));
    } catch (const MCPClientError& e) {
      error = e.message();
    }
    EXPECT_EQ(error, c.error) << c.answered;
    connection.stop(Seconds(2));
    // Looks at the first character, so it is true for the refused versions. The log is read after
    // the stop, when the server can no longer add to it.
    if (*c.error) {
      EXPECT_EQ(readAll(log).find("notifications/initialized"), std::string::npos) << c.answered;
    }
  }
}

TEST(MCPStdioConnection, AMissingProgramFailsToStartAndStaysCreated) {
  MCPStdioConnection::Launch launch;
  launch.executable = "/nonexistent/npx";
  MCPStdioConnection connection(launch);
  // The message names the program by the last part of its path, "npx" rather than
  // "/nonexistent/npx", followed by the system's reason.
  EXPECT_EQ(errorOf([&] { connection.start(Seconds(1)); }), "Could not start npx: No such file or directory");
  EXPECT_FALSE(connection.isRunning());
  EXPECT_FALSE(connection.runningPID());
}

TEST(MCPStdioConnection, ListsToolsPageByPageAndReadsTheirFields) {
  MCPStdioConnection connection(fake("normal"));
  connection.start(Seconds(10));
  const auto tools = connection.listTools(Seconds(10));
  // Asserted, because the checks below index both tools.
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0].name, "echo");
  EXPECT_EQ(tools[0].description, "Echoes");
  // "z" still stands before "a", so the schema keeps the order in which the server sent its keys
  // instead of being sorted.
  EXPECT_EQ(tools[0].inputSchema->compactText(), R"({"type":"object","properties":{"z":{},"a":{}}})");
  EXPECT_TRUE(tools[0].readOnly());
  EXPECT_EQ(tools[1].name, "slow");
  // An absent schema or annotation stays absent instead of becoming an empty object, and a tool
  // without annotations does not count as read-only.
  EXPECT_FALSE(tools[1].inputSchema);
  EXPECT_FALSE(tools[1].annotations);
  EXPECT_FALSE(tools[1].readOnly());
  connection.stop(Seconds(2));
}

TEST(MCPStdioConnection, ListingStopsAfterFiftyPages) {
  MCPStdioConnection connection(fake("endless-pages"));
  connection.start(Seconds(10));
  // Reaching the page limit is not an error: the listing returns the tools gathered so far.
  EXPECT_EQ(connection.listTools(Seconds(10)).size(), 50u);
  connection.stop(Seconds(2));
}

TEST(MCPStdioConnection, CallsToolsWithSortedArgumentsAndReadsEveryAnswerForm) {
  MCPStdioConnection connection(fake("normal"));
  connection.start(Seconds(10));
  // The echoed text shows the arguments as the server received them: given as b, a and sent as a,
  // b. A null argument value, as on the next check, goes out as an empty object.
  EXPECT_EQ(textOf(connection.callTool("echo", core::JSONValue::parse(R"({"b":1,"a":2})"), Seconds(10))),
            R"({"a":2,"b":1})");
  EXPECT_EQ(textOf(connection.callTool("echo", core::JSONValue(), Seconds(10))), "{}");
  std::optional<std::int64_t> code;
  EXPECT_EQ(errorOf([&] { connection.callTool("fail", core::JSONValue(), Seconds(10)); }, &code), "bad");
  EXPECT_EQ(code, -32602);
  EXPECT_EQ(errorOf([&] { connection.callTool("fail-text", core::JSONValue(), Seconds(10)); }, &code),
            "MCP request failed");
  // `code` still held -32602 from the call before, so an empty value here shows that this error
  // carried no code of its own.
  EXPECT_FALSE(code);
  EXPECT_EQ(connection.callTool("float-id", core::JSONValue(), Seconds(10)).asNumber(), 5);
  EXPECT_TRUE(connection.callTool("no-result", core::JSONValue(), Seconds(10)).isNull());
  EXPECT_TRUE(connection.callTool("split", core::JSONValue(), Seconds(10)).member("split")->asBool());
  // An answer under its id written as text answers that request, as on the
  // remote transports, instead of leaving it to wait out its time-out.
  EXPECT_EQ(connection.callTool("string-id", core::JSONValue(), Seconds(3600)).asNumber(), 1);
  connection.stop(Seconds(2));
}

TEST(MCPStdioConnection, SizeLimitsHoldBeforeSendingAndOnTheResult) {
  MCPStdioConnection connection(fake("normal"));
  connection.start(Seconds(10));
  // {"s":"…"} of exactly 1 MiB is sent; one byte more is refused unsent.
  const std::string fill(MCPStdioConnection::kMaxArgumentBytes - 8, 'x');
  // The 8 bytes taken off the fill are the characters {"s":""} around it, so the encoded arguments
  // land exactly on the limit. The next call adds one "x" and goes over it.
  EXPECT_NO_THROW(connection.callTool("echo", core::JSONValue::object({{"s", fill}}), Seconds(20)));
  EXPECT_EQ(errorOf([&] { connection.callTool("echo", core::JSONValue::object({{"s", fill + "x"}}), Seconds(20)); }),
            "MCP tool arguments exceeded the safety limit");
  // The limit on results fails this one call with a message that differs from the one for
  // arguments.
  EXPECT_EQ(errorOf([&] { connection.callTool("big", core::JSONValue(), Seconds(20)); }),
            "MCP tool result exceeded the safety limit");
  connection.stop(Seconds(2));
}

TEST(MCPStdioConnection, AnswersServerRequestsAndPassesNotificationsOn) {
  corvane::testing::TempDir dir;
  const auto log = dir.path() / "read.log";
  MCPStdioConnection connection(fake("chatty", log.string()));
  std::promise<std::string> notified;
  // Set before the start so that a notification sent straight after the handshake is not missed. A
  // promise can be fulfilled once, so the server must send a single notification in this mode; a
  // second would make set_value throw.
  connection.setNotificationHandler([&](const std::string& method, const std::optional<OrderedJSON>& params) {
    notified.set_value(method + " " + (params ? params->compactText() : ""));
  });
  connection.start(Seconds(10));
  auto future = notified.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), R"(notifications/message {"level":"info"})");
  // Blank, empty-array and non-JSON lines were dropped; the connection works.
  EXPECT_EQ(textOf(connection.callTool("echo", core::JSONValue::object({{"k", 1}}), Seconds(10))), R"({"k":1})");
  // The refusal of the unknown method is the later of the two replies checked below, so the test
  // waits for it before stopping the server.
  waitForLogged(log, "Method not found");
  connection.stop(Seconds(2));
  const std::string read = readAll(log);
  // Each reply repeats the id in the type the server used: the text "a" stays a text and 9 stays a
  // number.
  EXPECT_NE(read.find(R"({"jsonrpc":"2.0","id":"a","result":{}})"), std::string::npos) << read;
  EXPECT_NE(read.find(R"({"jsonrpc":"2.0","id":9,"error":{"code":-32601,"message":"Method not found"}})"),
            std::string::npos)
      << read;
}

TEST(MCPStdioConnection, TimeoutsAndCancellationEndTheRequestOnce) {
  corvane::testing::TempDir dir;
  const auto log = dir.path() / "read.log";
  MCPStdioConnection connection(fake("silent", log.string()));
  connection.start(Seconds(10));
  // The server never answers in this mode, so a time-out of zero ends the request without slowing
  // the test. It still uses up an id: initialize had 1 and this request has 2, which is why the
  // cancelled one below is number 3.
  EXPECT_EQ(errorOf([&] { connection.request("tools/list", std::nullopt, Seconds(0)); }),
            "MCP request \"tools/list\" timed out after 0 seconds");
  std::stop_source stop;
  // request blocks its caller, so the stop has to come from a second thread. The 200 ms give the
  // request time to go out and are far below its 30 seconds, so a time-out cannot be mistaken for
  // the cancellation.
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    stop.request_stop();
  });
  EXPECT_THROW(connection.request("tools/list", std::nullopt, Seconds(30), stop.get_token()), core::CancelledError);
  canceller.join();
  waitForLogged(log, "notifications/cancelled");
  connection.stop(Seconds(2));
  const std::string read = readAll(log);
  EXPECT_NE(read.find(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":3,"reason":"Task stopped"}})"),
            std::string::npos)
      << read;
}

TEST(MCPStdioConnection, FloodingOutputFailsEveryRequestAndKillsTheServer) {
  MCPStdioConnection connection(fake("normal"));
  connection.start(Seconds(10));
  EXPECT_EQ(errorOf([&] { connection.callTool("flood", core::JSONValue(), Seconds(20)); }),
            "MCP stdio output exceeded the safety limit");
  // Returns once the server process has ended, which shows that the flood led to its end without
  // any call to stop. The request after it still reports the flood as the reason, not the general
  // "Server not running".
  connection.waitForExit();
  EXPECT_EQ(errorOf([&] { connection.request("tools/list", std::nullopt, Seconds(1)); }),
            "MCP stdio output exceeded the safety limit");
}

TEST(MCPStdioConnection, AServerThatEndsFailsWaitingRequestsAndTellsTheExitHandler) {
  MCPStdioConnection connection(fake("exit-after-init"));
  std::promise<int> exited;
  connection.setExitHandler([&](int code) { exited.set_value(code); });
  // Both outcomes of the start are accepted. The server exits after answering initialize, so
  // whether the client's notification still reaches it depends on timing.
  try {
    connection.start(Seconds(10));
  } catch (const MCPClientError&) {
    // The notification may find the server already gone.
  }
  auto future = exited.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  // The exit handler receives the server's own exit status when it ended by itself, unlike the 137
  // expected after a forced kill further down.
  EXPECT_EQ(future.get(), 3);
  EXPECT_EQ(errorOf([&] { connection.request("tools/list", std::nullopt, Seconds(1)); }), "Server not running");
}

TEST(MCPStdioConnection, StoppingAServerThatIgnoresTermKillsItAfterTheGrace) {
  MCPStdioConnection connection(fake("ignore-term"));
  std::promise<int> exited;
  connection.setExitHandler([&](int code) { exited.set_value(code); });
  connection.start(Seconds(10));
  const auto started = std::chrono::steady_clock::now();
  connection.stop(Seconds(0.5));
  // The grace is 500 ms; the bound of 400 ms leaves some room for timing while still showing that
  // the server was not killed at once.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
  auto future = exited.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  // 137 is 128 plus 9, the number of SIGKILL, following the shell's way of reporting a process
  // ended by a signal.
  EXPECT_EQ(future.get(), 137);
  connection.stop(Seconds(2));  // a second stop returns at once
}

// It asks thousands of questions and never reads an answer: the pipe to it
// fills, and it takes no notice of SIGTERM.
constexpr const char* kDeafFloodingServer = R"(
import signal, sys, time
signal.signal(signal.SIGTERM, signal.SIG_IGN)
for i in range(1, 50001):
    sys.stdout.write('{"jsonrpc":"2.0","id":%d,"method":"roots/list"}\n' % i)
    if i % 500 == 0:
        sys.stdout.flush()
sys.stdout.flush()
while True:
    time.sleep(1)
)";

// Each of the 50000 requests calls for a reply that the server never reads. Once the pipe is full,
// a plain blocking write would hold up the connection for good, so neither the start's time-out
// nor the stop may depend on such a write finishing. The watchdog turns a hang into a failure.
TEST(MCPStdioConnection, AServerThatFloodsRequestsWithoutReadingIsStillStopped) {
  MCPStdioConnection connection(script(kDeafFloodingServer));
  std::promise<int> exited;
  connection.setExitHandler([&](int code) { exited.set_value(code); });
  returnsWithoutHanging([&] {
    // Its handshake never comes; the start fails after its time-out.
    EXPECT_THROW(connection.start(Seconds(1)), MCPClientError);
    connection.stop(Seconds(0.5));
  });
  EXPECT_FALSE(connection.isRunning());
  auto future = exited.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  // The server ignores SIGTERM, so the stop can only have ended it by SIGKILL after its grace.
  EXPECT_EQ(future.get(), 137);
  EXPECT_EQ(errorOf([&] { connection.request("tools/list", std::nullopt, Seconds(1)); }), "Server not running");
}

// The calls wait an hour for their answer; the watchdog gives up after a
// minute, so only an answer that fails at once passes.
TEST(MCPStdioConnection, AnAnswerThatCannotBeReadFailsItsCallAtOnce) {
  struct Case {
    const char* tool;
    const char* message;
  };
  const Case cases[] = {
      {"bad-utf8",
       "The MCP server's answer to \"tools/call\" cannot be used: it holds text that is not valid UTF-8 "
       "(at result.content[0].text)"},
      {"too-deep",
       "The MCP server's answer to \"tools/call\" cannot be used: it nests deeper than 512 levels "
       "(at result.a.a.a.a.a.a.a...)"},
  };
  // One connection serves all the calls below, so each later call also shows that the unreadable
  // answer before it failed its own call and left the connection usable.
  MCPStdioConnection connection(fake("normal"));
  connection.start(Seconds(10));
  for (const auto& c : cases) {
    returnsWithoutHanging([&] {
      EXPECT_EQ(errorOf([&] { connection.callTool(c.tool, core::JSONValue(), Seconds(3600)); }), c.message) << c.tool;
    });
  }
  // A notification nobody can read is dropped; the connection goes on.
  returnsWithoutHanging([&] {
    EXPECT_EQ(connection.callTool("deep-notice", core::JSONValue(), Seconds(3600)).asString(), "after");
  });
  connection.stop(Seconds(2));
}

// Answers each tool call with the line its tool's name picks, the call's id
// put in for %d; "pair" answers two calls at once, with one line naming no id.
constexpr const char* kMalformedAnswerServer = R"(
import json, sys
answers = {
    'truncated': '{"jsonrpc":"2.0","id":%d,"result":{"content":[',
    'trailing': '{"jsonrpc":"2.0","id":%d,"result":{}}xyz',
    'bad-escape': '{"jsonrpc":"2.0","id":%d,"result":{"content":[{"type":"text","text":"a\\qb"}]}}',
    'raw-nul': '{"jsonrpc":"2.0","id":%d,"result":{"content":[{"type":"text","text":"a\x00b"}]}}',
    'nan': '{"jsonrpc":"2.0","id":%d,"result":{"n":NaN}}',
    'two-ids': '{"jsonrpc":"2.0","id":%d,"id":999,"result":{}}',
    'batch': '[{"jsonrpc":"2.0","id":%d,"result":{}}]',
    'text-id': '{"jsonrpc":"2.0","id":"%d","result":{"content":[{"type":"text","text":"ok"}]}}',
}
waiting = []
for line in sys.stdin:
    message = json.loads(line)
    method = message.get('method')
    if method == 'initialize':
        print(json.dumps({'jsonrpc': '2.0', 'id': message['id'], 'result': {'protocolVersion': '2024-11-05', 'capabilities': {}}}), flush=True)
    elif method == 'tools/call':
        name = message['params']['name']
        if name == 'log-line':
            print('starting up, not a message', flush=True)
            print(json.dumps({'jsonrpc': '2.0', 'id': message['id'], 'result': {'content': [{'type': 'text', 'text': 'after'}]}}), flush=True)
        elif name == 'pair':
            waiting.append(message['id'])
            if len(waiting) == 2:
                print('{"jsonrpc":"2.0","result":{"content":[', flush=True)
        else:
            print(answers[name] % message['id'], flush=True)
)";

// The calls wait an hour for their answer; only an answer that fails (or is
// read) at once returns in time.
TEST(MCPStdioConnection, ALineThatIsNotOneMessageFailsTheCallItNamesAtOnce) {
  struct Case {
    const char* tool;
    const char* fault;  // what the error says after "cannot be used: it "
  };
  // The C++ raw literal hands its backslashes on to Python, which reads them as escapes: raw-nul
  // thus sends a real zero byte inside a JSON string, and bad-escape sends \q, which JSON does not
  // know. NaN is accepted by some parsers but is not JSON. For two-ids the error must reach the
  // waiting call even though the line also names 999.
  const Case cases[] = {
      {"truncated", "is not valid JSON (at byte "},
      {"trailing", "is not valid JSON (at byte "},
      {"bad-escape", "is not valid JSON (at byte "},
      {"raw-nul", "is not valid JSON (at byte "},
      {"nan", "is not valid JSON (at byte "},
      {"two-ids", "names its id more than once"},
      {"batch", "is a batch of several messages, which this client does not read"},
  };
  MCPStdioConnection connection(script(kMalformedAnswerServer));
  connection.start(Seconds(10));
  for (const auto& c : cases) {
    returnsWithoutHanging([&] {
      const std::string error = errorOf([&] { connection.callTool(c.tool, core::JSONValue(), Seconds(3600)); });
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test. The rest of the message, such as the byte position, is left open.
      EXPECT_EQ(error.rfind(std::string("The MCP server's answer cannot be used: it ") + c.fault, 0), 0u)
          << c.tool << ": " << error;
    });
  }
  // A text id that reads as the call's number answers it; a line of log
  // text on the output is passed over. The connection is still usable.
  returnsWithoutHanging([&] {
    EXPECT_EQ(textOf(connection.callTool("text-id", core::JSONValue(), Seconds(3600))), "ok");
    EXPECT_EQ(textOf(connection.callTool("log-line", core::JSONValue(), Seconds(3600))), "after");
  });
  connection.stop(Seconds(2));
}

TEST(MCPStdioConnection, ABrokenMessageNamingNoIdFailsEveryCallAndTheConnection) {
  MCPStdioConnection connection(script(kMalformedAnswerServer));
  connection.start(Seconds(10));
  // The server holds back its line until it has read both calls, so two are waiting when the
  // broken message arrives. As it names no id, it cannot be laid to one of them and both must
  // fail.
  returnsWithoutHanging([&] {
    // Sized before the threads start, so each caller writes to its own element and the vector
    // never moves. The joins come before the errors are read, so no lock is needed.
    std::vector<std::string> errors(2);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < 2; ++i)
      callers.emplace_back([&, i] { errors[i] = errorOf([&] { connection.callTool("pair", core::JSONValue(), Seconds(3600)); }); });
    for (auto& caller : callers) caller.join();
    for (const auto& error : errors)
      EXPECT_EQ(error.rfind("The MCP server sent a message that cannot be read: it is not valid JSON (at byte ", 0), 0u)
          << error;
    // The server would answer this tool with a broken line of its own that names the call. Getting
    // the earlier message instead shows that the connection stays failed and passes its first
    // error on to later calls.
    EXPECT_EQ(errorOf([&] { connection.callTool("trailing", core::JSONValue(), Seconds(3600)); }).rfind(
                  "The MCP server sent a message that cannot be read", 0),
              0u);
  });
  connection.stop(Seconds(2));
}

TEST(MCPStdioConnection, AListingLeavesOutOnlyTheToolsThatCannotBeRead) {
  MCPStdioConnection connection(fake("unreadable"));
  connection.start(Seconds(10));
  returnsWithoutHanging([&] {
    // Collects one sentence for each tool left out. The listing itself still succeeds, and the
    // tools that can be read keep their order.
    std::vector<std::string> refused;
    const auto tools = connection.listTools(Seconds(3600), {}, &refused);
    std::vector<std::string> names;
    for (const auto& tool : tools) names.push_back(tool.name);
    EXPECT_EQ(names, (std::vector<std::string>{"fine", "other"}));
    EXPECT_EQ(refused, (std::vector<std::string>{
                           "Tool 'deep' was left out: its inputSchema nests deeper than 512 levels.",
                           "Tool 'garbled' was left out: its description holds text that is not valid UTF-8.",
                       }));
  });
  connection.stop(Seconds(2));
}

TEST(MCPStdioConnection, KeepsTheLastBytesOfStandardError) {
  MCPStdioConnection connection(fake("stderr"));
  connection.start(Seconds(10));
  // Stopping first means the server adds nothing more while the kept text is looked at.
  connection.stop(Seconds(2));
  const std::string text = connection.stderrText();
  // The server writes more than is kept. A full buffer that ends in "TAIL" shows that the oldest
  // bytes are the ones given up.
  EXPECT_EQ(text.size(), MCPStdioConnection::kKeptStderrBytes);
  EXPECT_EQ(text.substr(text.size() - 4), "TAIL");
}

TEST(MCPStdioConnection, ConcurrentRequestsAreMatchedByTheirIds) {
  MCPStdioConnection connection(fake("normal"));
  connection.start(Seconds(10));
  std::vector<std::thread> callers;
  // Atomic because the eight callers may raise it at the same moment; it is read after all of them
  // have been joined.
  std::atomic<int> right = 0;
  for (int i = 0; i < 8; ++i) {
    // The number is captured by value, since the loop changes `i` while the threads run. Each
    // caller sends its own number and counts only if that number comes back, so two swapped
    // answers would leave the total below 8.
    callers.emplace_back([&, i] {
      const auto result = connection.callTool("echo", core::JSONValue::object({{"n", i}}), Seconds(20));
      if (textOf(result) == "{\"n\":" + std::to_string(i) + "}") ++right;
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(right, 8);
  connection.stop(Seconds(2));
}

}  // namespace
}  // namespace corvane::integrations
