// The shared test helpers themselves: a helper that hid a failure would let
// every test built on it pass wrongly.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/testing/agent_run.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::testing {
namespace {

using core::JSONValue;

// Going through /bin/sh -c lets a test choose exit code, output streams and signals in one line of
// script. The absolute path needs no PATH search, which matters when a test turns environment
// inheritance off.
CommandOutput shell(const std::string& script, const CommandOptions& options = {}) {
  return runCommand({"/bin/sh", "-c", script}, options);
}

TEST(RunCommand, GivesTheExitCodeAndTheStandardOutput) {
  const auto run = shell("printf 'one\\ntwo\\n'; exit 3");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, "one\ntwo\n");
}

TEST(RunCommand, ReportsAProgramThatCannotStartOrASignal) {
  EXPECT_EQ(runCommand({"/nonexistent/program"}).status, -1);
  // $$ is the shell's own process id, so the signal ends the shell itself and the status is the
  // negated signal number, here -15. An exit code is never negative, so the two stay apart.
  EXPECT_EQ(shell("kill -TERM $$").status, -SIGTERM);
  EXPECT_THROW(runCommand({}), std::invalid_argument);
}

TEST(RunCommand, CapturesOrDiscardsStandardError) {
  CommandOptions options;
  options.captureStandardError = true;
  const auto captured = shell("echo out; echo err >&2", options);
  EXPECT_EQ(captured.output, "out\n");
  EXPECT_EQ(captured.errors, "err\n");
  options.captureStandardError = false;
  options.discardStandardError = true;
  const auto discarded = shell("echo out; echo err >&2", options);
  EXPECT_EQ(discarded.output, "out\n");
  EXPECT_EQ(discarded.errors, "");
}

// cat ends only at end of input, so empty output shows that the child meets it at once instead of
// waiting on the test's own input.
TEST(RunCommand, ReadsNothingFromStandardInput) { EXPECT_EQ(shell("cat").output, ""); }

TEST(RunCommand, OwnEntriesReplaceInheritedOnes) {
  ::setenv("CORVANE_HELPER_KEPT", "inherited", 1);
  ::setenv("CORVANE_HELPER_SET", "inherited", 1);
  CommandOptions options;
  options.environment = {"CORVANE_HELPER_SET=own"};
  EXPECT_EQ(shell("echo \"$CORVANE_HELPER_KEPT $CORVANE_HELPER_SET\"", options).output, "inherited own\n");
  options.inheritEnvironment = false;
  // The brackets make the empty expansion of the variable that was not inherited visible in the
  // output.
  EXPECT_EQ(shell("echo \"[$CORVANE_HELPER_KEPT] $CORVANE_HELPER_SET\"", options).output, "[] own\n");
  ::unsetenv("CORVANE_HELPER_KEPT");
  ::unsetenv("CORVANE_HELPER_SET");
}

TEST(CommandOutput, JSONLinesRefuseALineThatIsNotJSON) {
  CommandOutput run;
  run.output = "{\"a\":1}\n[2]\n";
  const auto lines = run.jsonLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].integer("a"), 1);
  // One bad line makes the whole call throw, even though the two lines before it parse.
  run.output += "not json\n";
  EXPECT_THROW(run.jsonLines(), core::JSONError);
}

TEST(RunningCommand, StreamsItsOutputAndEndsByKill) {
  // exec puts sleep in the shell's own process, so kill() reaches it directly. Without exec, a
  // surviving sleep could keep the output pipe open after the shell had died.
  RunningCommand child({"/bin/sh", "-c", "echo ready; exec sleep 600"});
  char first[6] = {};
  // This read blocks until the child has written, so the kill below cannot come before the output.
  // The buffer has no terminating zero, hence the explicit length afterwards.
  ASSERT_EQ(::read(child.stdoutFd(), first, 6), 6);
  EXPECT_EQ(std::string(first, 6), "ready\n");
  child.kill();
  EXPECT_EQ(child.finish().status, -SIGKILL);
}

TEST(RunningCommand, FinishCollectsTheRestAndTheExitCode) {
  RunningCommand child({"/bin/sh", "-c", "echo done; exit 4"});
  const auto run = child.finish();
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.output, "done\n");
}

TEST(AgentRunScript, ToolCallTurnAndAnswersByCallId) {
  EXPECT_EQ(toolCallTurn("c1", "ls", JSONValue::object({{"path", "/"}})).jsonString(),
            R"({"text":"","toolCalls":[{"args":{"path":"/"},"id":"c1","name":"ls"}]})");
  const std::vector<JSONValue> lines = {
      JSONValue::parse(R"({"event":"toolAnswer","id":"c1","content":"first"})"),
      JSONValue::parse(R"({"event":"step","id":"c1"})"),
      JSONValue::parse(R"({"event":"toolAnswer","id":"c2"})"),
      JSONValue::parse(R"({"event":"toolAnswer","id":"c1","content":"again"})"),
  };
  // The later of two answers with one id wins, so c1 gives "again". The step line is skipped
  // although it has the same id, and c2, which has no content, gives an empty text.
  const auto texts = toolAnswerTexts(lines);
  EXPECT_EQ(texts, (std::map<std::string, std::string>{{"c1", "again"}, {"c2", ""}}));
  EXPECT_EQ(toolAnswers(lines).at("c2").string("event"), "toolAnswer");
  // An answer without its call id is a broken run, not an answer to "".
  EXPECT_THROW(toolAnswers({JSONValue::parse(R"({"event":"toolAnswer"})")}), std::bad_optional_access);
}

TEST(FileText, WritesThroughNewFoldersAndReadsBytes) {
  TempDir dir;
  // The explicit length 3 keeps the zero byte and the y after it, and folder "a" does not exist
  // before this call.
  writeFile(dir / "a" / "b.bin", std::string("x\0y", 3));
  EXPECT_EQ(readFile(dir / "a" / "b.bin"), std::string("x\0y", 3));
  EXPECT_EQ(readFile(dir / "missing"), "");
}

}  // namespace
}  // namespace corvane::testing
