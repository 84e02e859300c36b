// The child-process layer: errors, output, exit states, the whole tree
// ended (setsid escapes included), no descriptor leaks, the exact
// environment, and the streaming UTF-8 decoder.
#include "corvane/commands/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "corvane/testing/temp_dir.h"

namespace corvane::commands {
namespace {

using namespace std::chrono_literals;

// The map passed to a launch is the program's whole environment, so PATH has to be in it for the
// shell to find sleep, cat or setsid by name.
const std::map<std::string, std::string> kPath{{"PATH", "/usr/bin:/bin"}};

// Runs one script through the shell and waits for its Result. The 20 s default is a ceiling
// against a hanging script; a test that is about time itself passes its own.
ChildProcess::Result sh(const std::string& script, std::chrono::milliseconds timeout = 20s,
                        const std::map<std::string, std::string>& env = kPath,
                        const std::optional<std::string>& cwd = std::nullopt) {
  return ChildProcess::run("/bin/sh", {"-c", script}, env, cwd, timeout);
}

bool processAlive(pid_t pid) {
  // A zombie or a recycled pid running something else does not count.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The program name stands in parentheses and may hold spaces or a ')' itself, so the search goes
  // from the right. In "42 (sleep) S 1" the last ')' is at index 9 and the state letter two places
  // on, at 11.
  const auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

TEST(ChildProcessTest, MissingProgramNamesPathAndReason) {
  try {
    // The failure must reach the caller as an exception, not as an exit code such as the 127 a
    // shell gives for an unknown program.
    ChildProcess::spawn("/nonexistent/tool", {}, kPath, std::nullopt, nullptr);
    FAIL() << "spawned";
  } catch (const SpawnError& e) {
    EXPECT_STREQ(e.what(), "spawn /nonexistent/tool failed: No such file or directory");
  }
}

TEST(ChildProcessTest, BadWorkingFolderIsASpawnError) {
  EXPECT_THROW(sh("true", 5s, kPath, "/nonexistent-folder"), SpawnError);
}

TEST(ChildProcessTest, SeparatesStreamsAndSeesEndOfInput) {
  // cat returns only at end of input, so the echoes run only because the program's input is
  // already at its end. With an input left open the script would hang until the time-out.
  const auto r = sh("cat; echo out; echo err >&2; exit 3");
  EXPECT_EQ(r.stdoutText, "out\n");
  EXPECT_EQ(r.stderrText, "err\n");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(r.signaled);
  EXPECT_FALSE(r.timedOut);
}

TEST(ChildProcessTest, DeathBySignalGivesCodeZeroAndSignaled) {
  // $$ is the shell's own pid, so it dies by the signal instead of exiting. The code is then 0
  // too, which is why signaled must be looked at before 0 is read as success.
  const auto r = sh("kill -9 $$");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.signaled);
}

TEST(ChildProcessTest, RunsInTheGivenFolder) {
  testing::TempDir dir;
  // Without PWD in its environment the shell asks the system for its folder and prints the
  // resolved path, so the expected path is resolved as well.
  const auto real = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(sh("pwd", 5s, kPath, real).stdoutText, real + "\n");
}

TEST(ChildProcessTest, OnlyTheGivenEnvironmentReachesTheProgram) {
  ::setenv("CORVANE_SECRET_FOR_TEST", "leak", 1);
  // env is started directly, since a shell may add variables such as PWD of its own and break the
  // exact comparison. The second value shows that a space does not split an entry.
  const auto r = ChildProcess::run("/usr/bin/env", {}, {{"A", "1"}, {"B", "two words"}}, std::nullopt, 5s);
  ::unsetenv("CORVANE_SECRET_FOR_TEST");
  EXPECT_EQ(r.stdoutText, "A=1\nB=two words\n");
}

TEST(ChildProcessTest, NoDescriptorOfTheApplicationLeaks) {
  const int open = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(open, 0);
  // dup2 leaves close-on-exec off on the new descriptor, so 57 would pass through exec unless the
  // launch closes it. The high number keeps it apart from those the shell opens itself.
  const int high = ::dup2(open, 57);
  ASSERT_EQ(high, 57);
  const auto r = sh("for f in /proc/$$/fd/*; do echo ${f##*/}; done");
  ::close(open);
  ::close(high);
  std::istringstream lines(r.stdoutText);
  std::set<std::string> fds;
  for (std::string line; std::getline(lines, line);) fds.insert(line);
  // The shell may also list the descriptor it reads the folder with, so the test asks for certain
  // numbers instead of comparing the whole set.
  EXPECT_TRUE(fds.count("0") && fds.count("1") && fds.count("2")) << r.stdoutText;
  EXPECT_EQ(fds.count("57"), 0U) << r.stdoutText;
}

TEST(ChildProcessTest, NoControllingTerminalAndOwnSession) {
  const auto r = sh("ps -o sid= -p $$ 2>/dev/null || cat /proc/$$/stat");
  // The session leader is the supervisor, never the application.
  EXPECT_EQ(r.stdoutText.find(" " + std::to_string(::getpid()) + " "), std::string::npos);
  // Opening /dev/tty fails in a process without a controlling terminal. The subshell is needed
  // because a failed redirection on exec ends the shell, and then neither echo would run.
  const auto tty = sh("(exec 3</dev/tty) 2>/dev/null && echo has-tty || echo no-tty");
  EXPECT_EQ(tty.stdoutText, "no-tty\n");
}

TEST(ChildProcessTest, BackgroundJobsEndWithTheProgram) {
  // The shell exits right after printing the job's pid, while the sleeper still holds the output
  // pipe. By the time run returns the job must be gone as well.
  const auto r = sh("sleep 60 & echo $!");
  const pid_t job = std::stoi(r.stdoutText);
  EXPECT_FALSE(processAlive(job));
}

TEST(ChildProcessTest, SetsidEscapeIsEndedOnStop) {
  std::mutex m;
  std::string out;
  std::condition_variable cv;
  // setsid gives the inner shell its own session and process group, so a signal to the outer
  // shell's group misses it. exec keeps the pid, so the number printed by $$ is that of the
  // sleeper; wait keeps the outer shell running.
  auto child = ChildProcess::spawn(
      "/bin/sh", {"-c", "setsid sh -c 'echo $$; exec sleep 60' & wait"}, kPath, std::nullopt,
      [&](ChildProcess::Stream, std::string_view chunk) {
        std::lock_guard lock(m);
        out.append(chunk);
        cv.notify_all();
      });
  pid_t escaped = 0;
  {
    std::unique_lock lock(m);
    // Waiting for the newline and not just for some output matters: a chunk may end in the middle
    // of the digits, and stoi would then read a shorter, wrong pid.
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return out.find('\n') != std::string::npos; }));
    escaped = std::stoi(out);
  }
  ASSERT_TRUE(processAlive(escaped));
  child->terminate(200ms);
  const auto exit = child->waitForExit(2s);
  EXPECT_TRUE(exit.signaled);
  EXPECT_FALSE(processAlive(escaped));
}

TEST(ChildProcessTest, DoubleForkedOrphanEndsWhenProgramExits) {
  // The intermediate shell exits at once, so the sleeper is orphaned while
  // the program still runs; it must still go with the program.
  const auto r = sh("(setsid sleep 60 & echo $!) ; sleep 0.2");
  const pid_t orphan = std::stoi(r.stdoutText);
  EXPECT_FALSE(processAlive(orphan));
}

TEST(ChildProcessTest, TimeoutKillsTreeAndKeepsOutput) {
  const auto r = sh("echo start; sleep 30", 300ms);
  // Both flags are set after a time-out, so timedOut is what tells it from a program that died by
  // a signal for another reason.
  EXPECT_TRUE(r.timedOut);
  EXPECT_TRUE(r.signaled);
  EXPECT_EQ(r.stdoutText, "start\n");
}

TEST(ChildProcessTest, TerminateEscalatesToKillWhenTermIsIgnored) {
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  // ready is printed after the trap is set. Without that order TERM could arrive while its default
  // action still applies, and the exit signal would be SIGTERM instead of SIGKILL.
  auto child = ChildProcess::spawn("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 1; done"},
                                   kPath, std::nullopt, [&](ChildProcess::Stream, std::string_view) {
                                     std::lock_guard lock(m);
                                     ready = true;
                                     cv.notify_all();
                                   });
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return ready; }));
  }
  child->terminate(300ms);
  const auto exit = child->waitForExit(1s);
  EXPECT_TRUE(exit.signaled);
  EXPECT_EQ(exit.signal, SIGKILL);
}

TEST(ChildProcessTest, WaitIsSafeFromSeveralThreads) {
  auto child = ChildProcess::spawn("/bin/sh", {"-c", "exit 4"}, kPath, std::nullopt, nullptr);
  ChildProcess::Exit other;
  // The system hands out a child's exit status once. Two threads can both get it only if the first
  // result is kept and shared, so both answers must be equal.
  std::thread t([&] { other = child->waitForExit(1s); });
  const auto mine = child->waitForExit(1s);
  t.join();
  EXPECT_EQ(mine.code, 4);
  EXPECT_EQ(other, mine);
  child->signal(SIGKILL);  // after the end: nothing happens
}

TEST(ChildProcessTest, PipedInputReachesTheProgramAndEnds) {
  std::mutex m;
  std::string out;
  auto child = ChildProcess::spawn(
      "/bin/sh", {"-c", "cat; echo end"}, kPath, std::nullopt,
      [&](ChildProcess::Stream, std::string_view chunk) {
        std::lock_guard lock(m);
        out.append(chunk);
      },
      {}, true);
  EXPECT_TRUE(child->writeInput("line one\n"));
  // 200000 bytes are more than a default Linux pipe holds (65536), so they come through whole only
  // if the output of cat is drained while the input is still being fed.
  EXPECT_TRUE(child->writeInput(std::string(200000, 'x')));
  // Without this cat never sees the end of its input and "end" is never printed.
  child->closeInput();
  EXPECT_EQ(child->waitForExit(1s).code, 0);
  std::lock_guard lock(m);
  // 9 bytes for the first line, 200000 for the x's and 4 for "end" with its newline: 200013 in
  // all.
  EXPECT_EQ(out.size(), std::string("line one\n").size() + 200000 + 4);
  EXPECT_FALSE(child->writeInput("late"));
}

TEST(ChildProcessTest, WritingToAProgramThatStoppedReadingFails) {
  // The last argument asks for an input pipe. Waiting for the exit first makes sure the reader is
  // gone, and the write must then return false instead of raising a SIGPIPE that ends the test
  // program.
  auto child = ChildProcess::spawn("/bin/true", {}, kPath, std::nullopt, nullptr, {}, true);
  child->waitForExit(1s);
  EXPECT_FALSE(child->writeInput(std::string(100000, 'x')));
}

TEST(ChildProcessTest, SignalsIgnoredByTheApplicationStillWork) {
  struct sigaction ignore {}, oldTerm{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTERM, &ignore, &oldTerm);
  // An ignored signal stays ignored across exec, and a POSIX shell cannot reset one that was
  // ignored when it started, so "trap - TERM" does not help here. The launch itself has to restore
  // the default action.
  auto child = ChildProcess::spawn("/bin/sh", {"-c", "trap - TERM; sleep 30"}, kPath, std::nullopt, nullptr);
  // The long grace time keeps the two outcomes apart: if TERM did nothing, the program would not
  // end by SIGTERM and the check on the signal below would fail.
  child->terminate(std::chrono::seconds(20));
  const auto exit = child->waitForExit(1s);
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  EXPECT_TRUE(exit.signaled);
  EXPECT_EQ(exit.signal, SIGTERM);
}

TEST(ChildProcessTest, OutlivesTheThreadThatStartedIt) {
  std::mutex m;
  std::string out;
  std::unique_ptr<ChildProcess> child;
  // The starting thread is gone while the script still sleeps. On Linux a parent-death signal
  // fires when the creating thread ends, not the whole process, so a launch bound to this thread
  // would lose the program before it prints "alive".
  std::thread([&] {
    child = ChildProcess::spawn("/bin/sh", {"-c", "sleep 0.3; echo alive"}, kPath, std::nullopt,
                                [&](ChildProcess::Stream, std::string_view chunk) {
                                  std::lock_guard lock(m);
                                  out.append(chunk);
                                });
  }).join();
  const auto exit = child->waitForExit(1s);
  EXPECT_FALSE(exit.signaled);
  std::lock_guard lock(m);
  EXPECT_EQ(out, "alive\n");
}

TEST(ChildProcessTest, TreeEndsWhenTheApplicationDies) {
  testing::TempDir dir;
  const auto pidFile = dir.path() / "pid";
  const pid_t app = ::fork();
  if (app == 0) {
    // The "application": starts a program, then dies without cleaning up.
    auto child = ChildProcess::spawn("/bin/sh", {"-c", "echo $$ > " + pidFile.string() + ".tmp; mv " +
                                                           pidFile.string() + ".tmp " + pidFile.string() +
                                                           "; exec sleep 60"},
                                     kPath, std::nullopt, nullptr);
    // The script writes the pid under another name and moves it into place, so the file is
    // complete as soon as it exists. The wait is at most 1000 times 10 ms, ten seconds; _exit then
    // skips all destructors, so child is not cleaned up.
    for (int i = 0; i < 1000 && !std::filesystem::exists(pidFile); ++i) ::usleep(10000);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(app, &status, 0), app);
  std::ifstream in(pidFile);
  pid_t program = 0;
  in >> program;
  ASSERT_GT(program, 0);
  // The program is no child of the test process and cannot be waited for, so its state is polled,
  // up to 500 times 10 ms.
  for (int i = 0; i < 500 && processAlive(program); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(processAlive(program));
}

TEST(ChildProcessTest, SignalAfterReapNeverHitsAnotherProcess) {
  auto child = ChildProcess::spawn("/bin/true", {}, kPath, std::nullopt, nullptr);
  child->waitForExit(1s);
  EXPECT_TRUE(child->exited());
  // Once reaped, the pid may belong to another process, so neither this call nor terminate may
  // send anything to it.
  child->signal(SIGKILL);
  child->terminate(10ms);
}

// texts[i] is what decode must return for chunks[i], so both lists need the same length.
// pendingAfter is true when the last chunk stops inside a character.
struct DecodeCase {
  std::vector<std::string> chunks;
  std::vector<std::string> texts;
  bool pendingAfter;
};

class UTF8StreamDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UTF8StreamDecoderTest, DecodesChunks) {
  UTF8StreamDecoder decoder;
  const auto& c = GetParam();
  for (std::size_t i = 0; i < c.chunks.size(); ++i) EXPECT_EQ(decoder.decode(c.chunks[i]), c.texts[i]) << i;
  EXPECT_EQ(decoder.hasPending(), c.pendingAfter);
}

// The third case cuts the four bytes of U+1F600 into two, one and one: decode gives "a", then
// nothing, then the whole character with the "!". Four stray continuation bytes give four
// replacement characters, one for each.
INSTANTIATE_TEST_SUITE_P(
    Cases, UTF8StreamDecoderTest,
    ::testing::Values(DecodeCase{{"\xE2\x82", "\xAC"}, {"", "\xE2\x82\xAC"}, false},
                      DecodeCase{{"abc"}, {"abc"}, false},
                      DecodeCase{{"a\xF0\x9F", "\x98", "\x80!"}, {"a", "", "\xF0\x9F\x98\x80!"}, false},
                      DecodeCase{{"\x80\x80\x80\x80"},
                                 {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, false},
                      DecodeCase{{"x\xC3"}, {"x"}, true}, DecodeCase{{""}, {""}, false}));

TEST(UTF8StreamDecoderTest, FinishReplacesAnIncompleteTail) {
  UTF8StreamDecoder decoder;
  EXPECT_EQ(decoder.decode("ok\xE2\x82"), "ok");
  // The two held bytes begin one three-byte character, so finish gives a single U+FFFD for them,
  // not one per byte.
  EXPECT_EQ(decoder.finish(), "\xEF\xBF\xBD");
  EXPECT_FALSE(decoder.hasPending());
}

TEST(FreeCStringsTest, FreesEveryEntry) {
  // strdup allocates with malloc, so the entries belong to free. The null that ends an argument
  // list for exec may be passed to free too.
  std::vector<char*> a{::strdup("x"), nullptr};
  std::vector<char*> e{::strdup("A=1"), ::strdup("B=2"), nullptr};
  freeCStrings(a, e);
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(e.empty());
}

}  // namespace
}  // namespace corvane::commands
