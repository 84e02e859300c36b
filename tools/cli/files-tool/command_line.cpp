/*
 * Turns argv into Options in one pass, then checks the combination of what was given. A failed
 * parse returns no options and leaves the reason in `problem`, which usageText puts above the
 * usage lines. Folder and JSON are not looked at here, so both stay the caller's to check.
 */
#include "command_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace corvane::files_tool {

namespace {

constexpr std::string_view kReadOnlyTools[] = {"ls", "read_file", "glob", "grep"};

}  // namespace

std::string usageText(const std::string& problem) {
  return "corvane-files-tool: " + problem +
         "\nusage: corvane-files-tool --work DIR --tool ls|read_file|glob|grep [--args JSON]\n"
         "       corvane-files-tool --work DIR --diff OLD NEW\n";
}

std::optional<Options> parse(int argc, char** argv, std::string& problem) {
  Options o;
  bool haveWork = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const int values = arg == "--diff" ? 2 : 1;
    // Every option needs its values after it: "--diff a" at i = 1 has argc 3, and 1 + 2 >= 3
    // refuses it before argv[i + 2] is read.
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
      o.argumentText = argv[++i];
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
  // The two negations are equal when both are given or neither is.
  if (!o.tool == !o.diff) {
    problem = "give exactly one of --tool and --diff";
    return std::nullopt;
  }
  if (o.diff && o.argumentText) {
    problem = "--args goes with --tool";
    return std::nullopt;
  }
  if (o.tool && std::find(std::begin(kReadOnlyTools), std::end(kReadOnlyTools), *o.tool) == std::end(kReadOnlyTools)) {
    problem = "--tool takes ls, read_file, glob or grep (the tools that change files run only in a run)";
    return std::nullopt;
  }
  return o;
}

}  // namespace corvane::files_tool
