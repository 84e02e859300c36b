// Our MCP clients against the public reference server from npm (fetched at
// set-up, run from the build folder): over stdio through the connection and
// the local manager, and over streamable HTTP on a loopback port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "corvane/core/cancellation.h"
#include "corvane/core/clock.h"
#include "corvane/core/json_value.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"
#include "corvane/integrations/mcp/remote_mcp_connection.h"
#include "corvane/testing/temp_dir.h"
#include "reference_server.h"

extern char** environ;

namespace corvane::integrations {
namespace {

using namespace std::chrono_literals;
using core::JSONValue;
using Status = MCPServerInfo::Status;

MCPStdioConnection::Launch everythingOverStdio() {
  MCPStdioConnection::Launch launch;
  launch.executable = *testing::nodeProgram();
  launch.arguments = {testing::everythingServer().string(), "stdio"};
  launch.environment = {{"PATH", "/usr/bin:/bin"}};
  return launch;
}

// The text of a tool result's first content block.
std::string firstText(const OrderedJSON& result) {
  const JSONValue value = result.toJSONValue();
  const JSONValue* content = value.member("content");
  const JSONValue* first = content ? content->element(0) : nullptr;
  return first ? first->string("text").value_or("") : "";
}

bool hasTool(const std::vector<MCPToolInfo>& tools, const std::string& name) {
  return std::any_of(tools.begin(), tools.end(), [&](const MCPToolInfo& tool) { return tool.name == name; });
}

// The tool calls both transports are checked with: name, arguments, the
// server's answer text.
struct ToolCase {
  const char* tool;
  const char* arguments;
  const char* text;
};
constexpr ToolCase kToolCases[] = {
    {"echo", R"({"message":"hallo wereld"})", "Echo: hallo wereld"},
    {"echo", R"({"message":"\u00e9\u00e8 \ud83d\ude00 \"q\""})", "Echo: \u00e9\u00e8 \U0001F600 \"q\""},
    {"get-sum", R"({"a":2,"b":40})", "The sum of 2 and 40 is 42."},
    {"get-sum", R"({"a":-1.5,"b":0.25})", "The sum of -1.5 and 0.25 is -1.25."},
};

// Notifications a connection passed on, waited for on a condition.
class Notices {
 public:
  MCPStdioConnection::NotificationHandler handler() {
    return [this](const std::string& method, const std::optional<OrderedJSON>& params) {
      std::lock_guard lock(mutex_);
      seen_.emplace_back(method, params ? params->toJSONValue() : JSONValue());
      changed_.notify_all();
    };
  }
  std::vector<std::pair<std::string, JSONValue>> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  bool waitForCount(std::size_t count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return seen_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, JSONValue>> seen_;
};

class ReferenceStdio : public ::testing::Test {
 protected:
  void SetUp() override { CORVANE_SKIP_WITHOUT_REFERENCE_SERVER(); }
};

TEST_F(ReferenceStdio, HandshakeListsToolsAndCallsThemWithArguments) {
  MCPStdioConnection connection(everythingOverStdio());
  const JSONValue initialized = connection.start(30s).toJSONValue();
  EXPECT_EQ(initialized.member("serverInfo")->string("name").value_or(""), "mcp-servers/everything");
  EXPECT_EQ(initialized.string("protocolVersion"), MCPStdioConnection::kProtocolVersion);
  const std::vector<MCPToolInfo> tools = connection.listTools(30s);
  for (const char* name : {"echo", "get-sum", "trigger-long-running-operation"})
    EXPECT_TRUE(hasTool(tools, name)) << name;
  const auto echo = std::find_if(tools.begin(), tools.end(), [](const MCPToolInfo& t) { return t.name == "echo"; });
  ASSERT_NE(echo, tools.end());
  EXPECT_TRUE(echo->readOnly());
  ASSERT_TRUE(echo->inputSchema);
  EXPECT_NE(echo->inputSchema->compactText().find(R"("message")"), std::string::npos);

  for (const ToolCase& c : kToolCases)
    EXPECT_EQ(firstText(connection.callTool(c.tool, JSONValue::parse(c.arguments), 30s)), c.text) << c.arguments;

  // Arguments the tool refuses come back as the tool's error result.
  const JSONValue refused = connection.callTool("get-sum", JSONValue::parse(R"({"a":"two"})"), 30s).toJSONValue();
  ASSERT_TRUE(refused.member("isError")) << refused.jsonString(false);
  EXPECT_EQ(refused.member("isError")->jsonString(false), "true");
  // An unknown method is the server's JSON-RPC error.
  try {
    connection.request("no/such-method", std::nullopt, 30s);
    ADD_FAILURE() << "no error";
  } catch (const MCPClientError& e) {
    EXPECT_EQ(e.code(), -32601) << e.message();
  }
  connection.stop(2s);
  EXPECT_FALSE(connection.isRunning());
}

OrderedJSON longCall(double duration, int steps, const char* token) {
  return OrderedJSON::parse(std::string(R"({"name":"trigger-long-running-operation","arguments":{"duration":)") +
                            OrderedJSON::numberText(duration) + R"(,"steps":)" + std::to_string(steps) +
                            R"(},"_meta":{"progressToken":")" + token + R"("}})");
}

TEST_F(ReferenceStdio, ProgressNoticesArriveBeforeTheAnswer) {
  Notices notices;
  MCPStdioConnection connection(everythingOverStdio());
  connection.setNotificationHandler(notices.handler());
  connection.start(30s);
  const OrderedJSON result = connection.request("tools/call", longCall(0.3, 3, "p-1"), 30s);
  EXPECT_EQ(firstText(result), "Long running operation completed. Duration: 0.3 seconds, Steps: 3.");
  // The reader hands notices on in line order, so all three came first.
  std::vector<double> progress;
  for (const auto& [method, params] : notices.seen()) {
    if (method != "notifications/progress") continue;
    EXPECT_EQ(params.string("progressToken"), "p-1");
    progress.push_back(*params.member("progress")->numberValue());
  }
  EXPECT_EQ(progress, (std::vector<double>{1, 2, 3}));
}

TEST_F(ReferenceStdio, StopTokenCancelsALongCallAndTheServerGoesOn) {
  Notices notices;
  MCPStdioConnection connection(everythingOverStdio());
  connection.setNotificationHandler(notices.handler());
  connection.start(30s);
  std::stop_source stop;
  bool cancelled = false;
  std::string other;
  std::jthread caller([&] {
    try {
      connection.request("tools/call", longCall(600, 600, "long"), 30s, stop.get_token());
    } catch (const core::CancelledError&) {
      cancelled = true;
    } catch (const std::exception& e) {
      other = e.what();
    }
  });
  // The first progress notice shows the server is working on the call.
  const bool working = notices.waitForCount(1, 60s);
  stop.request_stop();
  caller.join();
  ASSERT_TRUE(working);
  EXPECT_TRUE(cancelled) << other;
  EXPECT_EQ(firstText(connection.callTool("echo", JSONValue::parse(R"({"message":"still here"})"), 30s)),
            "Echo: still here");
  EXPECT_TRUE(connection.isRunning());
}

TEST_F(ReferenceStdio, ManagerRecordsAKilledServerAndStartsItAgain) {
  core::ManualClock clock;
  auto manager = LocalMCPManager::create({}, 30s, clock);
  const LocalMCPManager::Entry entry{"everything", "everything", "Everything", {"tools"}, true};
  const MCPServerInfo started = manager->launch(entry, everythingOverStdio());
  ASSERT_EQ(started.status, Status::running) << started.error.value_or("");
  EXPECT_GT(started.toolCount, 3);
  ASSERT_TRUE(started.pid);
  const MCPToolCallResult called =
      manager->callTool("everything", "echo", JSONValue::parse(R"({"message":"via manager"})"), 30s);
  ASSERT_TRUE(called.success) << called.error.value_or("");
  EXPECT_EQ(firstText(*called.result), "Echo: via manager");

  ASSERT_EQ(::kill(*started.pid, SIGKILL), 0);
  // The manager handles the end on its worker thread: wait for its record.
  std::optional<MCPServerInfo> ended;
  for (int i = 0; i < 3000; ++i) {
    ended = manager->info("everything");
    if (ended && ended->status != Status::running) break;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, Status::stopped);
  EXPECT_EQ(ended->error.value_or("").rfind("MCP server stopped with code 137", 0), 0u) << ended->error.value_or("");
  EXPECT_EQ(manager->running("everything"), nullptr);

  // Not restarted by itself; started again, it is a fresh process.
  EXPECT_EQ(manager->info("everything")->restartCount, started.restartCount);
  const MCPServerInfo again = manager->launch(entry, everythingOverStdio());
  ASSERT_EQ(again.status, Status::running) << again.error.value_or("");
  EXPECT_NE(again.pid, started.pid);
  EXPECT_TRUE(manager->callTool("everything", "echo", JSONValue::parse(R"({"message":"again"})"), 30s).success);
  manager->stopAll();
}

// ---- Streamable HTTP ---------------------------------------------------

// A free loopback port: bound, read back and released for the server.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// The reference server in one of its HTTP modes ("streamableHttp", "sse")
// on a loopback port, killed and reaped by the destructor. Its own log goes
// to files.
class HttpReferenceServer {
 public:
  HttpReferenceServer(const std::filesystem::path& folder, const std::string& mode, std::string path)
      : HttpReferenceServer(folder, std::vector<std::string>{testing::everythingServer().string(), mode}, std::move(path)) {}
  // Any node program and its arguments.
  HttpReferenceServer(const std::filesystem::path& folder, const std::vector<std::string>& program, std::string path)
      : log_(folder / "server.err"), path_(std::move(path)) {
    port_ = freeLoopbackPort();
    if (port_ < 0) return;
    const std::string node = *testing::nodeProgram();
    std::vector<std::string> arguments = {node, "--require", CORVANE_MCP_LOOPBACK_ONLY};
    arguments.insert(arguments.end(), program.begin(), program.end());
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "PORT=" + std::to_string(port_)};
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = (folder / "server.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, node.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~HttpReferenceServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  HttpReferenceServer(const HttpReferenceServer&) = delete;
  HttpReferenceServer& operator=(const HttpReferenceServer&) = delete;

  // Waits until the server says it listens (or has ended); its log when not.
  std::optional<std::string> waitUntilListening() {
    if (pid_ <= 0) return "could not start the server";
    for (int i = 0; i < 6000; ++i) {
      const std::string text = log();
      if (text.find(" on port ") != std::string::npos) return std::nullopt;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return "the server ended: " + text;
      }
      std::this_thread::sleep_for(10ms);
    }
    return "the server did not listen: " + log();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + path_; }
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path log_;
  std::string path_;
  int port_ = -1;
  pid_t pid_ = 0;
};

// The server's two HTTP modes: streamable HTTP with a session, and the
// older SSE-only mode, which refuses the first POST and is spoken to over
// the legacy transport.
struct HttpMode {
  const char* mode;
  const char* path;
  bool legacy;
};

class ReferenceHttp : public ::testing::TestWithParam<HttpMode> {};

TEST_P(ReferenceHttp, RemoteConnectionInitialisesListsAndCalls) {
  CORVANE_SKIP_WITHOUT_REFERENCE_SERVER();
  const HttpMode mode = GetParam();
  corvane::testing::TempDir temp;
  // The port is free when picked; another program may take it before the
  // server binds it, so a few fresh ports are tried.
  std::unique_ptr<HttpReferenceServer> started;
  std::optional<std::string> problem;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    auto candidate = std::make_unique<HttpReferenceServer>(temp.path(), mode.mode, mode.path);
    problem = candidate->waitUntilListening();
    if (!problem) started = std::move(candidate);
    if (problem && problem->find("already in use") == std::string::npos) break;
  }
  ASSERT_TRUE(started) << problem.value_or("");
  HttpReferenceServer& server = *started;

  RemoteMCPConnection connection(server.url(), {});
  const JSONValue initialized = connection.initialize(30s).toJSONValue();
  EXPECT_EQ(initialized.member("serverInfo")->string("name").value_or(""), "mcp-servers/everything");
  EXPECT_EQ(connection.usesLegacyTransport(), mode.legacy);
  if (!mode.legacy) {
    ASSERT_TRUE(connection.sessionID());
    EXPECT_FALSE(connection.sessionID()->empty());
    EXPECT_EQ(connection.negotiatedVersion(), RemoteMCPConnection::kProtocolVersion);
  }

  const std::vector<MCPToolInfo> tools = connection.listTools(30s);
  EXPECT_TRUE(hasTool(tools, "echo"));
  EXPECT_TRUE(hasTool(tools, "get-sum"));
  for (const ToolCase& c : kToolCases)
    EXPECT_EQ(firstText(connection.callTool(c.tool, JSONValue::parse(c.arguments), 30s)), c.text) << c.arguments;

  // Calls on several threads share the session.
  std::vector<std::string> answers(4);
  {
    std::vector<std::jthread> callers;
    for (std::size_t i = 0; i < answers.size(); ++i)
      callers.emplace_back([&, i] {
        const std::string message = "parallel " + std::to_string(i);
        answers[i] = firstText(connection.callTool("echo", JSONValue::object({{"message", message}}), 30s));
      });
  }
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "Echo: parallel " + std::to_string(i));
  connection.close();
  // After a close, a fresh connection opens its own session.
  RemoteMCPConnection second(server.url(), {});
  second.initialize(30s);
  EXPECT_EQ(firstText(second.callTool("echo", JSONValue::parse(R"({"message":"second"})"), 30s)), "Echo: second");
  if (!mode.legacy) {
    EXPECT_NE(second.sessionID(), connection.sessionID());
  }
  second.close();
}

INSTANTIATE_TEST_SUITE_P(Modes, ReferenceHttp,
                         ::testing::Values(HttpMode{"streamableHttp", "/mcp", false}, HttpMode{"sse", "/sse", true}),
                         [](const ::testing::TestParamInfo<HttpMode>& mode) {
                           return std::string(mode.param.legacy ? "legacySSE" : "streamable");
                         });

// ---- A server written on the SDK ----------------------------------------

// The SDK test server (tests/mcp/data/sdk_test_server.mjs) over HTTP in
// `mode`, on a fresh loopback port (a few are tried).
std::unique_ptr<HttpReferenceServer> sdkServerOverHttp(const std::filesystem::path& folder, const std::string& mode,
                                                       const std::string& path, std::string& problem) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto candidate = std::make_unique<HttpReferenceServer>(
        folder, std::vector<std::string>{testing::sdkTestServer().string(), testing::sdkPackage().string(), mode}, path);
    const std::optional<std::string> failed = candidate->waitUntilListening();
    if (!failed) return candidate;
    problem = *failed;
    if (failed->find("EADDRINUSE") == std::string::npos && failed->find("already in use") == std::string::npos) break;
  }
  return nullptr;
}

// What the SDK server's "ask" tool says when the client answered at once.
constexpr const char* kAskedAndAnswered = "ping: answered; elicitation/create: error -32601 MCP error -32601: Method not found";

TEST(SDKServerStdio, AServersRequestsDuringACallAreAnsweredAtOnce) {
  CORVANE_SKIP_WITHOUT_SDK_SERVER();
  MCPStdioConnection::Launch launch;
  launch.executable = *testing::nodeProgram();
  launch.arguments = {testing::sdkTestServer().string(), testing::sdkPackage().string(), "stdio"};
  launch.environment = {{"PATH", "/usr/bin:/bin"}};
  MCPStdioConnection connection(launch);
  connection.start(30s);
  EXPECT_EQ(firstText(connection.callTool("ask", JSONValue::object({}), 30s)), kAskedAndAnswered);
  connection.stop(2s);
}

struct SDKHttpMode {
  const char* mode;
  const char* path;
};

class SDKServerHttp : public ::testing::TestWithParam<SDKHttpMode> {};

TEST_P(SDKServerHttp, AServersRequestsDuringACallAreAnsweredAtOnce) {
  CORVANE_SKIP_WITHOUT_SDK_SERVER();
  corvane::testing::TempDir temp;
  std::string problem;
  const auto server = sdkServerOverHttp(temp.path(), GetParam().mode, GetParam().path, problem);
  ASSERT_TRUE(server) << problem;
  RemoteMCPConnection connection(server->url(), {});
  connection.initialize(30s);
  EXPECT_EQ(connection.usesLegacyTransport(), std::string(GetParam().mode) == "sse");
  EXPECT_EQ(firstText(connection.callTool("ask", JSONValue::object({}), 30s)), kAskedAndAnswered);
  connection.close();
}

INSTANTIATE_TEST_SUITE_P(Transports, SDKServerHttp,
                         ::testing::Values(SDKHttpMode{"streamable", "/mcp"}, SDKHttpMode{"sse", "/sse"}),
                         [](const ::testing::TestParamInfo<SDKHttpMode>& mode) { return std::string(mode.param.mode); });

// Requests of the server's own, apart from any call, reach the client on the
// server's stream and are answered at once.
TEST(SDKServerStreamable, TheServersOwnRequestsAreAnsweredAtOnce) {
  CORVANE_SKIP_WITHOUT_SDK_SERVER();
  corvane::testing::TempDir temp;
  std::string problem;
  const auto server = sdkServerOverHttp(temp.path(), "streamable", "/mcp", problem);
  ASSERT_TRUE(server) << problem;
  RemoteMCPConnection connection(server->url(), {});
  connection.initialize(30s);
  connection.listenForServerRequests();
  EXPECT_EQ(firstText(connection.callTool("ask-apart", JSONValue::object({}), 30s)), kAskedAndAnswered);
  connection.close();
}

// A call whose stream the server closes (after an event with an id) gets its
// answer on the resumed stream.
TEST(SDKServerStreamable, AClosedCallStreamIsResumedForTheAnswer) {
  CORVANE_SKIP_WITHOUT_SDK_SERVER();
  corvane::testing::TempDir temp;
  std::string problem;
  const auto server = sdkServerOverHttp(temp.path(), "streamable", "/mcp", problem);
  ASSERT_TRUE(server) << problem;
  RemoteMCPConnection connection(server->url(), {});
  connection.initialize(30s);
  EXPECT_EQ(firstText(connection.callTool("resumed", JSONValue::object({}), 30s)), "answered after the stream closed");
  EXPECT_EQ(firstText(connection.callTool("ask", JSONValue::object({}), 30s)), kAskedAndAnswered);
  connection.close();
}

// A legacy server that forgot the session: the next call opens a new event
// stream and session, and is answered there.
TEST(SDKServerLegacy, AForgottenSessionIsOpenedAgainForTheNextCall) {
  CORVANE_SKIP_WITHOUT_SDK_SERVER();
  corvane::testing::TempDir temp;
  std::string problem;
  const auto server = sdkServerOverHttp(temp.path(), "sse", "/sse", problem);
  ASSERT_TRUE(server) << problem;
  RemoteMCPConnection connection(server->url(), {});
  connection.initialize(30s);
  ASSERT_TRUE(connection.usesLegacyTransport());
  EXPECT_EQ(firstText(connection.callTool("forget", JSONValue::object({}), 30s)), "forgotten");
  EXPECT_EQ(firstText(connection.callTool("ask", JSONValue::object({}), 30s)), kAskedAndAnswered);
  connection.close();
}

}  // namespace
}  // namespace corvane::integrations
