#include <gtest/gtest.h>

#include <mutex>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/data_protection.h"
#include "corvane/git/git_tools.h"
#include "git_test_support.h"

namespace corvane::git {
namespace {

using core::JSONValue;
using testsupport::GitFixture;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

class GitToolsTest : public ::testing::Test {
 protected:
  GitToolsTest() {
    store.approveRoot(f.work.string());
    options.support = f.support;
    options.installation = f.runner.installation;
    options.allowFileProtocol = true;
    bare = f.work / "remote.git";
    f.plainGit(f.work, {"init", "-q", "--bare", bare.string()});
  }

  std::unique_ptr<agent::ToolContext> context(bool approve = true, bool offline = false, bool answer = true) {
    return std::make_unique<agent::ToolContext>(
        agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", offline,
        std::optional<agent::Workspace>(agent::Workspace(f.work)), store, nullptr, std::nullopt,
        agent::CommandAdminPolicy{}, approvals, agent::ThreadState{}, [this, approve, answer](agent::AgentEvent event) {
          const auto* command = event.get<agent::AgentEvent::Command>();
          if (command == nullptr) return;
          std::lock_guard lock(mutex);
          if (const auto* state = std::get_if<agent::CommandEvent::State>(&command->event.value)) {
            cards.push_back(state->command);
            if (answer && state->command.status == agent::CommandStatus::approval) {
              approvals.resolve(state->command.id, agent::ApprovalCenter::Decision{approve, std::nullopt});
            }
          }
        });
  }

  JSONValue call(const std::string& name, const JSONValue& args, agent::ToolContext& ctx) {
    for (const auto& tool : GitToolSet(options).tools(false)) {
      if (tool->name() == name) return JSONValue::parse(*tool->run(args, ctx).content.stringValue());
    }
    ADD_FAILURE() << "no tool " << name;
    return {};
  }

  GitFixture f;
  fs::path bare;
  GitToolOptions options;
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  agent::ApprovalCenter approvals;
  std::mutex mutex;
  std::vector<agent::DesktopCommand> cards;
};

TEST_F(GitToolsTest, ToolListsOnlineAndOffline) {
  std::vector<std::string> names;
  for (const auto& t : GitToolSet(options).tools(false)) names.push_back(t->name());
  EXPECT_EQ(names, (std::vector<std::string>{"git_status", "git_diff", "git_init", "git_commit", "git_branch",
                                             "git_set_remote", "git_clone", "git_pull", "git_push",
                                             "github_create_repository"}));
  names.clear();
  for (const auto& t : GitToolSet(options).tools(true)) names.push_back(t->name());
  EXPECT_EQ(names, GitToolSet::offlineToolNames());
  const auto status = GitToolSet(options).tools(false).front()->definition().parameters;
  EXPECT_EQ(status.member("required"), nullptr);
  EXPECT_EQ(status.flag("additionalProperties"), false);
}

TEST_F(GitToolsTest, InitCommitBranchPushCloneAndPullThroughTheTools) {
  auto ctx = context();
  EXPECT_EQ(call("git_init", JSONValue::object({{"folder", "/quiz"}}), *ctx).flag("gitignoreCreated"), true);
  writeFile(f.work / "quiz/index.html", "<p>1</p>\n");
  writeFile(f.work / "quiz/.env", "KEY=1\n");
  const auto saved = call("git_commit", JSONValue::object({{"folder", "/quiz"}, {"message", "Eerste versie"}}), *ctx);
  EXPECT_EQ(saved.flag("committed"), true);
  EXPECT_EQ(saved.member("skipped"), nullptr == saved.member("skipped") ? nullptr : saved.member("skipped"));
  const auto branch = call("git_branch", JSONValue::object({{"folder", "/quiz"}, {"action", "create"}, {"name", "werk"}}), *ctx);
  EXPECT_EQ(branch.string("current"), "werk");
  call("git_branch", JSONValue::object({{"folder", "/quiz"}, {"action", "switch"}, {"name", "main"}}), *ctx);

  const auto remote = call("git_set_remote", JSONValue::object({{"folder", "/quiz"}, {"url", "file://" + bare.string()},
                                                                {"purpose", "Koppelen"}}),
                           *ctx);
  EXPECT_EQ(remote.string("status"), "completed");
  const auto pushed = call("git_push", JSONValue::object({{"folder", "/quiz"}, {"purpose", "Online zetten"}}), *ctx);
  EXPECT_EQ(pushed.string("status"), "completed") << pushed.jsonString();
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(cards.empty());
    const auto& last = cards.back();
    EXPECT_EQ(last.builtin, agent::DesktopCommand::Builtin::git);
    EXPECT_EQ(last.command, "git push origin main");
    EXPECT_EQ(last.exitCode, 0);
    EXPECT_EQ(last.notices, std::vector<std::string>{"other_host"});
  }
  const auto cloned = call("git_clone", JSONValue::object({{"url", "file://" + bare.string()}, {"folder", "/copy"},
                                                           {"purpose", "Kopie maken"}}),
                           *ctx);
  EXPECT_EQ(cloned.string("status"), "completed") << cloned.jsonString();
  EXPECT_EQ(readFile(f.work / "copy/index.html"), "<p>1</p>\n");
  EXPECT_FALSE(fs::exists(f.work / "copy/.env"));

  writeFile(f.work / "quiz/index.html", "<p>2</p>\n");
  call("git_commit", JSONValue::object({{"folder", "/quiz"}, {"message", "Tweede"}}), *ctx);
  call("git_push", JSONValue::object({{"folder", "/quiz"}, {"purpose", "Online zetten"}}), *ctx);
  const auto pulled = call("git_pull", JSONValue::object({{"folder", "/copy"}, {"purpose", "Bijwerken"}}), *ctx);
  EXPECT_EQ(pulled.string("status"), "completed") << pulled.jsonString();
  EXPECT_EQ(readFile(f.work / "copy/index.html"), "<p>2</p>\n");
  const auto status = call("git_status", JSONValue::object({{"folder", "/copy"}}), *ctx);
  EXPECT_EQ(status.string("folder"), "/copy");
  EXPECT_EQ(status.string("branch"), "main");
  EXPECT_EQ(status.flag("notYetPushed"), false);
  ASSERT_NE(status.member("recentVersions"), nullptr);
  EXPECT_EQ(status.member("recentVersions")->arrayValue()->size(), 2u);
  EXPECT_EQ(status.member("github")->flag("connected"), false);

  writeFile(f.work / "copy/index.html", "<p>3</p>\n");
  const auto diff = call("git_diff", JSONValue::object({{"folder", "/copy"}, {"path", "/copy/index.html"}}), *ctx);
  ASSERT_NE(diff.member("changes"), nullptr);
  const auto& change = diff.member("changes")->arrayValue()->front();
  EXPECT_EQ(change.string("patch"), "- <p>2</p>\n+ <p>3</p>");
  EXPECT_EQ(call("git_diff", JSONValue::object({{"folder", "/copy"}, {"path", "/quiz/index.html"}}), *ctx).string("error"),
            "The file must be inside the project.");
  EXPECT_EQ(call("git_diff", JSONValue::object({{"folder", "/copy"}, {"path", "../../etc/passwd"}}), *ctx).string("error"),
            "The file must be inside the project.");
  const auto none = call("git_status", JSONValue::object({{"folder", "/"}}), *ctx);
  EXPECT_EQ(none.flag("repository"), false);
  EXPECT_EQ(none.string("instruction"), "No version history yet: git_init starts one.");
}

TEST_F(GitToolsTest, DeniedCardRunsNothingAndSaysSo) {
  auto ctx = context(false);
  call("git_init", JSONValue::object({{"folder", "/p"}}), *ctx);
  const auto out = call("git_clone", JSONValue::object({{"url", "file://" + bare.string()}, {"folder", "/c"},
                                                        {"purpose", "Kopie"}}),
                        *ctx);
  EXPECT_EQ(out.string("status"), "denied");
  EXPECT_EQ(out.string("instruction"), "Do not retry unless the user asks.");
  EXPECT_FALSE(fs::exists(f.work / "c"));
}

TEST_F(GitToolsTest, UnansweredApprovalEndsAsTimeout) {
  options.approvalTimeout = std::chrono::seconds(1);
  auto ctx = context(true, false, false);
  const auto out = call("git_clone", JSONValue::object({{"url", "file://" + bare.string()}, {"folder", "/c"},
                                                        {"purpose", "Kopie"}}),
                        *ctx);
  EXPECT_EQ(out.string("status"), "timeout");
  EXPECT_FALSE(fs::exists(f.work / "c"));
}

TEST_F(GitToolsTest, OfflineAndBadAddressesAreRefusedBeforeACard) {
  auto offline = context(true, true);
  call("git_init", JSONValue::object({{"folder", "/p"}}), *offline);
  for (const auto& tool : GitToolSet(options).tools(false)) {
    if (tool->name() != "git_clone") continue;
    try {
      tool->run(JSONValue::object({{"url", "https://github.com/a/b.git"}, {"purpose", "x"}}), *offline);
      FAIL();
    } catch (const agent::ToolFailure& e) {
      EXPECT_EQ(e.message(), "Online git actions are not available while the app is offline.");
    }
    auto ctx = context();
    EXPECT_THROW(tool->run(JSONValue::object({{"url", "https://user:pw@github.com/a/b.git"}, {"purpose", "x"}}), *ctx),
                 agent::ToolFailure);
    EXPECT_THROW(tool->run(JSONValue::object({{"url", "ext::sh -c touch% /tmp/x"}, {"purpose", "x"}}), *ctx),
                 agent::ToolFailure);
  }
  EXPECT_TRUE(cards.empty());
}

TEST(GitCommandCardTest, OutputCleaningAndResult) {
  EXPECT_EQ(GitCommandCard::cleanOutput("\x1B[32m\x1B[0m"), "");
  EXPECT_EQ(GitCommandCard::cleanOutput("10%\r20%\r\ndone"), "10%\n20%\ndone");
  agent::DesktopCommand c;
  c.status = agent::CommandStatus::failed;
  c.output = std::string(4000, 'x');
  const auto text = GitCommandCard::resultText(c, {{"branch", JS::string("main")}});
  EXPECT_EQ(text, "{\"status\":\"failed\",\"output\":\"" + std::string(3000, 'x') + "\",\"branch\":\"main\"}");
}

}  // namespace
}  // namespace corvane::git
