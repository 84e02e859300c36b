#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/core/error.h"

namespace corvane::git {

using Environment = std::map<std::string, std::string>;

// The git program every call runs: the system's own, found on the search
// path first and at /usr/bin/git otherwise.
struct GitInstallation {
  std::filesystem::path executable;

  // Each absolute folder of `searchPath` (colon separated) followed by
  // "/git", then "/usr/bin/git"; each path kept at its first appearance.
  static std::vector<std::filesystem::path> candidates(const std::string& searchPath);
  // The first candidate that is an executable regular file.
  static std::optional<GitInstallation> locate(const std::string& searchPath);
  // Found once per process from the application's PATH; none without git.
  static const std::optional<GitInstallation>& current();

  // What the user is told when no git exists here.
  static constexpr const char* kMissingMessage =
      "Git is not installed on this computer. Install it with \"sudo apt install git\" "
      "(Debian and Ubuntu), then try again.";
};

// The private folder of git's helper files: its own home (so no user or
// system configuration is read), the askpass script and the short-lived
// token files. It lives in a 0700 folder under $XDG_RUNTIME_DIR (memory
// backed, private to the user, and hidden from every command sandbox,
// which hides the whole runtime folder). The folder of this process is
// removed when the object goes; folders that crashed processes left behind
// (their owner is no longer running) are removed when a new one is made.
class GitSupportFolder {
 public:
  // `runtimeFolder` is the parent ($XDG_RUNTIME_DIR); `host` the source
  // host whose HTTPS prompts the askpass script answers. Throws
  // corvane::Error when the folder cannot be made.
  GitSupportFolder(const std::filesystem::path& runtimeFolder, std::string host);
  ~GitSupportFolder();
  GitSupportFolder(const GitSupportFolder&) = delete;
  GitSupportFolder& operator=(const GitSupportFolder&) = delete;

  // One per process, under $XDG_RUNTIME_DIR, for the default source host;
  // null when XDG_RUNTIME_DIR is unset or the folder cannot be made.
  static std::shared_ptr<GitSupportFolder> shared();

  // The shared parent of all support folders inside `runtimeFolder`.
  static std::filesystem::path parentIn(const std::filesystem::path& runtimeFolder);

  const std::filesystem::path& folder() const noexcept { return folder_; }
  const std::filesystem::path& home() const noexcept { return home_; }
  const std::filesystem::path& askpass() const noexcept { return askpass_; }

  // The exact askpass script for `host`.
  static std::string askpassScript(const std::string& host);

  // A new file "token-<uuid>" (0600, exclusive, no link followed) holding
  // the token and a line feed. ToolFailure "Could not prepare the GitHub
  // sign-in for git." when it cannot be written.
  std::filesystem::path writeTokenFile(const std::string& token) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path home_;
  std::filesystem::path askpass_;
};

// A token file that is removed when the holder goes, whatever happened.
class TokenFile {
 public:
  TokenFile() = default;
  explicit TokenFile(std::filesystem::path path) : path_(std::move(path)) {}
  TokenFile(TokenFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TokenFile& operator=(TokenFile&& other) noexcept;
  TokenFile(const TokenFile&) = delete;
  TokenFile& operator=(const TokenFile&) = delete;
  ~TokenFile() { remove(); }

  void remove() noexcept;
  std::optional<std::filesystem::path> path() const {
    return path_.empty() ? std::nullopt : std::optional(path_);
  }

 private:
  std::filesystem::path path_;
};

// The outcome of one run.
struct GitResult {
  std::int32_t status = 0;  // the exit code; 128 + signal when killed
  std::string stdoutBytes;  // raw
  std::string stderrText;   // UTF-8, invalid sequences replaced
  bool timedOut = false;    // ended by the run's time limit

  std::string stdoutText() const;  // stdout as UTF-8 with replacement
};

// A git call that exited with a failure status.
class GitCommandError : public Error {
 public:
  GitCommandError(std::vector<std::string> arguments, std::int32_t status, std::string stderrText,
                  std::string stdoutText);

  // Trimmed stderr and stdout, the non-empty ones joined by a line feed,
  // with addresses, configuration values and tokens hidden as
  // withoutSecrets() does; "git <first argument> failed (exit code N)."
  // when both are blank.
  static std::string describe(const std::vector<std::string>& arguments, std::int32_t status,
                              const std::string& stderrText, const std::string& stdoutText);

  const std::vector<std::string>& arguments() const noexcept { return arguments_; }
  std::int32_t status() const noexcept { return status_; }
  const std::string& stderrText() const noexcept { return stderr_; }
  const std::string& stdoutText() const noexcept { return stdout_; }

 private:
  std::vector<std::string> arguments_;
  std::int32_t status_;
  std::string stderr_;
  std::string stdout_;
};

// Runs one child program with an exact argument list and environment on
// the calling thread, through the commands module's supervised child
// process: a stop request ends the whole process tree (git and every
// helper it started, git-remote-https among them) with SIGTERM and, one
// second later, SIGKILL.
class ProcessRunner {
 public:
  using StderrHandler = std::function<void(const std::string& chunk)>;

  // Throws core::CancelledError when `stop` was requested before the start
  // (nothing starts) or while the program ran; ToolFailure "Could not
  // start git: <reason>" when it cannot be started. Standard input is the
  // given bytes, written by a thread through a socket (so a program that
  // exits without reading never raises SIGPIPE), or /dev/null. With a
  // `timeLimit`, a program still running when it is reached has its whole
  // tree ended as a stop would, and the result says timedOut.
  static GitResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       const std::string& directory, const Environment& environment,
                       const std::optional<std::string>& input, const StderrHandler& onStderr,
                       std::stop_token stop, std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);
};

// One configuration setting for a single git call. It reaches git through
// git's GIT_CONFIG_COUNT, GIT_CONFIG_KEY_<n> and GIT_CONFIG_VALUE_<n>
// environment, which keeps key and value apart: "-c" splits its text at the
// first "=", so a key whose subsection holds one (a filter named "a=b")
// would be cut short there and the project's setting would stay in force.
struct ConfigOption {
  std::string key;
  std::string value;

  friend bool operator==(const ConfigOption&, const ConfigOption&) = default;
};

// How every git call of the application is made: the fixed safe options,
// the clean environment and the private home. A value; safe to share.
struct GitRunner {
  GitInstallation installation;
  std::shared_ptr<const GitSupportFolder> support;
  std::string workspaceRoot;  // real path of the approved folder
  bool allowFileProtocol = false;
  // The application's own environment, read only for the proxy variables.
  Environment processEnvironment;
  // A certificate bundle git trusts besides the system's (an organisation's
  // own authority); the project's configuration may never name one.
  std::optional<std::filesystem::path> trustedCertificates;
  // How long a local call may run. Nothing local takes minutes, even in a
  // large repository, but git blocks for good on a file it reads that never
  // ends (a named pipe as .gitattributes, .gitignore or an included
  // configuration file), and the user would have to stop the whole run.
  std::chrono::milliseconds localTimeLimit = kLocalTimeLimit;
  static constexpr std::chrono::milliseconds kLocalTimeLimit = std::chrono::minutes(5);

  struct Call {
    std::vector<std::string> arguments;  // the subcommand and its arguments
    std::string directory;
    std::optional<std::string> input;
    std::optional<std::filesystem::path> tokenFile;
    Environment extraEnvironment;
    std::vector<ConfigOption> extraOptions;  // settings for this call, after the fixed ones
    ProcessRunner::StderrHandler onStderr;
    // Clone, pull and push: they run on a command card, whose own time
    // limit ends them, so localTimeLimit does not apply.
    bool network = false;
  };

  // The fixed settings passed with "-c" before every call's own arguments.
  std::vector<std::string> safetyOptions() const;
  // Fixed settings besides those, passed through the environment with the
  // call's extra options: they switch off what would run a program the
  // project's configuration names (signature checks of a merge) or write a
  // file it names (the cookie jar).
  static const std::vector<ConfigOption>& environmentSafetyOptions();
  // The environment of a call without its settings.
  Environment environment(const std::optional<std::filesystem::path>& tokenFile) const;
  // GIT_CONFIG_COUNT and the key and value variables for `options`, in
  // order (empty for no options).
  static Environment configEnvironment(const std::vector<ConfigOption>& options);
  // "--no-pager", the "-c" pairs of the fixed options, the call's own
  // arguments.
  std::vector<std::string> fullArguments(const Call& call) const;
  // A local call that reaches localTimeLimit throws ToolFailure naming the
  // subcommand and the limit.
  GitResult run(const Call& call, std::stop_token stop = {}) const;

  // The application's environment as a map (for processEnvironment).
  static Environment currentProcessEnvironment();
};

}  // namespace corvane::git
