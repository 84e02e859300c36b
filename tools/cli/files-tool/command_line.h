#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

// The command line of corvane-files-tool (see main.cpp), read the same way
// by the program and by the library of its tool calls.
namespace corvane::files_tool {

struct Options {
  std::filesystem::path work;
  std::optional<std::string> tool;
  // --args as given; the tool calls read it as JSON.
  std::optional<std::string> argumentText;
  std::optional<std::pair<std::string, std::string>> diff;
};

// The options, or none with `problem` saying what is wrong.
std::optional<Options> parse(int argc, char** argv, std::string& problem);

// The problem and the usage lines, for standard error.
std::string usageText(const std::string& problem);

// Exit status for a wrong command line, and for a folder that cannot be used.
inline constexpr int kUsageStatus = 64;
inline constexpr int kFolderStatus = 2;

}  // namespace corvane::files_tool
