/*
 * Tests the running of Python scripts that make office documents, from the JSON arguments of a
 * call to the JSON text that comes back. One fixture builds a temporary workspace, a context and
 * fake options whose executor records the run and returns a prepared answer, so checks on
 * arguments need no process. A derived fixture uses the interpreter found on the machine and skips
 * its tests where that or the sandbox is absent. Both share the policy, the approval center and
 * the recorded command states; the event callback answers approval requests while a call is in
 * progress, so policy and answer must be set before it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/renderers/office_process.h"
#include "corvane/office/scripts/office_python.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;

// An absent code stands for a call that runs an existing file, where there is no script text to
// inspect.
struct TocCase {
  // Becomes the last part of the test name, so it must be unique in the table and hold only
  // characters that gtest accepts.
  const char* name;
  std::optional<std::string> code;
  bool advised;
};

class TocInstruction : public ::testing::TestWithParam<TocCase> {};

// Only the presence of advice is compared, so its wording can change without touching this table.
TEST_P(TocInstruction, AdvisesARealField) {
  EXPECT_EQ(OfficePython::tocInstruction(GetParam().code).has_value(), GetParam().advised);
}

// Advice needs lowercase docx in the code, a quoted text that is exactly a contents heading in any
// letter case, and no real field. 'Inhoudsopgave:' fails on its colon, and add_toc( does not count
// as a call of toc. The four backslashes reach the checked Python text as two.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TocInstruction,
    ::testing::Values(
        TocCase{"NoCode", std::nullopt, false},
        TocCase{"UsesTheHelper", "import docx\ndoc.add_heading('Inhoudsopgave')\nvelmora_layouts.toc(doc, \"Inhoudsopgave\")", false},
        TocCase{"TypesItsOwn", "from docx import Document\ndoc.add_heading(\"Table Of Contents\")", true},
        TocCase{"ColonInside", "import docx\ndoc.add_heading('Inhoudsopgave:')", false},
        TocCase{"FieldByHand", "import docx\nh = 'Inhoud'\ninstr = 'TOC \\\\o'", false},
        TocCase{"AddTocIsNoToc", "import docx\nh = 'contents'\nadd_toc(doc)", true},
        TocCase{"Presentation", "import pptx\nslide.title = 'Contents'", false},
        TocCase{"CapitalsOnly", "import DOCX\nh = 'Inhoud'", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The fake options and the event callback capture this, so neither may be used after the fixture
// is gone.
class OfficeScripts : public ::testing::Test {
 protected:
  // canonical needs an existing folder and resolves links in the temporary path. The folder exists
  // by then because dir is declared before work and is therefore constructed first.
  OfficeScripts() : work(fs::canonical(dir.path())) {
    fake.pythonInterpreter = [] { return std::optional<std::string>("/usr/bin/python3"); };
    fake.sandboxAvailable = [] { return true; };
    // Keeps a copy of the run and returns the answer as it stands at that moment, so a test can
    // change answer between two calls.
    fake.pythonExecutor = [this](const OfficePythonRun& run, agent::ToolContext&) {
      runs.push_back(run);
      return answer;
    };
  }

  // Makes a fresh context for each call over the shared store and approvals. Without a workspace
  // the context gets an empty optional, which is how the refusal for a missing folder is reached.
  std::unique_ptr<agent::ToolContext> context(agent::CommandAdminPolicy commandPolicy = {}, bool withWorkspace = true) {
    return std::make_unique<agent::ToolContext>(
        agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "nl", false,
        withWorkspace ? std::optional<agent::Workspace>(agent::Workspace(work)) : std::nullopt, store, nullptr,
        std::nullopt, commandPolicy, approvals, agent::ThreadState{}, [this](agent::AgentEvent event) {
          // Events of other kinds give a null pointer here and are ignored, as are command events
          // that carry no state.
          const auto* command = event.get<agent::AgentEvent::Command>();
          if (!command) return;
          const auto* state = std::get_if<agent::CommandEvent::State>(&command->event.value);
          if (!state) return;
          // States are kept in order of arrival, so the first and last element show how a command
          // began and ended.
          states.push_back(state->command);
          // The request is answered from within the event callback, as nothing else in the fixture
          // would answer it and the call has the test's own thread.
          if (state->command.status == agent::CommandStatus::approval)
            approvals.resolve(state->command.id, agent::ApprovalCenter::Decision{approve, std::nullopt});
        });
  }

  // The tool returns its JSON as text inside a string value, so it is unwrapped and parsed again.
  // The policy is copied into the context at each call, which lets a test change it in between.
  JSONValue result(const JSONValue& arguments, const OfficeScriptOptions& options) {
    auto ctx = context(policy);
    return JSONValue::parse(*runOfficePython(arguments, *ctx, options).stringValue());
  }

  // Gives the message of the refusal, or an empty text when the call was accepted. Exceptions of
  // another type pass through and fail the test.
  std::string refusal(const JSONValue& arguments, const OfficeScriptOptions& options) {
    try {
      auto ctx = context(policy);
      runOfficePython(arguments, *ctx, options);
    } catch (const ToolsOfficeError& e) {
      return e.message();
    }
    return "";
  }

  corvane::testing::TempDir dir;
  fs::path work;
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  agent::ApprovalCenter approvals;
  agent::CommandAdminPolicy policy;
  // The user's reply to approval requests; it matters only when the policy makes a run ask.
  bool approve = true;
  std::vector<agent::DesktopCommand> states;
  OfficeScriptOptions fake;
  std::vector<OfficePythonRun> runs;
  // Status, exit code and output that the fake executor reports; the exit code can be absent, as
  // after a timeout.
  OfficePythonResult answer{"completed", 0, "klaar"};
};

// Expected when script is missing or not text, or when code comes with something other than a
// plain script name.
const std::string kName = "Geef een scriptnaam zoals maak_presentatie.py (letters, cijfers, _ - .).";
// Expected when no code is given and script is not an acceptable path from the workspace root,
// which starts with a slash.
const std::string kPath =
    "Gebruik een .py-pad in de werkmap met letters, cijfers, spaties, _ - . ( ), bijvoorbeeld /analyse.py.";

TEST_F(OfficeScripts, RefusesBadScriptsWithTheirMessages) {
  std::ofstream(work / "bestaat.py") << "print(1)";
  // A folder with a script's name must count as a script that does not exist, so a check on mere
  // existence would not be enough.
  fs::create_directories(work / "map.py");
  // The presence of code decides which rule applies: "analyse.py" alone is refused as a path,
  // while a plain name with code is fine. The limits are passed narrowly: 400001 characters of
  // code is one too many, and 81 letters plus .py make a name of 84 characters. A null code counts
  // as no code.
  const struct {
    JSONValue arguments;
    std::string message;
  } cases[] = {
      {JSONValue::object({}), kName},
      {JSONValue("geen json"), kName},
      {JSONValue::object({{"script", 3}, {"code", ""}}), kName},
      {JSONValue::object({{"script", std::string(81, 'a') + ".py"}, {"code", ""}}), kName},
      {JSONValue::object({{"script", "maak.PY"}, {"code", ""}}), kName},
      {JSONValue::object({{"script", "sub/maak.py"}, {"code", ""}}), kName},
      {JSONValue::object({{"script", ".velmora/scripts/maak.py"}, {"code", ""}}), kName},
      {JSONValue::object({{"script", "maak.py"}, {"code", std::string(400001, 'x')}}),
       "Het script is langer dan 400.000 tekens."},
      {JSONValue::object({{"script", "analyse.py"}}), kPath},
      {JSONValue::object({{"script", "/../analyse.py"}}), kPath},
      {JSONValue::object({{"script", "/.git/hook.py"}}), kPath},
      {JSONValue::object({{"script", "/analyse.txt"}}), kPath},
      {JSONValue::object({{"script", "/weg.py"}}), "/weg.py bestaat niet; geef de code mee in code."},
      {JSONValue::object({{"script", "/map.py"}, {"code", nullptr}}), "/map.py bestaat niet; geef de code mee in code."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.arguments, fake), c.message) << c.arguments.jsonString();
  // Every refusal above must come before the executor is reached, so nothing was recorded.
  EXPECT_TRUE(runs.empty());

  // The copy keeps the recording executor and replaces only the interpreter lookup.
  OfficeScriptOptions none = fake;
  none.pythonInterpreter = [] { return std::nullopt; };
  EXPECT_EQ(refusal(JSONValue::object({{"script", "a.py"}, {"code", ""}}), none),
            "De Python van de app ontbreekt in deze installatie.");
  // Written out by hand because refusal() builds its context with a workspace. ADD_FAILURE catches
  // the case where nothing is thrown.
  auto without = context(policy, false);
  try {
    runOfficePython(JSONValue::object({{"script", "a.py"}, {"code", ""}}), *without, fake);
    ADD_FAILURE();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Er is geen actieve werkmap; kies eerst een map voor dit gesprek.");
  }
}

// Walks down the path to the script and blocks one level at a time, so each refusal is reached
// with the levels above it in order.
TEST_F(OfficeScripts, RefusesWhatIsInTheWayOfTheScriptsFolder) {
  std::ofstream(work / ".velmora") << "een bestand";
  EXPECT_EQ(refusal(JSONValue::object({{"script", "a.py"}, {"code", ""}}), fake),
            ".velmora is geen gewone map; de app schrijft daar geen script.");
  fs::remove(work / ".velmora");
  fs::create_directories(work / ".velmora");
  // The link leads out of the workspace, so following it would put the script in a folder the user
  // did not choose.
  fs::create_directory_symlink(dir.path().parent_path(), work / ".velmora" / "scripts");
  EXPECT_EQ(refusal(JSONValue::object({{"script", "a.py"}, {"code", ""}}), fake),
            ".velmora/scripts is geen gewone map; de app schrijft daar geen script.");
  // Removes the link itself and leaves the folder it points to alone.
  fs::remove(work / ".velmora" / "scripts");
  fs::create_directories(work / ".velmora" / "scripts");
  // The target does not exist. An ordinary write would follow the link and create it, which the
  // last check of this test rules out.
  fs::create_symlink(work / "elders.py", work / ".velmora" / "scripts" / "a.py");
  EXPECT_EQ(refusal(JSONValue::object({{"script", "a.py"}, {"code", "x"}}), fake),
            "Het script is een symbolische koppeling; die wordt niet overschreven.");
  EXPECT_FALSE(fs::exists(work / "elders.py"));
}

TEST_F(OfficeScripts, BuildsTheRunAndItsResult) {
  // The arguments are passed as one string of JSON text instead of an object, so this also covers
  // parsing them. The raw string needs its own delimiter because print(1) followed by a quote
  // would end a plain one.
  const auto stored = result(JSONValue(R"j({"script": "/.velmora/scripts/maak.py", "code": "print(1)", "timeoutSeconds": 12.9})j"), fake);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].command, "velmora-python .velmora/scripts/maak.py");
  // The script path is relative to the workspace, without the leading slash of the argument. The
  // -s option keeps the user's own site-packages out of the run.
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{"/usr/bin/python3", "-s", ".velmora/scripts/maak.py"}));
  EXPECT_EQ(runs[0].timeoutSeconds, 12);
  EXPECT_EQ(runs[0].purpose, "Office-bestand maken met Python");
  EXPECT_TRUE(runs[0].autoApproval);
  EXPECT_FALSE(runs[0].network);
  // Lets matplotlib draw to files without a display.
  EXPECT_EQ(runs[0].environment.at("MPLBACKEND"), "Agg");
  EXPECT_EQ(std::ifstream(work / ".velmora/scripts/maak.py").rdbuf() != nullptr, true);
  EXPECT_EQ(stored, JSONValue::parse(R"({"status":"completed","exitCode":0,"output":"klaar","script":"/.velmora/scripts/maak.py"})"));

  // Numbers are held between 1 and 300, so -5 becomes 1 and 1000 becomes 300. Text, a boolean and
  // 1e30, which fits no 64-bit integer, fall back to 180.
  for (const auto& [given, expected] : std::vector<std::pair<JSONValue, std::int64_t>>{
           {0, 1}, {-5, 1}, {1000, 300}, {JSONValue("60"), 180}, {true, 180}, {1e30, 180}}) {
    // The same script name is sent each time, so this also shows that an earlier script may be
    // overwritten.
    result(JSONValue::object({{"script", "t.py"}, {"code", ""}, {"timeoutSeconds", given}}), fake);
    EXPECT_EQ(runs.back().timeoutSeconds, expected) << given.jsonString();
  }
  result(JSONValue::object({{"script", "p.py"}, {"code", ""}, {"purpose", std::string(250, 'p')}}), fake);
  EXPECT_EQ(runs.back().purpose.size(), 200u);

  // Asking takes away the automatic approval, although the fake still reports a sandbox.
  policy.managedCommands = "ask";
  answer = {"failed", 2, "fout"};
  const auto failed = result(JSONValue::object({{"script", "f.py"}, {"code", ""}}), fake);
  EXPECT_FALSE(runs.back().autoApproval);
  EXPECT_EQ(failed.string("status"), "failed");
  EXPECT_EQ(failed.integer("exitCode"), 2);
  EXPECT_TRUE(failed.string("instruction")->starts_with("Fix the script"));
  answer = {"timeout", std::nullopt, ""};
  std::ofstream(work / "bestaat.py") << "print(1)";
  // Without code the existing file is run, here from the root of the workspace instead of the
  // scripts folder.
  const auto late = result(JSONValue::object({{"script", "/bestaat.py"}}), fake);
  EXPECT_EQ(late.string("instruction"), "Do not retry unless the user asks.");
  // The member must be present with a null value; leaving it out would fail here.
  EXPECT_TRUE(late.member("exitCode")->isNull());
}

// The real interpreter inside the real sandbox.
class OfficeScriptRun : public OfficeScripts {
 protected:
  // A skip in SetUp also keeps the test body from running, so the tests below can count on an
  // interpreter and a sandbox.
  void SetUp() override {
    interpreter = OfficePython::interpreter();
    if (!interpreter || !OfficeProcess::sandboxAvailable()) GTEST_SKIP() << "no office Python or no sandbox";
    // Only the interpreter is set, from the lookup already done; the executor and the sandbox
    // check keep their defaults.
    real.pythonInterpreter = [this] { return interpreter; };
  }
  std::optional<std::string> interpreter;
  OfficeScriptOptions real;
};

TEST_F(OfficeScriptRun, WritesAWordFileWithARealTableOfContents) {
  const std::string code =
      "import docx, velmora_layouts\n"
      "doc = docx.Document()\n"
      "velmora_layouts.toc(doc, 'Inhoudsopgave')\n"
      "doc.add_heading('Inleiding', level=1)\n"
      "doc.save('verslag.docx')\n"
      "print('opgeslagen')\n";
  const auto made = result(JSONValue::object({{"script", "maak.py"}, {"code", code}}), real);
  EXPECT_EQ(made.string("status"), "completed") << made.jsonString();
  EXPECT_NE(made.string("output")->find("opgeslagen"), std::string::npos);
  // The script calls the helper and succeeds, so there is nothing to advise.
  EXPECT_FALSE(made.member("instruction"));
  ASSERT_TRUE(fs::exists(work / "verslag.docx"));
  std::ifstream in(work / "verslag.docx", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // A .docx file is a zip archive with its main text in word/document.xml. A missing part becomes
  // an empty text, so the next check fails with a message.
  const auto document = ZipPackage::read(bytes.str()).text("word/document.xml").value_or("");
  // This is the instruction of a Word contents field over heading levels 1 to 3; typed text alone
  // would not contain it.
  EXPECT_NE(document.find(R"(TOC \o "1-3")"), std::string::npos) << document.substr(0, 2000);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front().status, agent::CommandStatus::running);  // approved by the tenant policy
  EXPECT_EQ(states.front().approval, agent::DesktopCommand::Approval::sandboxAuto);
  EXPECT_EQ(states.back().status, agent::CommandStatus::completed);
}

TEST_F(OfficeScriptRun, CannotReachTheNetworkOrHiddenFiles) {
  // A real listener is needed: on a closed port the connection would fail without a sandbox too,
  // and the test would prove nothing.
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The kernel completes a connection to a listening socket by itself, so no accept call is needed
  // for the script to see an open network.
  ASSERT_EQ(::listen(server, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  // The port was left at zero when binding, so the system picked a free one; getsockname reports
  // it in network byte order.
  const int port = ntohs(address.sin_port);
  // A file the sandbox hides, when this machine has one.
  std::string hidden;
  const char* home = std::getenv("HOME");
  for (const char* name : {".bash_history", ".python_history", ".netrc", ".git-credentials"})
    if (home && fs::is_regular_file(fs::path(home) / name)) {
      hidden = (fs::path(home) / name).string();
      break;
    }
  // The port and the path are pasted into the Python text, the path as a quoted JSON string. When
  // no hidden file was found the path is empty and the script skips that part.
  const std::string code = "import socket\n"
                           "try:\n"
                           "    socket.create_connection(('127.0.0.1', " + std::to_string(port) + "), timeout=2)\n"
                           "    print('net: open')\n"
                           "except OSError:\n"
                           "    print('net: closed')\n"
                           "p = " + JSONValue(hidden).jsonString() + "\n"
                           "if p:\n"
                           "    try:\n"
                           "        open(p).read()\n"
                           "        print('hidden: read')\n"
                           "    except OSError:\n"
                           "        print('hidden: closed')\n"
                           "try:\n"
                           "    open('.git/config', 'w').write('x')\n"
                           "    print('git: written')\n"
                           "except OSError:\n"
                           "    print('git: closed')\n";
  fs::create_directories(work / ".git");
  std::ofstream(work / ".git" / "config") << "[core]\n";
  const auto ran = result(JSONValue::object({{"script", "net.py"}, {"code", code}}), real);
  ::close(server);
  const std::string output = ran.string("output").value_or("");
  EXPECT_NE(output.find("net: closed"), std::string::npos) << output;
  EXPECT_NE(output.find("git: closed"), std::string::npos) << output;
  // Reads the file back, so the check does not depend on what the script printed about itself.
  std::ifstream config(work / ".git" / "config");
  std::stringstream kept;
  kept << config.rdbuf();
  EXPECT_EQ(kept.str(), "[core]\n");
  if (!hidden.empty()) {
    EXPECT_NE(output.find("hidden: closed"), std::string::npos) << output;
  }
}

TEST_F(OfficeScriptRun, AsksTheUserAndEndsOnTimeOut) {
  policy.managedCommands = "ask";
  approve = false;
  // The denied call still leaves its script in the scripts folder, and the next call runs it by
  // path without sending code.
  const auto denied = result(JSONValue::object({{"script", "lus.py"}, {"code", "while True: pass\n"}}), real);
  EXPECT_EQ(denied.string("status"), "denied");
  EXPECT_EQ(states.front().status, agent::CommandStatus::approval);
  EXPECT_EQ(states.back().status, agent::CommandStatus::denied);

  approve = true;
  // Drops the states of the denied call, so the checks below see only the new run.
  states.clear();
  const auto late = result(JSONValue::object({{"script", "/.velmora/scripts/lus.py"}, {"timeoutSeconds", 1}}), real);
  EXPECT_EQ(late.string("status"), "timeout") << late.jsonString();
  EXPECT_TRUE(late.member("exitCode")->isNull());
  EXPECT_EQ(late.string("instruction"), "Do not retry unless the user asks.");
  EXPECT_EQ(states.back().status, agent::CommandStatus::timeout);
  // The command state carries an exit code after a timeout, while the JSON for the model gives
  // null.
  EXPECT_TRUE(states.back().exitCode.has_value());

  const auto broken = result(JSONValue::object({{"script", "kapot.py"}, {"code", "import sys\nsys.exit(2)\n"}}), real);
  EXPECT_EQ(broken.string("status"), "failed");
  EXPECT_EQ(broken.integer("exitCode"), 2);
}

// The script loops forever, so without the stop it would last until the default limit and end as a
// timeout instead.
TEST_F(OfficeScriptRun, StoppingTheCallEndsTheScript) {
  std::mutex lock;
  std::condition_variable changed;
  bool running = false;
  std::stop_source stop;
  // Built by hand because this callback has to signal the waiting test. The default policy runs
  // without asking, so no approval needs an answer.
  agent::ToolContext ctx(agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "nl", false, agent::Workspace(work), store,
                         nullptr, std::nullopt, policy, approvals, agent::ThreadState{}, [&](agent::AgentEvent event) {
                           const auto* command = event.get<agent::AgentEvent::Command>();
                           if (!command) return;
                           const auto* state = std::get_if<agent::CommandEvent::State>(&command->event.value);
                           if (!state || state->command.status != agent::CommandStatus::running) return;
                           std::lock_guard guard(lock);
                           running = true;
                           changed.notify_all();
                         });
  ctx.setStopToken(stop.get_token());
  // Written by the thread and read only after join, which makes a lock for it unnecessary.
  std::string status;
  std::thread call([&] {
    const auto text = runOfficePython(JSONValue::object({{"script", "lus.py"}, {"code", "while True: pass\n"}}), ctx, real);
    status = JSONValue::parse(*text.stringValue()).string("status").value_or("");
  });
  {
    std::unique_lock guard(lock);
    // The flag covers a signal that comes before the wait begins. Stopping only after the running
    // state makes sure that a started script is ended, not a call that had yet to begin.
    changed.wait(guard, [&] { return running; });
  }
  stop.request_stop();
  call.join();
  EXPECT_EQ(status, "cancelled");
}

TEST(OfficePythonTool, DescribesWhatItHas) {
  OfficeScriptOptions options;
  options.pythonInterpreter = [] { return std::nullopt; };
  options.sandboxAvailable = [] { return false; };
  // The tool can be built without an interpreter; whether it is offered is a separate question for
  // isAvailable.
  const auto tool = officePythonTool(options);
  EXPECT_EQ(tool->definition().name, "run_office_python");
  EXPECT_NE(tool->definition().description.find("There is no sandbox on this computer"), std::string::npos);
  EXPECT_EQ(tool->definition().description.find("without network"), std::string::npos);
  agent::CommandAdminPolicy rules;
  EXPECT_FALSE(OfficePython::isAvailable(rules, options));
  options.pythonInterpreter = [] { return std::optional<std::string>("/usr/bin/python3"); };
  // Local commands are enabled in the default policy, and that makes up for the missing sandbox.
  EXPECT_TRUE(OfficePython::isAvailable(rules, options));
  rules.enabled = false;
  EXPECT_FALSE(OfficePython::isAvailable(rules, options));  // no sandbox and no local commands
  // Switched back on so that only the permission for office Python can cause the last refusal.
  rules.enabled = true;
  rules.officePythonAllowed = false;
  EXPECT_FALSE(OfficePython::isAvailable(rules, options));
}

}  // namespace
}  // namespace corvane::office
