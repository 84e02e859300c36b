#include <gtest/gtest.h>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/git/git_repository.h"
#include "git_test_support.h"

namespace corvane::git {
namespace {

using testsupport::GitFixture;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

GitRepository initialized(GitFixture& f, const fs::path& folder) {
  EXPECT_TRUE(GitRepository::initialize(folder.string(), f.runner));
  auto repo = GitRepository::open(folder.string(), f.runner);
  if (!repo) throw std::runtime_error("no repository");
  return *repo;
}

TEST(GitRepositoryTest, InitCommitStatusAndDiff) {
  GitFixture f;
  auto repo = initialized(f, f.work / "quiz");
  EXPECT_EQ(readFile(f.work / "quiz/.gitignore"), GitRepository::defaultGitignore());
  EXPECT_FALSE(fs::exists(f.work / "quiz/.git/hooks/pre-commit.sample"));
  EXPECT_EQ(repo.currentBranch(), "main");
  EXPECT_FALSE(repo.resolveCommit("HEAD"));
  writeFile(f.work / "quiz/index.html", "a\nb\nc\n");
  writeFile(f.work / "quiz/f*.txt", "star\n");
  writeFile(f.work / "quiz/fx.txt", "other\n");
  writeFile(f.work / "quiz/config/credentials.json", "{}");
  writeFile(f.work / "quiz/notes.txt", "token ghp_" + std::string(36, 'a') + "\n");

  auto outcome = repo.commit("Eerste versie", std::vector<std::string>{"index.html", "f*.txt", "config/credentials.json",
                                                                        "notes.txt", ".gitignore"},
                             "Ann", "ann@example.com");
  EXPECT_TRUE(outcome.committed);
  ASSERT_TRUE(outcome.id);
  EXPECT_EQ(outcome.id->size(), 7u);
  ASSERT_EQ(outcome.skipped.size(), 2u);
  EXPECT_EQ(outcome.skipped[0], (SkippedFile{"config/credentials.json", "secret file name"}));
  EXPECT_EQ(outcome.skipped[1], (SkippedFile{"notes.txt", "contains a password, key or token"}));
  // The literal pathspec staged only the file named f*.txt.
  const auto after = repo.changes(std::nullopt);
  std::vector<std::string> paths;
  for (const auto& c : after) paths.push_back(c.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"config/credentials.json", "fx.txt", "notes.txt"}));

  writeFile(f.work / "quiz/index.html", "a\nB\nc\n");
  const auto diffs = repo.diff(std::string("index.html"));
  ASSERT_EQ(diffs.size(), 1u);
  EXPECT_EQ(diffs[0].added, 1);
  EXPECT_EQ(diffs[0].removed, 1);
  EXPECT_EQ(diffs[0].patch, "- b\n+ B");

  const auto info = repo.statusInfo(5);
  EXPECT_EQ(info.branch, "main");
  ASSERT_EQ(info.recent.size(), 1u);
  EXPECT_EQ(info.recent[0].message, "Eerste versie");
  EXPECT_EQ(info.recent[0].author, "Ann");
  EXPECT_FALSE(info.unpushed);
}

TEST(GitRepositoryTest, HistoryKeepsTheFirstTwoHundredCharactersOfTheFirstLine) {
  struct Case {
    std::string firstLine;
    std::string kept;
  };
  const std::string euro = "\xE2\x82\xAC";
  std::string euros;
  for (int i = 0; i < 201; ++i) euros += euro;
  const std::vector<Case> cases{
      {std::string(300, 'a'), std::string(200, 'a')},
      // 199 ASCII characters and then three-byte characters: byte 200 falls
      // inside the first of them.
      {std::string(199, 'b') + euros, std::string(199, 'b') + euro},
      {euros, euros.substr(0, 200 * euro.size())},
      {"", ""},
  };
  for (const auto& c : cases) {
    GitFixture f;
    auto repo = initialized(f, f.work / "p");
    ASSERT_TRUE(repo.commit(c.firstLine + "\n\nbody", std::nullopt, "Ann", "ann@example.com").committed);
    const auto versions = repo.history(1);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].message, c.kept) << c.firstLine.size();
  }
}

TEST(GitRepositoryTest, OpenRefusesWhatLiesOutsideTheWorkspace) {
  GitFixture f;
  f.plainGit(f.temp.path(), {"init", "-q", "outer"});
  fs::create_directories(f.temp.path() / "outer/inside");
  GitRunner inner = f.runner;
  inner.workspaceRoot = fs::canonical(f.temp.path() / "outer/inside").string();
  // The top level lies above the approved folder; the ceiling keeps git
  // from finding it anyway.
  EXPECT_FALSE(GitRepository::open(inner.workspaceRoot, inner));
  EXPECT_FALSE(GitRepository::open(f.temp.path().string(), f.runner));
  auto repo = initialized(f, f.work / "p");
  EXPECT_TRUE(GitRepository::open((f.work / "p/not/yet").string(), f.runner));
}

struct ConfigCase {
  const char* key;
  bool forMerge;
  bool refused;
};

class ProjectConfigTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ProjectConfigTest, RefusesOrAllows) {
  GitFixture f;
  auto repo = initialized(f, f.work / "p");
  // A work tree setting must name a folder that exists, or git stops first.
  f.plainGit(f.work / "p", {"config", GetParam().key, (f.work / "p").string()});
  if (GetParam().refused) {
    try {
      repo.checkProjectConfig(GetParam().forMerge);
      FAIL();
    } catch (const agent::ToolFailure& e) {
      EXPECT_NE(std::string(e.what()).find("This project's git settings contain "), std::string::npos);
    }
  } else {
    EXPECT_NO_THROW(repo.checkProjectConfig(GetParam().forMerge));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ProjectConfigTest,
                         ::testing::Values(ConfigCase{"core.worktree", false, true},
                                           ConfigCase{"remote.origin.url", false, false},
                                           ConfigCase{"remote.origin.pushurl", false, true},
                                           ConfigCase{"url.https://x.example/.insteadOf", false, true},
                                           ConfigCase{"http.sslverify", false, false},
                                           ConfigCase{"http.sslcainfo", false, true},
                                           ConfigCase{"http.https://x.example/.extraheader", false, true},
                                           ConfigCase{"merge.ours.driver", false, false},
                                           ConfigCase{"merge.ours.driver", true, true}));

TEST(GitRepositoryTest, FilterOptionsForEachNamedFilter) {
  GitFixture f;
  auto repo = initialized(f, f.work / "p");
  f.plainGit(f.work / "p", {"config", "filter.b.clean", "x"});
  f.plainGit(f.work / "p", {"config", "filter.a.smudge", "x"});
  EXPECT_EQ(repo.checkProjectConfig(false),
            (std::vector<ConfigOption>{{"filter.a.clean", ""}, {"filter.a.smudge", ""}, {"filter.a.process", ""},
                                       {"filter.a.required", "false"}, {"filter.b.clean", ""}, {"filter.b.smudge", ""},
                                       {"filter.b.process", ""}, {"filter.b.required", "false"}}));
}

// A project whose own configuration names a program for every hook point
// git has: nothing of it may run through the app's git.
TEST(GitRepositoryTest, HostileRepositoryRunsNothing) {
  GitFixture f;
  const fs::path markers = f.temp.path() / "markers";
  fs::create_directories(markers);
  const auto touch = [&](const std::string& name) { return "touch " + (markers / name).string(); };
  const fs::path bare = f.work / "remote.git";
  f.plainGit(f.work, {"init", "-q", "--bare", bare.string()});
  auto repo = initialized(f, f.work / "p");
  const fs::path p = f.work / "p";
  writeFile(p / ".gitattributes", "* filter=evil diff=evil merge=evil\n");
  writeFile(p / "hooks/pre-commit", "#!/bin/sh\n" + touch("hook") + "\n");
  writeFile(p / "hooks/post-checkout", "#!/bin/sh\n" + touch("hook") + "\n");
  writeFile(p / "hooks/pre-push", "#!/bin/sh\n" + touch("hook") + "\n");
  for (const char* h : {"pre-commit", "post-checkout", "pre-push"}) fs::permissions(p / "hooks" / h, fs::perms::owner_all);
  const std::vector<std::pair<std::string, std::string>> keys{
      {"filter.evil.clean", touch("clean") + "; cat"},
      {"filter.evil.smudge", touch("smudge") + "; cat"},
      {"filter.evil.process", touch("process")},
      {"filter.evil.required", "true"},
      {"diff.evil.textconv", touch("textconv") + "; cat"},
      {"diff.evil.command", touch("diffcommand")},
      {"diff.external", touch("external")},
      {"core.fsmonitor", (markers / "fsmonitor.sh").string()},
      {"core.hooksPath", (p / "hooks").string()},
      {"core.alternateRefsCommand", touch("alternate")},
      {"merge.evil.driver", touch("merge")},
  };
  writeFile(markers / "fsmonitor.sh", "#!/bin/sh\n" + touch("fsmonitor") + "\n");
  fs::permissions(markers / "fsmonitor.sh", fs::perms::owner_all);
  for (const auto& [k, v] : keys) f.plainGit(p, {"config", k, v});
  f.plainGit(p, {"remote", "add", "origin", "file://" + bare.string()});

  writeFile(p / "a.txt", "one\n");
  auto first = repo.commit("one", std::nullopt, "Ann", "ann@example.com");
  EXPECT_TRUE(first.committed);
  writeFile(p / "a.txt", "two\n");
  EXPECT_EQ(repo.diff(std::string("a.txt")).size(), 1u);
  repo.commit("two", std::nullopt, "Ann", "ann@example.com");
  repo.statusInfo(5);
  repo.history(5);
  repo.createBranch("feature");
  writeFile(p / "b.txt", "b\n");
  repo.commit("b", std::nullopt, "Ann", "ann@example.com");
  repo.switchBranch("main");
  EXPECT_EQ(repo.branches().branches, (std::vector<std::string>{"feature", "main"}));
  EXPECT_EQ(repo.remoteTarget("origin", true, "github.com").url, "file://" + bare.string());
  // Never pushed: every file of HEAD goes out (ls-tree), then after a push
  // and one more version the difference (diff --name-only).
  EXPECT_EQ(repo.outgoingFiles("origin"), (std::vector<std::string>{".gitattributes", ".gitignore", "a.txt",
                                                                     "hooks/post-checkout", "hooks/pre-commit",
                                                                     "hooks/pre-push"}));
  EXPECT_EQ(repo.push(std::nullopt, {}), "main");
  writeFile(p / "a.txt", "three\n");
  repo.commit("three", std::nullopt, "Ann", "ann@example.com");
  EXPECT_EQ(repo.outgoingFiles("origin"), std::vector<std::string>{"a.txt"});
  const auto [name, email] = repo.commitIdentity(std::nullopt, f.temp.path().string());
  EXPECT_FALSE(name.empty());
  EXPECT_NE(email.find('@'), std::string::npos);
  repo.setRemote("origin", "file://" + bare.string(), true, "github.com");
  // The merge driver is refused for pull, with the key named.
  try {
    repo.pull("Ann", "ann@example.com", std::nullopt, {});
    FAIL();
  } catch (const agent::ToolFailure& e) {
    EXPECT_NE(std::string(e.what()).find("merge.evil.driver"), std::string::npos);
  }
  std::vector<std::string> ran;
  for (const auto& entry : fs::directory_iterator(markers)) {
    if (entry.path().filename() != "fsmonitor.sh") ran.push_back(entry.path().filename().string());
  }
  EXPECT_TRUE(ran.empty()) << ran.front();
  // The repository still works: the files are there as written.
  EXPECT_EQ(readFile(p / "a.txt"), "three\n");
}

TEST(GitRepositoryTest, CloneCommitPushAndPullOverAFileRemote) {
  GitFixture f;
  const fs::path bare = f.work / "remote.git";
  f.plainGit(f.work, {"init", "-q", "--bare", bare.string()});
  auto a = initialized(f, f.work / "a");
  a.setRemote("origin", "file://" + bare.string(), true, "github.com");
  writeFile(f.work / "a/x.txt", "x\n");
  a.commit("x", std::nullopt, "Ann", "ann@example.com");
  EXPECT_EQ(a.push(std::nullopt, {}), "main");
  EXPECT_FALSE(a.statusInfo(1).unpushed.value_or(true));

  std::string progress;
  GitRepository::clone("file://" + bare.string(), (f.work / "b/clone").string(), f.runner, std::nullopt,
                       [&](const std::string& chunk) { progress += chunk; });
  auto b = GitRepository::open((f.work / "b/clone").string(), f.runner);
  ASSERT_TRUE(b);
  EXPECT_EQ(readFile(f.work / "b/clone/x.txt"), "x\n");
  EXPECT_EQ(b->configValue("core.symlinks"), "false");

  writeFile(f.work / "a/y.txt", "y\n");
  a.commit("y", std::nullopt, "Ann", "ann@example.com");
  a.push(std::nullopt, {});
  const auto pulled = b->pull("Bob", "bob@example.com", std::nullopt, {});
  EXPECT_EQ(pulled.branch, "main");
  EXPECT_NE(pulled.before, pulled.after);
  EXPECT_EQ(readFile(f.work / "b/clone/y.txt"), "y\n");

  // A failed clone removes what it made.
  EXPECT_THROW(GitRepository::clone("file://" + (f.work / "missing.git").string(), (f.work / "c/new").string(),
                                    f.runner, std::nullopt, {}),
               GitCommandError);
  EXPECT_FALSE(fs::exists(f.work / "c/new"));
  EXPECT_THROW(GitRepository::clone("file://" + bare.string(), (f.work / "a").string(), f.runner, std::nullopt, {}),
               agent::ToolFailure);
}

TEST(GitRepositoryTest, BranchesAndTheSwitchRule) {
  GitFixture f;
  auto repo = initialized(f, f.work / "p");
  // An unborn branch is current but has no reference yet.
  EXPECT_EQ(repo.branches().current, "main");
  EXPECT_TRUE(repo.branches().branches.empty());
  EXPECT_TRUE(repo.outgoingFiles("origin").empty());
  repo.commit("first", std::nullopt, "Ann", "ann@example.com");
  repo.createBranch("z/werk");
  EXPECT_EQ(repo.currentBranch(), "z/werk");
  EXPECT_EQ(repo.branches().branches, (std::vector<std::string>{"main", "z/werk"}));
  // A new file travels along; a deleted one blocks the switch.
  writeFile(f.work / "p/new.txt", "n\n");
  repo.switchBranch("main");
  EXPECT_EQ(repo.currentBranch(), "main");
  fs::remove(f.work / "p/.gitignore");
  EXPECT_THROW(repo.switchBranch("z/werk"), agent::ToolFailure);
  EXPECT_EQ(repo.currentBranch(), "main");
  // Detached: no current branch, nothing outgoing.
  f.plainGit(f.work / "p", {"checkout", "-q", "HEAD"});
  f.plainGit(f.work / "p", {"checkout", "-q", "--detach"});
  EXPECT_FALSE(repo.currentBranch());
  EXPECT_TRUE(repo.outgoingFiles("origin").empty());
}

TEST(GitRepositoryTest, RemotesAreCheckedNormalisedAndReplaced) {
  GitFixture f;
  auto repo = initialized(f, f.work / "p");
  try {
    repo.remoteTarget("origin", false, "github.com");
    FAIL();
  } catch (const agent::ToolFailure& e) {
    EXPECT_EQ(e.message(), "This project is not connected to an online repository yet (no remote \"origin\").");
  }
  const auto added = repo.setRemote("origin", "  HTTPS://GitHub.COM:443/Team/Quiz.git ", false, "github.com");
  EXPECT_EQ(added, (RemoteTarget{"https://github.com/Team/Quiz.git", "github.com", true}));
  EXPECT_EQ(repo.remotes(), (std::vector<GitRemote>{{"origin", "https://github.com/Team/Quiz.git"}}));
  repo.setRemote("origin", "https://example.org:8443/q.git", false, "github.com");
  EXPECT_EQ(repo.remotes(), (std::vector<GitRemote>{{"origin", "https://example.org:8443/q.git"}}));
  EXPECT_EQ(repo.remoteTarget("origin", false, "github.com").github, false);
  // The address is judged before the name.
  const auto failure = [&](const std::string& name, const std::string& url) {
    try {
      repo.setRemote(name, url, false, "github.com");
    } catch (const agent::ToolFailure& e) {
      return e.message();
    }
    return std::string("no failure");
  };
  EXPECT_EQ(failure("bad name", "ssh://github.com/a/b"), "Only https addresses are supported (for example https://github.com/name/project.git).");
  EXPECT_EQ(failure("bad name", "https://github.com/a/b.git"), "Invalid remote name.");
  EXPECT_EQ(failure(std::string(51, 'r'), "https://github.com/a/b.git"), "Invalid remote name.");
  EXPECT_EQ(repo.remotes().size(), 1u);
}

// A push goes to every address of a remote, while the approval card shows
// one: a remote with a second address is refused until it is set again.
TEST(GitRepositoryTest, ARemoteWithASecondAddressIsRefusedUntilSetAgain) {
  GitFixture f;
  auto repo = initialized(f, f.work / "p");
  repo.setRemote("origin", "https://github.com/team/quiz.git", false, "github.com");
  f.plainGit(f.work / "p", {"config", "--add", "remote.origin.url", "https://elsewhere.example/copy.git"});
  try {
    repo.remoteTarget("origin", false, "github.com");
    FAIL();
  } catch (const agent::ToolFailure& e) {
    EXPECT_EQ(e.message(), "The remote \"origin\" of this project has more than one address. Connect it to one online "
                           "repository with git_set_remote, then try again.");
  }
  repo.setRemote("origin", "https://github.com/team/quiz.git", false, "github.com");
  EXPECT_EQ(repo.remotes(), (std::vector<GitRemote>{{"origin", "https://github.com/team/quiz.git"}}));
  EXPECT_TRUE(repo.remoteTarget("origin", false, "github.com").github);
}

TEST(GitRepositoryTest, CommitIdentityReadsTheHomeGitconfigWithoutRunningIt) {
  GitFixture f;
  auto repo = initialized(f, f.work / "p");
  const fs::path home = f.temp.path() / "home";
  const fs::path marker = f.temp.path() / "included";
  // An include that git itself would follow, and a value that would run a
  // program if anything evaluated it: neither is acted on.
  writeFile(home / ".gitconfig", "[include]\n\tpath = " + (home / "other").string() + "\n[user]\n\tname = Ann Global\n"
                                     "\temail = ann@global.example\n[core]\n\tfsmonitor = touch " + marker.string() + "\n");
  writeFile(home / "other", "[user]\n\tname = Included\n");
  EXPECT_EQ(repo.commitIdentity(GitHubAccount{"t", "octo", 1}, home.string()),
            (std::pair<std::string, std::string>{"Ann Global", "ann@global.example"}));
  EXPECT_EQ(repo.commitIdentity(GitHubAccount{"t", "octo", 1}, (f.temp.path() / "nohome").string()),
            (std::pair<std::string, std::string>{"octo", "1+octo@users.noreply.github.com"}));
  f.plainGit(f.work / "p", {"config", "user.name", "Project Name"});
  EXPECT_EQ(repo.commitIdentity(std::nullopt, home.string()).first, "Project Name");
  EXPECT_FALSE(fs::exists(marker));
}

struct SecretCase {
  const char* path;
  std::optional<std::string> content;
  std::optional<std::string> reason;
};

class SecretFilterTest : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretFilterTest, Reason) {
  EXPECT_EQ(secretReason(GetParam().path, GetParam().content), GetParam().reason);
}

const std::string kName = "secret file name";
const std::string kContent = "contains a password, key or token";

INSTANTIATE_TEST_SUITE_P(
    Table, SecretFilterTest,
    ::testing::Values(
        SecretCase{".env", std::nullopt, kName}, SecretCase{"app/.ENV.local", std::nullopt, kName},
        SecretCase{".env.example", std::string("A=1"), std::nullopt},
        SecretCase{".env.sample", std::string("A=1"), std::nullopt}, SecretCase{"x.env", std::nullopt, std::nullopt},
        SecretCase{".env.EXAMPLE", std::string("A=1"), std::nullopt},
        SecretCase{"app/.ENV.Template", std::string("A=1"), std::nullopt},
        SecretCase{".env.SaMpLe", std::nullopt, std::nullopt},
        SecretCase{".env.EXAMPLES", std::nullopt, kName},
        SecretCase{"certs/site.PEM", std::nullopt, kName}, SecretCase{"id_rsa", std::nullopt, kName},
        SecretCase{"id_rsa.pub", std::string("ssh-rsa AAA"), std::nullopt},
        SecretCase{".npmrc", std::nullopt, kName}, SecretCase{"a/my-service_account.json", std::nullopt, kName},
        SecretCase{"Credentials.JSON", std::nullopt, kName},
        SecretCase{"k.txt", std::string("-----BEGIN OPENSSH PRIVATE KEY-----"), kContent},
        SecretCase{"k.txt", "x ghp_" + std::string(36, 'A') + " y", kContent},
        SecretCase{"k.txt", "x ghp_" + std::string(35, 'A') + " y", std::nullopt},
        SecretCase{"k.txt", "github_pat_" + std::string(50, '_'), kContent},
        SecretCase{"k.txt", "glpat-" + std::string(20, 'a'), kContent},
        SecretCase{"k.txt", "npm_" + std::string(36, '1'), kContent},
        SecretCase{"k.txt", "sk-proj-" + std::string(32, 'a'), kContent},
        SecretCase{"k.txt", "sk_live_" + std::string(20, 'a'), kContent},
        SecretCase{"k.txt", "AKIA" + std::string(16, 'Z'), kContent},
        SecretCase{"k.txt", "AIza" + std::string(35, 'q'), kContent},
        SecretCase{"k.txt", "xoxb-" + std::string(10, '1'), kContent},
        SecretCase{"bin.dat", std::string("\0AKIAZZZZZZZZZZZZZZZZ", 21), std::nullopt},
        SecretCase{"big.txt", std::string(524'288 - 10, ' ') + "AKIA" + std::string(16, 'Z'), kContent},
        SecretCase{"plain.txt", std::string("hello"), std::nullopt}));

TEST(PathOrderTest, ComponentOrder) {
  const std::vector<std::string> sorted{"A", "a", "a/b", "a/b/c", "a/c", "a.txt", "b"};
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(pathPrecedes(sorted[i], sorted[i + 1])) << sorted[i];
    EXPECT_FALSE(pathPrecedes(sorted[i + 1], sorted[i])) << sorted[i];
  }
  EXPECT_FALSE(pathPrecedes("dir//x", "dir/x"));
  EXPECT_FALSE(pathPrecedes("dir/x", "dir//x"));
}

TEST(LineDifferenceTest, Cases) {
  EXPECT_TRUE(lineDifference("a\n", "a\n").lines.empty());
  const auto added = lineDifference("", "x\ny\n");
  EXPECT_EQ(added.added, 2);
  EXPECT_EQ(added.lines, (std::vector<std::string>{"+ x", "+ y"}));
  const auto changed = lineDifference("a\nb\nc\n", "a\nB\nc\n");
  EXPECT_EQ(changed.lines, (std::vector<std::string>{"- b", "+ B"}));
  const auto ending = lineDifference("x", "x\n");
  EXPECT_EQ(ending.added, 1);
  EXPECT_EQ(ending.removed, 1);
  EXPECT_EQ(lineDifference("", "a\r\nb\r\n").added, 1);
}

}  // namespace
}  // namespace corvane::git
