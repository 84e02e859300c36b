// The office-script checks as tables: the table-of-contents instruction, the
// run's limits and approval, the result text, availability, the description
// and the interpreter lookup.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "corvane/core/json_value.h"
#include "corvane/office/scripts/office_python.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::office {
namespace {

using core::JSONValue;

// The code is always present here; the call without code has its own test below.
struct TocCase {
  const char* name;
  const char* code;
  bool instructed;
};

class TocInstruction : public ::testing::TestWithParam<TocCase> {};

TEST_P(TocInstruction, OnlyAWordScriptTypingItsOwnContentsIsTold) {
  const auto instruction = OfficePython::tocInstruction(std::string(GetParam().code));
  EXPECT_EQ(instruction.has_value(), GetParam().instructed) << GetParam().code;
  if (instruction) {
    // The advice must hold a call that can be copied into the script as it is.
    EXPECT_NE(instruction->find("velmora_layouts.toc(doc, \"Inhoudsopgave\")"), std::string::npos);
  }
}

// The search is on text, not on Python syntax. A file name such as 'rapport.docx' is enough to
// count as a Word script without an import, and toc (doc) counts as a call despite the space. A
// heading without quotes is only a variable name and is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, TocInstruction,
    ::testing::Values(
        TocCase{"RealTocCall", "import docx\ndoc.add_heading('Inhoudsopgave')\nvelmora_layouts.toc(doc, \"Inhoudsopgave\")",
                false},
        TocCase{"HeadingIgnoresCase", "import docx\ndoc.add_heading(\"Table Of Contents\")\n", true},
        TocCase{"SingleQuotedInhoud", "from docx import Document\np = doc.add_paragraph('inhoud')", true},
        TocCase{"ColonInsideQuotes", "import docx\ndoc.add_heading('Inhoudsopgave:')", false},
        TocCase{"HandWrittenField", "import docx\nx = 'contents'\ninstr.text = 'TOC \\\\o \"1-3\"'", false},
        TocCase{"AddTocIsNoTocCall", "import docx\nadd_toc(doc)\ndoc.add_heading('Contents')", true},
        TocCase{"SpaceBeforeParenthesis", "import docx\ntoc (doc)\ndoc.add_heading('Contents')", false},
        TocCase{"PresentationScript", "from pptx import Presentation\nslide.title = 'Contents'", false},
        TocCase{"DocxInCapitalsOnly", "import DOCX\ndoc.add_heading('Contents')", false},
        TocCase{"FileNameCounts", "doc.save('rapport.docx')\ndoc.add_heading(\"Inhoud\")", true},
        TocCase{"NoQuotedHeading", "import docx\ndoc.add_heading(Inhoudsopgave)", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TocInstructionTest, NoCodeNoInstruction) { EXPECT_FALSE(OfficePython::tocInstruction(std::nullopt)); }

// The arguments are JSON text, so that a number, a quoted number and a missing member can be told
// apart.
struct TimeoutCase {
  const char* arguments;
  std::int64_t seconds;
};

class RunTimeout : public ::testing::TestWithParam<TimeoutCase> {};

// makeRun only fills in a record, so the interpreter and the folder named here need not exist.
TEST_P(RunTimeout, IsClampedOrDefaulted) {
  const auto run = OfficePython::makeRun("/usr/bin/python3", ".velmora/scripts/a.py", JSONValue::parse(GetParam().arguments),
                                         true, "/work", agent::CommandAdminPolicy());
  EXPECT_EQ(run.timeoutSeconds, GetParam().seconds) << GetParam().arguments;
}

// The fraction is cut off, not rounded: 12.9 gives 12. Out of range numbers move to the nearest
// limit, but values that are no usable number get the same 180 as a missing one.
INSTANTIATE_TEST_SUITE_P(Cases, RunTimeout,
                         ::testing::Values(TimeoutCase{R"({"timeoutSeconds":0})", 1},
                                           TimeoutCase{R"({"timeoutSeconds":-5})", 1},
                                           TimeoutCase{R"({"timeoutSeconds":1000})", 300},
                                           TimeoutCase{R"({"timeoutSeconds":12.9})", 12},
                                           TimeoutCase{R"({"timeoutSeconds":"60"})", 180},
                                           TimeoutCase{R"({"timeoutSeconds":true})", 180},
                                           TimeoutCase{R"({})", 180},
                                           TimeoutCase{R"({"timeoutSeconds":1e30})", 180}));

TEST(OfficeScriptRunRecord, CommandArgumentsEnvironmentAndPurpose) {
  const auto run = OfficePython::makeRun("/usr/bin/python3", ".velmora/scripts/a.py", JSONValue::object(), true,
                                         "/work", agent::CommandAdminPolicy());
  EXPECT_EQ(run.command, "velmora-python .velmora/scripts/a.py");
  EXPECT_EQ(run.argv, (std::vector<std::string>{"/usr/bin/python3", "-s", ".velmora/scripts/a.py"}));
  // The whole map is compared, so an added variable fails here as well. The two Python variables
  // keep compiled files out of the workspace and the user's own packages out of the import path.
  EXPECT_EQ(run.environment, (std::map<std::string, std::string>{
                                 {"MPLBACKEND", "Agg"}, {"PYTHONDONTWRITEBYTECODE", "1"}, {"PYTHONNOUSERSITE", "1"}}));
  EXPECT_EQ(run.purpose, "Office-bestand maken met Python");
  // Longer than the limit, so the first 200 of the 250 characters must remain.
  const std::string longPurpose(250, 'p');
  const auto cut = OfficePython::makeRun("/p", "a.py", JSONValue::object({{"purpose", longPurpose}}), true, "/w",
                                         agent::CommandAdminPolicy());
  EXPECT_EQ(cut.purpose, std::string(200, 'p'));
  // An empty purpose is kept as given; the default text is only for a missing one.
  const auto empty = OfficePython::makeRun("/p", "a.py", JSONValue::object({{"purpose", ""}}), true, "/w",
                                           agent::CommandAdminPolicy());
  EXPECT_EQ(empty.purpose, "");
}

// The first three members go into makeRun, directly or through the policy; the last is the
// approval expected from them.
struct ApprovalCase {
  bool sandboxed;
  const char* mode;
  bool autoRun;
  bool automatic;
};

class RunApproval : public ::testing::TestWithParam<ApprovalCase> {};

TEST_P(RunApproval, AutomaticOnlyInTheSandboxWithTheOrganisationsAutoRun) {
  agent::CommandAdminPolicy policy;
  policy.managedCommands = GetParam().mode;
  policy.autoRunAllowed = GetParam().autoRun;
  const auto run = OfficePython::makeRun("/p", "a.py", JSONValue::object(), GetParam().sandboxed, "/w", policy);
  EXPECT_EQ(run.autoApproval, GetParam().automatic);
  EXPECT_EQ(run.sandboxed, GetParam().sandboxed);
  // Network access is the exact opposite of the sandbox: a run outside it is recorded as having
  // the network.
  EXPECT_EQ(run.network, !GetParam().sandboxed);
}

// The first row meets all three conditions. The others each change one of them, the mode, the
// permission to run automatically or the sandbox, and that alone must bring the question back.
INSTANTIATE_TEST_SUITE_P(Cases, RunApproval,
                         ::testing::Values(ApprovalCase{true, "tenant", true, true},
                                           ApprovalCase{true, "ask", true, false},
                                           ApprovalCase{true, "tenant", false, false},
                                           ApprovalCase{false, "tenant", true, false}));

// The expected JSON is complete text, so member order, escaping and spacing are part of the check.
struct ResultCase {
  OfficePythonResult result;
  bool sandboxed;
  std::optional<std::string> code;
  const char* json;
};

class ResultText : public ::testing::TestWithParam<ResultCase> {};

// The path goes in relative and comes out with a leading slash, the form in which a later call can
// name the same script.
TEST_P(ResultText, MembersInOrderWithTheInstructionOfTheEnding) {
  EXPECT_EQ(OfficePython::resultJSON(GetParam().result, ".velmora/scripts/a.py", GetParam().code, GetParam().sandboxed),
            GetParam().json);
}

// The status picks the instruction: denied, timeout and cancelled forbid a retry, failed asks for
// a corrected script, and interrupted adds nothing. Only a completed run is checked for a typed
// table of contents. An absent exit code is written as null. Adjacent raw strings join into one
// text, so a line break in this table is not in the JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultText,
    ::testing::Values(
        ResultCase{{"completed", 0, "klaar\n"}, true, std::string("print(1)"),
                   R"({"status":"completed","exitCode":0,"output":"klaar\n","script":"/.velmora/scripts/a.py"})"},
        ResultCase{{"denied", std::nullopt, ""}, true, std::nullopt,
                   R"({"status":"denied","exitCode":null,"output":"","script":"/.velmora/scripts/a.py",)"
                   R"("instruction":"Do not retry unless the user asks."})"},
        ResultCase{{"timeout", std::nullopt, "x"}, false, std::nullopt,
                   R"({"status":"timeout","exitCode":null,"output":"x","script":"/.velmora/scripts/a.py",)"
                   R"("instruction":"Do not retry unless the user asks."})"},
        ResultCase{{"failed", 2, "\"fout\""}, true, std::nullopt,
                   R"({"status":"failed","exitCode":2,"output":"\"fout\"","script":"/.velmora/scripts/a.py",)"
                   R"("instruction":"Fix the script (send the corrected code again with the same name) instead of )"
                   R"(patching the file; it runs without network and writes only inside the workspace."})"},
        // Without a sandbox nothing is said about network or writes.
        ResultCase{{"failed", 1, ""}, false, std::nullopt,
                   R"({"status":"failed","exitCode":1,"output":"","script":"/.velmora/scripts/a.py",)"
                   R"("instruction":"Fix the script (send the corrected code again with the same name) instead of )"
                   R"(patching the file."})"},
        ResultCase{{"completed", 0, ""}, true, std::string("import docx\nh = 'Inhoud'"),
                   R"({"status":"completed","exitCode":0,"output":"","script":"/.velmora/scripts/a.py",)"
                   R"("instruction":"This Word script types its own table of contents; page numbers typed by hand )"
                   R"(are wrong as soon as the text moves. Use velmora_layouts.toc(doc, \"Inhoudsopgave\") instead )"
                   R"((a real Word field that fills itself in) and run the script again."})"},
        // A failed Word script gets the fix instruction, never the contents one.
        ResultCase{{"cancelled", std::nullopt, ""}, true, std::string("import docx\nh = 'Inhoud'"),
                   R"({"status":"cancelled","exitCode":null,"output":"","script":"/.velmora/scripts/a.py",)"
                   R"("instruction":"Do not retry unless the user asks."})"},
        ResultCase{{"interrupted", std::nullopt, ""}, true, std::nullopt,
                   R"({"status":"interrupted","exitCode":null,"output":"","script":"/.velmora/scripts/a.py"})"}));

struct AvailabilityCase {
  bool interpreter;
  bool allowed;
  bool sandbox;
  // Goes into the policy's enabled flag, which stands for permission to run local commands.
  bool commands;
  bool offered;
};

class Availability : public ::testing::TestWithParam<AvailabilityCase> {};

// This overload takes the findings as plain booleans, so no interpreter or sandbox is looked up.
TEST_P(Availability, NeedsPythonPermissionAndASandboxOrLocalCommands) {
  agent::CommandAdminPolicy policy;
  policy.officePythonAllowed = GetParam().allowed;
  policy.enabled = GetParam().commands;
  EXPECT_EQ(OfficePython::isAvailable(policy, GetParam().interpreter, GetParam().sandbox), GetParam().offered);
}

// Either a sandbox or local commands is enough, as the first two rows show. A missing interpreter
// or permission cannot be made up for, even with both of them present.
INSTANTIATE_TEST_SUITE_P(Cases, Availability,
                         ::testing::Values(AvailabilityCase{true, true, true, false, true},
                                           AvailabilityCase{true, true, false, true, true},
                                           AvailabilityCase{true, true, false, false, false},
                                           AvailabilityCase{false, true, true, true, false},
                                           AvailabilityCase{true, false, true, true, false}));

TEST(OfficeScriptDescription, PromisesTheSandboxOnlyWhenThereIsOne) {
  // The version, the installed libraries and, last, whether presentations can be made.
  OfficePython::Capabilities capabilities{"3.11", {"python-docx", "openpyxl", "pandas"}, false};
  const auto sandboxed = OfficePython::description(capabilities, true);
  EXPECT_NE(sandboxed.find("Python 3.11 (python-docx, openpyxl, pandas, and the velmora_layouts"), std::string::npos);
  EXPECT_NE(sandboxed.find("without network, writing only inside the workspace"), std::string::npos);
  EXPECT_NE(sandboxed.find("python-pptx is not installed"), std::string::npos);
  // With the same capabilities but no sandbox, the promises about network and writing must vanish
  // and a warning take their place.
  const auto open = OfficePython::description(capabilities, false);
  EXPECT_EQ(open.find("without network"), std::string::npos);
  EXPECT_EQ(open.find("writing only"), std::string::npos);
  EXPECT_NE(open.find("There is no sandbox on this computer"), std::string::npos);
  // The list of libraries stays as it was, so this flag alone decides whether the remark about
  // python-pptx appears.
  capabilities.presentations = true;
  EXPECT_EQ(OfficePython::description(capabilities, true).find("python-pptx is not installed"), std::string::npos);
}

// Checks the real Python of the machine, so it asserts only what holds for any interpreter the
// lookup accepts, and no fixed version.
TEST(OfficeScriptDescription, ThisMachinesPythonNamesItsVersionAndLibraries) {
  const auto path = OfficePython::interpreter();
  if (!path) GTEST_SKIP() << "no Python with python-docx and openpyxl here";
  const auto capabilities = OfficePython::capabilities(*path);
  EXPECT_FALSE(capabilities.version.empty());
  EXPECT_NE(std::find(capabilities.modules.begin(), capabilities.modules.end(), "python-docx"),
            capabilities.modules.end());
  EXPECT_NE(std::find(capabilities.modules.begin(), capabilities.modules.end(), "openpyxl"), capabilities.modules.end());
  // The flag and the list must agree in both directions, whether or not python-pptx is installed.
  EXPECT_EQ(capabilities.presentations,
            std::find(capabilities.modules.begin(), capabilities.modules.end(), "python-pptx") !=
                capabilities.modules.end());
}

// Writes a small shell script that plays the part of an interpreter. The temporary stream closes
// at the end of its statement, so the text is complete and the file no longer open for writing
// when it is made executable.
void executable(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0755);
}

TEST(OfficePythonLookup, OverrideOnAFileTestThenMachinePythonsThatPassTheirTestRun) {
  corvane::testing::TempDir temp;
  const auto root = temp.path();
  // Fails its test run: as a Python without the libraries does.
  executable(root / "bad" / "python3", "#!/bin/sh\nexit 1\n");
  // Passes its test run by exit status alone; it prints nothing.
  executable(root / "good" / "python3", "#!/bin/sh\nexit 0\n");
  // Taken on a file test alone, never run.
  executable(root / "own" / "python" / "bin" / "python3", "#!/bin/sh\nexit 1\n");
  // The order matters: the search has to get past a path that does not exist and a program that
  // fails before it reaches the good one.
  const std::vector<std::string> machine{(root / "missing" / "python3").string(), (root / "bad" / "python3").string(),
                                         (root / "good" / "python3").string()};

  // Without an override the machine's own list is searched, and the first that passes wins.
  EXPECT_EQ(OfficePython::findInterpreter({std::nullopt, machine}), (root / "good" / "python3").string());
  // The override comes first and is accepted although its program would exit with 1, while a
  // working one is in the list.
  EXPECT_EQ(OfficePython::findInterpreter({(root / "own").string(), machine}),
            (root / "own").string() + "/python/bin/python3");
  // A trailing slash is kept as given.
  EXPECT_EQ(OfficePython::findInterpreter({(root / "own").string() + "/", {}}),
            (root / "own").string() + "//python/bin/python3");
  // A folder without the program: the lookup goes on.
  EXPECT_EQ(OfficePython::findInterpreter({(root / "bad").string(), machine}), (root / "good" / "python3").string());
  // When no candidate passes there is no interpreter, rather than the last one tried.
  EXPECT_EQ(OfficePython::findInterpreter({std::nullopt, {(root / "bad" / "python3").string()}}), std::nullopt);
}

// The probe has to give up by itself. If it waited, sleep would end with status 0 after a minute
// and the program would wrongly pass.
TEST(OfficePythonLookup, ATestRunThatDoesNotEndFails) {
  corvane::testing::TempDir temp;
  // exec replaces the shell with sleep, so ending the process leaves no child behind.
  executable(temp.path() / "python3", "#!/bin/sh\nexec sleep 60\n");
  EXPECT_FALSE(OfficePython::probeInterpreter((temp.path() / "python3").string()));
}

}  // namespace
}  // namespace corvane::office
