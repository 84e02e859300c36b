// The headless run command offering the git tools to a scripted chat run in
// its work folder: start a history, save a version, branch and look.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/testing/temp_dir.h"

extern char** environ;

namespace corvane::git {
namespace {

using core::JSONValue;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs the command with stdout into `output` and the environment plus
// `extraEnvironment`; returns its exit status.
int runCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
               const std::filesystem::path& output) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment(extraEnvironment);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const bool overridden = std::any_of(extraEnvironment.begin(), extraEnvironment.end(), [&](const std::string& x) {
      return entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    });
    if (!overridden) environment.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

JSONValue call(const char* id, const char* name, JSONValue arguments) {
  return JSONValue::object({{"text", ""},
                            {"toolCalls", JSONValue(JSONValue::Array{JSONValue::object(
                                              {{"id", id}, {"name", name}, {"args", std::move(arguments)}})})}});
}

TEST(AgentRunGitTest, AScriptedChatRunKeepsAVersionHistory) {
  corvane::testing::TempDir temp;
  const auto base = std::filesystem::canonical(temp.path());
  const auto work = base / "work";
  const auto runtime = base / "runtime";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(base / "data");
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  JSONValue::Array turns{
      call("c1", "git_init", JSONValue::object({{"folder", "/quiz"}})),
      call("c2", "write_file", JSONValue::object({{"file_path", "/quiz/index.html"}, {"content", "<p>1</p>\n"}})),
      call("c3", "git_commit", JSONValue::object({{"folder", "/quiz"}, {"message", "Eerste versie"}})),
      call("c4", "git_branch", JSONValue::object({{"folder", "/quiz"}, {"action", "create"}, {"name", "werk"}})),
      call("c5", "git_status", JSONValue::object({{"folder", "/quiz"}})),
      call("c6", "git_diff", JSONValue::object({{"folder", "/elsewhere"}})),
      JSONValue::object({{"text", "Klaar."}}),
  };
  writeFile(base / "script.json", JSONValue(std::move(turns)).jsonString(false));
  const auto output = base / "out.jsonl";
  const int status = runCommand({CORVANE_AGENT_RUN_PATH, "--data", (base / "data").string(), "--data-key-file",
                                 (base / "key").string(), "--work", work.string(), "--script",
                                 (base / "script.json").string(), "--prompt", "Bewaar de quiz.", "--approve", "none"},
                                {"XDG_DATA_HOME=" + (base / "xdg").string(), "XDG_RUNTIME_DIR=" + runtime.string()},
                                output);
  ASSERT_EQ(status, 0) << readFile(output);
  std::map<std::string, std::string> answers;
  std::istringstream in(readFile(output));
  for (std::string line; std::getline(in, line);) {
    const auto value = JSONValue::parse(line);
    if (value.string("event") == "toolAnswer") answers[*value.string("id")] = value.string("content").value_or("");
  }
  EXPECT_EQ(answers["c1"],
            R"({"folder":"/quiz","created":true,"gitignoreCreated":true,"instruction":"Save the first version with git_commit."})");
  const auto saved = JSONValue::parse(answers["c3"]);
  EXPECT_EQ(saved.flag("committed"), true) << answers["c3"];
  EXPECT_EQ(saved.string("version").value_or("").size(), 7u);
  EXPECT_EQ(answers["c4"], R"({"current":"werk","branches":["main","werk"],"instruction":"The new branch is now active."})");
  const auto shown = JSONValue::parse(answers["c5"]);
  EXPECT_EQ(shown.string("branch"), "werk") << answers["c5"];
  EXPECT_EQ(shown.member("github")->flag("connected"), false);
  EXPECT_NE(answers["c6"].find("/elsewhere does not exist in the workspace."), std::string::npos) << answers["c6"];
  EXPECT_TRUE(std::filesystem::exists(work / "quiz/.git"));
}

}  // namespace
}  // namespace corvane::git
