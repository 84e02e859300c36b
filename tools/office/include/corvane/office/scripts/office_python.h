#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/model/agent_tool.h"
#include "corvane/core/json_value.h"
#include "corvane/office/scripts/office_python_run.h"
#include "corvane/office/tools/office_tools.h"

namespace corvane::agent {
class ToolContext;
}

namespace corvane::office {

// The office-script runtime: the machine's Python with the document
// libraries, the tool "run_office_python" that stores and runs a script of
// the model in the work folder, and the runner that shows the run as a local
// command, asks for approval unless automatic approval applies, and runs it
// inside the command sandbox when there is one. Refusals are
// ToolsOfficeError values with a fixed Dutch text.
class OfficePython {
 public:
  OfficePython() = delete;

  static constexpr std::size_t kMaxCodeCharacters = 400'000;
  static constexpr std::int64_t kDefaultTimeoutSeconds = 180;
  static constexpr std::int64_t kMaxTimeoutSeconds = 300;
  static constexpr std::size_t kMaxCollectedBytes = 4u * 1024u * 1024u;
  static constexpr std::size_t kMaxOutputCharacters = 65'536;
  static constexpr std::size_t kMaxPurposeCharacters = 200;
  static constexpr const char* kDefaultPurpose = "Office-bestand maken met Python";
  static constexpr const char* kToolName = "run_office_python";

  // ---- The interpreter
  // Where an interpreter is looked for, in order.
  struct InterpreterPlaces {
    // VELMORA_PYTHON_DIR: its "python/bin/python3" is taken on a file test.
    std::optional<std::string> overrideDir;
    // Pythons of the machine, each taken when its test run imports docx
    // and openpyxl.
    std::vector<std::string> machine;
    static InterpreterPlaces current();
  };
  // The cached lookup: the first call looks, every later call returns that
  // answer (also "none"). Never fails; safe from any thread.
  static std::optional<std::string> interpreter();
  static std::optional<std::string> findInterpreter(const InterpreterPlaces& places);
  // Runs the candidate with "import docx, openpyxl" in a clean environment;
  // false when it cannot start, fails or runs longer than five seconds.
  static bool probeInterpreter(const std::string& path);

  // What an interpreter offers, for the tool description.
  struct Capabilities {
    std::string version;               // "3.11", empty when unknown
    std::vector<std::string> modules;  // importable, of the libraries we name
    bool presentations = false;        // pptx imports
  };
  // Probed once per interpreter path and kept.
  static Capabilities capabilities(const std::string& interpreter);

  // Whether the tool is offered: an interpreter, office Python allowed, and
  // the sandbox available or local commands enabled.
  static bool isAvailable(const agent::CommandAdminPolicy& policy);
  static bool isAvailable(const agent::CommandAdminPolicy& policy, bool hasInterpreter, bool sandboxAvailable);

  // ---- The tool
  static std::string description(const Capabilities& capabilities, bool sandboxed);
  static const core::JSONValue& parameters();
  static std::shared_ptr<const agent::AgentTool> tool(const OfficeToolOptions& options);
  // The handler: the result JSON text of the run.
  static std::string runOfficePython(const core::JSONValue& arguments, agent::ToolContext& context,
                                     const OfficeToolOptions& options);
  // ".velmora/scripts" under the root, made one folder at a time; refuses
  // a link or a file in their place.
  static std::filesystem::path scriptsFolder(const std::filesystem::path& root);

  // ---- The run
  static OfficePythonRun makeRun(const std::string& interpreter, const std::string& scriptPath,
                                 const core::JSONValue& arguments, bool sandboxed,
                                 const std::filesystem::path& root, const agent::CommandAdminPolicy& policy);

  // What the runner takes from the application's environment.
  struct RunEnvironment {
    std::string home;
    std::optional<std::string> runtimeDir;  // XDG_RUNTIME_DIR, hidden in the sandbox
    std::optional<std::string> lang;
    static RunEnvironment current();
  };
  // The built-in runner. Throws what prepareSideEffect() throws, when the
  // temporary folders cannot be made or the program cannot start.
  static OfficePythonResult run(const OfficePythonRun& run, agent::ToolContext& context,
                                const RunEnvironment& environment = RunEnvironment::current());

  // The result JSON text: status, exitCode, output, script and, when there
  // is one, instruction.
  static std::string resultJSON(const OfficePythonResult& result, const std::string& scriptPath,
                                const std::optional<std::string>& code, bool sandboxed);

  // ---- Checks
  // The instruction for a completed Word script that types its own table of
  // contents; none otherwise.
  static std::optional<std::string> tocInstruction(const std::optional<std::string>& code);

  // The source of the helper module velmora_layouts every run can import.
  static const std::string& helperModule();
};

}  // namespace corvane::office
