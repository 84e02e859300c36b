// The base environment, the search path and the private matplotlib folder
// of local commands.
#include "corvane/commands/command_environment.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "corvane/commands/child_process.h"

namespace corvane::commands {

namespace {

// Follows symbolic links, so a dangling link counts as missing. A failed stat for another reason,
// such as a folder that may not be searched, also gives false.
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Adds a slash only where one is lacking: "/opt" and "/opt/" both give "/opt/bin". An empty first
// part returns b alone, so the result does not turn into a path from the root.
std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

}  // namespace

// Builds the environment from a fixed list of names instead of copying the source, so other
// variables of the host do not reach a command by this way. Empty values are dropped, which lets
// the manager treat an empty PATH like a missing one.
Environment CommandEnvironment::baseEnvironment(const Environment& source, bool includeNode,
                                                const std::optional<std::string>& nodeExecutable) {
  Environment env;
  for (const char* name : {"PATH", "HOME", "USERPROFILE", "SystemRoot", "WINDIR", "TEMP", "TMP", "TMPDIR", "LANG",
                           "LC_ALL"}) {
    const auto it = source.find(name);
    if (it != source.end() && !it->second.empty()) env[name] = it->second;
  }
  env["NO_COLOR"] = "1";
  if (includeNode) {
    if (nodeExecutable) env["VELMORA_NODE_EXEC"] = *nodeExecutable;
    env["npm_config_update_notifier"] = "false";
  }
  return env;
}

std::optional<std::string> CommandEnvironment::pythonBin(const std::optional<std::string>& root) {
  if (!root) return std::nullopt;
  const std::string bin = join(*root, "bin");
  return exists(join(bin, "velmora-python")) ? std::optional(bin) : std::nullopt;
}

// Both the npm launcher and the npm-cli.js under the same root must exist; a partly filled folder
// counts as having no Node.
std::optional<std::string> CommandEnvironment::nodeBin(const std::optional<std::string>& root) {
  if (!root) return std::nullopt;
  const std::string bin = join(*root, "bin");
  return exists(join(bin, "npm")) && exists(join(*root, "npm/bin/npm-cli.js")) ? std::optional(bin) : std::nullopt;
}

// Merges several search paths, keeping the first place of each folder, so earlier entries take
// priority. "/a:/b", nothing and "/b::/c" become "/a:/b:/c". Empty pieces are left out because a
// Unix search path reads them as the current folder.
std::string CommandEnvironment::joinSearchPath(const std::vector<std::optional<std::string>>& paths) {
  std::vector<std::string> kept;
  for (const auto& entry : paths) {
    if (!entry) continue;
    std::size_t at = 0;
    // The position may equal the size after a trailing colon: for "/a:" the last round starts at
    // 3, takes an empty piece and stops.
    while (at <= entry->size()) {
      const std::size_t colon = entry->find(':', at);
      const std::size_t end = colon == std::string::npos ? entry->size() : colon;
      std::string piece = entry->substr(at, end - at);
      if (!piece.empty() && std::find(kept.begin(), kept.end(), piece) == kept.end()) kept.push_back(std::move(piece));
      if (colon == std::string::npos) break;
      at = colon + 1;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) out += (i ? ":" : "") + kept[i];
  return out;
}

// The name carries the user id and the mode, so users do not share a folder and sandboxed commands
// do not share one with plain commands.
std::optional<std::string> CommandEnvironment::matplotlibDirectory(bool sandboxed,
                                                                   const std::optional<std::string>& pythonRoot,
                                                                   const std::string& temporaryDirectory) {
  if (!pythonBin(pythonRoot)) return std::nullopt;
  const std::string path = join(temporaryDirectory, "velmora-matplotlib-" + std::to_string(::getuid()) + "-" +
                                                        (sandboxed ? "sandbox" : "host"));
  ::mkdir(path.c_str(), 0700);
  // The folder may be left from an earlier command, so mkdir's result is not looked at and this
  // check decides. lstat does not follow a link in the folder's place; mode 0755 is refused, since
  // 0755 & 077 is 055.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return std::nullopt;
  }
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr) return std::nullopt;
  return std::string(real);
}

// The names commandEnvironment accepts from a plan's own environment; other names in the plan are
// ignored there.
const std::set<std::string>& CommandEnvironment::packageScriptVariables() {
  static const std::set<std::string> names{"npm_config_ignore_scripts", "YARN_ENABLE_SCRIPTS", "YARN_IGNORE_SCRIPTS",
                                           "PIP_ONLY_BINARY", "UV_NO_BUILD"};
  return names;
}

CommandSearchPath::CommandSearchPath(Environment environment, bool readShell)
    : environment_(std::move(environment)), readShell_(readShell) {}

CommandSearchPath::~CommandSearchPath() {
  // A read still under way is waited for (at most its 5 s limit).
  std::lock_guard lock(mutex_);
  if (shellPath_) shellPath_->wait();
}

// The order sets priority: the Python folder comes first, then the login shell's path, the
// inherited path and the default, and the Node folder last, so a node or npm found earlier wins
// over it.
std::string CommandSearchPath::resolve(const std::optional<std::string>& inherited,
                                       const std::optional<std::string>& pythonRoot,
                                       const std::optional<std::string>& nodeRoot) {
  std::optional<std::string> shell;
  if (readShell_) {
    std::shared_future<std::optional<std::string>> read;
    {
      // The lock covers only starting the read and copying the future. Callers arriving meanwhile
      // share the same read and wait for it outside the lock; the result, even an empty one, is
      // kept for later calls.
      std::lock_guard lock(mutex_);
      if (!shellPath_) {
        shellPath_ = std::async(std::launch::async, [env = environment_] { return readLoginShellPath(env); }).share();
      }
      read = *shellPath_;
    }
    shell = read.get();
  }
  return CommandEnvironment::joinSearchPath(
      {CommandEnvironment::pythonBin(pythonRoot), shell, inherited, std::string(kDefaultPath),
       CommandEnvironment::nodeBin(nodeRoot)});
}

std::optional<std::string> CommandSearchPath::readLoginShellPath(const Environment& environment) {
  const auto shellIt = environment.find("SHELL");
  const std::string shell = shellIt != environment.end() && !shellIt->second.empty() ? shellIt->second : kFallbackShell;
  Environment env{{"DISABLE_AUTO_UPDATE", "true"}};
  for (const char* name : {"HOME", "USER", "LOGNAME", "SHELL", "PATH", "LANG", "LC_ALL", "TMPDIR"}) {
    const auto it = environment.find(name);
    if (it != environment.end()) env[name] = it->second;
  }
  // Start-up files of an interactive login shell may print text of their own. The markers on both
  // sides let the value be cut out of it: a greeting followed by marker, "/usr/bin", marker gives
  // "/usr/bin".
  static const std::string marker = "__VELMORA_PATH__";
  ChildProcess::Result result;
  try {
    result = ChildProcess::run(shell, {"-ilc", "printf '" + marker + "%s" + marker + "' \"$PATH\""}, env, std::nullopt,
                               std::chrono::seconds(5));
  } catch (const SpawnError&) {
    return std::nullopt;
  }
  const auto first = result.stdoutText.find(marker);
  if (first == std::string::npos) return std::nullopt;
  const auto start = first + marker.size();
  const auto second = result.stdoutText.find(marker, start);
  // A missing closing marker means the output was cut short, and equal positions mean PATH was
  // empty; both count as no answer, and resolve goes on with the other entries.
  if (second == std::string::npos || second == start) return std::nullopt;
  return result.stdoutText.substr(start, second - start);
}

}  // namespace corvane::commands
