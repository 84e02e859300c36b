// The sandbox run for real under bubblewrap: hidden paths (a session-bus
// socket, the application's folders and credential files included), writes
// outside the work folder and to .git refused, no network, a setsid escape
// ended, and the seccomp denials.
#include "corvane/commands/command_sandbox.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/child_process.h"
#include "corvane/foundation/app_folders.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::commands {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class CommandSandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SandboxDetector::probe({}).available) GTEST_SKIP() << "bubblewrap does not work here";
    root = fs::canonical(dir.path());
    home = root / "home";
    work = root / "home" / "project";
    runtime = root / "run";
    fs::create_directories(work / ".git");
    fs::create_directories(home / ".ssh");
    fs::create_directories(runtime);
    std::ofstream(home / ".ssh" / "id_ed25519") << "SECRET KEY";
    std::ofstream(home / ".bash_history") << "secret history";
    std::ofstream(home / "notes.txt") << "outside";
    std::ofstream(work / ".git" / "config") << "[core]";
    // A socket like the session bus under the runtime folder.
    bus = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (runtime / "bus").string();
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(bus, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::listen(bus, 1);
    temp = CommandSandbox::makeTemporaryFolder();
  }
  void TearDown() override {
    if (bus >= 0) ::close(bus);
    if (!temp.empty()) fs::remove_all(temp);
  }

  ChildProcess::Result run(const std::string& command, bool network = false,
                           std::optional<std::vector<std::string>> argv = std::nullopt,
                           std::vector<std::string> execAllow = {}, bool office = false) {
    CommandSandbox::Options o;
    o.office = office;
    o.workspace = work.string();
    o.tempDir = temp;
    o.network = network;
    o.command = command;
    o.argv = std::move(argv);
    o.execAllow = std::move(execAllow);
    const auto hidden = CommandSandbox::hiddenPaths(work.string(), {}, home.string(),
                                                    {{"XDG_RUNTIME_DIR", runtime.string()}});
    const auto l = CommandSandbox::launch(o, hidden);
    std::string out, err;
    std::mutex m;
    auto child = ChildProcess::spawn(
        l.executable, l.arguments, {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}, {"TMPDIR", temp}},
        std::nullopt,
        [&](ChildProcess::Stream s, std::string_view chunk) {
          std::lock_guard lock(m);
          (s == ChildProcess::Stream::out ? out : err).append(chunk);
        },
        l.descriptors);
    const auto exit = child->waitForExit(1s);
    ChildProcess::Result r;
    r.exitCode = exit.code;
    r.signaled = exit.signaled;
    r.stdoutText = out;
    r.stderrText = err;
    return r;
  }

  testing::TempDir dir;
  fs::path root, home, work, runtime;
  std::string temp;
  int bus = -1;
};

// A command's environment that names no runtime folder still finds the
// session's sockets hidden: the application's own runtime folder is.
TEST_F(CommandSandboxTest, TheApplicationsRuntimeFolderIsHiddenWhenTheCommandNamesNone) {
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_RUNTIME_DIR", runtime.string().c_str(), 1);
  const auto hidden = CommandSandbox::hiddenPaths(work.string(), {}, home.string(), {});
  if (saved) ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), runtime.string()), hidden.end());
}

TEST_F(CommandSandboxTest, HiddenPathsCannotBeRead) {
  const auto hidden = CommandSandbox::hiddenPaths(work.string(), {}, home.string(), {{"XDG_RUNTIME_DIR", runtime.string()}});
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), (home / ".ssh").string()), hidden.end());
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), runtime.string()), hidden.end());
  const auto r = run("cat " + (home / ".ssh/id_ed25519").string() + "; cat " + (home / ".bash_history").string() +
                     "; ls -A " + runtime.string() + "; test -S " + (runtime / "bus").string() +
                     " && echo BUS-VISIBLE; echo end");
  EXPECT_EQ(r.stdoutText.find("SECRET"), std::string::npos) << r.stdoutText;
  EXPECT_EQ(r.stdoutText.find("secret history"), std::string::npos) << r.stdoutText;
  EXPECT_EQ(r.stdoutText.find("BUS-VISIBLE"), std::string::npos) << r.stdoutText;
  EXPECT_EQ(r.stdoutText.find("bus"), std::string::npos) << r.stdoutText;
  EXPECT_NE(r.stdoutText.find("end"), std::string::npos) << r.stderrText;
}

// The application's cache holds its copies of the user's files (documents
// opened from the cloud, previews, uploads on their way): a command reads
// none of them, as it reads nothing of the data and settings folders.
TEST_F(CommandSandboxTest, TheApplicationsCacheFolderCannotBeRead) {
  const fs::path copy = home / ".cache" / "corvane" / "temporary" / "ai-files-cache" / "f1-7" / "cijferlijst.txt";
  fs::create_directories(copy.parent_path());
  std::ofstream(copy) << "CACHED-COPY";
  fs::create_directories(root / "cache" / "corvane");
  const auto hidden = CommandSandbox::hiddenPaths(work.string(), {}, home.string(), {});
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), (home / ".cache" / "corvane").string()), hidden.end());
  const auto named = CommandSandbox::hiddenPaths(work.string(), {}, home.string(),
                                                 {{"XDG_CACHE_HOME", (root / "cache").string()}});
  EXPECT_NE(std::find(named.begin(), named.end(), (root / "cache" / "corvane").string()), named.end());
  // Other programs' caches stay as they are.
  EXPECT_EQ(std::find(hidden.begin(), hidden.end(), (home / ".cache").string()), hidden.end());

  const auto r = run("cat " + copy.string() + "; ls -A " + (home / ".cache" / "corvane").string() + "; echo end");
  EXPECT_EQ(r.stdoutText.find("CACHED-COPY"), std::string::npos) << r.stdoutText;
  EXPECT_EQ(r.stdoutText.find("temporary"), std::string::npos) << r.stdoutText;
  EXPECT_NE(r.stdoutText.find("end"), std::string::npos) << r.stderrText;
}

TEST_F(CommandSandboxTest, WritesOnlyInsideTheWorkFolderAndNeverToGit) {
  const auto r = run("echo a > made.txt && echo made; echo b > " + (home / "notes.txt").string() +
                     " || echo outside-refused; echo c > .git/config || echo git-refused; echo d > $TMPDIR/t && echo temp-ok;"
                     " echo e > /usr/x || echo root-refused");
  EXPECT_NE(r.stdoutText.find("made"), std::string::npos) << r.stderrText;
  // The test folders live under /tmp, which the sandbox replaces by its own
  // empty tmpfs: the write may land there, but never in the real file.
  EXPECT_NE(r.stdoutText.find("git-refused"), std::string::npos);
  EXPECT_NE(r.stdoutText.find("temp-ok"), std::string::npos);
  EXPECT_NE(r.stdoutText.find("root-refused"), std::string::npos);
  EXPECT_EQ(readFile(home / "notes.txt"), "outside");
  EXPECT_EQ(readFile(work / ".git" / "config"), "[core]");
  EXPECT_TRUE(fs::exists(work / "made.txt"));
}

// A nested repository, a work tree whose ".git" file names its git folder
// elsewhere in the work folder, and a linked work tree whose git folder
// names the main one as its common folder: none of them can be changed.
TEST_F(CommandSandboxTest, NestedAndLinkedGitFoldersAreReadOnly) {
  fs::create_directories(work / "sub/.git");
  std::ofstream(work / "sub/.git/config") << "[core]";
  fs::create_directories(work / "store/linked.git");
  fs::create_directories(work / "linked");
  std::ofstream(work / "linked/.git") << "gitdir: ../store/linked.git\n";
  std::ofstream(work / "store/linked.git/config") << "[core]";
  fs::create_directories(work / "main/.git/worktrees/wt");
  fs::create_directories(work / "deep/wt");
  std::ofstream(work / "deep/wt/.git") << "gitdir: " << (work / "main/.git/worktrees/wt").string() << "\n";
  std::ofstream(work / "main/.git/worktrees/wt/commondir") << "../..\n";
  // One pointing outside the work folder is not the sandbox's to protect
  // (everything outside is read-only anyway).
  fs::create_directories(work / "away");
  std::ofstream(work / "away/.git") << "gitdir: " << home.string() << "\n";

  EXPECT_EQ(CommandSandbox::gitDirectories(work.string()),
            (std::vector<std::string>{(work / ".git").string(), (work / "away/.git").string(),
                                      (work / "deep/wt/.git").string(), (work / "linked/.git").string(),
                                      (work / "main/.git").string(), (work / "main/.git/worktrees/wt").string(),
                                      (work / "store/linked.git").string(), (work / "sub/.git").string()}));
  const auto r = run("echo x > sub/.git/config || echo nested-refused; echo x > store/linked.git/config || echo "
                     "gitdir-refused; echo x > linked/.git || echo file-refused; mkdir sub/.git/hooks || echo "
                     "hooks-refused; echo x > main/.git/config || echo common-refused; echo x > store/other && echo "
                     "work-ok");
  for (const char* word : {"nested-refused", "gitdir-refused", "file-refused", "hooks-refused", "common-refused",
                           "work-ok"}) {
    EXPECT_NE(r.stdoutText.find(word), std::string::npos) << word << ": " << r.stdoutText << r.stderrText;
  }
  EXPECT_EQ(readFile(work / "sub/.git/config"), "[core]");
  EXPECT_EQ(readFile(work / "store/linked.git/config"), "[core]");
  EXPECT_EQ(readFile(work / "linked/.git"), "gitdir: ../store/linked.git\n");
  EXPECT_FALSE(fs::exists(work / "sub/.git/hooks"));
}

TEST_F(CommandSandboxTest, NoNetworkWithNetworkOff) {
  const auto off = run("cat /proc/net/dev");
  EXPECT_NE(off.stdoutText.find("lo:"), std::string::npos);
  std::istringstream lines(off.stdoutText);
  int interfaces = 0;
  for (std::string line; std::getline(lines, line);) interfaces += line.find(':') != std::string::npos ? 1 : 0;
  EXPECT_EQ(interfaces, 1) << off.stdoutText;
}

TEST_F(CommandSandboxTest, OnlyTheAllowedProgramsStart) {
  const std::vector<std::string> tryTrue{"/bin/sh", "-c", "/usr/bin/true && echo started || echo refused"};
  // The shell may run (it is allowed by its link's name; its real path is
  // allowed with it), but nothing it starts.
  const auto limited = run("", false, tryTrue, {"/bin/sh"});
  EXPECT_EQ(limited.exitCode, 0) << limited.stderrText;
  EXPECT_EQ(limited.stdoutText, "refused\n") << limited.stderrText;
  EXPECT_NE(limited.stderrText.find("Permission denied"), std::string::npos) << limited.stderrText;
  EXPECT_EQ(run("", false, tryTrue, {"/bin/sh", "/usr/bin/true"}).stdoutText, "started\n");
  EXPECT_EQ(run("", false, tryTrue).stdoutText, "started\n");
  // A program that is not on the list does not start at all.
  EXPECT_NE(run("", false, std::vector<std::string>{"/usr/bin/true"}, {"/bin/sh"}).exitCode, 0);
}

TEST_F(CommandSandboxTest, TheOfficeSuiteStartsOnlyItsOwnPrograms) {
  // A suite like the real one: a start script that runs a program of its own
  // folder through the shell's tools, and then tries another program. (It
  // lies in the work folder: the sandbox's /tmp is a fresh one.)
  const fs::path program = work / "suite" / "program";
  fs::create_directories(program);
  const auto script = [](const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
  };
  script(program / "helper", "#!/bin/sh\necho helper-started\n");
  script(program / "soffice",
         "#!/bin/sh\n\"$(dirname \"$0\")/helper\"\n"
         "/usr/bin/id >/dev/null 2>&1 && echo other-started || echo other-refused\n");
  const std::vector<std::string> suite{(program / "soffice").string()};
  const auto limited = run("", false, suite, {}, true);
  EXPECT_EQ(limited.exitCode, 0) << limited.stderrText;
  EXPECT_EQ(limited.stdoutText, "helper-started\nother-refused\n") << limited.stderrText;
  // Without the office profile nothing limits it.
  EXPECT_EQ(run("", false, suite).stdoutText, "helper-started\nother-started\n");
  // An office run without its program does not run at all.
  CommandSandbox::Options none;
  none.workspace = work.string();
  none.tempDir = temp;
  none.office = true;
  EXPECT_THROW(CommandSandbox::launch(none, {}), agent::ToolFailure);
}

TEST(SandboxOfficeProgramsTest, ASuiteAmongTheSystemsProgramsGetsOnlyItself) {
  const auto has = [](const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
  };
  const auto own = CommandSandbox::officePrograms("/opt/suite/program/soffice");
  EXPECT_TRUE(has(own, "/opt/suite/program"));
  EXPECT_TRUE(has(own, "/usr/bin/sed"));
  const auto system = CommandSandbox::officePrograms("/usr/local/bin/soffice-missing");
  EXPECT_TRUE(has(system, "/usr/local/bin/soffice-missing"));
  EXPECT_FALSE(has(system, "/usr/local/bin"));
}

TEST(SandboxExecPathsTest, LexicalAndRealFormsWithoutRepeats) {
  const std::string sh = fs::canonical("/bin/sh").string();
  std::vector<std::string> expected{"/bin/sh"};
  if (sh != "/bin/sh") expected.push_back(sh);
  expected.push_back("/nowhere/program");
  EXPECT_EQ(CommandSandbox::execPaths({"/bin/./sh", "/bin/sh", "/nowhere/x/../program"}), expected);
}

bool sleeperAlive(const std::string& marker) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string text = readFile(entry.path() / "cmdline");
    for (auto& ch : text) ch = ch == '\0' ? ' ' : ch;
    // The whole last argument: "sleep 317.12" is not "sleep 317.1".
    if (text.find(marker + " ") != std::string::npos && text.find("sh -c") == std::string::npos) return true;
  }
  return false;
}

TEST_F(CommandSandboxTest, SetsidEscapeEndsWithTheCommand) {
  // This process's own sleeper: another copy of the test running at the
  // same time has one of its own, which this test must not take for its.
  const std::string marker = "sleep 317." + std::to_string(::getpid());
  CommandSandbox::Options o;
  o.workspace = work.string();
  o.tempDir = temp;
  o.command = "setsid sh -c '" + marker + "' & sleep 0.3; echo ready; wait";
  const auto l = CommandSandbox::launch(o, {});
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  auto child = ChildProcess::spawn(l.executable, l.arguments, {{"PATH", "/usr/bin:/bin"}}, std::nullopt,
                                   [&](ChildProcess::Stream, std::string_view chunk) {
                                     std::lock_guard lock(m);
                                     if (chunk.find("ready") != std::string_view::npos) ready = true;
                                     cv.notify_all();
                                   },
                                   l.descriptors);
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return ready; }));
  }
  EXPECT_TRUE(sleeperAlive(marker));
  child->terminate(200ms);
  child->waitForExit(1s);
  EXPECT_FALSE(sleeperAlive(marker));
}

TEST_F(CommandSandboxTest, SeccompDeniesTheListedCalls) {
  // Inside the sandbox /tmp is empty, and a build tree may live there: run
  // the probe from the work folder, which the sandbox shows.
  const auto probe = work / "sandbox_probe";
  std::filesystem::copy_file(CORVANE_SANDBOX_PROBE, probe, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
  const auto r = run(probe.string());
  for (const char* call : {"tiocsti", "ptrace", "keyctl", "bpf", "perf_event_open", "userfaultfd", "mount",
                           "unshare_user"}) {
    EXPECT_NE(r.stdoutText.find(std::string(call) + " denied"), std::string::npos) << call << "\n" << r.stdoutText;
  }
}

std::string copyProbe(const fs::path& work) {
  // Inside the sandbox /tmp is empty, and a build tree may live there: the
  // probe runs from the work folder, which the sandbox shows.
  const auto probe = work / "sandbox_probe";
  fs::copy_file(CORVANE_SANDBOX_PROBE, probe, fs::copy_options::overwrite_existing);
  fs::permissions(probe, fs::perms::owner_all);
  return probe.string();
}

bool anyProcessRuns(const std::string& program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    if (readFile(entry.path() / "cmdline").rfind(program, 0) == 0) return true;
  }
  return false;
}

// A fork bomb meets the cap on processes: refused well before 3,000, the
// command ends by itself, and nothing of it outlives the command.
TEST_F(CommandSandboxTest, ForkBombIsCappedAndLeavesNothingBehind) {
  const std::string probe = copyProbe(work);
  CommandSandbox::Options o;
  o.workspace = work.string();
  o.tempDir = temp;
  o.argv = std::vector<std::string>{probe, "fork", "3000"};
  if (const auto group = ControlGroup::create(CommandSandbox::kTasks, CommandSandbox::kMemoryBytes);
      ::geteuid() == 0 && !(group && group->capsTasks())) {
    GTEST_SKIP() << "no pids control group can be made here, and the per-user process limit never holds root";
  }
  auto l = CommandSandbox::launch(o, {});
  const auto r = ChildProcess::run(l.executable, l.arguments, {{"PATH", "/usr/bin:/bin"}}, std::nullopt, 120s, {},
                                   l.descriptors);
  ASSERT_FALSE(r.timedOut);
  std::istringstream said(r.stdoutText);
  std::string word;
  long forked = -1;
  said >> word >> forked;
  ASSERT_EQ(word, "forked") << r.stdoutText << r.stderrText;
  EXPECT_LT(forked, static_cast<long>(CommandSandbox::kTasks));
  EXPECT_NE(r.stdoutText.find("refused"), std::string::npos) << r.stdoutText;
  EXPECT_FALSE(anyProcessRuns(probe));
  const std::string group = l.group ? l.group->path() : std::string();
  l = CommandSandbox::Launch{};
  if (!group.empty()) {
    EXPECT_FALSE(fs::exists(group)) << group;
  }
}

// 3 GiB is more than one process may take; a compiler's or an office
// suite's gigabyte, many short processes and ordinary commands still run,
// and the command cannot lift a limit again.
TEST_F(CommandSandboxTest, LargeAllocationIsRefusedWhileOrdinaryWorkRuns) {
  const std::string probe = copyProbe(work);
  const std::pair<std::string, std::string> cases[] = {
      {probe + " allocate " + std::to_string(std::uint64_t{3} << 30), "allocation refused"},
      {probe + " allocate " + std::to_string(std::uint64_t{1} << 30), "allocated 1"},
      {"for i in $(seq 200); do sleep 0.1 & done; wait; echo many-done", "many-done"},
      {"ulimit -d unlimited || echo kept", "kept"},
      {"echo ok > made.txt && cat made.txt", "ok"},
  };
  for (const auto& [command, expected] : cases) {
    const auto r = run(command);
    EXPECT_NE(r.stdoutText.find(expected), std::string::npos) << command << "\n" << r.stdoutText << r.stderrText;
    EXPECT_FALSE(r.signaled) << command;
  }
}

// Memory a command holds outside its private heap: files in the sandbox's
// tmpfs and a shared mapping. Each tmpfs is full at its own size; with a
// memory control group the tree's memory of every kind counts against one
// cap, so a shared mapping past it ends the command. Without one the
// mapping is bounded by the address space only (said, not asserted).
TEST_F(CommandSandboxTest, TemporaryFilesAndSharedMemoryAreBounded) {
  const std::string probe = copyProbe(work);
  const auto group = ControlGroup::create(CommandSandbox::kTasks, CommandSandbox::kMemoryBytes);
  const bool counted = group && group->countsMemory();
  struct Case {
    std::string command;
    std::uint64_t atMost;  // bytes the file may have reached
  };
  const std::vector<Case> files{
      {"head -c 3G /dev/zero > /tmp/fill.bin; stat -c 'size %s' /tmp/fill.bin", CommandSandbox::kTemporaryFilesBytes},
      {"head -c 3G /dev/zero > /dev/shm/fill.bin; stat -c 'size %s' /dev/shm/fill.bin",
       CommandSandbox::kSharedMemoryBytes},
      {"head -c 1M /dev/zero > /dev/new.bin; stat -c 'size %s' /dev/new.bin || echo 'size 0'", 0},
  };
  for (const auto& c : files) {
    const auto r = run(c.command);
    const auto at = r.stdoutText.find("size ");
    ASSERT_NE(at, std::string::npos) << c.command << "\n" << r.stdoutText << r.stderrText;
    EXPECT_LE(std::stoull(r.stdoutText.substr(at + 5)), c.atMost) << c.command;
  }
  // Ordinary use of both still works.
  const auto small = run("head -c 1M /dev/zero > /tmp/a && head -c 1M /dev/zero > /dev/shm/b && echo small-ok");
  EXPECT_NE(small.stdoutText.find("small-ok"), std::string::npos) << small.stderrText;
  const auto shared = run(probe + " share " + std::to_string(std::uint64_t{3} << 30));
  const auto mixed = run("head -c 900M /dev/zero > /tmp/a; head -c 500M /dev/zero > /dev/shm/b; " + probe +
                         " allocate " + std::to_string(std::uint64_t{1536} << 20));
  if (!counted) {
    std::cout << "no memory control group here: a shared mapping is held by the address space bound only\n";
    return;
  }
  EXPECT_EQ(shared.stdoutText.find("shared 1"), std::string::npos) << shared.stdoutText << shared.stderrText;
  EXPECT_EQ(mixed.stdoutText.find("allocated 1"), std::string::npos) << mixed.stdoutText << mixed.stderrText;
}

// A hidden file stands there as an empty file: the programs a user runs
// read it as nothing configured, and none of its content.
TEST_F(CommandSandboxTest, ProgramsReadHiddenFilesAsEmpty) {
  std::ofstream(home / ".gitconfig") << "[user]\n\tname = SECRET-git\n";
  std::ofstream(home / ".npmrc") << "registry=https://SECRET-npm.example/\n";
  std::ofstream(home / ".netrc") << "machine example.org login SECRET-netrc password SECRET-netrc\n";
  std::ofstream(home / ".pypirc") << "[pypi]\npassword = SECRET-pypi\n";
  std::ofstream(home / ".ssh" / "config") << "Host *\n  User SECRET-ssh\n";
  const auto repo = work / "repo";
  fs::create_directories(repo);
  ChildProcess::run("/usr/bin/git", {"init", "-q", repo.string()}, {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}},
                    std::nullopt, 30s);
  struct Case {
    const char* program;
    std::string command;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"/usr/bin/git", "cd repo && git status --short && echo git-ok", "git-ok"},
      {"/usr/bin/ssh", "ssh -G example.org | grep '^user ' && echo ssh-ok", "ssh-ok"},
      {"/usr/bin/npm", "npm config get registry --no-update-notifier 2>/dev/null && echo npm-ok", "npm-ok"},
      {"/usr/bin/pip", "pip config list && python3 -c \"from pip._vendor.requests.utils import get_netrc_auth; "
                       "print('netrc', get_netrc_auth('https://example.org/x'))\" && echo pip-ok",
       "pip-ok"},
  };
  for (const auto& c : cases) {
    if (::access(c.program, X_OK) != 0) {
      std::cout << c.program << " is not on this machine: not tried\n";
      continue;
    }
    const auto r = run(c.command);
    EXPECT_NE(r.stdoutText.find(c.expected), std::string::npos) << c.command << "\n" << r.stdoutText << r.stderrText;
    EXPECT_EQ(r.stdoutText.find("SECRET"), std::string::npos) << c.command << "\n" << r.stdoutText;
    EXPECT_EQ(r.stderrText.find("Permission denied"), std::string::npos) << c.command << "\n" << r.stderrText;
  }
}

TEST(SandboxLimitsTest, LimitsStayWithinTheApplicationsOwn) {
  const auto a = CommandSandbox::limitArguments();
  ASSERT_GE(a.size(), 7u);
  EXPECT_EQ(a.front(), CommandSandbox::kLimitsPath);
  EXPECT_EQ(a.back(), "--");
  EXPECT_EQ(a[1], "--data=" + std::to_string(CommandSandbox::kMemoryBytes));
  EXPECT_NE(std::find(a.begin(), a.end(), "--core=0"), a.end());
  struct rlimit files {};
  ::getrlimit(RLIMIT_NOFILE, &files);
  const auto nofile = std::find_if(a.begin(), a.end(), [](const std::string& x) { return x.rfind("--nofile=", 0) == 0; });
  ASSERT_NE(nofile, a.end());
  EXPECT_LE(std::stoull(nofile->substr(9)), std::min<std::uint64_t>(CommandSandbox::kOpenFiles, files.rlim_max));
}

// A folder outside /tmp: inside the sandbox /tmp is a fresh, empty tmpfs,
// so a file planted under it would be out of sight whether hidden or not.
class VisibleTempDir {
 public:
  VisibleTempDir() {
    std::string tmpl = "/var/tmp/corvane-sandbox-test-XXXXXX";
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = fs::canonical(tmpl);
  }
  ~VisibleTempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Every place the application or a common tool keeps a secret, planted under
// a home of its own (and XDG folders elsewhere): a sandboxed command reads
// none of them, while a plain file beside them stays readable.
TEST(SandboxSecretsTest, AppFoldersAndCredentialFilesCannotBeRead) {
  if (!SandboxDetector::probe({}).available) GTEST_SKIP() << "bubblewrap does not work here";
  VisibleTempDir dir;
  ASSERT_FALSE(dir.path().empty()) << "no folder under /var/tmp";
  const fs::path home = dir.path() / "home";
  const fs::path dataHome = dir.path() / "xdg-data";
  const fs::path configHome = dir.path() / "xdg-config";
  const fs::path work = home / "project";
  fs::create_directories(work);
  std::vector<fs::path> secrets;
  for (const auto brand : foundation::kAllDesktopBrands) {
    const std::string folder(foundation::dataFolderName(brand));
    for (const auto& base : {home / ".local/share", dataHome}) {
      secrets.push_back(base / folder / "runtime.sqlite");
      secrets.push_back(base / folder / "keys" / "data.key");
    }
  }
  secrets.push_back(configHome / foundation::settingsFolderName() / "settings.json");
  secrets.push_back(home / ".config" / foundation::settingsFolderName() / "settings.json");
  for (const char* file : {".config/git/credentials", ".gitconfig", ".git-credentials", ".cargo/credentials.toml",
                           ".cargo/credentials", ".netrc", ".npmrc", ".pypirc", ".docker/config.json",
                           ".kube/config", ".config/gh/hosts.yml", ".aws/credentials", ".azure/accessTokens.json",
                           ".config/gcloud/credentials.db", ".gnupg/private-keys-v1.d/key.key", ".ssh/id_ed25519",
                           ".password-store/mail.gpg", ".local/share/keyrings/login.keyring", ".config/git/config",
                           ".gem/credentials", ".pgpass", ".my.cnf", ".config/hub", ".vault-token"}) {
    secrets.push_back(home / file);
  }
  std::string command;
  for (std::size_t i = 0; i < secrets.size(); ++i) {
    fs::create_directories(secrets[i].parent_path());
    std::ofstream(secrets[i]) << "SECRET-" << i << "\n";
    command += "cat '" + secrets[i].string() + "' 2>/dev/null; ";
  }
  std::ofstream(home / "visible.txt") << "VISIBLE\n";
  command += "cat '" + (home / "visible.txt").string() + "'";

  const std::string temp = CommandSandbox::makeTemporaryFolder();
  CommandSandbox::Options o;
  o.workspace = work.string();
  o.tempDir = temp;
  o.command = command;
  const Environment environment{{"XDG_DATA_HOME", dataHome.string()}, {"XDG_CONFIG_HOME", configHome.string()}};
  const auto l = CommandSandbox::launch(o, CommandSandbox::hiddenPaths(work.string(), {}, home.string(), environment));
  const auto r = ChildProcess::run(l.executable, l.arguments, {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}},
                                   std::nullopt, 30s, {}, l.descriptors);
  fs::remove_all(temp);
  EXPECT_NE(r.stdoutText.find("VISIBLE"), std::string::npos) << r.stderrText;
  for (std::size_t i = 0; i < secrets.size(); ++i) {
    EXPECT_EQ(r.stdoutText.find("SECRET-" + std::to_string(i) + "\n"), std::string::npos) << secrets[i];
  }
}

TEST(SandboxDetectorTest, DisabledOnlyByTheValueOne) {
  EXPECT_EQ(SandboxDetector::probe({{"VELMORA_DISABLE_COMMAND_SANDBOX", "1"}}),
            (agent::SandboxInfo{false, std::nullopt, "not_working"}));
  const auto info = SandboxDetector::probe({{"VELMORA_DISABLE_COMMAND_SANDBOX", "true"}});
  if (info.available) {
    EXPECT_EQ(info.kind, "linux-bwrap");
  }
  SandboxDetector detector(Environment{{"VELMORA_DISABLE_COMMAND_SANDBOX", "1"}});
  EXPECT_FALSE(detector.info().available);
  EXPECT_FALSE(detector.info().available);
}

TEST(SandboxHiddenPathsTest, WorkFolderInsideAHiddenFolderStaysUsable) {
  testing::TempDir dir;
  const auto home = fs::canonical(dir.path());
  fs::create_directories(home / ".config/gh/project");
  fs::create_directories(home / ".ssh");
  const auto hidden = CommandSandbox::hiddenPaths((home / ".config/gh/project").string(), {}, home.string(), {});
  EXPECT_EQ(std::find(hidden.begin(), hidden.end(), (home / ".config/gh").string()), hidden.end());
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), (home / ".ssh").string()), hidden.end());
}

}  // namespace
}  // namespace corvane::commands
