// corvane-files-tool: runs one call of a read-only file tool in a work
// folder, as a run would, and prints its answer; or prints the journal's
// line diff of two files of the folder. A whole process around one tool
// call, so the tools can be timed beside the command-line tools that do
// the same work.
//
//   corvane-files-tool --work DIR --tool NAME [--args JSON]
//   corvane-files-tool --work DIR --diff OLD NEW
//
// --tool runs ls, read_file, glob or grep with the JSON object of --args
// (default {}) and prints one JSON line {"tool", "status": "success" or
// "error", "content"}; the exit status is 0 for a success and 1 for an
// error answer. The tool reaches only the work folder: its paths are the
// folder's, "/" being the folder itself, and a path that leads outside is
// refused as in a run. The tools that change files are not offered: their
// changes belong in a run's journal.
//
// --diff prints the unified hunks (three lines of context) of the change
// from OLD to NEW, both paths of the work folder read under the same
// rules, with "---"/"+++" headers; nothing when they are equal. Exit status
// 1 when the diff runs out of the journal's time budget.
//
// Exit status 64 for a wrong command line (arguments that are not a JSON
// object included), 2 when the folder cannot be used.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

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
#include "corvane/files/text_diff.h"

namespace {

using namespace corvane;
using core::JSONValue;

constexpr std::string_view kReadOnlyTools[] = {"ls", "read_file", "glob", "grep"};

struct Options {
  std::filesystem::path work;
  std::optional<std::string> tool;
  JSONValue arguments = JSONValue::object();
  std::optional<std::pair<std::string, std::string>> diff;
};

int usage(const std::string& problem) {
  std::cerr << "corvane-files-tool: " << problem
            << "\nusage: corvane-files-tool --work DIR --tool ls|read_file|glob|grep [--args JSON]\n"
               "       corvane-files-tool --work DIR --diff OLD NEW\n";
  return 64;
}

std::optional<Options> parse(int argc, char** argv, std::string& problem) {
  Options o;
  bool haveWork = false;
  std::optional<std::string> argumentText;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const int values = arg == "--diff" ? 2 : 1;
    if (i + values >= argc) {
      problem = (arg == "--work" || arg == "--tool" || arg == "--args" || arg == "--diff")
                    ? "missing value for " + arg
                    : "unknown option " + arg;
      return std::nullopt;
    }
    if (arg == "--work") {
      o.work = argv[++i];
      haveWork = true;
    } else if (arg == "--tool") {
      o.tool = argv[++i];
    } else if (arg == "--args") {
      argumentText = argv[++i];
    } else if (arg == "--diff") {
      o.diff.emplace(argv[i + 1], argv[i + 2]);
      i += 2;
    } else {
      problem = "unknown option " + arg;
      return std::nullopt;
    }
  }
  if (!haveWork) {
    problem = "--work is required";
    return std::nullopt;
  }
  if (!o.tool == !o.diff) {
    problem = "give exactly one of --tool and --diff";
    return std::nullopt;
  }
  if (o.diff && argumentText) {
    problem = "--args goes with --tool";
    return std::nullopt;
  }
  if (o.tool && std::find(std::begin(kReadOnlyTools), std::end(kReadOnlyTools), *o.tool) == std::end(kReadOnlyTools)) {
    problem = "--tool takes ls, read_file, glob or grep (the tools that change files run only in a run)";
    return std::nullopt;
  }
  if (argumentText) {
    try {
      o.arguments = JSONValue::parse(*argumentText);
    } catch (const std::exception& e) {
      problem = std::string("--args is not JSON: ") + e.what();
      return std::nullopt;
    }
    if (!o.arguments.isObject()) {
      problem = "--args takes a JSON object";
      return std::nullopt;
    }
  }
  return o;
}

// A run's tool context with the folder as its work folder: the store lives
// in memory and no host is attached, so nothing outlives the process.
class FolderContext {
 public:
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

int runTool(const Options& o, agent::ToolContext& context) {
  const agent::AgentTool* tool = nullptr;
  for (const auto& candidate : files::FileTools::baseTools())
    if (candidate->name() == *o.tool) tool = candidate.get();
  if (tool == nullptr) return usage("no file tool named " + *o.tool);
  agent::ToolOutput output;
  try {
    output = tool->run(o.arguments, context);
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
  try {
    before = files::FileBackend::readBytes(oldPath, workspace);
    after = files::FileBackend::readBytes(newPath, workspace);
  } catch (const std::exception& e) {
    std::cerr << "corvane-files-tool: " << e.what() << "\n";
    return 1;
  }
  const auto hunks = files::TextDiff::hunks(before, after);
  if (!hunks) {
    std::cerr << "corvane-files-tool: the diff ran out of its time budget\n";
    return 1;
  }
  if (hunks->empty()) return 0;
  std::string out = "--- " + oldPath + "\n+++ " + newPath + "\n";
  for (const auto& hunk : *hunks) {
    out += "@@ -" + std::to_string(hunk.oldStart) + "," + std::to_string(hunk.oldLines) + " +" +
           std::to_string(hunk.newStart) + "," + std::to_string(hunk.newLines) + " @@\n";
    for (const auto& text : hunk.lines) {
      out += text;
      out += '\n';
    }
  }
  writeOut(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string problem;
  const auto options = parse(argc, argv, problem);
  if (!options) return usage(problem);
  std::error_code error;
  if (!std::filesystem::is_directory(options->work, error)) {
    std::cerr << "corvane-files-tool: the work folder " << options->work << " is not a folder\n";
    return 2;
  }
  try {
    const std::filesystem::path work = std::filesystem::canonical(options->work);
    int status = 0;
    if (options->tool) {
      FolderContext context(work);
      status = runTool(*options, context.get());
    } else {
      status = runDiff(*options, agent::Workspace(work));
    }
    std::fflush(stdout);
    return status;
  } catch (const std::exception& e) {
    std::cerr << "corvane-files-tool: " << e.what() << "\n";
    return 2;
  }
}
