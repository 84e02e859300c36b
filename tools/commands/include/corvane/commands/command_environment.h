#pragma once

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::commands {

using Environment = std::map<std::string, std::string>;

// What a command's environment is made of. Commands never inherit the
// application's environment: they get a few copied variables and what the
// command manager sets.
struct CommandEnvironment {
  CommandEnvironment() = delete;

  // PATH, HOME, USERPROFILE, SystemRoot, WINDIR, TEMP, TMP, TMPDIR, LANG,
  // LC_ALL when set and not empty; NO_COLOR=1; the Node variables with
  // `includeNode`.
  static Environment baseEnvironment(const Environment& source, bool includeNode,
                                     const std::optional<std::string>& nodeExecutable);
  static std::optional<std::string> pythonBin(const std::optional<std::string>& root);
  static std::optional<std::string> nodeBin(const std::optional<std::string>& root);
  // Colon lists joined in order; empty pieces and repeats dropped.
  static std::string joinSearchPath(const std::vector<std::optional<std::string>>& paths);
  // A private 0700 folder of the current user, separate for sandboxed and
  // host runs; nothing when the bundled Python is missing or the folder
  // fails a check (a link, another owner, open permissions).
  static std::optional<std::string> matplotlibDirectory(bool sandboxed, const std::optional<std::string>& pythonRoot,
                                                        const std::string& temporaryDirectory);
  // The only names a run plan's extra environment may set.
  static const std::set<std::string>& packageScriptVariables();
};

// The PATH of commands: the bundled Python, the user's login-shell PATH
// (read once per object), the inherited PATH, the default folders and the
// bundled Node, in that order of preference. Safe from any thread.
class CommandSearchPath {
 public:
  static constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
  static constexpr const char* kFallbackShell = "/bin/bash";

  CommandSearchPath(Environment environment, bool readShell);
  ~CommandSearchPath();
  CommandSearchPath(const CommandSearchPath&) = delete;
  CommandSearchPath& operator=(const CommandSearchPath&) = delete;

  std::string resolve(const std::optional<std::string>& inherited, const std::optional<std::string>& pythonRoot,
                      const std::optional<std::string>& nodeRoot);

  // Runs `$SHELL -ilc` (else /bin/bash) for at most 5 s and takes the text
  // between the first two markers; nothing on any failure.
  static std::optional<std::string> readLoginShellPath(const Environment& environment);

 private:
  const Environment environment_;
  const bool readShell_;
  std::mutex mutex_;
  std::optional<std::shared_future<std::optional<std::string>>> shellPath_;
};

}  // namespace corvane::commands
