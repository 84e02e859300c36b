#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/secret_home_paths.h"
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
 public:
  GitToolsTest() {
    store.approveRoot(f.work.string());
    options.support = f.support;
    options.installation = f.runner.installation;
    options.allowFileProtocol = true;
    bare = f.work / "remote.git";
    f.plainGit(f.work, {"init", "-q", "--bare", bare.string()});
  }

  std::unique_ptr<agent::ToolContext> context(bool approve = true, bool offline = false, bool answer = true,
                                              agent::CommandAdminPolicy policy = {},
                                              std::shared_ptr<agent::AgentHost> host = nullptr) {
    return std::make_unique<agent::ToolContext>(
        agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", offline,
        std::optional<agent::Workspace>(agent::Workspace(f.work)), store, std::move(host), std::nullopt, policy,
        approvals, agent::ThreadState{}, [this, approve, answer](agent::AgentEvent event) {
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

  // The answer text as the model sees it, or "failure: " and the message.
  std::string answer(const std::string& name, const JSONValue& args, agent::ToolContext& ctx) {
    for (const auto& tool : GitToolSet(options).tools(false)) {
      if (tool->name() != name) continue;
      try {
        return *tool->run(args, ctx).content.stringValue();
      } catch (const agent::ToolFailure& e) {
        return "failure: " + e.message();
      }
    }
    ADD_FAILURE() << "no tool " << name;
    return {};
  }

  JSONValue call(const std::string& name, const JSONValue& args, agent::ToolContext& ctx) {
    const auto text = answer(name, args, ctx);
    if (text.rfind("failure: ", 0) == 0) throw agent::ToolFailure(text.substr(9));
    return JSONValue::parse(text);
  }

  // A repository at `folder` with its .gitignore and a.txt saved.
  GitRepository savedRepository(const std::string& folder) {
    const auto path = (f.work / folder).string();
    GitRepository::initialize(path, f.runner);
    writeFile(f.work / folder / "a.txt", "a\n");
    auto repo = *GitRepository::open(path, f.runner);
    repo.commit("first", std::nullopt, "Ann", "ann@example.com");
    return repo;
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
    EXPECT_EQ(last.command, "git push file://" + bare.string() + " main");
    EXPECT_EQ(last.details, (std::vector<std::string>{".gitignore", "index.html"}));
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

// ---- the answers, exactly as the model sees them

// The texts compared: "<bare>" stands for the file remote's path and each
// "<id>" for one short commit id; the card's "output" member (git's own
// progress) is left out of an answer unless the case keeps it.
bool sameAnswer(std::string actual, std::string expected, const std::string& barePath, bool keepOutput) {
  if (!keepOutput) {
    static const std::regex output("\"output\":\"(?:[^\"\\\\]|\\\\.)*\",");
    actual = std::regex_replace(actual, output, "");
  }
  for (auto at = expected.find("<bare>"); at != std::string::npos; at = expected.find("<bare>")) {
    expected.replace(at, 6, barePath);
  }
  std::string pattern;
  for (std::size_t i = 0; i < expected.size();) {
    if (expected.compare(i, 4, "<id>") == 0) {
      pattern += "[0-9a-f]{7}";
      i += 4;
      continue;
    }
    if (std::string("\\^$.|?*+()[]{}").find(expected[i]) != std::string::npos) pattern.push_back('\\');
    pattern.push_back(expected[i++]);
  }
  return std::regex_match(actual, std::regex(pattern));
}

struct AnswerCase {
  const char* name;
  std::function<void(GitToolsTest&)> setup;
  const char* tool;
  const char* arguments;  // JSON text
  std::string expected;
  bool keepOutput = false;
  bool offline = false;
  bool approve = true;
  bool commandsEnabled = true;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.name; }

class GitAnswerTest : public GitToolsTest, public ::testing::WithParamInterface<AnswerCase> {};

void nothing(GitToolsTest&) {}

const auto withRepository = [](const char* folder) {
  return [folder](GitToolsTest& fx) { fx.savedRepository(folder); };
};

const auto withOrigin = [](GitToolsTest& fx) {
  auto repo = fx.savedRepository("p");
  repo.setRemote("origin", "file://" + fx.bare.string(), true, "github.com");
};

const auto withPushedOrigin = [](GitToolsTest& fx) {
  auto repo = fx.savedRepository("p");
  repo.setRemote("origin", "file://" + fx.bare.string(), true, "github.com");
  repo.push(std::nullopt, {});
};

const auto withAccount = [](GitToolsTest& fx) { fx.options.account = [] { return GitHubAccount{"tok", "ann", 7}; }; };

// The source host answering the repository request with `status` and `body`.
const auto creating = [](long status, std::string body) {
  return [status, body](GitToolsTest& fx) {
    fx.savedRepository("p");
    fx.options.account = [] { return GitHubAccount{"tok", "ann", 7}; };
    fx.options.createRepositoryRequest = [status, body](const std::string&, const auto&, const std::string&) {
      return std::pair<long, std::string>(status, body);
    };
  };
};

TEST_P(GitAnswerTest, Answer) {
  const auto& c = GetParam();
  fs::create_directories(f.work / "empty");
  c.setup(*this);
  agent::CommandAdminPolicy policy;
  policy.enabled = c.commandsEnabled;
  auto ctx = context(c.approve, c.offline, true, policy);
  std::string arguments = c.arguments;
  if (const auto at = arguments.find("<bare>"); at != std::string::npos) arguments.replace(at, 6, bare.string());
  const auto actual = answer(c.tool, JSONValue::parse(arguments), *ctx);
  EXPECT_TRUE(sameAnswer(actual, c.expected, bare.string(), c.keepOutput)) << actual << "\nexpected\n" << c.expected;
}

const std::string kLeftOut =
    "Tell the user these files were left out because they look like passwords or keys; they stay on this computer only.";

INSTANTIATE_TEST_SUITE_P(
    Local, GitAnswerTest,
    ::testing::Values(
        AnswerCase{"InitNewFolder", nothing, "git_init", R"({"folder":"/quiz"})",
                   R"({"folder":"/quiz","created":true,"gitignoreCreated":true,"instruction":"Save the first version with git_commit."})"},
        AnswerCase{"InitKeepsAGitignore", [](GitToolsTest& fx) { writeFile(fx.f.work / "q/.gitignore", "x\n"); }, "git_init",
                   R"({"folder":"q"})",
                   R"({"folder":"/q","created":true,"gitignoreCreated":false,"instruction":"Save the first version with git_commit."})"},
        AnswerCase{"InitInsideAProjectNamesItsTop", withRepository("p"), "git_init", R"({"folder":"/p/sub/new"})",
                   R"({"folder":"/p","alreadyExists":true})"},
        AnswerCase{"InitAboveTheWorkspace", nothing, "git_init", R"({"folder":"../other"})",
                   "failure: The folder must be inside the workspace, e.g. / or /quiz."},
        AnswerCase{"StatusWithoutHistory", nothing, "git_status", R"({"folder":"/empty"})",
                   R"({"folder":"/empty","repository":false,"github":{"connected":false},"instruction":"No version history yet: git_init starts one."})"},
        AnswerCase{"StatusOfAnUnbornBranchWithAnAccount",
                   [](GitToolsTest& fx) {
                     GitRepository::initialize((fx.f.work / "u").string(), fx.f.runner);
                     fx.options.account = [] { return GitHubAccount{"tok", "ann", 7}; };
                   },
                   "git_status", R"({"folder":"/u"})",
                   R"({"folder":"/u","branch":"main","unsavedChanges":["new: .gitignore"],"recentVersions":[],"github":{"connectedAs":"ann"}})"},
        AnswerCase{"StatusIgnoresAnUnusableAccount",
                   [](GitToolsTest& fx) { fx.options.account = [] { return GitHubAccount{"tok", "bad_login", 7}; }; },
                   "git_status", R"({"folder":"/empty"})",
                   R"({"folder":"/empty","repository":false,"github":{"connected":false},"instruction":"No version history yet: git_init starts one."})"},
        AnswerCase{"StatusOfAMissingFolder", nothing, "git_status", R"({"folder":"/nope"})",
                   "failure: The folder /nope does not exist in the workspace."},
        AnswerCase{"StatusFolderOfTheWrongType", nothing, "git_status", R"({"folder":3})",
                   "failure: Invalid arguments: 'folder' must be a string."},
        AnswerCase{"DiffWithoutHistory", nothing, "git_diff", R"({"folder":"/empty"})",
                   "failure: /empty has no version history yet. Start one with git_init."},
        AnswerCase{"DiffOfAFileOutsideTheProject", withRepository("p"), "git_diff", R"({"folder":"/p","path":"other/a.txt"})",
                   R"({"error":"The file must be inside the project."})"},
        AnswerCase{"DiffOfOneFile",
                   [](GitToolsTest& fx) {
                     fx.savedRepository("p");
                     writeFile(fx.f.work / "p/a.txt", "b\n");
                   },
                   "git_diff", R"({"folder":"/p","path":"\\p/./a.txt"})",
                   R"({"changes":[{"path":"a.txt","state":"modified","added":1,"removed":1,"patch":"- a\n+ b"}]})"},
        AnswerCase{"CommitWithoutMessage", withRepository("p"), "git_commit", R"({"folder":"/p"})",
                   "failure: Missing required argument 'message' (a string)."},
        AnswerCase{"CommitWithAnEmptyMessage", withRepository("p"), "git_commit", R"({"folder":"/p","message":""})",
                   "failure: Invalid arguments: 'message' must contain at least 1 character(s)."},
        AnswerCase{"CommitWithoutHistory", nothing, "git_commit", R"({"folder":"/empty","message":"x"})",
                   "failure: /empty has no version history yet. Start one with git_init."},
        AnswerCase{"CommitNothingChanged", withRepository("p"), "git_commit", R"({"folder":"/p","message":"x"})",
                   R"({"committed":false,"files":[],"instruction":"Nothing changed since the last version."})"},
        AnswerCase{"CommitOnlyASecret",
                   [](GitToolsTest& fx) {
                     fx.savedRepository("p");
                     writeFile(fx.f.work / "p/id_rsa", "key\n");
                   },
                   "git_commit", R"({"folder":"/p","message":"x"})",
                   std::string(R"({"committed":false,"files":[],"leftOut":[{"path":"id_rsa","reason":"secret file name"}],"instruction":")") +
                       kLeftOut + "\"}"},
        AnswerCase{"CommitSavesAVersion",
                   [](GitToolsTest& fx) {
                     fx.savedRepository("p");
                     writeFile(fx.f.work / "p/a.txt", "b\n");
                     writeFile(fx.f.work / "p/b.txt", "b\n");
                   },
                   "git_commit", R"({"folder":"/p","message":"Tweede","paths":"not a list"})",
                   R"({"committed":true,"version":"<id>","files":["modified: a.txt","new: b.txt"]})"},
        AnswerCase{"CommitOnlyTheGivenPaths",
                   [](GitToolsTest& fx) {
                     fx.savedRepository("p");
                     writeFile(fx.f.work / "p/a.txt", "b\n");
                     writeFile(fx.f.work / "p/b.txt", "b\n");
                   },
                   "git_commit", R"({"folder":"/p","message":"Tweede","paths":["/p/b.txt",3]})",
                   R"({"committed":true,"version":"<id>","files":["new: b.txt"]})"},
        AnswerCase{"CommitAPathOutsideTheProject", withRepository("p"), "git_commit",
                   R"({"folder":"/p","message":"x","paths":["/p/a.txt","../x"]})",
                   R"({"error":"Every file must be inside the project."})"},
        AnswerCase{"BranchListOfAnUnbornBranch",
                   [](GitToolsTest& fx) { GitRepository::initialize((fx.f.work / "u").string(), fx.f.runner); }, "git_branch",
                   R"({"folder":"/u"})", R"({"current":"main","branches":[]})"},
        AnswerCase{"BranchCreate", withRepository("p"), "git_branch", R"({"folder":"/p","action":"create","name":"werk"})",
                   R"({"current":"werk","branches":["main","werk"],"instruction":"The new branch is now active."})"},
        AnswerCase{"BranchCreateWithoutName", withRepository("p"), "git_branch", R"({"folder":"/p","action":"create"})",
                   R"({"error":"A branch name is needed."})"},
        AnswerCase{"BranchCreateWithABadName", withRepository("p"), "git_branch",
                   R"({"folder":"/p","action":"create","name":"a..b"})",
                   R"(failure: Use a short branch name with letters, digits, - or _ (for example "nieuwe-vragen").)"},
        AnswerCase{"BranchActionIsCaseSensitive", withRepository("p"), "git_branch", R"({"folder":"/p","action":"Create"})",
                   "failure: Invalid arguments: 'action' must be list, create or switch."},
        AnswerCase{"BranchActionTooLong", withRepository("p"), "git_branch", R"({"folder":"/p","action":"createthebranch"})",
                   "failure: Invalid arguments: 'action' must contain at most 10 character(s)."},
        AnswerCase{"BranchSwitchWithUnsavedChanges",
                   [](GitToolsTest& fx) {
                     fx.savedRepository("p");
                     fx.f.plainGit(fx.f.work / "p", {"branch", "werk"});
                     writeFile(fx.f.work / "p/a.txt", "changed\n");
                   },
                   "git_branch", R"({"folder":"/p","action":"switch","name":"werk"})",
                   "failure: There are changes that are not saved in a version yet. Commit them first, then switch."},
        AnswerCase{"BranchSwitchTakesNewFilesAlong",
                   [](GitToolsTest& fx) {
                     fx.savedRepository("p");
                     fx.f.plainGit(fx.f.work / "p", {"branch", "werk"});
                     writeFile(fx.f.work / "p/new.txt", "n\n");
                   },
                   "git_branch", R"({"folder":"/p","action":"switch","name":"werk"})",
                   R"({"current":"werk","branches":["main","werk"]})"}));

INSTANTIATE_TEST_SUITE_P(
    Online, GitAnswerTest,
    ::testing::Values(
        AnswerCase{"OfflineBeforeTheArguments", nothing, "git_set_remote", R"({"url":7})",
                   "failure: Online git actions are not available while the app is offline.", false, true},
        AnswerCase{"SetRemoteOnTheSourceHostNeedsNoCard", withRepository("p"), "git_set_remote",
                   R"({"folder":"/p","url":" HTTPS://GitHub.com:443/team/quiz.git "})",
                   R"({"remote":"https://github.com/team/quiz.git","github":true})", false, false, true, false},
        AnswerCase{"SetRemoteElsewhereWithCommandsOff", withRepository("p"), "git_set_remote",
                   R"({"folder":"/p","url":"https://example.org/quiz.git"})",
                   "failure: Connecting to servers other than github.com is disabled because the administrator turned off "
                   "local commands.",
                   false, false, true, false},
        AnswerCase{"SetRemoteElsewhereApproved", withRepository("p"), "git_set_remote",
                   R"({"folder":"/p","url":"file://<bare>"})", R"({"status":"completed","output":"","remote":"file://<bare>","github":false})",
                   true},
        AnswerCase{"SetRemoteDenied", withRepository("p"), "git_set_remote", R"({"folder":"/p","url":"file://<bare>"})",
                   R"({"status":"denied","output":"","instruction":"Do not retry unless the user asks."})", true, false, false},
        AnswerCase{"SetRemoteWithCredentials", withRepository("p"), "git_set_remote",
                   R"({"folder":"/p","url":"https://me@github.com/a/b.git"})",
                   "failure: The address must not contain a user name or password."},
        AnswerCase{"CloneWithoutUrl", nothing, "git_clone", R"({"purpose":"x"})",
                   "failure: Missing required argument 'url' (a string)."},
        AnswerCase{"CloneWithoutPurpose", nothing, "git_clone", R"({"url":"https://github.com/a/b.git"})",
                   "failure: Missing required argument 'purpose' (a string)."},
        AnswerCase{"CloneWithAnEmptyPurpose", nothing, "git_clone", R"({"url":"https://github.com/a/b.git","purpose":""})",
                   "failure: Invalid arguments: 'purpose' must contain at least 1 character(s)."},
        AnswerCase{"CloneIntoTheWorkspaceItself", nothing, "git_clone",
                   R"({"url":"https://github.com/a/b.git","purpose":"x","folder":"/"})",
                   R"({"error":"Clone into a new folder inside the workspace, e.g. /project."})"},
        AnswerCase{"CloneIntoTheDefaultFolder", withPushedOrigin, "git_clone", R"({"url":"file://<bare>","purpose":"Kopie"})",
                   R"({"status":"completed","folder":"/remote"})"},
        AnswerCase{"CloneIntoAFile", [](GitToolsTest& fx) { writeFile(fx.f.work / "taken", "x"); }, "git_clone",
                   R"({"url":"file://<bare>","purpose":"Kopie","folder":"/taken"})",
                   "{\"status\":\"failed\",\"output\":\"The target folder already exists and is not empty. Choose another "
                   "folder name.\"}",
                   true},
        AnswerCase{"PullWithoutOrigin", withRepository("p"), "git_pull", R"({"folder":"/p","purpose":"x"})",
                   R"(failure: This project is not connected to an online repository yet (no remote "origin").)"},
        AnswerCase{"PullWithNothingNew", withPushedOrigin, "git_pull", R"({"folder":"/p","purpose":"Bijwerken"})",
                   R"({"status":"completed","branch":"main","changed":false,"version":"<id>"})"},
        AnswerCase{"PullDenied", withPushedOrigin, "git_pull", R"({"folder":"/p","purpose":"Bijwerken"})",
                   R"({"status":"denied","instruction":"Do not retry unless the user asks."})", false, false, false},
        AnswerCase{"PushTheBranch", withOrigin, "git_push", R"({"folder":"/p","purpose":"Online"})",
                   R"({"status":"completed","pushed":"main","remote":"file://<bare>"})"},
        AnswerCase{"PushWithoutAVersion",
                   [](GitToolsTest& fx) {
                     GitRepository::initialize((fx.f.work / "u").string(), fx.f.runner);
                     GitRepository::open((fx.f.work / "u").string(), fx.f.runner)
                         ->setRemote("origin", "file://" + fx.bare.string(), true, "github.com");
                   },
                   "git_push", R"({"folder":"/u","purpose":"Online"})",
                   R"({"status":"failed","output":"There is no version to push yet. Commit first."})", true},
        AnswerCase{"CreateRepositoryWithoutAccount", withRepository("p"), "github_create_repository",
                   R"({"folder":"/p","name":"rekenquiz","purpose":"Online"})",
                   R"({"error":"GitHub is not connected.","instruction":"Ask the user to connect GitHub in Settings > Desktop > GitHub, then try again."})"},
        AnswerCase{"CreateRepositoryWithoutName", withRepository("p"), "github_create_repository",
                   R"({"folder":"/p","purpose":"Online"})", "failure: Missing required argument 'name' (a string)."},
        AnswerCase{"CreateRepositoryNameTaken", creating(422, "{}"), "github_create_repository",
                   R"({"folder":"/p","name":"rekenquiz","purpose":"Online"})",
                   R"({"status":"failed","output":"A repository named \"rekenquiz\" already exists on this GitHub account. Choose another name."})",
                   true},
        AnswerCase{"CreateRepositoryRefused", creating(403, "{}"), "github_create_repository",
                   R"({"folder":"/p","name":"rekenquiz","purpose":"Online"})",
                   R"({"status":"failed","output":"GitHub refused to create the repository. Connect GitHub again in the desktop settings."})",
                   true},
        AnswerCase{"CreateRepositoryRedirectIsNotFollowed", creating(301, "<html>"), "github_create_repository",
                   R"({"folder":"/p","name":"rekenquiz","purpose":"Online"})",
                   R"({"status":"failed","output":"GitHub could not create the repository (301)."})", true},
        AnswerCase{"CreateRepositoryOnAnotherHost",
                   creating(201, R"({"clone_url":"https://evil.example/ann/r.git","html_url":"https://evil.example/ann/r"})"),
                   "github_create_repository", R"({"folder":"/p","name":"rekenquiz","purpose":"Online"})",
                   R"({"status":"failed","output":"GitHub returned an unexpected repository address."})", true},
        AnswerCase{"CreateRepositoryBadName", creating(201, "{}"), "github_create_repository",
                   R"({"folder":"/p","name":"..","purpose":"Online"})",
                   R"({"status":"failed","output":"Use a repository name with letters, digits, -, _ or . (for example \"rekenquiz\")."})",
                   true}));

// ---- the checks before a tool runs

TEST_F(GitToolsTest, SessionNeedsAnApprovedExistingFolder) {
  auto noFolder = std::make_unique<agent::ToolContext>(
      agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", false, std::nullopt, store, nullptr, std::nullopt,
      agent::CommandAdminPolicy{}, approvals, agent::ThreadState{}, [](agent::AgentEvent) {});
  EXPECT_EQ(answer("git_status", JSONValue::object(), *noFolder),
            "failure: Version history needs an approved folder for this chat.");
  const fs::path gone = f.temp.path() / "gone";
  fs::create_directories(gone);
  auto ctx = std::make_unique<agent::ToolContext>(
      agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", false, std::optional<agent::Workspace>(agent::Workspace(gone)),
      store, nullptr, std::nullopt, agent::CommandAdminPolicy{}, approvals, agent::ThreadState{}, [](agent::AgentEvent) {});
  fs::remove(gone);
  EXPECT_EQ(answer("git_init", JSONValue::object(), *ctx), "failure: Workspace permission is no longer available.");
  EXPECT_FALSE(fs::exists(gone));
}

// Every way a folder or file argument could lead to a repository outside the
// approved folder: climbing, a link to it (at the top and inside a
// project), a ".git" file or a work-tree setting that names it, a path
// through /proc/self/root, a line break in a name. No answer shows what the
// outside repository holds, and nothing there changes.
TEST_F(GitToolsTest, NoArgumentReachesARepositoryOutsideTheFolder) {
  const fs::path outside = fs::canonical(f.temp.path()) / "outside";
  fs::create_directories(outside);
  f.plainGit(outside, {"init", "-q"});
  writeFile(outside / "secret.txt", "SECRET-SAVED\n");
  f.plainGit(outside, {"add", "secret.txt"});
  f.plainGit(outside, {"commit", "-q", "-m", "SECRET-MESSAGE"});
  writeFile(outside / "secret.txt", "SECRET-CHANGED\n");
  const std::string headBefore = f.plainGit(outside, {"rev-parse", "HEAD"});
  const std::string statusBefore = f.plainGit(outside, {"status", "--porcelain"});

  savedRepository("p");
  fs::create_directory_symlink(outside, f.work / "outlink");
  fs::create_directory_symlink(outside, f.work / "p" / "out");
  fs::create_directories(f.work / "q");
  writeFile(f.work / "q" / ".git", "gitdir: " + (outside / ".git").string() + "\n");
  fs::create_directories(f.work / "r");
  f.plainGit(f.work / "r", {"init", "-q"});
  f.plainGit(f.work / "r", {"config", "core.worktree", outside.string()});
  const std::string viaProc = "/proc/self/root" + outside.string();
  // A ".git" file or link naming an empty folder outside: starting a
  // history there would write a repository into that folder.
  const fs::path empty = fs::canonical(f.temp.path()) / "empty-outside";
  fs::create_directories(empty);
  fs::create_directories(f.work / "s");
  writeFile(f.work / "s" / ".git", "gitdir: " + empty.string() + "\n");
  fs::create_directories(f.work / "t");
  fs::create_directory_symlink(empty, f.work / "t" / ".git");
  const std::string configBefore = readFile(outside / ".git" / "config");

  struct Case {
    const char* tool;
    JSONValue arguments;
  };
  const std::vector<Case> cases = {
      {"git_status", JSONValue::object({{"folder", "/outlink"}})},
      {"git_status", JSONValue::object({{"folder", "/../outside"}})},
      {"git_status", JSONValue::object({{"folder", "/p/../../outside"}})},
      {"git_status", JSONValue::object({{"folder", outside.string()}})},
      {"git_status", JSONValue::object({{"folder", viaProc}})},
      {"git_status", JSONValue::object({{"folder", "/q"}})},
      {"git_status", JSONValue::object({{"folder", "/r"}})},
      {"git_status", JSONValue::object({{"folder", "/p\n/outlink"}})},
      {"git_diff", JSONValue::object({{"folder", "/p"}, {"path", "out/secret.txt"}})},
      {"git_diff", JSONValue::object({{"folder", "/p"}, {"path", "../outside/secret.txt"}})},
      {"git_diff", JSONValue::object({{"folder", "/p"}, {"path", viaProc + "/secret.txt"}})},
      {"git_diff", JSONValue::object({{"folder", "/q"}})},
      {"git_diff", JSONValue::object({{"folder", "/r"}})},
      {"git_diff", JSONValue::object({{"folder", "/outlink"}})},
      {"git_commit", JSONValue::object({{"folder", "/q"}, {"message", "x"}})},
      {"git_commit", JSONValue::object({{"folder", "/r"}, {"message", "x"}})},
      {"git_commit", JSONValue::object({{"folder", "/p"}, {"message", "x"}, {"paths", JSONValue::array({"out/secret.txt"})}})},
      {"git_commit", JSONValue::object({{"folder", "/outlink"}, {"message", "x"}})},
      {"git_init", JSONValue::object({{"folder", "/outlink/new"}})},
      {"git_init", JSONValue::object({{"folder", "/p/out/new"}})},
      {"git_branch", JSONValue::object({{"folder", "/q"}, {"create", "x"}})},
      {"git_commit", JSONValue::object({{"folder", "/s"}, {"message", "x"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.jsonString());
    auto ctx = context();
    std::string text;
    try {
      text = answer(c.tool, c.arguments, *ctx);
    } catch (const std::exception& e) {
      text = std::string("error: ") + e.what();  // git's own refusal, as the run reports it
    }
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret.txt"), std::string::npos) << text;
  }
  // A history is not started through a ".git" file or link.
  for (const char* folder : {"/q", "/s", "/t"}) {
    auto ctx = context();
    EXPECT_EQ(answer("git_init", JSONValue::object({{"folder", folder}}), *ctx),
              "failure: " + std::string(GitRepository::kGitLinkRefusal))
        << folder;
  }
  EXPECT_EQ(f.plainGit(outside, {"rev-parse", "HEAD"}), headBefore);
  EXPECT_EQ(f.plainGit(outside, {"status", "--porcelain"}), statusBefore);
  EXPECT_EQ(f.plainGit(outside, {"branch", "--list"}), "* main\n");
  EXPECT_FALSE(fs::exists(outside / "new"));
  EXPECT_EQ(readFile(outside / ".git" / "config"), configBefore);
  EXPECT_TRUE(fs::is_empty(empty));
}

TEST_F(GitToolsTest, AFolderWithdrawnBetweenApprovalAndRunFailsTheCard) {
  savedRepository("p");
  const fs::path away = f.temp.path() / "away";
  bool moved = false;
  auto ctx = std::make_unique<agent::ToolContext>(
      agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", false, std::optional<agent::Workspace>(agent::Workspace(f.work)),
      store, nullptr, std::nullopt, agent::CommandAdminPolicy{}, approvals, agent::ThreadState{},
      [&](agent::AgentEvent event) {
        const auto* command = event.get<agent::AgentEvent::Command>();
        const auto* state = command ? std::get_if<agent::CommandEvent::State>(&command->event.value) : nullptr;
        if (state == nullptr || state->command.status != agent::CommandStatus::approval) return;
        // The folder goes away while the card waits; then the user says yes.
        fs::rename(f.work, away);
        moved = true;
        approvals.resolve(state->command.id, agent::ApprovalCenter::Decision{true, std::nullopt});
      });
  const auto text = answer("git_clone", JSONValue::object({{"url", "https://github.com/a/b.git"}, {"purpose", "Kopie"}}), *ctx);
  ASSERT_TRUE(moved);
  fs::rename(away, f.work);
  EXPECT_EQ(text, R"({"status":"failed","output":"Workspace permission is no longer available."})");
  EXPECT_FALSE(fs::exists(f.work / "b"));
}

// A host that knows the signed-in account, as the app's agent host does.
struct AccountHost final : agent::AgentHost, GitHubAccountSource {
  std::optional<GitHubAccount> account;
  std::optional<GitHubAccount> githubAccount() override { return account; }
};

TEST_F(GitToolsTest, TheAccountComesFromTheHostAndMustBeUsable) {
  auto host = std::make_shared<AccountHost>();
  host->account = GitHubAccount{"tok", "ann", 7};
  fs::create_directories(f.work / "empty");
  auto ctx = context(true, false, true, {}, host);
  EXPECT_EQ(call("git_status", JSONValue::object({{"folder", "/empty"}}), *ctx).member("github")->string("connectedAs"),
            "ann");
  host->account = GitHubAccount{std::string(512, 't'), "ann", 7};
  EXPECT_EQ(call("git_status", JSONValue::object({{"folder", "/empty"}}), *ctx).member("github")->flag("connected"), false);
}

TEST_F(GitToolsTest, CommitsCarryTheIdentityOfTheHomeGitconfig) {
  const fs::path home = f.temp.path() / "home";
  writeFile(home / ".gitconfig", "[user]\n  name = \"Ann Global\"\n  email = ann@global.example\n");
  options.homeDirectory = home.string();
  auto ctx = context();
  call("git_init", JSONValue::object({{"folder", "/p"}}), *ctx);
  call("git_commit", JSONValue::object({{"folder", "/p"}, {"message", "Begin"}}), *ctx);
  EXPECT_EQ(f.plainGit(f.work / "p", {"log", "-1", "--format=%an <%ae> %cn <%ce>"}),
            "Ann Global <ann@global.example> Ann Global <ann@global.example>\n");
  options.homeDirectory = (f.temp.path() / "nohome").string();
  options.account = [] { return GitHubAccount{"tok", "ann", 7}; };
  writeFile(f.work / "p/b.txt", "b\n");
  call("git_commit", JSONValue::object({{"folder", "/p"}, {"message", "Twee"}}), *ctx);
  EXPECT_EQ(f.plainGit(f.work / "p", {"log", "-1", "--format=%an <%ae>"}), "ann <7+ann@users.noreply.github.com>\n");
}

TEST_F(GitToolsTest, CreateRepositorySendsTheDocumentedRequest) {
  savedRepository("p");
  options.account = [] { return GitHubAccount{"tok", "ann", 7}; };
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  options.createRepositoryRequest = [&](const std::string& u, const auto& h, const std::string& b) {
    url = u;
    headers = h;
    body = b;
    return std::pair<long, std::string>(201, R"({"clone_url":"https://127.0.0.1:1/ann/quiz.git","html_url":"https://127.0.0.1:1/ann/quiz"})");
  };
  // The source host on a closed loopback port: the push after the creation
  // fails at once, without leaving the machine.
  options.githubHost = "127.0.0.1:1";
  options.githubApiBase = "https://api.example/";
  auto ctx = context(false);  // denied: nothing is sent
  EXPECT_EQ(answer("github_create_repository",
                   JSONValue::object({{"folder", "/p"}, {"name", "quiz"}, {"purpose", "Online"}, {"private", "FALSE"}}), *ctx),
            R"({"status":"denied","output":"","instruction":"Do not retry unless the user asks."})");
  EXPECT_TRUE(url.empty());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(cards.back().command, "GitHub: new public repository ann/quiz, then git push");
    EXPECT_EQ(cards.back().notices, std::vector<std::string>{"public_repository"});
    EXPECT_EQ(cards.back().details, (std::vector<std::string>{".gitignore", "a.txt"}));
  }
  ctx = context();
  // The push to the made-up address fails; the answer still names the
  // repository that was created.
  const auto made = call("github_create_repository",
                         JSONValue::object({{"folder", "/p"}, {"name", "quiz"}, {"purpose", "Online"}, {"private", 1},
                                            {"description", std::string(350, 'd')}}),
                         *ctx);
  EXPECT_EQ(made.string("status"), "failed");
  EXPECT_EQ(url, "https://api.example/user/repos");
  EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/vnd.github+json"},
                                                                       {"Authorization", "Bearer tok"},
                                                                       {"Content-Type", "application/json"},
                                                                       {"X-GitHub-Api-Version", "2022-11-28"}}));
  EXPECT_EQ(body, R"({"name":"quiz","private":true,"description":")" + std::string(350, 'd') + "\"}");
  EXPECT_EQ(made.string("repository"), "https://127.0.0.1:1/ann/quiz");
  EXPECT_EQ(made.flag("private"), false);
  EXPECT_EQ(made.string("remote"), "https://127.0.0.1:1/ann/quiz.git");
  EXPECT_EQ(GitRepository::open((f.work / "p").string(), f.runner)->remotes(),
            (std::vector<GitRemote>{{"origin", "https://127.0.0.1:1/ann/quiz.git"}}));
}

// A named pipe that git opens blocks it until a writer comes, which none
// does: the call must end by its time limit with a clear answer.
TEST_F(GitToolsTest, StatusOfAProjectWithAPipeGitReadsEndsAtTheTimeLimit) {
  struct Case {
    const char* pipe;       // inside the project
    const char* included;   // named as a configuration include, or null
  };
  const std::vector<Case> cases{{".gitattributes", nullptr}, {"sub/.gitignore", nullptr}, {"settings.conf", "../settings.conf"}};
  options.localTimeLimit = std::chrono::milliseconds(300);
  auto ctx = context();
  int n = 0;
  for (const auto& c : cases) {
    const std::string folder = "p" + std::to_string(n++);
    savedRepository(folder);
    // Changed since the commit, so status reads the file and its attributes.
    fs::last_write_time(f.work / folder / "a.txt", fs::file_time_type::clock::now() - std::chrono::hours(24));
    fs::create_directories((f.work / folder / c.pipe).parent_path());
    ASSERT_EQ(::mkfifo((f.work / folder / c.pipe).c_str(), 0600), 0);
    if (c.included != nullptr) f.plainGit(f.work / folder, {"config", "include.path", c.included});
    const auto text = answer("git_status", JSONValue::object({{"folder", "/" + folder}}), *ctx);
    EXPECT_EQ(text.rfind("failure: git ", 0), 0u) << c.pipe << ": " << text;
    EXPECT_NE(text.find(" did not finish within 0.3 seconds and was stopped."), std::string::npos) << c.pipe << ": " << text;
  }
}

// A remote's address may carry a token in its query, fragment or user
// part: the model sees the address without any of them.
TEST_F(GitToolsTest, StatusShowsTheRemoteWithoutTokens) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://host.example/r.git?access_token=SECRET", "https://host.example/r.git"},
      {"https://host.example/r.git#SECRET", "https://host.example/r.git"},
      {"https://ann:SECRET@host.example/r.git?x=SECRET#SECRET", "https://host.example/r.git"},
      {"ann:SECRET@host.example:team/r.git", "host.example:team/r.git"},
  };
  auto ctx = context();
  int n = 0;
  for (const auto& [address, shown] : cases) {
    const std::string folder = "r" + std::to_string(n++);
    savedRepository(folder);
    f.plainGit(f.work / folder, {"remote", "add", "origin", address});
    const auto text = answer("git_status", JSONValue::object({{"folder", "/" + folder}}), *ctx);
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_EQ(JSONValue::parse(text).string("remote"), shown) << address;
  }
}

TEST_F(GitToolsTest, CardKeepsTheFirstFiftyDetailsAndTwoHundredCharactersOfPurpose) {
  const auto ctx = context();
  std::vector<std::string> details;
  for (int i = 0; i < 60; ++i) details.push_back("file" + std::to_string(i) + ".txt");
  const auto card =
      GitCommandCard::makeCommand(*ctx, f.work.string(), "git push", std::string(201, 'p'), {}, details);
  ASSERT_TRUE(card.details.has_value());
  EXPECT_EQ(*card.details, std::vector<std::string>(details.begin(), details.begin() + 50));
  EXPECT_EQ(card.purpose, std::optional(std::string(200, 'p')));
  EXPECT_FALSE(card.notices.has_value());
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

// With the whole home folder approved, no git tool works in or on the home
// folder's secret-holding paths.
TEST_F(GitToolsTest, TheHomeFoldersSecretsAreNoRepositories) {
  fs::create_directories(f.work / ".ssh");
  fs::create_directories(f.work / ".gnupg");
  const char* saved = std::getenv("HOME");
  const std::optional<std::string> previous = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("HOME", f.work.c_str(), 1);
  auto ctx = context();
  const std::string refused = "failure: " + std::string(core::kSecretHomePathRefusal);
  const std::vector<std::pair<std::string, JSONValue>> calls = {
      {"git_status", JSONValue::object({{"folder", "/.ssh"}})},
      {"git_init", JSONValue::object({{"folder", "/.gnupg"}})},
      {"git_init", JSONValue::object({{"folder", "/.config/gh"}})},
  };
  std::vector<std::string> answers;
  for (const auto& [name, args] : calls) answers.push_back(answer(name, args, *ctx));
  if (previous) ::setenv("HOME", previous->c_str(), 1);
  else ::unsetenv("HOME");
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(answers[i], refused) << calls[i].first;
  EXPECT_FALSE(fs::exists(f.work / ".gnupg" / ".git"));
  EXPECT_FALSE(fs::exists(f.work / ".config" / "gh"));
}

}  // namespace
}  // namespace corvane::git
