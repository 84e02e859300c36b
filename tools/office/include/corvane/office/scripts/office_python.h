#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::agent {
class AgentTool;
class ToolContext;
struct CommandAdminPolicy;
}  // namespace corvane::agent

namespace corvane::office {

// One office-script run as the user sees it and the runner starts it.
struct OfficePythonRun {
  std::string command;                // "velmora-python " + the script path
  std::vector<std::string> argv;      // interpreter, "-s", script path
  // The programs the sandboxed script may start: the interpreter as given
  // and its real path, without repeats, in ascending order.
  std::vector<std::string> execAllow;
  std::map<std::string, std::string> environment;
  std::string purpose;
  std::int64_t timeoutSeconds = 180;  // 1 ... 300
  bool sandboxed = false;
  bool network = true;
  bool autoApproval = false;
  std::filesystem::path workspace;    // the work folder's root; the working folder
};

struct OfficePythonResult {
  std::string status;  // "completed", "failed", "timeout", "denied", "cancelled"
  std::optional<std::int64_t> exitCode;
  std::string output;  // the last 65,536 characters printed
};

// What the application tells the script tool.
struct OfficeScriptOptions {
  // The interpreter's path; unset: OfficePython::interpreter().
  std::function<std::optional<std::string>()> pythonInterpreter;
  // Runs instead of the built-in runner when set (tests, hosts).
  std::function<OfficePythonResult(const OfficePythonRun&, agent::ToolContext&)> pythonExecutor;
  // Whether the sandbox works; unset: the command sandbox is probed.
  std::function<bool()> sandboxAvailable;
};

namespace OfficePython {

// The interpreter found once per process: VELMORA_PYTHON_DIR's
// "python/bin/python3" when executable, else Debian's /usr/bin/python3 when
// it imports docx and openpyxl. Never fails.
std::optional<std::string> interpreter();
std::optional<std::string> findInterpreter();
// A test run of `imports` with a clean environment, ended after 5 s.
bool probeInterpreter(const std::string& path, const std::string& imports = "import docx, openpyxl");
// The script tool is offered: an interpreter, office Python allowed, and
// the sandbox or local commands.
bool isAvailable(const agent::CommandAdminPolicy& policy, const OfficeScriptOptions& options = {});
// ".velmora/scripts" under the root, made one folder at a time; refuses a
// link or a file in the way.
std::filesystem::path scriptsFolder(const std::filesystem::path& root);
// The advice for a Word script that types its own table of contents.
std::optional<std::string> tocInstruction(const std::optional<std::string>& code);
const core::JSONValue& parameters();
// What the runner takes from the application's environment: the home folder
// (HOME, and where the secret stores the sandbox hides lie), the session's
// runtime folder (hidden too) and LANG.
struct RunEnvironment {
  std::string home;
  std::optional<std::string> runtimeDir;
  std::optional<std::string> lang;
  static RunEnvironment current();
};
// The built-in runner: the command card, the approval, the sandboxed run.
OfficePythonResult run(const OfficePythonRun& run, agent::ToolContext& context,
                       const RunEnvironment& environment = RunEnvironment::current());

}  // namespace OfficePython

// The handler of "run_office_python": stores or finds the script, runs it
// and answers with the result JSON text as a string value.
core::JSONValue runOfficePython(const core::JSONValue& arguments, agent::ToolContext& context,
                                const OfficeScriptOptions& options);

// The tool "run_office_python"; its description names the interpreter's
// version and the modules it has.
std::shared_ptr<const agent::AgentTool> officePythonTool(OfficeScriptOptions options = {});

}  // namespace corvane::office
