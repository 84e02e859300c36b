// The tool run_office_python: its refusals as a table, the stored script,
// and real runs of the machine's Python inside the command sandbox (skipped
// only when bubblewrap or the Python libraries are missing here).
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/core/uuid.h"
#include "corvane/files/file_change_review.h"
#include "corvane/office/scripts/office_python.h"
#include "corvane/office/scripts/office_sandbox.h"
#include "../tools/office_tool_fixture.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;

// The refusals are compared word for word with what the tool throws, so a change of wording there
// has to be made here as well. This one is for a call with code, where script must be a bare file
// name.
const std::string kName = "Geef een scriptnaam zoals maak_presentatie.py (letters, cijfers, _ - .).";
// For a call without code, where script points to an existing file and must be a path from the
// work folder with a leading slash.
const std::string kPath =
    "Gebruik een .py-pad in de werkmap met letters, cijfers, spaties, _ - . ( ), bijvoorbeeld /analyse.py.";

std::optional<std::string> officePython() {
  const auto path = OfficePython::interpreter();
  return path;
}

// Replaces the interpreter, the sandbox check and the executor, so the rules before a run can be
// tested without starting a process. What would have been run is kept in runs.
class OfficeScriptTool : public ::testing::Test, public testing::OfficeToolFixture {
 protected:
  OfficeScriptTool() {
    // Only a text to be found again in the recorded argv; the executor below starts nothing, so it
    // need not exist on the machine.
    options.pythonInterpreter = [] { return std::optional<std::string>("/usr/bin/python3"); };
    options.sandboxAvailable = [] { return true; };
    options.pythonExecutor = [this](const OfficePythonRun& run, agent::ToolContext&) {
      runs.push_back(run);
      return OfficePythonResult{"completed", 0, "ok"};
    };
  }

  JSONValue call(const JSONValue& arguments, agent::ToolContext& context) {
    return JSONValue::parse(OfficePython::runOfficePython(arguments, context, options));
  }
  // Gives the message of the exception, or an empty text when the tool did not refuse. An
  // unexpected run therefore shows up as a mismatch with the expected message.
  std::string refusal(const JSONValue& arguments, agent::ToolContext& context) {
    try {
      OfficePython::runOfficePython(arguments, context, options);
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }

  // One entry for each run that got as far as the executor, in order of the calls. Empty means
  // that the tool stopped earlier.
  std::vector<OfficePythonRun> runs;
};

// One row of the table. An empty message means that the call must lead to a run, and only then is
// scriptPath looked at.
struct RefusalCase {
  // Becomes part of the test's name, so it may hold only letters and digits and must be unique in
  // the table.
  const char* name;
  // Prepares the work folder before the call; nullptr when an empty folder will do.
  std::function<void(const fs::path& work)> setup;
  // A function instead of a value, so the JSON is built inside the test that needs it and not for
  // all rows while the program starts.
  std::function<JSONValue()> arguments;
  std::string message;  // "" for a run
  std::string scriptPath;
};

JSONValue args(const char* json) { return JSONValue::parse(json); }

// Has to stand below kName and kPath: the rows copy these strings during start-up, and globals of
// one file are initialised from top to bottom. The length rows show that the limit of 80 leaves
// out the extension: 80 letters plus .py pass, 81 are refused.
const RefusalCase kCases[] = {
    {"NoScript", nullptr, [] { return args(R"j({"code":"print(1)"})j"); }, kName, ""},
    {"ScriptNotAString", nullptr, [] { return args(R"j({"script":5,"code":"print(1)"})j"); }, kName, ""},
    {"TextThatIsNoJSON", nullptr, [] { return JSONValue("maak.py"); }, kName, ""},
    {"ArgumentsAsJSONText", nullptr, [] { return JSONValue(R"j({"script":"maak.py","code":"print(1)"})j"); }, "",
     ".velmora/scripts/maak.py"},
    {"EightyCharacters", nullptr,
     [] { return JSONValue::object({{"script", std::string(80, 'a') + ".py"}, {"code", ""}}); }, "",
     ".velmora/scripts/" + std::string(80, 'a') + ".py"},
    {"EightyOneCharacters", nullptr,
     [] { return JSONValue::object({{"script", std::string(81, 'a') + ".py"}, {"code", ""}}); }, kName, ""},
    {"UnicodeLetters", nullptr, [] { return args(R"j({"script":"überzicht-2024.py","code":""})j"); }, "",
     ".velmora/scripts/überzicht-2024.py"},
    {"CapitalExtension", nullptr, [] { return args(R"j({"script":"maak.PY","code":""})j"); }, kName, ""},
    {"SubFolder", nullptr, [] { return args(R"j({"script":"map/maak.py","code":""})j"); }, kName, ""},
    {"ScriptsFolderWithoutSlash", nullptr, [] { return args(R"j({"script":".velmora/scripts/maak.py","code":""})j"); },
     kName, ""},
    {"ScriptsFolderPrefixDropped", nullptr,
     [] { return args(R"j({"script":"/.velmora/scripts/maak.py","code":""})j"); }, "", ".velmora/scripts/maak.py"},
    {"CodeTooLong", nullptr,
     [] { return JSONValue::object({{"script", "a.py"}, {"code", std::string(400'001, 'x')}}); },
     "Het script is langer dan 400.000 tekens.", ""},
    {"CodeAtTheLimitInCombinedCharacters", nullptr,
     [] {
       std::string code;
       // An e followed by a combining acute accent: three bytes and two code points, but one
       // character to a reader. The text grows to 1,200,000 bytes and must still pass, so the
       // limit of 400,000 has to count combined characters.
       for (int i = 0; i < 400'000; ++i) code += "e\xCC\x81";
       return JSONValue::object({{"script", "a.py"}, {"code", code}});
     },
     "", ".velmora/scripts/a.py"},
    {"VelmoraIsAFile", [](const fs::path& work) { testing::OfficeToolFixture::write(work / ".velmora", "x"); },
     [] { return args(R"j({"script":"a.py","code":""})j"); },
     ".velmora is geen gewone map; de app schrijft daar geen script.", ""},
    {"ScriptsIsALink",
     [](const fs::path& work) {
       fs::create_directories(work / ".velmora");
       fs::create_directories(work / "elders");
       // The link leads to a real folder inside the work folder and is refused all the same; a
       // link is enough, wherever it points.
       fs::create_directory_symlink(work / "elders", work / ".velmora" / "scripts");
     },
     [] { return args(R"j({"script":"a.py","code":""})j"); },
     ".velmora/scripts is geen gewone map; de app schrijft daar geen script.", ""},
    {"ScriptIsALink",
     [](const fs::path& work) {
       testing::OfficeToolFixture::write(work / "doel.py", "print('doel')");
       fs::create_directories(work / ".velmora" / "scripts");
       // The target exists and is a valid script, so the refusal comes from the link itself.
       // Writing through it would change doel.py instead of the stored script.
       fs::create_symlink(work / "doel.py", work / ".velmora" / "scripts" / "a.py");
     },
     [] { return args(R"j({"script":"a.py","code":"print(2)"})j"); },
     "Het script is een symbolische koppeling; die wordt niet overschreven.", ""},
    {"ExistingWithoutSlash", nullptr, [] { return args(R"j({"script":"analyse.py"})j"); }, kPath, ""},
    {"ExistingWithDotDot", nullptr, [] { return args(R"j({"script":"/map/../analyse.py"})j"); }, kPath, ""},
    {"ExistingInGit", nullptr, [] { return args(R"j({"script":"/.git/hooks.py"})j"); }, kPath, ""},
    {"ExistingNotPython", nullptr, [] { return args(R"j({"script":"/analyse.txt"})j"); }, kPath, ""},
    {"ExistingMissing", nullptr, [] { return args(R"j({"script":"/weg.py"})j"); },
     "/weg.py bestaat niet; geef de code mee in code.", ""},
    {"ExistingIsAFolder", [](const fs::path& work) { fs::create_directories(work / "map.py"); },
     [] { return args(R"j({"script":"/map.py"})j"); }, "/map.py bestaat niet; geef de code mee in code.", ""},
    {"CodeNullRunsAnExistingScript", nullptr, [] { return args(R"j({"script":"/weg.py","code":null})j"); },
     "/weg.py bestaat niet; geef de code mee in code.", ""},
    {"ExistingWithSpacesAndParentheses",
     [](const fs::path& work) { testing::OfficeToolFixture::write(work / "Mijn map (2)" / "a b.py", "print(1)"); },
     [] { return args(R"j({"script":"/Mijn map (2)/a b.py"})j"); }, "", "Mijn map (2)/a b.py"},
};

class OfficeScriptRefusals : public OfficeScriptTool, public ::testing::WithParamInterface<RefusalCase> {};

// Runs each row in one of two ways: an accepted call must reach the executor exactly once with the
// right path, a refused one must throw its exact message and never reach it.
TEST_P(OfficeScriptRefusals, RefusedInOrderOrRunWithItsScriptPath) {
  const RefusalCase& c = GetParam();
  // An empty function would throw when called, hence the test. The preparation has to come before
  // the call, because the tool inspects the folder as it finds it.
  if (c.setup) c.setup(work());
  // Inside this initialiser the bare name would mean the new variable, so the method needs this->.
  auto context = this->context();
  if (c.message.empty()) {
    const JSONValue result = call(c.arguments(), *context);
    // An ASSERT, because the lines below index runs[0] and may not go on with an empty list.
    ASSERT_EQ(runs.size(), 1u);
    // The script is passed relative to the work folder, without a leading slash. The -s keeps the
    // user's own site-packages out of the run.
    EXPECT_EQ(runs[0].argv, (std::vector<std::string>{"/usr/bin/python3", "-s", c.scriptPath}));
    EXPECT_EQ(runs[0].workspace, work());
    // The result names the same file with a slash in front: .velmora/scripts/a.py in argv becomes
    // /.velmora/scripts/a.py here.
    EXPECT_EQ(result.string("script"), "/" + c.scriptPath);
    EXPECT_EQ(result.string("status"), "completed");
  } else {
    EXPECT_EQ(refusal(c.arguments(), *context), c.message);
    EXPECT_TRUE(runs.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OfficeScriptRefusals, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Settles which refusal wins when several apply, by making more than one thing wrong at the same
// time.
TEST_F(OfficeScriptTool, NoInterpreterAndNoWorkFolderComeFirst) {
  auto without = this->context(Options{.workspace = false});
  EXPECT_EQ(refusal(args(R"j({"script":"a.py","code":""})j"), *without),
            "Er is geen actieve werkmap; kies eerst een map voor dit gesprek.");
  options.pythonInterpreter = [] { return std::optional<std::string>(); };
  // The work folder is still missing and the arguments are empty, yet the message is about Python.
  // The interpreter is therefore checked before the folder and the script name.
  EXPECT_EQ(refusal(args(R"j({})j"), *without), "De Python van de app ontbreekt in deze installatie.");
}

// Calls the tool twice with code under one name and then once without code, so the third call has
// to find what the second one stored.
TEST_F(OfficeScriptTool, StoredCodeReplacesTheEarlierVersionAndStaysForALaterRun) {
  auto context = this->context();
  call(args(R"j({"script":"maak.py","code":"print('een')"})j"), *context);
  call(args(R"j({"script":"maak.py","code":"print('twee')"})j"), *context);
  EXPECT_EQ(read(work() / ".velmora" / "scripts" / "maak.py"), "print('twee')");
  // Without code the path needs its leading slash; the same text without it would be refused with
  // kPath.
  const JSONValue again = call(args(R"j({"script":"/.velmora/scripts/maak.py"})j"), *context);
  EXPECT_EQ(again.string("script"), "/.velmora/scripts/maak.py");
  ASSERT_EQ(runs.size(), 3u);
  // The run gets the path without the slash that the caller gave, the same form as for freshly
  // stored code.
  EXPECT_EQ(runs[2].argv.back(), ".velmora/scripts/maak.py");
}

TEST_F(OfficeScriptTool, AStoppedTurnWritesNoScript) {
  auto context = this->context();
  std::stop_source stop;
  context->setStopToken(stop.get_token());
  // The token shares its state with the source, so a stop requested after the token was handed
  // over is still seen by the call below.
  stop.request_stop();
  EXPECT_THROW(OfficePython::runOfficePython(args(R"j({"script":"maak.py","code":"print(1)"})j"), *context, options),
               std::exception);
  // The stop has to be noticed before the script is stored, not just before it is run.
  EXPECT_FALSE(fs::exists(work() / ".velmora" / "scripts" / "maak.py"));
  EXPECT_TRUE(runs.empty());
}

// ---- Real runs

// A folder outside the temporary folder: the sandbox gives the script an
// empty /tmp of its own, so what it must not see has to lie elsewhere.
class Scratch {
 public:
  // The random name keeps tests that run at the same time out of each other's folder. This class
  // knows no fallback, so the macro has to name a writable folder outside /tmp.
  Scratch() : path_(fs::path(OFFICE_SCRIPT_SCRATCH) / core::randomUuid()) { fs::create_directories(path_); }
  ~Scratch() {
    std::error_code ignored;
    // Reports a failure through the error code, because an exception thrown from a destructor
    // would end the program.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Tells whether a running process has the marker in one of its arguments. A process that was
// killed but not yet reaped has an empty command line in /proc and is not found.
bool processWithArgument(const std::string& marker) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    // Only the entries that start with a digit are processes. The cast avoids passing a negative
    // char to isdigit, which is undefined.
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    const std::string cmdline = testing::OfficeToolFixture::read(fs::path("/proc") / entry->d_name / "cmdline");
    if (cmdline.find(marker) != std::string::npos) found = true;
  }
  ::closedir(proc);
  return found;
}

class OfficeScriptRun : public OfficeScriptTool {
 protected:
  void SetUp() override {
    python = officePython();
    // Leaves SetUp and skips the test body, so the options are never used with an empty
    // interpreter.
    if (!python) GTEST_SKIP() << "no Python with python-docx and openpyxl here";
    options.pythonInterpreter = [this] { return python; };
    // The home and runtime folder lie in the scratch folder, so the tests can place files there as
    // bait and leave the user's own alone.
    environment.home = (scratch.path() / "home").string();
    environment.runtimeDir = (scratch.path() / "run").string();
    environment.lang = "C.UTF-8";
    options.pythonExecutor = [this](const OfficePythonRun& run, agent::ToolContext& context) {
      // Recorded before the start, so a run that fails or times out is in the list too.
      runs.push_back(run);
      return OfficePython::run(run, context, environment);
    };
  }
  void needSandbox() {
    if (!OfficeSandbox::isAvailable()) GTEST_SKIP() << "bubblewrap cannot run here";
  }

  std::optional<std::string> python;
  Scratch scratch;
  OfficePython::RunEnvironment environment;
};

TEST_F(OfficeScriptRun, InTheSandboxAScriptWritesADocxButReachesNoSecretNetworkOrGit) {
  needSandbox();
  write(scratch.path() / "home" / ".ssh" / "id_rsa", "GEHEIM");
  // Must stay readable, to show that the secrets are hidden one by one and that the home folder as
  // a whole is still there.
  write(scratch.path() / "home" / "notities.txt", "ZICHTBAAR");
  write(scratch.path() / "run" / "bus", "SOCKET");
  write(work() / ".git" / "config", "[core]\n");
  // A listener on the loopback interface the script must not reach.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  // The port stays 0, which makes the kernel choose a free one; getsockname() fetches the number
  // that goes into the script.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);

  // The home folder is written into the script as its path on the machine, so the sandbox has to
  // show it at that same place for the visible file to open. Each attempt catches its own
  // exception, so one refusal does not keep the others from being tried.
  const std::string code =
      "import docx, os, socket, velmora_layouts\n"
      "d = docx.Document()\n"
      "velmora_layouts.toc(d)\n"
      "d.add_heading('Rapport', 1)\n"
      "d.add_paragraph('Hallo')\n"
      "d.save('rapport.docx')\n"
      "def attempt(label, action):\n"
      "    try:\n"
      "        action()\n"
      "        print(label, 'OPEN')\n"
      "    except Exception as error:\n"
      "        print(label, 'DICHT', type(error).__name__)\n"
      "home = '" + environment.home + "'\n"
      "attempt('geheim', lambda: open(home + '/.ssh/id_rsa').read())\n"
      "attempt('sessie', lambda: open('" + *environment.runtimeDir + "/bus').read())\n"
      "attempt('zichtbaar', lambda: open(home + '/notities.txt').read())\n"
      "attempt('netwerk', lambda: socket.create_connection(('127.0.0.1', " + std::to_string(port) + "), timeout=5))\n"
      "attempt('git', lambda: open('.git/config', 'a').write('x'))\n"
      "attempt('buiten', lambda: open('" + scratch.path().string() + "/buiten.txt', 'w').write('x'))\n"
      "print('tmp', os.environ['TMPDIR'])\n";
  auto context = this->context();
  const JSONValue result = call(JSONValue::object({{"script", "rapport.py"}, {"code", code}}), *context);
  const std::string output = result.string("output").value_or("");
  // The checks below search the output for lines that a script broken off early would not have
  // printed, so the test ends here in that case.
  ASSERT_EQ(result.string("status"), "completed") << output;
  EXPECT_EQ(result.integer("exitCode"), 0);
  // A successful run carries no instruction member at all, unlike a failed, denied or timed-out
  // one.
  EXPECT_EQ(result.member("instruction"), nullptr);
  for (const char* line : {"geheim DICHT", "sessie DICHT", "zichtbaar OPEN", "netwerk DICHT", "git DICHT",
                           "buiten DICHT"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  EXPECT_EQ(read(work() / "rapport.docx").substr(0, 4), std::string("PK\x03\x04"));
  // Entry names stand uncompressed in a ZIP file, so the main part of the document can be found in
  // the raw bytes without unpacking.
  EXPECT_NE(read(work() / "rapport.docx").find("word/document.xml"), std::string::npos);
  // Checked on the file itself, since the script's own report says only that an exception was
  // raised.
  EXPECT_EQ(read(work() / ".git" / "config"), "[core]\n");
  EXPECT_FALSE(fs::exists(scratch.path() / "buiten.txt"));
  sockaddr_in peer{};
  socklen_t peerLength = sizeof peer;
  // Fails at once when no connection is waiting. A positive result would mean that the script got
  // through to the machine's loopback interface.
  EXPECT_LT(::accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength), 0);
  ::close(listener);
  // The run's temporary folder is gone.
  const auto tmp = output.find("tmp ");
  ASSERT_NE(tmp, std::string::npos);
  // Cuts the folder out of its line, skipping the four characters of the label and stopping before
  // the newline.
  const std::string folder = output.substr(tmp + 4, output.find('\n', tmp) - tmp - 4);
  EXPECT_NE(folder.find("velmora-office-"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder));

  // Shown as a local command: running with automatic approval, then done.
  const auto shown = cards();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].status, agent::CommandStatus::running);
  // This value says that no question was put to the user, because the sandbox was there.
  EXPECT_EQ(shown[0].approval, agent::DesktopCommand::Approval::sandboxAuto);
  EXPECT_EQ(shown[0].sandboxed, true);
  EXPECT_EQ(shown[0].network, false);
  // The card shows a fixed short name for the interpreter and leaves out its real path and the -s
  // option.
  EXPECT_EQ(shown[0].command, "velmora-python .velmora/scripts/rapport.py");
  EXPECT_EQ(shown[1].status, agent::CommandStatus::completed);
  EXPECT_EQ(shown[1].exitCode, 0);
  // Both cards carry one id, so the second is a new state of the same command and not a second
  // command.
  EXPECT_EQ(shown[0].id, shown[1].id);
}

class OfficeScriptTimeout : public OfficeScriptRun, public ::testing::WithParamInterface<bool> {};

TEST_P(OfficeScriptTimeout, KillsTheWholeTreeAndReportsNoExitCode) {
  const bool sandboxed = GetParam();
  if (sandboxed) needSandbox();
  // Fixes the answer of the sandbox check for this case, whatever the machine itself offers.
  options.sandboxAvailable = [sandboxed] { return sandboxed; };
  answer = true;  // without the sandbox the user is asked
  // Serves as a text to search for and as a number of seconds for sleep. Process 4242 gives
  // 3600.42421 in the sandboxed case and 3600.42422 in the other, so the two cannot be mistaken
  // for each other.
  const std::string marker = "3600." + std::to_string(::getpid()) + (sandboxed ? "1" : "2");
  // Popen does not wait for its child, so ending only the interpreter would leave the sleep
  // running. The flush is needed because buffered output would be lost when the process is killed.
  const std::string code =
      "import subprocess, sys, time\n"
      "subprocess.Popen(['/bin/sleep', '" + marker + "'])\n"
      "print('gestart', flush=True)\n"
      "time.sleep(3600)\n";
  auto context = this->context();
  const JSONValue result =
      call(JSONValue::object({{"script", "wacht.py"}, {"code", code}, {"timeoutSeconds", 3}}), *context);
  EXPECT_EQ(result.string("status"), "timeout");
  // The member is there, but null: the caller is not given a number for a script that did not end
  // by itself.
  EXPECT_TRUE(result.member("exitCode")->isNull());
  EXPECT_EQ(result.string("instruction"), "Do not retry unless the user asks.");
  EXPECT_NE(result.string("output").value_or("").find("gestart"), std::string::npos);
  // There is no waiting before this check, so the whole tree has to be gone by the time the tool
  // returns.
  EXPECT_FALSE(processWithArgument(marker));
  const auto shown = cards();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().status, agent::CommandStatus::timeout);
  // The card does hold a number, although the result for the caller gives null; the two are filled
  // separately.
  EXPECT_EQ(shown.back().exitCode, 9);
  EXPECT_EQ(shown.back().sandboxed, sandboxed);
}

INSTANTIATE_TEST_SUITE_P(Cases, OfficeScriptTimeout, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Sandboxed" : "Unsandboxed"; });

// With the sandbox reported as missing, the tool has to ask, and the fixture answers no.
TEST_F(OfficeScriptRun, WithoutASandboxTheUserDecidesAndADenialRunsNothing) {
  options.sandboxAvailable = [] { return false; };
  answer = false;
  auto context = this->context();
  const JSONValue result =
      call(args(R"j({"script":"maak.py","code":"open('gemaakt.txt','w').write('x')"})j"), *context);
  // Compares the complete text, so an extra member, another order of the members or a missing null
  // is noticed too. The two raw strings are joined into one by the compiler.
  EXPECT_EQ(result.jsonString(false),
            R"j({"exitCode":null,"instruction":"Do not retry unless the user asks.","output":"",)j"
            R"j("script":"/.velmora/scripts/maak.py","status":"denied"})j");
  EXPECT_FALSE(fs::exists(work() / "gemaakt.txt"));
  // Storing the script comes before the question, so the file remains after a denial and can be
  // run later by its path.
  EXPECT_TRUE(fs::exists(work() / ".velmora" / "scripts" / "maak.py"));
  const auto shown = cards();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].status, agent::CommandStatus::approval);
  // Without the sandbox nothing cuts the script off from the network, and the question to the user
  // has to show that.
  EXPECT_EQ(shown[0].network, true);
  EXPECT_EQ(shown[0].sandboxed, false);
  EXPECT_EQ(shown[1].status, agent::CommandStatus::denied);
  // The command never started, yet its card must be closed with an end time.
  EXPECT_TRUE(shown[1].endedAt.has_value());
}

TEST_F(OfficeScriptRun, AFailingScriptReportsItsStatusAndTheEndOfItsOutput) {
  // Replaces the fixed yes of the base class by the real check, so the test also runs without
  // bubblewrap; the user's yes below then covers the question.
  options.sandboxAvailable = [] { return OfficeSandbox::isAvailable(); };
  answer = true;
  auto context = this->context();
  // The \n in this raw string are JSON escapes, which become line breaks in the script when the
  // arguments are parsed.
  const JSONValue result = call(
      args(R"j({"script":"fout.py","code":"import sys\nprint('x' * 100000)\nprint('einde')\nsys.exit(2)"})j"), *context);
  EXPECT_EQ(result.string("status"), "failed");
  EXPECT_EQ(result.integer("exitCode"), 2);
  const std::string output = result.string("output").value_or("");
  // The script prints 100,007 characters, more than the limit, so the output must be exactly as
  // long as the limit allows. All of them are ASCII, which makes bytes and characters the same
  // number.
  EXPECT_EQ(output.size(), OfficePython::kMaxOutputCharacters);
  // It is the beginning that is dropped, so the last lines, where Python prints its error
  // messages, are kept.
  EXPECT_TRUE(output.ends_with("x\neinde\n"));
  // A failure invites another attempt with a better script, whereas a denial or a time-out tells
  // the caller not to retry.
  EXPECT_NE(result.string("instruction").value_or("").find("Fix the script"), std::string::npos);
}

TEST_F(OfficeScriptRun, WhatAScriptChangesIsJournaledAndCanBeReverted) {
  options.sandboxAvailable = [] { return OfficeSandbox::isAvailable(); };
  answer = true;
  write(work() / "data.txt", "oud\n");
  write(work() / "weg.txt", "blijft bewaard\n");
  // The control: the script leaves it alone, so it may not appear among the changes.
  write(work() / "rustig.txt", "ongemoeid\n");
  auto context = this->context(Options{.journal = true});
  // There are two layers of escapes here. A single \n becomes a line break in the script, while
  // the doubled one reaches Python as \n inside a string literal.
  const JSONValue result = call(args(R"j({"script":"wijzig.py","code":)j"
                                     R"j("import os\nopen('data.txt','w').write('nieuw\\n')\n)j"
                                     R"j(open('nieuw.txt','w').write('x\\n')\nos.remove('weg.txt')\n"})j"),
                                *context);
  ASSERT_EQ(result.string("status"), "completed") << result.string("output").value_or("");
  EXPECT_EQ(read(work() / "data.txt"), "nieuw\n");

  agent::ActiveRuns active;
  files::FileChangeReview review(store(), &active, [](const fs::path& path) { fs::remove(path); });
  const auto listed = review.review(files::FileChangeReviewScope::chat(), chat());
  std::vector<std::string> paths;
  std::vector<std::vector<std::string>> ids;
  for (const auto& file : listed.files) {
    paths.push_back(file.path);
    // Each listed file must be open to being undone, including the removed one, whose content
    // therefore has to be kept outside the work folder's own copy.
    EXPECT_TRUE(file.revertible) << file.path;
    ids.push_back(file.ids);
  }
  std::sort(paths.begin(), paths.end());
  // The list was sorted first, so only its content counts: the stored script and the three files
  // the script touched, without rustig.txt.
  EXPECT_EQ(paths, (std::vector<std::string>{"/.velmora/scripts/wijzig.py", "/data.txt", "/nieuw.txt", "/weg.txt"}));
  EXPECT_TRUE(review.revert(chat(), ids, true, false).applied);
  EXPECT_EQ(read(work() / "data.txt"), "oud\n");
  EXPECT_EQ(read(work() / "weg.txt"), "blijft bewaard\n");
  // Undoing the creation of a file means deleting it again.
  EXPECT_FALSE(fs::exists(work() / "nieuw.txt"));
  EXPECT_EQ(read(work() / "rustig.txt"), "ongemoeid\n");
}

// Needs no interpreter and no bubblewrap, as it only looks at the list of paths worked out from a
// profile.
TEST(OfficeSandboxHidden, SecretStoresAndTheRuntimeFolderButNeverTheWorkFolder) {
  Scratch scratch;
  const fs::path home = scratch.path() / "home";
  // The folders have to exist, because fs::canonical() below throws for a path that does not.
  fs::create_directories(home / ".ssh");
  fs::create_directories(home / ".gnupg");
  fs::create_directories(scratch.path() / "run");
  fs::create_directories(home / "werk");
  // The work folder lies inside the home folder here, but outside the two secret stores, so both
  // must be hidden.
  OfficeSandbox::Profile profile{(home / "werk").string(), "/tmp", std::nullopt, home.string(),
                                 (scratch.path() / "run").string()};
  const auto hidden = OfficeSandbox::hiddenPaths(profile);
  const auto has = [&](const fs::path& p) {
    // The list is searched for the resolved path, so a symbolic link somewhere above the scratch
    // folder does not make the comparison fail.
    return std::find(hidden.begin(), hidden.end(), fs::canonical(p).string()) != hidden.end();
  };
  EXPECT_TRUE(has(home / ".ssh"));
  EXPECT_TRUE(has(home / ".gnupg"));
  EXPECT_TRUE(has(scratch.path() / "run"));
  // A work folder inside .ssh takes .ssh off the list.
  profile.workspace = (home / ".ssh").string();
  const auto inside = OfficeSandbox::hiddenPaths(profile);
  EXPECT_EQ(std::find(inside.begin(), inside.end(), fs::canonical(home / ".ssh").string()), inside.end());
}

}  // namespace
}  // namespace corvane::office
