/*
 * Checks which git tools a toolbox with the standard builders offers, then runs three of them on a
 * folder on disk. The first test passes no context because it only reads names; the second builds
 * one, since its tools run. There each step rests on the one before: git_init makes the folder,
 * git_commit saves the page written into it, and git_status reports the result.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/testing/temp_dir.h"
#include "host/agent_toolbox.h"
#include "host/desktop_agent_host.h"
#include "host/tests/toolbox_test_support.h"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

// Keeps the toolbox's order, so comparing with an expected list checks the order as well. rfind()
// from position 0 can match only at the start of a name.
std::vector<std::string> gitNames(const AgentToolList& tools) {
  std::vector<std::string> out;
  for (const auto& tool : tools) {
    const auto& name = tool->name();
    if (name.rfind("git_", 0) == 0 || name.rfind("github_", 0) == 0) out.push_back(name);
  }
  return out;
}

using fixtures::kAllGit;
using fixtures::kLocalGit;

TEST(AgentToolboxGitTest, GitToolsFollowTheFolderPlanModeAndOfflineRules) {
  AgentToolbox toolbox;
  installStandardBuilders(toolbox);
  struct Case {
    bool hasWorkspace, planMode, offline;
    const char* settings;
    std::vector<std::string> git;
  };
  // With a folder, being offline narrows the list to the local tools. Plan mode, a missing folder,
  // or settings whose one entry is "disabled" each empty it on their own.
  for (const auto& c : {Case{true, false, false, "{}", kAllGit}, Case{true, false, true, "{}", kLocalGit},
                        Case{true, true, false, "{}", {}}, Case{false, false, false, "{}", {}},
                        Case{true, false, false, R"({"a":"disabled"})", {}}}) {
    ToolSelection s;
    s.hasWorkspace = c.hasWorkspace;
    s.planMode = c.planMode;
    s.offline = c.offline;
    s.toolSettings = core::JSONValue::parse(c.settings);
    const auto tools = toolbox.tools(nullptr, s);
    EXPECT_EQ(gitNames(tools), c.git) << c.hasWorkspace << c.planMode << c.offline << c.settings;
    // The file tools come first.
    if (!c.git.empty()) {
      EXPECT_EQ(tools.front()->name(), "ls");
    }
  }
}

// A chat run's turn, headless: the toolbox's git tools in an approved
// folder, with the account the desktop host answers from its sign-in.
TEST(AgentToolboxGitTest, AChatRunStartsAndSavesAVersionThroughTheToolbox) {
  testing::TempDir temp;
  // Links in the temporary path are resolved first, so the approved root and the workspace are
  // given the same resolved path.
  const fs::path base = fs::canonical(temp.path());
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    // Used only where the session sets no runtime folder; the XDG specification asks for mode
    // 0700.
    fs::create_directories(base / "runtime");
    ::chmod((base / "runtime").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (base / "runtime").c_str(), 1);
  }
  const fs::path work = base / "work";
  fs::create_directories(work);
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  store.approveRoot(work.string());
  agent::ApprovalCenter approvals;
  // A fixed account stands for the sign-in; its "ann" is what git_status must give as connectedAs
  // below.
  auto host = std::make_shared<DesktopAgentHost>(files::FreedesktopTrash(), [] {
    return std::optional<git::GitHubAccount>(git::GitHubAccount{"tok", "ann", 7});
  });
  agent::ToolContext context(agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", false,
                             std::optional<agent::Workspace>(agent::Workspace(work)), store, host, std::nullopt,
                             agent::CommandAdminPolicy{}, approvals, agent::ThreadState{}, [](agent::AgentEvent) {});
  AgentToolbox toolbox;
  installStandardBuilders(toolbox);
  ToolSelection s;
  s.hasWorkspace = true;
  const auto tools = toolbox.tools(&context, s);
  // A name the toolbox does not offer is recorded as a failure and gives an empty string.
  const auto run = [&](const std::string& name, const core::JSONValue& args) {
    for (const auto& tool : tools) {
      if (tool->name() == name) return *tool->run(args, context).content.stringValue();
    }
    ADD_FAILURE() << name;
    return std::string();
  };
  EXPECT_EQ(run("git_init", core::JSONValue::object({{"folder", "/quiz"}})),
            R"({"folder":"/quiz","created":true,"gitignoreCreated":true,"instruction":"Save the first version with git_commit."})");
  // The stream is a temporary, closed at the end of this statement, so the page is on disk before
  // git_commit runs.
  std::ofstream(work / "quiz/index.html") << "<p>1</p>\n";
  const auto saved = core::JSONValue::parse(run("git_commit", core::JSONValue::object({{"folder", "/quiz"}, {"message", "Begin"}})));
  EXPECT_EQ(saved.flag("committed"), true);
  // A missing version counts as length 0 and fails the comparison, where dereferencing it would be
  // undefined.
  EXPECT_EQ(saved.string("version").value_or("").size(), 7u);
  const auto status = core::JSONValue::parse(run("git_status", core::JSONValue::object({{"folder", "/quiz"}})));
  EXPECT_EQ(status.string("branch"), "main");
  EXPECT_EQ(status.member("github")->string("connectedAs"), "ann");
  // Exactly one: the commit above. git_init adds no version by itself.
  EXPECT_EQ(status.member("recentVersions")->arrayValue()->size(), 1u);
}

}  // namespace
}  // namespace corvane::app
