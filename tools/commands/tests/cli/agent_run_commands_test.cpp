// The headless run command driving run_local_command with a scripted
// model: a harmless command, a command that needs approval and writes in
// the work folder, a failing one, and the same run with every card denied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "corvane/core/json_value.h"
#include "corvane/testing/agent_run.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::commands {
namespace {

using core::JSONValue;
using corvane::testing::readFile;

// One model turn with a single tool call. The id returns with the tool's answer, which lets run
// file the answers by call.
JSONValue call(const char* id, const std::string& command) {
  return corvane::testing::toolCallTurn(
      id, "run_local_command", JSONValue::object({{"command", command}, {"purpose", "Testing the command tool"}}));
}

class AgentRunCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = std::filesystem::canonical(temp.path()) / "work";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(temp.path() / "data");
  }

  // Runs the scripted turn; returns the tool answers by call id.
  std::map<std::string, JSONValue> run(const std::string& approve) {
    // The turns are played in order. The last has text and an empty toolCalls list, so the model
    // asks for nothing more and the run can end.
    JSONValue::Array turns{call("c1", "echo hello"), call("c2", "printf abc > made.txt && cat made.txt"),
                           call("c3", "cat missing-file"),
                           JSONValue::object({{"text", "done"}, {"toolCalls", JSONValue(JSONValue::Array{})}})};
    const auto script = temp.path() / "script.json";
    std::ofstream(script) << JSONValue(std::move(turns)).jsonString(false);
    const auto run = corvane::testing::runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(),
                                                   "--work", work.string(), "--script", script.string(), "--prompt",
                                                   "run things", "--approve", approve, "--commands"});
    // This is the exit status of the headless program, not of the commands: it must be 0 although
    // c3 fails, and also when every card is denied.
    EXPECT_EQ(run.status, 0) << run.output;
    std::map<std::string, JSONValue> answers;
    // Each answer is JSON inside a text, so it is parsed once more before the tests can read its
    // fields.
    for (const auto& [id, text] : corvane::testing::toolAnswerTexts(run.jsonLines())) {
      answers[id] = JSONValue::parse(text);
    }
    return answers;
  }

  testing::TempDir temp;
  std::filesystem::path work;
};

TEST_F(AgentRunCommandsTest, RunsCommandsEndToEnd) {
  auto answers = run("all");
  // Indexing the map with an unknown id would add an empty value, so the count is checked before
  // the first lookup.
  ASSERT_EQ(answers.size(), 3U);
  EXPECT_EQ(answers["c1"].string("status"), "completed") << answers["c1"].jsonString(false);
  EXPECT_EQ(answers["c1"].string("output"), "hello\n");
  EXPECT_EQ(answers["c2"].string("status"), "completed") << answers["c2"].jsonString(false);
  EXPECT_EQ(answers["c2"].string("output"), "abc");
  EXPECT_EQ(readFile(work / "made.txt"), "abc");
  EXPECT_EQ(answers["c3"].string("status"), "failed");
  // member gives null for a field that is not there, so the test has to stop here before the next
  // line uses the pointer. cat exits with 1 for a missing file.
  ASSERT_NE(answers["c3"].member("exitCode"), nullptr);
  EXPECT_EQ(answers["c3"].member("exitCode")->intValue(), 1);
}

TEST_F(AgentRunCommandsTest, DeniedCommandsDoNotRun) {
  auto answers = run("none");
  // A denied call is still answered, so the model gets three answers here as well.
  ASSERT_EQ(answers.size(), 3U);
  EXPECT_EQ(answers["c2"].string("status"), "denied") << answers["c2"].jsonString(false);
  EXPECT_EQ(answers["c2"].string("instruction"), "Do not retry this command unless the user asks.");
  // No exit code means that no process ran; the missing made.txt shows the same on disk.
  EXPECT_EQ(answers["c2"].member("exitCode"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(work / "made.txt"));
}

}  // namespace
}  // namespace corvane::commands
