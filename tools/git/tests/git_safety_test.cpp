// What a hostile project can plant for the git tools (a sandboxed command
// may write anything into the work folder, git folders it makes itself
// included) and what the tools must do anyway: run none of the project's
// programs, read no file through a link or from a pipe, and show no token.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/runtime/runtime_store.h"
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

class GitSafetyTest : public ::testing::Test {
 public:
  GitSafetyTest() {
    store.approveRoot(f.work.string());
    options.support = f.support;
    options.installation = f.runner.installation;
    markers = f.temp.path() / "markers";
    fs::create_directories(markers);
    ctx = std::make_unique<agent::ToolContext>(
        agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "en", false,
        std::optional<agent::Workspace>(agent::Workspace(f.work)), store, nullptr, std::nullopt,
        agent::CommandAdminPolicy{}, approvals, agent::ThreadState{}, [](agent::AgentEvent) {});
  }

  // The tool's answer as the model gets it: the answer text, or the text of
  // whatever the tool threw.
  std::string answer(const std::string& name, const JSONValue& args) {
    for (const auto& tool : GitToolSet(options).tools(false)) {
      if (tool->name() != name) continue;
      try {
        return *tool->run(args, *ctx).content.stringValue();
      } catch (const std::exception& e) {
        return std::string("failure: ") + e.what();
      }
    }
    ADD_FAILURE() << "no tool " << name;
    return {};
  }

  std::vector<std::string> ranMarkers() const {
    std::vector<std::string> ran;
    for (const auto& entry : fs::directory_iterator(markers)) ran.push_back(entry.path().filename().string());
    return ran;
  }

  std::string touch(const std::string& name) const { return "touch " + (markers / name).string(); }

  GitFixture f;
  GitToolOptions options;
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  agent::ApprovalCenter approvals;
  std::unique_ptr<agent::ToolContext> ctx;
  fs::path markers;
};

// ---- the project's programs

enum class Layout { topLevel, workFolderItself, nested, gitdirFile };

class ProjectDriversTest : public GitSafetyTest, public ::testing::WithParamInterface<Layout> {};

// Drivers whose names hold "=" (which "-c" would cut at) for every kind of
// program a repository can name for its files: content filters (clean,
// smudge, the long-running process), diff converters and commands, and
// merge drivers.
TEST_P(ProjectDriversTest, NoDriverOfTheProjectRunsWhateverItsName) {
  fs::path tree;
  std::string folder;
  switch (GetParam()) {
    case Layout::topLevel:
      tree = f.work / "p";
      folder = "/p";
      f.plainGit(f.work, {"init", "-q", tree.string()});
      break;
    case Layout::workFolderItself:
      // A folder without version history, where a command made one.
      tree = f.work;
      folder = "/";
      f.plainGit(f.work, {"init", "-q"});
      break;
    case Layout::nested:
      f.plainGit(f.work, {"init", "-q", (f.work / "outer").string()});
      tree = f.work / "outer/sub";
      folder = "/outer/sub";
      f.plainGit(f.work, {"init", "-q", tree.string()});
      break;
    case Layout::gitdirFile:
      // The work tree's ".git" is a file naming a git folder elsewhere in
      // the work folder.
      tree = f.work / "g";
      folder = "/g";
      fs::create_directories(f.work / "store");
      f.plainGit(f.work, {"init", "-q", "--separate-git-dir", (f.work / "store/g.git").string(), tree.string()});
      ASSERT_TRUE(fs::is_regular_file(tree / ".git"));
      break;
  }
  writeFile(tree / "a.txt", "one\n");
  f.plainGit(tree, {"add", "a.txt"});
  f.plainGit(tree, {"commit", "-q", "-m", "first"});
  for (const std::string name : {"a=b", "x=y.z"}) {
    for (const auto& [key, program] : std::vector<std::pair<std::string, std::string>>{
             {"filter." + name + ".clean", touch("clean") + "; cat"},
             {"filter." + name + ".smudge", touch("smudge") + "; cat"},
             {"filter." + name + ".process", touch("process")},
             {"filter." + name + ".required", "true"},
             {"diff." + name + ".textconv", touch("textconv") + "; cat"},
             {"diff." + name + ".command", touch("diffcommand")},
             {"merge." + name + ".driver", touch("merge")},
         }) {
      f.plainGit(tree, {"config", key, program});
    }
  }
  writeFile(tree / ".gitattributes", "* filter=a=b diff=a=b merge=a=b\n*.md filter=x=y.z diff=x=y.z merge=x=y.z\n");
  const auto status = [&] { return answer("git_status", JSONValue::object({{"folder", folder}})); };

  // The file is the same but looks touched: status must read it again.
  fs::last_write_time(tree / "a.txt", fs::last_write_time(tree / "a.txt") + std::chrono::hours(1));
  EXPECT_NE(status().find("\"unsavedChanges\""), std::string::npos) << status();
  EXPECT_EQ(ranMarkers(), std::vector<std::string>{}) << "git_status";

  writeFile(tree / "a.txt", "two\n");
  writeFile(tree / "n.md", "note\n");
  EXPECT_NE(answer("git_diff", JSONValue::object({{"folder", folder}})).find("\"changes\""), std::string::npos);
  EXPECT_NE(answer("git_diff", JSONValue::object({{"folder", folder}, {"path", folder + "/a.txt"}})).find("+ two"),
            std::string::npos);
  EXPECT_EQ(ranMarkers(), std::vector<std::string>{}) << "git_diff";

  const auto saved = answer("git_commit", JSONValue::object({{"folder", folder}, {"message", "two"}}));
  EXPECT_NE(saved.find("\"committed\":true"), std::string::npos) << saved;
  EXPECT_EQ(ranMarkers(), std::vector<std::string>{}) << "git_commit";

  // A branch with other contents, and the switch back rewrites the files.
  EXPECT_NE(answer("git_branch", JSONValue::object({{"folder", folder}, {"action", "create"}, {"name", "werk"}}))
                .find("\"current\":\"werk\""),
            std::string::npos);
  writeFile(tree / "a.txt", "three\n");
  writeFile(tree / "n.md", "other note\n");
  answer("git_commit", JSONValue::object({{"folder", folder}, {"message", "three"}}));
  const auto back = answer("git_branch", JSONValue::object({{"folder", folder}, {"action", "switch"}, {"name", "main"}}));
  EXPECT_NE(back.find("\"current\":\"main\""), std::string::npos) << back;
  EXPECT_EQ(readFile(tree / "a.txt"), "two\n");
  EXPECT_NE(answer("git_branch", JSONValue::object({{"folder", folder}})).find("\"werk\""), std::string::npos);
  EXPECT_EQ(ranMarkers(), std::vector<std::string>{}) << "git_branch";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProjectDriversTest,
                         ::testing::Values(Layout::topLevel, Layout::workFolderItself, Layout::nested,
                                           Layout::gitdirFile));

// ---- files behind links, pipes and endless devices

class WorkFileTest : public GitSafetyTest {
 public:
  WorkFileTest() {
    tree = f.work / "p";
    f.plainGit(f.work, {"init", "-q", tree.string()});
    writeFile(tree / "a.txt", "a\n");
    writeFile(tree / "pipe.txt", "was a file\n");
    f.plainGit(tree, {"add", "."});
    f.plainGit(tree, {"commit", "-q", "-m", "first"});
    key = f.temp.path() / "outside/id_ed25519";
    writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----\nKEYMATERIAL0123456789\n-----END OPENSSH PRIVATE KEY-----\n");
  }

  // Each tool's answers for the project: all changes, the one file, a commit.
  std::vector<std::string> answers(const std::string& file) {
    return {answer("git_diff", JSONValue::object({{"folder", "/p"}})),
            answer("git_diff", JSONValue::object({{"folder", "/p"}, {"path", "/p/" + file}})),
            answer("git_commit", JSONValue::object({{"folder", "/p"}, {"message", "m"}}))};
  }

  fs::path tree;
  fs::path key;
};

TEST_F(WorkFileTest, ALinkToAKeyOutsideIsNotFollowed) {
  fs::create_symlink(key, tree / "deploy.txt");
  const auto got = answers("deploy.txt");
  for (const auto& text : got) EXPECT_EQ(text.find("KEYMATERIAL"), std::string::npos) << text;
  // All changes are listed, the link named as not shown; asked for alone
  // it is refused with the reason.
  EXPECT_EQ(got[0], R"x({"changes":[{"path":"deploy.txt","state":"new","notShown":"a link (the app's git does not )x"
                    R"x(follow or save links)"}]})x");
  EXPECT_EQ(got[1], "failure: The changes of deploy.txt cannot be shown: it is a link, and the app's git does not "
                    "follow links.");
  // The commit leaves the link out and says why.
  EXPECT_NE(got[2].find("{\"path\":\"deploy.txt\",\"reason\":\"a link (the app's git does not follow or save links)\"}"),
            std::string::npos)
      << got[2];
  EXPECT_EQ(f.plainGit(tree, {"ls-files", "deploy.txt"}), "");
}

// A tracked file turned into a link does not hide the project's other
// changes: they are listed with their counts, the link named as not shown.
// A second name in the project for a file outside it (a hard link) is
// neither shown nor saved, as the file tools neither read nor write one.
TEST_F(WorkFileTest, AHardLinkToAFileOutsideIsNotShownOrSaved) {
  const auto notes = f.temp.path() / "outside/notes.txt";
  writeFile(notes, "OUTSIDE-TEXT\n");
  fs::create_hard_link(notes, tree / "notes.txt");
  const auto got = answers("notes.txt");
  for (const auto& text : got) EXPECT_EQ(text.find("OUTSIDE-TEXT"), std::string::npos) << text;
  EXPECT_EQ(got[0], R"x({"changes":[{"path":"notes.txt","state":"new","notShown":"a file with other hard links )x"
                    R"x((another name of it may lie outside the folder)"}]})x");
  EXPECT_EQ(got[1], "failure: The changes of notes.txt cannot be shown: it has other hard links, and another name of "
                    "it may lie outside the folder.");
  EXPECT_NE(got[2].find("{\"path\":\"notes.txt\",\"reason\":\"a file with other hard links"), std::string::npos)
      << got[2];
  EXPECT_EQ(f.plainGit(tree, {"ls-files", "notes.txt"}), "");
}

TEST_F(WorkFileTest, AllChangesAreListedWhenATrackedFileBecameALink) {
  fs::remove(tree / "pipe.txt");
  fs::create_symlink(key, tree / "pipe.txt");
  writeFile(tree / "a.txt", "a\nb\n");
  const auto text = answer("git_diff", JSONValue::object({{"folder", "/p"}}));
  EXPECT_EQ(text, R"x({"changes":[{"path":"a.txt","state":"modified","added":1,"removed":0},)x"
                  R"x({"path":"pipe.txt","state":"modified","notShown":"a link (the app's git does not follow or )x"
                  R"x(save links)"}]})x");
}

TEST_F(WorkFileTest, ALinkToAnEndlessDeviceIsRefusedAtOnce) {
  fs::create_symlink("/dev/zero", tree / "zero.txt");
  const auto got = answers("zero.txt");
  EXPECT_NE(got[0].find(R"({"path":"zero.txt","state":"new","notShown":"a link)"), std::string::npos) << got[0];
  EXPECT_EQ(got[1], "failure: The changes of zero.txt cannot be shown: it is a link, and the app's git does not "
                    "follow links.");
  EXPECT_NE(got[2].find("{\"path\":\"zero.txt\",\"reason\":\"a link"), std::string::npos) << got[2];
}

TEST_F(WorkFileTest, APipeInPlaceOfAFileIsRefusedWithoutWaiting) {
  fs::remove(tree / "pipe.txt");
  ASSERT_EQ(::mkfifo((tree / "pipe.txt").c_str(), 0644), 0);
  // Should a reader wait for a writer all the same, one comes after 20
  // seconds and closes at once, so that the test ends (and fails on the
  // answer) instead of hanging.
  std::jthread writer([pipe = tree / "pipe.txt"](std::stop_token stop) {
    for (int i = 0; i < 200 && !stop.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (!stop.stop_requested()) {
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const auto got = answers("pipe.txt");
  EXPECT_EQ(got[0], R"({"changes":[{"path":"pipe.txt","state":"modified","notShown":"not a regular file"}]})");
  EXPECT_EQ(got[1], "failure: The changes of pipe.txt cannot be shown: it is not a regular file.");
  EXPECT_NE(got[2].find("{\"path\":\"pipe.txt\",\"reason\":\"not a regular file\"}"), std::string::npos) << got[2];
  EXPECT_NE(got[2].find("links or other files that are not regular files"), std::string::npos) << got[2];
}

// ---- tokens

class TokenTest : public GitSafetyTest {
 public:
  // A token of a known shape and a password of none.
  const std::string token = "ghp_" + std::string(36, 'Q');
  const std::string password = "Plain-Pass-Word-4711";

  fs::path repository(const std::string& name) {
    const fs::path tree = f.work / name;
    f.plainGit(f.work, {"init", "-q", tree.string()});
    writeFile(tree / "a.txt", "a\n");
    f.plainGit(tree, {"add", "a.txt"});
    f.plainGit(tree, {"commit", "-q", "-m", "first"});
    writeFile(tree / "a.txt", "changed\n");
    return tree;
  }

  // Every local tool's answers for `folder`.
  std::vector<std::string> answers(const std::string& folder) {
    return {answer("git_status", JSONValue::object({{"folder", folder}})),
            answer("git_diff", JSONValue::object({{"folder", folder}})),
            answer("git_diff", JSONValue::object({{"folder", folder}, {"path", folder + "/a.txt"}})),
            answer("git_branch", JSONValue::object({{"folder", folder}})),
            answer("git_branch", JSONValue::object({{"folder", folder}, {"action", "create"}, {"name", "b"}})),
            answer("git_commit", JSONValue::object({{"folder", folder}, {"message", "m"}})),
            answer("git_status", JSONValue::object({{"folder", folder}}))};
  }

  void expectHidden(const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
      EXPECT_EQ(text.find(token), std::string::npos) << text;
      EXPECT_EQ(text.find(password), std::string::npos) << text;
    }
  }
};

TEST_F(TokenTest, ARemoteAddressIsShownWithoutItsUserAndPassword) {
  const auto tree = repository("p");
  f.plainGit(tree, {"remote", "add", "origin", "https://someone:" + password + "@example.org/team/quiz.git"});
  const auto got = answers("/p");
  expectHidden(got);
  EXPECT_NE(got[0].find("\"remote\":\"https://example.org/team/quiz.git\""), std::string::npos) << got[0];
}

TEST_F(TokenTest, AnIncludedUserConfigurationIsRefusedWithoutShowingIt) {
  // The user's own settings, as a repository's include would pull them in.
  const fs::path home = f.temp.path() / "home";
  writeFile(home / ".gitconfig", "[url \"https://x-access-token:" + token + "@github.com/\"]\n\tinsteadOf = "
                                 "https://github.com/\n[user]\n\tname = " + password + "\n\temail = a@b.example\n");
  const auto tree = repository("p");
  f.plainGit(tree, {"config", "include.path", "../../../home/.gitconfig"});
  const auto got = answers("/p");
  expectHidden(got);
  EXPECT_EQ(got[0], "failure: This project's git settings take values from a file outside the approved folder, which "
                    "the app's built-in git does not use for safety. Remove that include from .git/config and try "
                    "again.");
  EXPECT_EQ(f.plainGit(tree, {"rev-list", "--count", "HEAD"}), "1\n");
}

TEST_F(TokenTest, ARefusedKeyIsNamedWithoutItsUserAndPassword) {
  const auto tree = repository("p");
  f.plainGit(tree, {"config", "url.https://me:" + password + "@github.com/.insteadOf", "https://github.com/"});
  f.plainGit(tree, {"config", "http.https://" + token + "@example.org/.extraHeader", "X: 1"});
  const auto got = answers("/p");
  expectHidden(got);
  EXPECT_EQ(got[0], "failure: This project's git settings contain url.https://github.com/.insteadof, which the app's "
                    "built-in git does not use for safety. Remove that setting from .git/config and try again.");
}

TEST_F(TokenTest, GitsComplaintAboutAValueDoesNotRepeatIt) {
  const auto tree = repository("p");
  f.plainGit(tree, {"config", "status.relativePaths", password});
  f.plainGit(tree, {"config", "status.showStash", token});
  const auto got = answers("/p");
  expectHidden(got);
  EXPECT_NE(got[0].find("bad boolean config value '…' for 'status."), std::string::npos) << got[0];
}

}  // namespace
}  // namespace corvane::git
