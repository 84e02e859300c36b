// The headless run command offering the git tools to a scripted chat run in
// its work folder: start a history, save a version, branch and look.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "corvane/core/json_value.h"
#include "corvane/testing/agent_run.h"
#include "corvane/testing/child_command.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::git {
namespace {

using core::JSONValue;
using corvane::testing::runCommand;
using corvane::testing::toolAnswerTexts;
using corvane::testing::toolCallTurn;
using corvane::testing::writeFile;

TEST(AgentRunGitTest, AScriptedChatRunKeepsAVersionHistory) {
  corvane::testing::TempDir temp;
  // Resolving symbolic links first gives the command real paths, also where the temporary folder
  // is reached through a link.
  const auto base = std::filesystem::canonical(temp.path());
  const auto work = base / "work";
  const auto runtime = base / "runtime";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(base / "data");
  // The XDG rules want the runtime folder open to its owner only, while create_directories leaves
  // the mode to the umask; hence the chmod.
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  // The turns are used in order, and the ids c1 to c6 are the keys under which the answers are
  // looked up below. The closing text turn has no tool call, which ends the run.
  JSONValue::Array turns{
      toolCallTurn("c1", "git_init", JSONValue::object({{"folder", "/quiz"}})),
      toolCallTurn("c2", "write_file",
                   JSONValue::object({{"file_path", "/quiz/index.html"}, {"content", "<p>1</p>\n"}})),
      toolCallTurn("c3", "git_commit", JSONValue::object({{"folder", "/quiz"}, {"message", "Eerste versie"}})),
      toolCallTurn("c4", "git_branch",
                   JSONValue::object({{"folder", "/quiz"}, {"action", "create"}, {"name", "werk"}})),
      toolCallTurn("c5", "git_status", JSONValue::object({{"folder", "/quiz"}})),
      toolCallTurn("c6", "git_diff", JSONValue::object({{"folder", "/elsewhere"}})),
      JSONValue::object({{"text", "Klaar."}}),
  };
  writeFile(base / "script.json", JSONValue(std::move(turns)).jsonString(false));
  // Both XDG folders point into the temporary folder, which keeps the run away from the user's own
  // data. With "--approve none", the local git actions must work without any approval.
  const auto run = runCommand(
      {CORVANE_AGENT_RUN_PATH, "--data", (base / "data").string(), "--data-key-file", (base / "key").string(), "--work",
       work.string(), "--script", (base / "script.json").string(), "--prompt", "Bewaar de quiz.", "--approve", "none"},
      {.environment = {"XDG_DATA_HOME=" + (base / "xdg").string(), "XDG_RUNTIME_DIR=" + runtime.string()}});
  ASSERT_EQ(run.status, 0) << run.output;
  auto answers = toolAnswerTexts(run.jsonLines());
  // Comparing the whole string also fixes the order of the fields.
  EXPECT_EQ(answers["c1"],
            R"({"folder":"/quiz","created":true,"gitignoreCreated":true,"instruction":"Save the first version with git_commit."})");
  const auto saved = JSONValue::parse(answers["c3"]);
  EXPECT_EQ(saved.flag("committed"), true) << answers["c3"];
  // A missing version counts as length 0 and fails here instead of throwing.
  EXPECT_EQ(saved.string("version").value_or("").size(), 7u);
  // "main" in the list shows which name git_init gave the first branch.
  EXPECT_EQ(answers["c4"], R"({"current":"werk","branches":["main","werk"],"instruction":"The new branch is now active."})");
  const auto shown = JSONValue::parse(answers["c5"]);
  EXPECT_EQ(shown.string("branch"), "werk") << answers["c5"];
  // The data folder started empty, so no GitHub account can be connected.
  EXPECT_EQ(shown.member("github")->flag("connected"), false);
  // A tool that fails still gives an answer: the run as a whole ended with status 0 above.
  EXPECT_NE(answers["c6"].find("/elsewhere does not exist in the workspace."), std::string::npos) << answers["c6"];
  // "/quiz" in the tool calls is a folder inside the work folder on disk.
  EXPECT_TRUE(std::filesystem::exists(work / "quiz/.git"));
}

}  // namespace
}  // namespace corvane::git
