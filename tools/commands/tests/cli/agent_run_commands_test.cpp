// The headless run command driving run_local_command with a scripted
// model: a harmless command, a command that needs approval and writes in
// the work folder, a failing one, and the same run with every card denied.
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
#include "corvane/testing/temp_dir.h"

extern char** environ;

namespace corvane::commands {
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

JSONValue call(const char* id, const std::string& command) {
  return JSONValue::object(
      {{"text", ""},
       {"toolCalls", JSONValue(JSONValue::Array{JSONValue::object(
                         {{"id", id},
                          {"name", "run_local_command"},
                          {"args", JSONValue::object({{"command", command}, {"purpose", "Testing the command tool"}})}})})}});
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
    JSONValue::Array turns{call("c1", "echo hello"), call("c2", "printf abc > made.txt && cat made.txt"),
                           call("c3", "cat missing-file"),
                           JSONValue::object({{"text", "done"}, {"toolCalls", JSONValue(JSONValue::Array{})}})};
    const auto script = temp.path() / "script.json";
    std::ofstream(script) << JSONValue(std::move(turns)).jsonString(false);
    const auto out = temp.path() / ("out-" + approve + ".jsonl");
    const int status = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (temp.path() / "data").string(), "--work",
                                   work.string(), "--script", script.string(), "--prompt", "run things", "--approve",
                                   approve, "--commands"},
                                  out);
    EXPECT_EQ(status, 0) << readFile(out);
    std::map<std::string, JSONValue> answers;
    std::istringstream lines(readFile(out));
    for (std::string line; std::getline(lines, line);) {
      const JSONValue value = JSONValue::parse(line);
      if (value.string("event") == "toolAnswer") {
        answers[*value.string("id")] = JSONValue::parse(*value.string("content"));
      }
    }
    return answers;
  }

  testing::TempDir temp;
  std::filesystem::path work;
};

TEST_F(AgentRunCommandsTest, RunsCommandsEndToEnd) {
  auto answers = run("all");
  ASSERT_EQ(answers.size(), 3U);
  EXPECT_EQ(answers["c1"].string("status"), "completed") << answers["c1"].jsonString(false);
  EXPECT_EQ(answers["c1"].string("output"), "hello\n");
  EXPECT_EQ(answers["c2"].string("status"), "completed") << answers["c2"].jsonString(false);
  EXPECT_EQ(answers["c2"].string("output"), "abc");
  EXPECT_EQ(readFile(work / "made.txt"), "abc");
  EXPECT_EQ(answers["c3"].string("status"), "failed");
  ASSERT_NE(answers["c3"].member("exitCode"), nullptr);
  EXPECT_EQ(answers["c3"].member("exitCode")->intValue(), 1);
}

TEST_F(AgentRunCommandsTest, DeniedCommandsDoNotRun) {
  auto answers = run("none");
  ASSERT_EQ(answers.size(), 3U);
  EXPECT_EQ(answers["c2"].string("status"), "denied") << answers["c2"].jsonString(false);
  EXPECT_EQ(answers["c2"].string("instruction"), "Do not retry this command unless the user asks.");
  EXPECT_EQ(answers["c2"].member("exitCode"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(work / "made.txt"));
}

}  // namespace
}  // namespace corvane::commands
