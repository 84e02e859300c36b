// The tool-call half of corvane-files-tool (see main.cpp): runs one call of a
// read-only file tool in a work folder, as a run would, and prints its
// answer; also any diff the program hands over.
#include "tool_calls.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "command_line.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/agent/model/tool_output.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/runtime/thread_state.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/json_value.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_tools.h"
#include "unified_diff.h"

namespace {

using namespace corvane;
using core::JSONValue;
using files_tool::Options;

int usage(const std::string& problem) {
  std::cerr << files_tool::usageText(problem);
  return files_tool::kUsageStatus;
}

// A run's tool context with the folder as its work folder: the store lives
// in memory and no host is attached, so nothing outlives the process.
class FolderContext {
 public:
  // Members are built in declaration order, so store_ and approvals_ must stay declared above
  // context_, whose constructor is handed both.
  explicit FolderContext(const std::filesystem::path& work)
      : store_(std::nullopt, core::DataProtection()),
        context_(agent::ChatScope{}, "files-tool", "en", false, agent::Workspace(work), store_, nullptr,
                 std::nullopt, agent::CommandAdminPolicy(), approvals_, agent::ThreadState{},
                 [](agent::AgentEvent) {}) {}

  agent::ToolContext& get() noexcept { return context_; }

 private:
  agent::RuntimeStore store_;
  agent::ApprovalCenter approvals_;
  agent::ToolContext context_;
};

void writeOut(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Prints the answer as one JSON line for a success and an error alike; the exit status, 0 or 1,
// repeats the "status" field.
int runTool(const Options& o, const JSONValue& arguments, agent::ToolContext& context) {
  const agent::AgentTool* tool = nullptr;
  for (const auto& candidate : files::FileTools::baseTools())
    if (candidate->name() == *o.tool) tool = candidate.get();
  // parse() has already limited the name to its own list, so this is reached only when that list
  // names a tool baseTools() does not have.
  if (tool == nullptr) return usage("no file tool named " + *o.tool);
  agent::ToolOutput output;
  try {
    // Caught here rather than in run(), so a throwing tool still gives a JSON line and status 1,
    // not the folder status 2.
    output = tool->run(arguments, context);
  } catch (const std::exception& e) {
    // As a run reports a tool that threw.
    output = agent::ToolOutput::text(agent::ToolOutput::errorText(e.what()), true);
  }
  JSONValue line = JSONValue::object(
      {{"tool", *o.tool}, {"status", output.isError ? "error" : "success"}, {"content", std::move(output.content)}});
  writeOut(line.jsonString(false));
  writeOut("\n");
  return output.isError ? 1 : 0;
}

// No run context here: the two files are read under the folder's rules
// straight from the workspace, without the run's in-memory store.
int runDiff(const Options& o, const agent::Workspace& workspace) {
  const auto& [oldPath, newPath] = *o.diff;
  std::string before;
  std::string after;
  // Follows the file being read, so the not-found message names the right path: with OLD present
  // and NEW missing it already points to newPath.
  const std::string* reading = &oldPath;
  try {
    before = files::FileBackend::readBytes(oldPath, workspace);
    reading = &newPath;
    after = files::FileBackend::readBytes(newPath, workspace);
  } catch (const files::PathNotFound&) {
    std::cerr << "corvane-files-tool: " << files::notFoundText(*reading) << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "corvane-files-tool: " << e.what() << "\n";
    return 1;
  }
  const auto text = files_tool::unifiedDiff(oldPath, newPath, before, after);
  // No value means the diff gave up; an empty text is still a result, prints nothing and ends with
  // 0.
  if (!text) {
    std::cerr << "corvane-files-tool: the diff ran out of its time budget\n";
    return 1;
  }
  writeOut(*text);
  return 0;
}

int run(int argc, char** argv) {
  std::string problem;
  // The command arrives whole, as argv, so it is parsed again here.
  const auto options = files_tool::parse(argc, argv, problem);
  if (!options) return usage(problem);
  // Without --args the tool gets an empty object, as if {} had been given.
  JSONValue arguments = JSONValue::object();
  if (options->argumentText) {
    try {
      arguments = JSONValue::parse(*options->argumentText);
    } catch (const std::exception& e) {
      return usage(std::string("--args is not JSON: ") + e.what());
    }
    // Valid JSON is not enough: [1] parses but is refused with the usage status.
    if (!arguments.isObject()) return usage("--args takes a JSON object");
  }
  std::error_code error;
  // The error_code form does not throw, so a missing or unreadable folder ends in this message
  // too.
  if (!std::filesystem::is_directory(options->work, error)) {
    std::cerr << "corvane-files-tool: the work folder " << options->work << " is not a folder\n";
    return files_tool::kFolderStatus;
  }
  try {
    // Resolves symbolic links and relative parts before the workspace is made. It throws if the
    // folder has gone since the check above, which the catch below turns into the folder status.
    const std::filesystem::path work = std::filesystem::canonical(options->work);
    int status = 0;
    if (options->tool) {
      FolderContext context(work);
      status = runTool(*options, arguments, context.get());
    } else {
      status = runDiff(*options, agent::Workspace(work));
    }
    // The answer sits in stdio's buffer until here; it is flushed before the status goes back to
    // the caller.
    std::fflush(stdout);
    return status;
  } catch (const std::exception& e) {
    std::cerr << "corvane-files-tool: " << e.what() << "\n";
    return files_tool::kFolderStatus;
  }
}

}  // namespace

// C linkage keeps the name unmangled and default visibility keeps it exported, so the program can
// find it with dlsym. The catch-all stops any exception, also one thrown outside the try in run(),
// from crossing into the caller.
extern "C" __attribute__((visibility("default"))) int corvane_files_tool_calls_main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (...) {
    std::cerr << "corvane-files-tool: the tool call failed\n";
    return files_tool::kFolderStatus;
  }
}
