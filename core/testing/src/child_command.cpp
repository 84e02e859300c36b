/*
 * Starts programs with posix_spawn and collects their output and exit status. Both entry points
 * queue their own redirection of standard output, then hand over to spawn(), which adds the shared
 * ones, builds argv and the environment, and consumes the file actions. runCommand waits first and
 * reads the output file afterwards, while RunningCommand reads its pipe to the end before it
 * waits. A positive pid_ marks a child not reaped yet.
 */
#include "corvane/testing/child_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"

extern char** environ;

namespace corvane::testing {
namespace {

// Keeps the "=": "PATH=/bin" gives "PATH=". Without one, npos + 1 wraps to 0 and the name is
// empty.
std::string_view entryName(std::string_view entry) { return entry.substr(0, entry.find('=') + 1); }

std::vector<std::string> childEnvironment(const CommandOptions& options) {
  std::vector<std::string> environment(options.environment);
  if (!options.inheritEnvironment) return environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                      [&](const std::string& own) { return entryName(own) == entryName(entry); });
    if (!replaced) environment.emplace_back(entry);
  }
  return environment;
}

// Starts the child with the file actions given; its pid.
pid_t spawn(const std::vector<std::string>& arguments, const CommandOptions& options,
            posix_spawn_file_actions_t& actions) {
  if (arguments.empty()) throw std::invalid_argument("runCommand needs the program's path");
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.discardStandardError && !options.captureStandardError) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // envp points into these strings, so they must live until posix_spawn returns.
  std::vector<std::string> environment = childEnvironment(options);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno, and takes argv[0] as a path
  // without searching PATH.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Waits for the child; its exit code or -signal.
int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) != pid) {
    if (errno != EINTR) return -1;
  }
  // A child ended by SIGKILL gives -9, which cannot be confused with an exit code of 0 to 255.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
}

}  // namespace

std::vector<core::JSONValue> CommandOutput::jsonLines() const {
  std::vector<core::JSONValue> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(core::JSONValue::parse(line));
  return lines;
}

CommandOutput runCommand(const std::vector<std::string>& arguments, const CommandOptions& options) {
  // The folder goes away on return, so both files are read into the result before that.
  const TempDir folder;
  const auto file = folder / "stdout";
  const auto errors = folder / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (options.captureStandardError) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  CommandOutput result;
  const pid_t pid = spawn(arguments, options, actions);
  if (pid > 0) result.status = reap(pid);
  result.output = readFile(file);
  if (options.captureStandardError) result.errors = readFile(errors);
  return result;
}

RunningCommand::RunningCommand(const std::vector<std::string>& arguments, const CommandOptions& options) {
  int out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child. The parent closes its write
  // end after the spawn, since finish() would otherwise never see the end of the output.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the child's copy only.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_ = spawn(arguments, options, actions);
  ::close(out[1]);
  out_ = out[0];
  // A constructor that throws gets no destructor call, so the read end is closed by hand.
  if (pid_ < 0) {
    ::close(out_);
    throw std::runtime_error("could not start " + arguments.front());
  }
}

RunningCommand::~RunningCommand() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(pid_);
  }
  if (out_ >= 0) ::close(out_);
}

void RunningCommand::kill() noexcept {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

CommandOutput RunningCommand::finish() {
  CommandOutput result;
  char buffer[4096];
  for (;;) {
    // Reading comes before waiting because a child blocked on a full pipe could not exit.
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  if (pid_ > 0) result.status = reap(pid_);
  // Stops kill() and the destructor from signalling a pid the system may have given to another
  // process.
  pid_ = -1;
  return result;
}

}  // namespace corvane::testing
