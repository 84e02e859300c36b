#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/command_sandbox.h"
#include "corvane/core/cancellation.h"
#include "corvane/git/git_runner.h"
#include "git_test_support.h"

namespace corvane::git {
namespace {

using testsupport::GitFixture;
using testsupport::readFile;
namespace fs = std::filesystem;

TEST(GitInstallationTest, CandidatesFollowTheSearchPathThenTheSystemGit) {
  const auto c = GitInstallation::candidates("/opt/x/bin:relative:/usr/bin:/opt/x/bin/");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], "/opt/x/bin/git");
  EXPECT_EQ(c[1], "/usr/bin/git");
  ASSERT_TRUE(GitInstallation::locate("/nonexistent").has_value());
  EXPECT_EQ(GitInstallation::locate("/nonexistent")->executable, "/usr/bin/git");
}

TEST(GitRunnerTest, ArgumentAndEnvironmentTable) {
  GitFixture f(false);
  f.runner.processEnvironment = {{"https_proxy", ""}, {"NO_PROXY", "localhost"}, {"SECRET", "x"},
                                 {"HOME", "/home/someone"}};
  const auto askpass = f.support->askpass().string();
  const std::vector<std::string> expected{
      "core.hooksPath=/dev/null", "core.fsmonitor=false", "core.pager=cat", "core.editor=:", "sequence.editor=:",
      "core.askPass=" + askpass, "core.sshCommand=false", "core.gitProxy=", "credential.helper=",
      "credential.useHttpPath=false", "commit.gpgSign=false", "tag.gpgSign=false", "push.gpgSign=false",
      "submodule.recurse=false", "fetch.recurseSubmodules=false", "core.alternateRefsCommand=true",
      "init.templateDir=", "http.followRedirects=false", "http.sslVerify=true", "transfer.credentialsInUrl=die",
      "gc.auto=0", "maintenance.auto=false", "pull.rebase=false", "advice.detachedHead=false",
      "protocol.allow=never", "protocol.https.allow=always"};
  EXPECT_EQ(f.runner.safetyOptions(), expected);
  GitRunner::Call call;
  call.arguments = {"status"};
  const auto args = f.runner.fullArguments(call);
  ASSERT_EQ(args.size(), 54u);  // --no-pager, 26 pairs, the subcommand
  EXPECT_EQ(args.front(), "--no-pager");
  EXPECT_EQ(args.back(), "status");

  const std::string home = f.support->home().string();
  std::string ceiling = f.work.parent_path().string();
  const Environment expectedEnv{
      {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"}, {"HOME", home}, {"XDG_CONFIG_HOME", home},
      {"TMPDIR", std::getenv("TMPDIR") != nullptr && *std::getenv("TMPDIR") == '/' ? std::getenv("TMPDIR") : "/tmp"},
      {"LANG", "C"}, {"LC_ALL", "C"}, {"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"},
      {"GIT_ATTR_NOSYSTEM", "1"}, {"GIT_TERMINAL_PROMPT", "0"}, {"GIT_ASKPASS", askpass}, {"SSH_ASKPASS", askpass},
      {"GIT_PAGER", "cat"}, {"PAGER", "cat"}, {"GIT_EDITOR", ":"}, {"GIT_SEQUENCE_EDITOR", ":"},
      {"GIT_MERGE_AUTOEDIT", "no"}, {"GIT_ALLOW_PROTOCOL", "https"}, {"GIT_PROTOCOL_FROM_USER", "0"},
      {"GIT_CEILING_DIRECTORIES", ceiling}, {"GIT_LITERAL_PATHSPECS", "1"}, {"GIT_ADVICE", "0"},
      {"GIT_NO_REPLACE_OBJECTS", "1"}, {"https_proxy", ""}, {"NO_PROXY", "localhost"}};
  EXPECT_EQ(f.runner.environment(std::nullopt), expectedEnv);

  auto withToken = f.runner.environment(fs::path("/run/x/token-1"));
  EXPECT_EQ(withToken["ZVK_GIT_TOKEN_FILE"], "/run/x/token-1");

  f.runner.allowFileProtocol = true;
  EXPECT_EQ(f.runner.safetyOptions().size(), 27u);
  EXPECT_EQ(f.runner.safetyOptions().back(), "protocol.file.allow=always");
  EXPECT_EQ(f.runner.environment(std::nullopt)["GIT_ALLOW_PROTOCOL"], "https:file");
  f.runner.workspaceRoot = "/";
  EXPECT_EQ(f.runner.environment(std::nullopt)["GIT_CEILING_DIRECTORIES"], "/");
}

// A call's own settings travel in git's environment, key and value apart:
// a key with "=" in its subsection is set exactly, which "-c" cannot do.
TEST(GitRunnerTest, ExtraSettingsGoThroughTheEnvironment) {
  GitFixture f;
  EXPECT_EQ(GitRunner::configEnvironment({}), Environment{});
  EXPECT_EQ(GitRunner::configEnvironment({{"filter.a=b.clean", ""}, {"core.symlinks", "false"}}),
            (Environment{{"GIT_CONFIG_COUNT", "2"},
                         {"GIT_CONFIG_KEY_0", "filter.a=b.clean"},
                         {"GIT_CONFIG_VALUE_0", ""},
                         {"GIT_CONFIG_KEY_1", "core.symlinks"},
                         {"GIT_CONFIG_VALUE_1", "false"}}));
  GitRunner::Call call;
  call.arguments = {"config", "--get-regexp", "^(filter|merge|log)\\.|savecookies"};
  call.directory = f.work.string();
  call.extraOptions = {{"filter.a=b.clean", "x=y"}};
  EXPECT_EQ(f.runner.fullArguments(call).size(), 58u);  // no "-c" for the extra setting
  EXPECT_EQ(f.runner.run(call).stdoutText(),
            "merge.verifysignatures false\nlog.showsignature false\nhttp.savecookies false\nfilter.a=b.clean x=y\n");
}

TEST(GitRunnerTest, TheChildSeesExactlyTheGivenEnvironment) {
  GitFixture f;
  ::setenv("CORVANE_GIT_TEST_LEAK", "leak", 1);
  GitRunner::Call call;
  call.arguments = {"var", "GIT_EDITOR"};
  call.directory = f.work.string();
  call.extraEnvironment = {{"HOME", "/override"}};
  const auto r = f.runner.run(call);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.stdoutText(), ":\n");
  // And a printing program shows nothing of the application's environment.
  const auto env = ProcessRunner::run("/usr/bin/env", {}, f.work.string(), {{"A", "1"}}, std::nullopt, {}, {});
  EXPECT_EQ(env.stdoutText(), "A=1\n");
  ::unsetenv("CORVANE_GIT_TEST_LEAK");
}

TEST(GitSupportFolderTest, PrivateFolderScriptAndTokenFiles) {
  GitFixture f;
  struct stat st {};
  ASSERT_EQ(::stat(f.support->folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(GitSupportFolder::parentIn(f.runtime).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(f.support->askpass().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string script = readFile(f.support->askpass());
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 8);
  EXPECT_NE(script.find("\"Username for 'https://github.com': \")\n"), std::string::npos);
  EXPECT_NE(script.find("\"Password for 'https://x-access-token@github.com': \")\n"), std::string::npos);

  const auto token = f.support->writeTokenFile("tok-123");
  ASSERT_EQ(::stat(token.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(token), "tok-123\n");
  const auto ask = [&](const std::string& prompt, const Environment& env) {
    return ProcessRunner::run(f.support->askpass(), {prompt}, f.work.string(), env, std::nullopt, {}, {});
  };
  const Environment env{{"PATH", "/usr/bin:/bin"}, {"ZVK_GIT_TOKEN_FILE", token.string()}};
  EXPECT_EQ(ask("Username for 'https://github.com': ", env).stdoutText(), "x-access-token\n");
  EXPECT_EQ(ask("Password for 'https://x-access-token@github.com': ", env).stdoutText(), "tok-123\n");
  // Another host or user gets nothing.
  const auto other = ask("Password for 'https://x-access-token@evil.example': ", env);
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.stdoutText(), "");
  const auto unset = ask("Password for 'https://x-access-token@github.com': ", {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(unset.status, 1);
  EXPECT_EQ(unset.stdoutText(), "");
  {
    TokenFile holder(token);
  }
  EXPECT_FALSE(fs::exists(token));
}

TEST(GitSupportFolderTest, StaleFoldersOfEndedProcessesAreRemovedAtStart) {
  GitFixture f;
  const auto parent = GitSupportFolder::parentIn(f.runtime);
  const auto stale = parent / "zvk-git-stale";
  fs::create_directories(stale);
  testsupport::writeFile(stale / "owner", "999999999\n");
  testsupport::writeFile(stale / "token-old", "secret\n");
  const auto live = parent / "zvk-git-live";
  fs::create_directories(live);
  testsupport::writeFile(live / "owner", std::to_string(::getpid()) + "\n");
  GitSupportFolder second(f.runtime, "github.com");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  const auto folder = second.folder();
  EXPECT_TRUE(fs::exists(folder));
}

TEST(GitSupportFolderTest, TheSandboxHidesTheTokenFolder) {
  GitFixture f;
  const auto hidden = commands::CommandSandbox::hiddenPaths(f.work.string(), {}, (f.temp.path() / "home").string(),
                                                            {{"XDG_RUNTIME_DIR", f.runtime.string()}});
  const auto folder = f.support->folder().string();
  const bool covered = std::any_of(hidden.begin(), hidden.end(), [&](const std::string& h) {
    return folder == h || folder.rfind(h + "/", 0) == 0;
  });
  EXPECT_TRUE(covered);
}

TEST(GitCommandErrorTest, Description) {
  EXPECT_EQ(GitCommandError::describe({"push"}, 1, "  \n", "\n"), "git push failed (exit code 1).");
  EXPECT_EQ(GitCommandError::describe({}, 2, "", ""), "git  failed (exit code 2).");
  EXPECT_EQ(GitCommandError::describe({"push"}, 1, " err \n", " out "), "err\nout");
  EXPECT_EQ(GitCommandError::describe({"push"}, 1, "", " out "), "out");
}

TEST(ProcessRunnerTest, InputOutputAndLaunchFailure) {
  testing::TempDir dir;
  const auto r = ProcessRunner::run("/usr/bin/cat", {}, dir.path().string(), {}, std::string("abc"), {}, {});
  EXPECT_EQ(r.stdoutBytes, "abc");
  // A child that exits without reading its input does not hurt the writer.
  const std::string big(4 << 20, 'x');
  const auto t = ProcessRunner::run("/usr/bin/true", {}, dir.path().string(), {}, big, {}, {});
  EXPECT_EQ(t.status, 0);
  try {
    ProcessRunner::run("/nonexistent/git", {}, dir.path().string(), {}, std::nullopt, {}, {});
    FAIL();
  } catch (const agent::ToolFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Could not start git: ", 0), 0u);
  }
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_THROW(ProcessRunner::run("/usr/bin/true", {}, dir.path().string(), {}, std::nullopt, {}, stopped.get_token()),
               core::CancelledError);
}

TEST(ProcessRunnerTest, CancellationEndsTheWholeTree) {
  testing::TempDir dir;
  const auto pidFile = dir.path() / "grandchild.pid";
  std::stop_source stop;
  std::thread canceller([&] {
    for (int i = 0; i < 500 && !fs::exists(pidFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
  });
  // A helper that ignores SIGTERM, started in the background like
  // git-remote-https.
  const std::string script = "trap '' TERM; (trap '' TERM; sleep 300) & echo $! > " + pidFile.string() + "; wait";
  EXPECT_THROW(ProcessRunner::run("/bin/sh", {"-c", script}, dir.path().string(), {{"PATH", "/usr/bin:/bin"}},
                                  std::nullopt, {}, stop.get_token()),
               core::CancelledError);
  canceller.join();
  const pid_t grandchild = static_cast<pid_t>(std::stol(readFile(pidFile)));
  EXPECT_NE(::kill(grandchild, 0), 0);
}

TEST(ProcessRunnerTest, TheTimeLimitEndsTheWholeTree) {
  testing::TempDir dir;
  const auto pidFile = dir.path() / "grandchild.pid";
  const std::string script = "trap '' TERM; (trap '' TERM; sleep 300) & echo $! > " + pidFile.string() + "; wait";
  const auto r = ProcessRunner::run("/bin/sh", {"-c", script}, dir.path().string(), {{"PATH", "/usr/bin:/bin"}},
                                    std::nullopt, {}, {}, std::chrono::seconds(1));
  EXPECT_TRUE(r.timedOut);
  EXPECT_NE(r.status, 0);
  const pid_t grandchild = static_cast<pid_t>(std::stol(readFile(pidFile)));
  EXPECT_NE(::kill(grandchild, 0), 0);

  const auto quick = ProcessRunner::run("/usr/bin/true", {}, dir.path().string(), {}, std::nullopt, {}, {},
                                        std::chrono::minutes(5));
  EXPECT_FALSE(quick.timedOut);
  EXPECT_EQ(quick.status, 0);
}

}  // namespace
}  // namespace corvane::git
