// The sandbox run for real under bubblewrap: hidden paths (a session-bus
// socket included), writes outside the work folder and to .git refused, no
// network, a setsid escape ended, and the seccomp denials.
#include "corvane/commands/command_sandbox.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "corvane/commands/child_process.h"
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

  ChildProcess::Result run(const std::string& command, bool network = false) {
    CommandSandbox::Options o;
    o.workspace = work.string();
    o.tempDir = temp;
    o.network = network;
    o.command = command;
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

bool sleeperAlive(const std::string& marker) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string text = readFile(entry.path() / "cmdline");
    for (auto& ch : text) ch = ch == '\0' ? ' ' : ch;
    if (text.find(marker) != std::string::npos && text.find("sh -c") == std::string::npos) return true;
  }
  return false;
}

TEST_F(CommandSandboxTest, SetsidEscapeEndsWithTheCommand) {
  const std::string marker = "sleep 317";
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
