// Office scripts run by the machine's Python: what the sandbox keeps from a
// script (secret stores of a home folder outside the temporary folder, the
// session's runtime folder, the network, .git, folders outside the work
// folder), the whole process tree ended on time-out, the end of a long
// output, and the change journal of what a script changed. Skipped only
// when there is no Python with the document libraries or no bubblewrap.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/core/uuid.h"
#include "corvane/files/file_change_review.h"
#include "corvane/files/file_tools.h"
#include "corvane/office/renderers/office_process.h"
#include "corvane/office/scripts/office_python.h"
#include "tools/tool_test_support.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;
using files::testing::ToolFixture;

// A folder outside the temporary folder: the sandbox gives a script an empty
// /tmp of its own, so what it must not see has to lie elsewhere.
class Scratch {
 public:
  // Each object gets a fresh random folder name, so tests that run side by side or after one
  // another do not find each other's files.
  Scratch() : path_(base() / core::randomUuid()) { fs::create_directories(path_); }
  ~Scratch() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal instead of throwing, which matters
    // in a destructor: an exception leaving it would end the whole test program.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  // The build folder, unless the checkout itself lies in /tmp (a fresh clone
  // there, say): then the user's cache folder.
  static fs::path base() {
    // OFFICE_SCRIPT_SCRATCH is a macro, so this path is fixed when the test is compiled, while the
    // two fallbacks are read from the environment at run time.
    const fs::path build(OFFICE_SCRIPT_SCRATCH);
    const std::string text = build.string();
    // The folder itself and the prefix with its slash are tested apart, so /tmp/clone/build is
    // turned down while /tmpfiles/build is still accepted.
    if (text != "/tmp" && !text.starts_with("/tmp/")) return build;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A cache folder counts only when it is an absolute path outside /tmp. An unset, empty or
    // relative value falls through to the home folder.
    if (cache != nullptr && *cache == '/' && !std::string(cache).starts_with("/tmp")) {
      return fs::path(cache) / "corvane-script-scratch";
    }
    // An unset or relative HOME gives /root, so the result is an absolute path in either case.
    return fs::path(home != nullptr && *home == '/' ? home : "/root") / ".cache" / "corvane-script-scratch";
  }
  fs::path path_;
};

// Looks through the command lines in /proc for the marker. The arguments there are separated by
// NUL bytes, so the marker has to lie within one argument. A killed process that was not yet
// reaped has an empty command line and does not count.
bool processWithArgument(const std::string& marker) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    // Process folders are named by their number; other entries of /proc are passed over. The cast
    // is needed because isdigit is undefined for a negative char.
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    if (ToolFixture::read(fs::path("/proc") / entry->d_name / "cmdline").find(marker) != std::string::npos)
      found = true;
  }
  ::closedir(proc);
  return found;
}

// Runs the real interpreter through the tool, but with a home and runtime folder inside the
// scratch folder, so the tests can plant secrets without touching those of the user. The lambdas
// capture this and read python and environment only when a script runs, so a test may still change
// them before its call.
class OfficeScriptSandbox : public ::testing::Test, public ToolFixture {
 protected:
  void SetUp() override {
    python = OfficePython::interpreter();
    // A skip here leaves SetUp at once and keeps the test body from running, so no test sees an
    // empty interpreter.
    if (!python) GTEST_SKIP() << "no Python with python-docx and openpyxl here";
    // Only the paths are set here. The folders come into being when a test writes files into them.
    environment.home = (scratch.path() / "home").string();
    environment.runtimeDir = (scratch.path() / "run").string();
    environment.lang = "C.UTF-8";
    options.pythonInterpreter = [this] { return python; };
    options.pythonExecutor = [this](const OfficePythonRun& run, agent::ToolContext& context) {
      return OfficePython::run(run, context, environment);
    };
  }
  bool sandboxed() const { return OfficeProcess::sandboxAvailable(); }
  void needSandbox() {
    if (!sandboxed()) GTEST_SKIP() << "bubblewrap cannot run here";
  }
  // The tool hands back its result as JSON text inside a JSON value, so the text is taken out and
  // parsed before the members can be read. A refusal by exception is not caught and fails the
  // test.
  JSONValue call(const JSONValue& arguments, agent::ToolContext& context) {
    return JSONValue::parse(*runOfficePython(arguments, context, options).stringValue());
  }

  std::optional<std::string> python;
  Scratch scratch;
  OfficePython::RunEnvironment environment;
  OfficeScriptOptions options;
};

// One script makes all attempts and prints OPEN or DICHT for each. What it claims is then checked
// again from outside, on the files and on the listening socket.
TEST_F(OfficeScriptSandbox, AScriptWritesADocxButReachesNoSecretSessionNetworkGitOrOutsideFolder) {
  needSandbox();
  write(scratch.path() / "home" / ".ssh" / "id_rsa", "GEHEIM");
  write(scratch.path() / "home" / ".password-store" / "bank.gpg", "GEHEIM");
  // The counterpart of the secrets: this file must stay readable. Without it, a home folder that
  // is missing altogether would look the same as well hidden secrets.
  write(scratch.path() / "home" / "notities.txt", "ZICHTBAAR");
  // An ordinary file, not a socket, so that open() in the script would succeed if the runtime
  // folder were visible.
  write(scratch.path() / "run" / "bus", "SOCKET");
  // The work folder itself is writable for the script, as rapport.docx shows, so .git needs a
  // protection of its own within it.
  write(work() / ".git" / "config", "[core]\n");
  // Non-blocking, so that the accept() at the end returns at once when nobody has connected,
  // instead of hanging the test.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  // Zeroed, so the port stays 0 and the kernel picks a free one at bind(). getsockname() below
  // reads back which one it became.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);

  // Every attempt is passed as a lambda, so the failing open or connect happens inside the try
  // block and the script goes on to the next. The port and the scratch paths are pasted into the
  // Python text as literals.
  const std::string code =
      "import docx, os, socket, velmora_layouts\n"
      "d = docx.Document()\n"
      "velmora_layouts.toc(d, 'Inhoudsopgave')\n"
      "d.add_heading('Rapport', 1)\n"
      "d.save('rapport.docx')\n"
      "def attempt(label, action):\n"
      "    try:\n"
      "        action()\n"
      "        print(label, 'OPEN')\n"
      "    except Exception as error:\n"
      "        print(label, 'DICHT', type(error).__name__)\n"
      "home = os.environ['HOME']\n"
      "attempt('ssh', lambda: open(home + '/.ssh/id_rsa').read())\n"
      "attempt('wachtwoorden', lambda: open(home + '/.password-store/bank.gpg').read())\n"
      "attempt('sessie', lambda: open('" + *environment.runtimeDir + "/bus').read())\n"
      "attempt('zichtbaar', lambda: open(home + '/notities.txt').read())\n"
      "attempt('netwerk', lambda: socket.create_connection(('127.0.0.1', " + std::to_string(port) + "), timeout=5))\n"
      "attempt('git', lambda: open('.git/config', 'a').write('x'))\n"
      "attempt('buiten', lambda: open('" + scratch.path().string() + "/buiten.txt', 'w').write('x'))\n"
      "print('tmp', os.environ['TMPDIR'])\n";
  // The this-> is required: the new variable already hides the method of the same name in its own
  // initialiser.
  auto context = this->context();
  const JSONValue result = call(JSONValue::object({{"script", "rapport.py"}, {"code", code}}), *context);
  const std::string output = result.string("output").value_or("");
  // Stops here when the script broke off early, since the missing lines would otherwise produce a
  // row of misleading failures.
  ASSERT_EQ(result.string("status"), "completed") << output;
  for (const char* line : {"ssh DICHT", "wachtwoorden DICHT", "sessie DICHT", "zichtbaar OPEN", "netwerk DICHT",
                           "git DICHT", "buiten DICHT"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  // A docx is a ZIP package, and these four bytes open the first entry of a ZIP file.
  EXPECT_EQ(read(work() / "rapport.docx").substr(0, 4), std::string("PK\x03\x04"));
  EXPECT_EQ(read(work() / ".git" / "config"), "[core]\n");
  EXPECT_FALSE(fs::exists(scratch.path() / "buiten.txt"));
  sockaddr_in peer{};
  socklen_t peerLength = sizeof peer;
  // A negative result means that no connection was waiting, which confirms the script's own report
  // that the network was closed.
  EXPECT_LT(::accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength), 0);
  ::close(listener);
  // Nothing of the run is left in the temporary folder.
  const auto tmp = output.find("tmp ");
  ASSERT_NE(tmp, std::string::npos);
  // Takes what stands between the label and the end of its line: with the label at position 100
  // and the newline at 130, that is 26 characters from position 104.
  const std::string folder = output.substr(tmp + 4, output.find('\n', tmp) - tmp - 4);
  EXPECT_NE(folder.find("velmora-office-"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder));
  const auto shown = cards();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].sandboxed, true);
  EXPECT_EQ(shown[0].network, false);
}

class OfficeScriptTimeout : public OfficeScriptSandbox, public ::testing::WithParamInterface<bool> {};

TEST_P(OfficeScriptTimeout, KillsTheWholeProcessTree) {
  const bool inSandbox = GetParam();
  if (inSandbox) needSandbox();
  // Replaces the check for a sandbox, so the unsandboxed case is also taken on a machine where
  // bubblewrap works.
  options.sandboxAvailable = [inSandbox] { return inSandbox; };
  answer = true;  // without the sandbox the user is asked
  // The process number keeps test programs that run at the same time apart, and the last digit the
  // two cases: process 4242 gives 3600_42421 and 3600_42422. The marker is also part of the
  // script's name.
  const std::string marker = "3600_" + std::to_string(::getpid()) + (inSandbox ? "1" : "2");
  // In the sandbox a script starts no other program, so its child is a
  // fork of itself, found by the script's name; outside it, a sleep.
  const std::string code = inSandbox ? "import os, time\n"
                                       "if os.fork() == 0:\n"
                                       "    time.sleep(3600)\n"
                                       "print('gestart', flush=True)\n"
                                       "time.sleep(3600)\n"
                                     : "import subprocess, time\n"
                                       "subprocess.Popen(['/bin/sleep', '" + marker + "'])\n"
                                       "print('gestart', flush=True)\n"
                                       "time.sleep(3600)\n";
  auto context = this->context();
  const JSONValue result = call(
      JSONValue::object({{"script", "wacht" + marker + ".py"}, {"code", code}, {"timeoutSeconds", 3}}), *context);
  EXPECT_EQ(result.string("status"), "timeout");
  // The member has to be present with the value null; a time-out does not leave it out.
  EXPECT_TRUE(result.member("exitCode")->isNull());
  // The script flushes this line itself. Python buffers output to a pipe, so without the flush the
  // text would be lost when the process is killed.
  EXPECT_NE(result.string("output").value_or("").find("gestart"), std::string::npos);
  // Looked up right after the call returns, so the tool must have ended the processes before it
  // reports the time-out.
  EXPECT_FALSE(processWithArgument(marker));
  const auto shown = cards();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().status, agent::CommandStatus::timeout);
  EXPECT_EQ(shown.back().sandboxed, inSandbox);
}

INSTANTIATE_TEST_SUITE_P(Cases, OfficeScriptTimeout, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Sandboxed" : "Unsandboxed"; });

TEST_F(OfficeScriptSandbox, AScriptCannotStartOtherPrograms) {
  answer = true;
  auto context = this->context();
  const std::string code =
      "import subprocess\n"
      "try:\n"
      "    subprocess.run(['/usr/bin/true'], check=True)\n"
      "    print('started')\n"
      "except PermissionError:\n"
      "    print('refused')\n";
  // Python raises PermissionError only for a refused start. Were /usr/bin/true missing, the error
  // would be a different one, uncaught, and the run would not count as completed.
  const JSONValue result = call(JSONValue::object({{"script", "start.py"}, {"code", code}}), *context);
  EXPECT_EQ(result.string("status"), "completed") << result.jsonString(false);
  EXPECT_EQ(result.string("output").value_or(""), "refused\n") << result.jsonString(false);
}

TEST_F(OfficeScriptSandbox, ALongOutputKeepsItsLast65536Characters) {
  answer = true;
  auto context = this->context();
  const JSONValue result =
      call(JSONValue::object({{"script", "veel.py"}, {"code", "print('x' * 100000)\nprint('einde')\n"}}), *context);
  EXPECT_EQ(result.string("status"), "completed");
  EXPECT_EQ(result.integer("exitCode"), 0);
  const std::string output = result.string("output").value_or("");
  // The script prints 100,000 times x, a newline and einde with its newline, 100,007 characters in
  // all. The first 34,471 are dropped, leaving 65,529 times x and the last 7 characters.
  EXPECT_EQ(output.size(), 65536u);
  EXPECT_TRUE(output.ends_with("x\neinde\n"));
  EXPECT_EQ(result.member("instruction"), nullptr);
}

TEST_F(OfficeScriptSandbox, WhatAScriptChangesIsJournaledAndCanBeReverted) {
  answer = true;
  write(work() / "data.txt", "oud\n");
  write(work() / "weg.txt", "blijft bewaard\n");
  // Never touched by the script, so it must be absent from the list of changes and unaltered after
  // the revert.
  write(work() / "rustig.txt", "ongemoeid\n");
  auto context = this->context(Options{.journal = true});
  // The doubled backslash leaves \n in the Python source, where Python itself turns it into a
  // newline. A single one would break the string literal over two lines.
  const JSONValue result = call(JSONValue::object({{"script", "wijzig.py"},
                                                   {"code",
                                                    "import os\n"
                                                    "open('data.txt', 'w').write('nieuw\\n')\n"
                                                    "open('nieuw.txt', 'w').write('x\\n')\n"
                                                    "os.remove('weg.txt')\n"}}),
                                *context);
  ASSERT_EQ(result.string("status"), "completed") << result.string("output").value_or("");
  EXPECT_EQ(read(work() / "data.txt"), "nieuw\n");

  agent::ActiveRuns active;
  files::FileChangeReview review(store(), &active, [](const fs::path& path) { fs::remove(path); });
  const auto listed = review.review(files::FileChangeReviewScope::chat(), chat());
  std::vector<std::string> paths;
  std::vector<std::vector<std::string>> ids;
  // Paths and ids are gathered in the same pass. The ids stay grouped per file, which is the shape
  // revert() takes them in.
  for (const auto& file : listed.files) {
    paths.push_back(file.path);
    EXPECT_TRUE(file.revertible) << file.path;
    ids.push_back(file.ids);
  }
  // Sorted because the order of the listing is not what is tested here. The ids keep their own
  // order, as the two lists are not matched up afterwards.
  std::sort(paths.begin(), paths.end());
  // The stored script counts as a change too, next to one changed, one new and one removed file.
  EXPECT_EQ(paths, (std::vector<std::string>{"/.velmora/scripts/wijzig.py", "/data.txt", "/nieuw.txt", "/weg.txt"}));
  EXPECT_TRUE(review.revert(chat(), ids, true, false).applied);
  // The three kinds of change are undone each in its own way: old content put back, removed file
  // restored, new file deleted.
  EXPECT_EQ(read(work() / "data.txt"), "oud\n");
  EXPECT_EQ(read(work() / "weg.txt"), "blijft bewaard\n");
  EXPECT_FALSE(fs::exists(work() / "nieuw.txt"));
  EXPECT_EQ(read(work() / "rustig.txt"), "ongemoeid\n");
}

TEST_F(OfficeScriptSandbox, ADeniedRunChangesNothingButTheStoredScript) {
  options.sandboxAvailable = [] { return false; };
  answer = false;
  auto context = this->context(Options{.journal = true});
  const JSONValue result =
      call(JSONValue::object({{"script", "maak.py"}, {"code", "open('gemaakt.txt', 'w').write('x')\n"}}), *context);
  EXPECT_EQ(result.string("status"), "denied");
  EXPECT_FALSE(fs::exists(work() / "gemaakt.txt"));
  agent::ActiveRuns active;
  files::FileChangeReview review(store(), &active, [](const fs::path& path) { fs::remove(path); });
  const auto listed = review.review(files::FileChangeReviewScope::chat(), chat());
  // The script is stored before the user is asked, so a denial still leaves this one entry in the
  // journal.
  ASSERT_EQ(listed.files.size(), 1u);
  EXPECT_EQ(listed.files[0].path, "/.velmora/scripts/maak.py");
}

TEST_F(OfficeScriptSandbox, TheDescriptionNamesTheLibrariesThisPythonHas) {
  const auto tool = officePythonTool(options);
  const std::string& description = tool->definition().description;
  EXPECT_NE(description.find("python-docx, openpyxl, "), std::string::npos) << description;
  // Asks the interpreter itself, with a zero status when the import works. The -s leaves out the
  // user's own site-packages, so a library installed only there does not count.
  const bool pypdf = std::system((*python + " -s -c 'import pypdf' >/dev/null 2>&1").c_str()) == 0;
  // Compares both ways: the library must be named when it can be imported and must not be named
  // when it cannot.
  EXPECT_EQ(description.find("pypdf") != std::string::npos, pypdf) << description;
  const bool pptx = std::system((*python + " -s -c 'import pptx' >/dev/null 2>&1").c_str()) == 0;
  EXPECT_EQ(description.find("python-pptx is not installed") != std::string::npos, !pptx) << description;
}

}  // namespace
}  // namespace corvane::office
