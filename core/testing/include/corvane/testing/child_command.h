#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::testing {

// How a test starts a command as a child process.
struct CommandOptions {
  // "NAME=value" entries; each replaces an inherited entry of the same name.
  std::vector<std::string> environment;
  // false: the child gets `environment` and nothing else.
  bool inheritEnvironment = true;
  // Standard error to /dev/null instead of the test's own.
  bool discardStandardError = false;
  // runCommand: standard error into CommandOutput::errors instead (wins over
  // discardStandardError).
  bool captureStandardError = false;
};

// How a command ended and what it printed.
struct CommandOutput {
  // The exit code; -signal when a signal ended it; -1 when it did not start.
  int status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error, when captured

  // Every line of the output as a JSON value; throws core::JSONError on a
  // line that is not JSON, so a stray print fails the test.
  std::vector<core::JSONValue> jsonLines() const;
};

// Runs `arguments` (the first is the program's path) to its end, standard
// input from /dev/null. Standard output goes to a file rather than a pipe: a
// grandchild (a local server, a sandboxed command) may hold it open after the
// command itself has ended.
CommandOutput runCommand(const std::vector<std::string>& arguments, const CommandOptions& options = {});

// A command started with its standard output on a pipe, for tests that act
// while it runs. The destructor kills and reaps a child still running.
class RunningCommand {
 public:
  explicit RunningCommand(const std::vector<std::string>& arguments, const CommandOptions& options = {});
  ~RunningCommand();
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

  // The read end of its standard output, for poll().
  int stdoutFd() const noexcept { return out_; }
  void kill() noexcept;
  // Reads the rest of the output and waits for the exit.
  CommandOutput finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace corvane::testing
