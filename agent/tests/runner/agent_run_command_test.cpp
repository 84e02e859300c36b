// The headless command seen from outside: a run against the scripted local
// model server, and a run killed in the middle of a side effect and then
// recovered.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include <gtest/gtest.h>

#include "corvane/core/json_value.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::agent::test {
namespace {

using core::JSONValue;
using testing::CommandOutput;
using testing::LoopbackServer;
using testing::RunningCommand;

// "event[:detail]" per line, tokens left out.
std::vector<std::string> trace(const std::vector<JSONValue>& lines) {
  std::vector<std::string> out;
  for (const JSONValue& line : lines) {
    // The closing line of the output has no event key and is traced as "result".
    const std::string event = line.string("event").value_or("result");
    if (event == "token") continue;
    std::string item = event;
    if (event == "status") item += ":" + *line.string("status");
    if (event == "checkpoint") item += ":" + *line.member("checkpoint")->string("status");
    if (event == "step") {
      const JSONValue* step = line.member("step");
      // Ids of notes differ from run to run, so they are folded to "note"; ids of tool steps hold
      // the call id and are kept, which gives for example "step:tool:c1:running".
      const std::string id = *step->string("id");
      item += ":" + (id.rfind("note-", 0) == 0 ? std::string("note") : id) + ":" +
              *step->string("status");
    }
    if (event == "toolStart" || event == "toolEnd") {
      // The loop has no length to go by: it ends when element(i) returns null past the last name.
      // Two names give "toolStart:lookup,lookup".
      for (std::size_t i = 0; const JSONValue* n = line.member("names")->element(i); ++i) {
        item += (i == 0 ? ":" : ",") + *n->stringValue();
      }
    }
    out.push_back(item);
  }
  return out;
}

class AgentRunCommandTest : public ::testing::Test {
 protected:
  // The command and the arguments every run here shares.
  std::vector<std::string> base() {
    // Chat, message, data directory and key file are the same for each command a test starts. That
    // is how a recovery finds the run an earlier, killed process left behind.
    return {CORVANE_AGENT_RUN_COMMAND, "--data", (dir_ / "data").string(), "--data-key-file",
            (dir_ / "data.key").string(), "--work", (dir_ / "work").string(), "--chat", "chat-7", "--message",
            "message-7"};
  }
  std::string writeScript(const std::string& name, const std::string& json) {
    const auto path = dir_ / name;
    std::ofstream(path) << json;
    return path.string();
  }
  // Returns the whole file the append_line calls write to, byte for byte. A missing file reads as
  // an empty string, so a comparison with the expected text also fails when nothing was written.
  std::string lines() {
    const auto file = dir_ / "work" / "lines.txt";
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text(static_cast<std::size_t>(std::filesystem::file_size(file)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
  }

  testing::TempDir dir_;
};

TEST_F(AgentRunCommandTest, AnswersWithTwoToolCallsAgainstTheScriptedServer) {
  LoopbackServer server;
  // Atomic because the handler counts on a thread of the server while this one waits for the
  // command to end.
  std::atomic<int> calls{0};
  const auto first = LoopbackServer::ndjson({
      R"({"message":{"role":"assistant","content":"Checking two things."}})",
      R"({"message":{"role":"assistant","content":"","tool_calls":[)"
      R"({"id":"c1","function":{"name":"lookup","arguments":{"query":"a"}}},)"
      R"({"id":"c2","function":{"name":"lookup","arguments":{"query":"b"}}}]}})",
      R"({"done":true})"});
  const auto second = LoopbackServer::ndjson({
      R"({"message":{"role":"assistant","content":"Both found."}})", R"({"done":true})"});
  // The old value of the counter picks the reply: request one gets the tool calls, later ones get
  // the final text. The count of 2 checked below shows that no third request was made.
  server.route("POST", "/api/chat", [&](const auto& request, auto& writer) {
    (calls++ == 0 ? first : second)(request, writer);
  });

  auto args = base();
  const std::string url = server.baseUrl();
  for (std::string a : {"--ollama", url.c_str(), "--prompt", "Look up a and b"}) args.push_back(a);
  const CommandOutput run = testing::runCommand(args);
  ASSERT_EQ(run.status, 0) << run.output;
  const auto parsed = run.jsonLines();
  // The text ahead of the calls is streamed as if it were the answer, so once the calls arrive it
  // becomes a completed note and is retracted. One toolStart names both calls, while each call has
  // its own toolEnd, followed by its completed step.
  EXPECT_EQ(trace(parsed),
            (std::vector<std::string>{"status:initialiseren", "status:streaming",
                                      "checkpoint:bezig", "step:note:completed", "retract",
                                      "toolStart:lookup,lookup", "step:tool:c1:running",
                                      "step:tool:c2:running", "toolEnd:lookup",
                                      "step:tool:c1:completed", "toolEnd:lookup",
                                      "step:tool:c2:completed", "checkpoint:afgerond",
                                      "status:afgerond", "result"}));
  const JSONValue* result = parsed.back().member("result");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->string("response"), "Both found.");
  EXPECT_EQ(calls.load(), 2);
  // The second request carries both results.
  const auto body = JSONValue::parse(server.requests().at(1).body);
  EXPECT_NE(body.jsonString().find("found b"), std::string::npos);
}

TEST_F(AgentRunCommandTest, RunKilledInASideEffectRecoversWithoutRepeatingIt) {
  // The work directory and the FIFO must exist before the child starts, since the script names the
  // FIFO and the test opens it right after the launch.
  std::filesystem::create_directories(dir_ / "work");
  const auto fifo = dir_ / "work" / "hold.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Both calls come in one answer. The first appends and returns; the second is held at the FIFO
  // before it writes, which gives the test a fixed moment to kill the process.
  const std::string crashing = writeScript("crash.json", R"([{"toolCalls":[
      {"id":"c1","name":"append_line","args":{"line":"first"}},
      {"id":"c2","name":"append_line","args":{"line":"second","hold_fifo":"hold.fifo"}}]}])");

  {
    auto args = base();
    for (std::string a : {"--script", crashing.c_str(), "--prompt", "Append two lines"}) args.push_back(a);
    RunningCommand child(args);
    // The child opens the FIFO for writing once it has announced the side
    // effect of the second call; its mark says it is there. A child that
    // dies early closes its output instead.
    const int hold = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the read end open before there is a writer; a blocking open would hang for
    // good if the child died early.
    ASSERT_GE(hold, 0);
    pollfd fds[2] = {{hold, POLLIN, 0}, {child.stdoutFd(), POLLIN, 0}};
    bool marked = false;
    std::string early;
    while (!marked) {
      // The 20 seconds apply to one wait, not to the whole loop: each piece of output from the
      // child starts them again.
      ASSERT_GT(::poll(fds, 2, 20000), 0) << "the child never reached its side effect";
      char mark = 0;
      if ((fds[0].revents & POLLIN) && ::read(hold, &mark, 1) == 1) marked = true;
      // Reading the output also keeps the child from stalling on a full pipe. A child that exits
      // may show up as POLLHUP alone; the read then returns 0 and the assertion prints what was
      // gathered so far.
      if (!marked && (fds[1].revents & (POLLIN | POLLHUP))) {
        char buffer[4096];
        const ssize_t n = ::read(child.stdoutFd(), buffer, sizeof buffer);
        ASSERT_GT(n, 0) << "the child ended early: " << early;
        early.append(buffer, static_cast<std::size_t>(n));
      }
    }
    // SIGKILL cannot be caught, so the child gets no chance to record how the second call ended.
    // The status is the signal number made negative, which tells a kill from an ordinary exit.
    child.kill();
    EXPECT_EQ(child.finish().status, -SIGKILL);
    ::close(hold);
  }
  // The kill fell between the announcement of the second append and its write. The test can see
  // that from the file, but the stored run holds only an announced call without an outcome.
  EXPECT_EQ(lines(), "first\n");

  // A script without turns has no answer to give, so this recovery has to end on the uncertain
  // call rather than on a model's reply.
  const std::string unused = writeScript("unused.json", "[]");
  {
    auto args = base();
    for (std::string a : {"--script", unused.c_str(), "--recover"}) args.push_back(a);
    const CommandOutput run = testing::runCommand(args);
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 1);
    const auto parsed = run.jsonLines();
    ASSERT_FALSE(parsed.empty());
    const JSONValue* result = parsed.back().member("result");
    ASSERT_TRUE(result) << output;
    EXPECT_EQ(result->string("errorCode"), "RECOVERY_UNCERTAIN");
    // The first uncertain entry is c2 and not c1: the result of c1 was stored before the kill, so
    // its outcome is known.
    const JSONValue* uncertain = result->member("uncertainTools")->element(0);
    ASSERT_TRUE(uncertain) << output;
    EXPECT_EQ(uncertain->string("callId"), "c2");
    EXPECT_EQ(uncertain->string("name"), "append_line");
    // The summary must show the argument, so that a user can look up whether that line was written
    // before accepting.
    EXPECT_NE(uncertain->string("summary")->find("second"), std::string::npos);
    // The command's own output says how to go on.
    EXPECT_EQ(uncertain->string("accept"), "--accept c2");
    const auto howTo = result->string("howToContinue");
    ASSERT_TRUE(howTo) << output;
    EXPECT_NE(howTo->find("--recover --accept c2"), std::string::npos) << *howTo;
  }

  const std::string answer = writeScript("answer.json", R"([{"text":"Recovered."}])");
  {
    auto args = base();
    for (std::string a : {"--script", answer.c_str(), "--recover", "--accept", "c2"}) args.push_back(a);
    const CommandOutput run = testing::runCommand(args);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto parsed = run.jsonLines();
    const JSONValue* result = parsed.back().member("result");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->string("response"), "Recovered.");
    // Both calls are answered again without running: the first from its
    // stored result, the second with its accepted uncertain outcome.
    const auto t = trace(parsed);
    EXPECT_NE(std::find(t.begin(), t.end(), "step:tool:c1:completed"), t.end());
    // Accepting does not turn the call into a success: its step ends as an error, while the run
    // goes on to an answer.
    EXPECT_NE(std::find(t.begin(), t.end(), "step:tool:c2:error"), t.end());
  }
  // Still one line after two recoveries: c1 was not appended a second time and c2 was not carried
  // out late.
  EXPECT_EQ(lines(), "first\n");
}

}  // namespace
}  // namespace corvane::agent::test
