/*
 * Runs the git program as a child process with settings that keep the project's own configuration
 * from choosing the programs, protocols and sign-in git uses. GitRunner::run turns a call into an
 * argument list and a freshly built environment, then hands both to ProcessRunner::run, which
 * feeds input, collects output and ends the process on a stop or a time limit. Sign-in passes
 * through a private support folder: a token is written to a file there, the environment names that
 * file, and the generated askpass script prints it when git asks. A nonzero exit status comes back
 * in GitResult, while a stop, a failed start or a timeout is thrown.
 */
#include "corvane/git/git_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/child_process.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/uuid.h"
#include "corvane/git/remote_target.h"
#include "git_text.h"

// POSIX leaves it to the program to declare this variable; currentProcessEnvironment() walks it.
extern char** environ;

namespace corvane::git {

namespace fs = std::filesystem;

namespace {

// The shared support folder builds its askpass script for this host, so that script answers
// sign-in prompts for no other.
constexpr const char* kDefaultHost = "github.com";

using detail::trimmed;

// "5 minutes", "90 seconds", "0.25 seconds".
std::string durationText(std::chrono::milliseconds duration) {
  // Whole minutes are tried first, then whole seconds, then a fraction: 300000 gives "5 minutes",
  // while 90000 is no multiple of 60000 and gives "90 seconds". Zero falls through to "0 seconds".
  const auto ms = duration.count();
  if (ms > 0 && ms % 60'000 == 0) {
    const auto minutes = ms / 60'000;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
  // Adding 1000 keeps the leading zeros of the fraction: for 1050 ms, 1000 + 50 is "1050", cut to
  // "050", and dropping end zeros leaves "05", so the text is "1.05 seconds". The remainder is not
  // zero here, so the loop stops at a nonzero digit.
  std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
  while (fraction.back() == '0') fraction.pop_back();
  return std::to_string(ms / 1000) + "." + fraction + " seconds";
}

bool isExecutableFile(const fs::path& path) {
  struct stat st {};
  // Follows symbolic links, so a linked git counts. The regular file test is needed because
  // folders usually carry the execute bit too.
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Removes support folders whose owning process has ended (a crash leaves
// its folder, and perhaps a token file, behind).
void removeStaleFolders(const fs::path& parent, const fs::path& keep) {
  // Errors go into ec instead of being thrown: a parent that cannot be listed gives an empty loop.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    if (entry.path() == keep) continue;
    const auto name = entry.path().filename().string();
    if (name.rfind("zvk-git-", 0) != 0) continue;
    std::ifstream in(entry.path() / "owner");
    long pid = 0;
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM means it exists
    // under another user, so its folder stays. A folder whose owner file is absent or holds no
    // positive number counts as stale.
    if (in >> pid && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
    fs::remove_all(entry.path(), ec);
  }
}

void makePrivateFolder(const fs::path& path) {
  // An existing folder is accepted here and then has to pass the checks below. Only the last path
  // component is created, so the parent must already exist.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    throw Error("could not create " + path.string() + ": " + std::strerror(errno));
  }
  struct stat st {};
  // lstat does not follow links, so a symbolic link placed under this name is refused, as is a
  // folder owned by another user. The chmod afterwards narrows an existing folder that was open to
  // others.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    throw Error("refusing the git support folder " + path.string());
  }
  ::chmod(path.c_str(), 0700);
}

void writeExclusive(const fs::path& path, const std::string& content, mode_t mode) {
  // O_EXCL makes the call fail if the name is already taken, even by a dangling link, so content
  // never lands in a file someone else prepared.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw Error("could not create " + path.string() + ": " + std::strerror(errno));
  std::size_t done = 0;
  // write may accept only part of the data, so the loop goes on from the first unwritten byte.
  // EINTR is retried; any other failure removes the partial file before throwing. The final fchmod
  // restores mode bits that the umask took away at creation.
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      throw Error("could not write " + path.string());
    }
    done += static_cast<std::size_t>(n);
  }
  ::fchmod(fd, mode);
  ::close(fd);
}

}  // namespace

// ---- GitInstallation

std::vector<fs::path> GitInstallation::candidates(const std::string& searchPath) {
  std::vector<fs::path> out;
  std::set<std::string> seen;
  // Keeps the first occurrence of each path, so the search order of the input is preserved.
  const auto add = [&](const fs::path& p) {
    if (seen.insert(p.string()).second) out.push_back(p);
  };
  std::stringstream stream(searchPath);
  std::string folder;
  while (std::getline(stream, folder, ':')) {
    // A relative entry would make the program depend on the working folder.
    if (folder.empty() || folder.front() != '/') continue;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The root folder becomes an empty string so that the result is "/git" and not "//git". An
    // entry "/usr/local/bin/" has lost its end slash by now and gives "/usr/local/bin/git".
    add(fs::path(folder == "/" ? "" : folder).string() + "/git");
  }
  // The fallback comes last, so a git found through the search path wins, and an empty search path
  // still has one candidate.
  add("/usr/bin/git");
  return out;
}

std::optional<GitInstallation> GitInstallation::locate(const std::string& searchPath) {
  for (const auto& c : candidates(searchPath)) {
    if (isExecutableFile(c)) return GitInstallation{c};
  }
  return std::nullopt;
}

const std::optional<GitInstallation>& GitInstallation::current() {
  // The search runs once per process, on first use. A later change of PATH, or a git installed
  // afterwards, goes unnoticed until restart.
  static const std::optional<GitInstallation> found = [] {
    const char* path = std::getenv("PATH");
    return locate(path != nullptr ? path : "");
  }();
  return found;
}

// ---- GitSupportFolder

fs::path GitSupportFolder::parentIn(const fs::path& runtimeFolder) { return runtimeFolder / "corvane-git"; }

// Git passes its prompt as the first argument and reads the answer from standard output. The user
// name is answered first, and git then repeats it in the password prompt, which is why the second
// pattern contains x-access-token. Any other prompt, or an unset or unreadable token file, reaches
// "exit 1". The host goes into the script as it is, so it must be a plain host name.
std::string GitSupportFolder::askpassScript(const std::string& host) {
  std::string s;
  s += "#!/bin/sh\n";
  s += "case \"$1\" in\n";
  s += "\"Username for 'https://" + host + "': \")\n";
  s += "  if [ -n \"$ZVK_GIT_TOKEN_FILE\" ] && [ -r \"$ZVK_GIT_TOKEN_FILE\" ]; then printf '%s\\n' x-access-token; exit 0; fi ;;\n";
  s += "\"Password for 'https://x-access-token@" + host + "': \")\n";
  s += "  if [ -n \"$ZVK_GIT_TOKEN_FILE\" ] && [ -r \"$ZVK_GIT_TOKEN_FILE\" ]; then cat \"$ZVK_GIT_TOKEN_FILE\"; exit 0; fi ;;\n";
  s += "esac\n";
  s += "exit 1\n";
  return s;
}

GitSupportFolder::GitSupportFolder(const fs::path& runtimeFolder, std::string host) {
  if (runtimeFolder.empty() || !runtimeFolder.is_absolute()) throw Error("no private runtime folder for git");
  const fs::path parent = parentIn(runtimeFolder);
  makePrivateFolder(parent);
  // The random name lets several processes, or several objects in one process, share the parent
  // folder.
  folder_ = parent / ("zvk-git-" + core::randomUuid());
  removeStaleFolders(parent, folder_);
  makePrivateFolder(folder_);
  // removeStaleFolders() in other processes reads this number to learn that the folder is still in
  // use.
  writeExclusive(folder_ / "owner", std::to_string(::getpid()) + "\n", 0600);
  home_ = folder_ / "home";
  makePrivateFolder(home_);
  askpass_ = folder_ / "askpass.sh";
  writeExclusive(askpass_, askpassScript(host), 0700);
}

GitSupportFolder::~GitSupportFolder() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::shared_ptr<GitSupportFolder> GitSupportFolder::shared() {
  // The outcome of the first call is kept for the whole process, including nullptr when
  // XDG_RUNTIME_DIR is unset or relative or the folder could not be made. Callers must handle
  // nullptr.
  static const std::shared_ptr<GitSupportFolder> instance = []() -> std::shared_ptr<GitSupportFolder> {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/') return nullptr;
    try {
      return std::make_shared<GitSupportFolder>(runtime, kDefaultHost);
    } catch (const std::exception&) {
      return nullptr;
    }
  }();
  return instance;
}

fs::path GitSupportFolder::writeTokenFile(const std::string& token) const {
  const fs::path path = folder_ / ("token-" + core::randomUuid());
  try {
    // The newline ends the line that git reads from the askpass script. The random file name keeps
    // simultaneous calls apart.
    writeExclusive(path, token + "\n", 0600);
  } catch (const std::exception&) {
    // Replaces the detailed error, which contains the file's path, with a fixed message.
    throw agent::ToolFailure("Could not prepare the GitHub sign-in for git.");
  }
  return path;
}

TokenFile& TokenFile::operator=(TokenFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is deleted before the new path is taken over, since nothing would
    // remember it afterwards. The source is then cleared explicitly, because a moved-from path has
    // no guaranteed value and two objects must not unlink the same file.
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void TokenFile::remove() noexcept {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  // Clearing the path makes a second call do nothing.
  path_.clear();
}

// ---- results and errors

std::string GitResult::stdoutText() const { return commands::validUTF8(stdoutBytes); }

// Builds the message from stderr, then stdout, skipping blank ones, and passes it through
// withoutSecrets(). If both are blank, it names only the first argument: {"fetch", "origin"} with
// status 128 gives "git fetch failed (exit code 128)."
std::string GitCommandError::describe(const std::vector<std::string>& arguments, std::int32_t status,
                                      const std::string& stderrText, const std::string& stdoutText) {
  std::string joined;
  for (const auto* part : {&stderrText, &stdoutText}) {
    const auto t = trimmed(*part);
    if (t.empty()) continue;
    if (!joined.empty()) joined += "\n";
    joined += t;
  }
  if (!joined.empty()) return withoutSecrets(joined);
  return "git " + (arguments.empty() ? std::string() : arguments.front()) + " failed (exit code " +
         std::to_string(status) + ").";
}

// The base class is initialised first, so describe() reads the parameters before they are moved
// into the members.
GitCommandError::GitCommandError(std::vector<std::string> arguments, std::int32_t status, std::string stderrText,
                                 std::string stdoutText)
    : Error(describe(arguments, status, stderrText, stdoutText)), arguments_(std::move(arguments)),
      status_(status), stderr_(std::move(stderrText)), stdout_(std::move(stdoutText)) {}

// ---- ProcessRunner

GitResult ProcessRunner::run(const fs::path& executable, const std::vector<std::string>& arguments,
                             const std::string& directory, const Environment& environment,
                             const std::optional<std::string>& input, const StderrHandler& onStderr,
                             std::stop_token stop, std::optional<std::chrono::milliseconds> timeLimit) {
  // Without this check, a call that was already cancelled would still start git.
  if (stop.stop_requested()) throw core::CancelledError();
  std::mutex mutex;
  std::string out;
  std::string err;
  commands::UTF8StreamDecoder decoder;
  // The mutex guards out, err and the decoder. Stdout is only collected, while stderr is also
  // passed on piece by piece when a handler was given.
  auto onOutput = [&](commands::ChildProcess::Stream stream, std::string_view chunk) {
    std::string text;
    {
      std::lock_guard lock(mutex);
      if (stream == commands::ChildProcess::Stream::out) {
        out.append(chunk);
        return;
      }
      err.append(chunk);
      if (onStderr) text = decoder.decode(chunk);
    }
    // Outside the lock: the handler may take its own locks.
    if (onStderr && !text.empty()) onStderr(text);
  };
  std::unique_ptr<commands::ChildProcess> child;
  try {
    child = commands::ChildProcess::spawn(executable.string(), arguments, environment, directory, onOutput, {},
                                          input.has_value());
  } catch (const commands::SpawnError& e) {
    throw agent::ToolFailure(std::string("Could not start git: ") + e.what());
  }
  // Writing a large input can block until git reads it, so it gets its own thread while this one
  // waits for the exit. It is declared after child, so if an exception unwinds the function it is
  // joined before child is destroyed.
  std::jthread writer;
  if (input) {
    writer = std::jthread([&child, &input] {
      child->writeInput(*input);
      child->closeInput();
    });
  }
  {
    // A stop ends the whole tree: SIGTERM now, SIGKILL a second later.
    std::stop_callback onStop(stop, [&child] { child->terminate(std::chrono::seconds(1)); });
    // The limit ends the tree the same way; the flag is read only after
    // the watchdog has been joined.
    bool timedOut = false;
    // Declared after timedOut, which it writes through a reference, so it is joined before the
    // flag goes out of scope.
    std::jthread watchdog;
    if (timeLimit) {
      watchdog = std::jthread([&child, &timedOut, limit = *timeLimit](std::stop_token watch) {
        std::mutex m;
        std::condition_variable_any never;
        std::unique_lock lock(m);
        // The predicate is always false, so a spurious wake-up does not end the wait and wait_for
        // returns false both at the limit and on a stop. The stop_requested() test tells the two
        // apart: a stop means git exited in time.
        if (never.wait_for(lock, watch, limit, [] { return false; }) || watch.stop_requested()) return;
        timedOut = true;
        child->terminate(std::chrono::seconds(1));
      });
    }
    const auto exit = child->waitForExit(std::chrono::seconds(10));
    if (watchdog.joinable()) {
      watchdog.request_stop();
      watchdog.join();
    }
    if (writer.joinable()) {
      // Git may exit without having read all its input. The join waits until the writer thread has
      // returned, since that thread uses child and input by reference.
      child->closeInput();
      writer.join();
    }
    // Checked after the exit, so a cancelled run reports the cancellation and not the status of a
    // killed process. It also takes precedence over a timeout.
    if (stop.stop_requested()) throw core::CancelledError();
    GitResult result;
    // Follows the shell convention for signals: SIGTERM, 15, gives 143 and SIGKILL, 9, gives 137.
    result.status = exit.signaled ? 128 + exit.signal : exit.code;
    result.timedOut = timedOut;
    std::lock_guard lock(mutex);
    // Stdout stays as raw bytes because git can print file content in any encoding; stdoutText()
    // converts it on request.
    result.stdoutBytes = std::move(out);
    result.stderrText = commands::validUTF8(err);
    return result;
  }
}

// ---- GitRunner

std::vector<std::string> GitRunner::safetyOptions() const {
  std::vector<std::string> o{
      "core.hooksPath=/dev/null",
      "core.fsmonitor=false",
      "core.pager=cat",
      "core.editor=:",
      "sequence.editor=:",
      "core.askPass=" + (support ? support->askpass().string() : std::string()),
      "core.sshCommand=false",
      "core.gitProxy=",
      "credential.helper=",
      "credential.useHttpPath=false",
      "commit.gpgSign=false",
      "tag.gpgSign=false",
      "push.gpgSign=false",
      "submodule.recurse=false",
      "fetch.recurseSubmodules=false",
      // An empty diff.external makes git 2.39's diff fail ("external diff
      // died"); the diff commands pass --no-ext-diff instead. The project's
      // command for listing an alternate's refs is replaced by one that
      // lists nothing.
      "core.alternateRefsCommand=true",
      "init.templateDir=",
      "http.followRedirects=false",
      "http.sslVerify=true",
      "transfer.credentialsInUrl=die",
      "gc.auto=0",
      "maintenance.auto=false",
      "pull.rebase=false",
      "advice.detachedHead=false",
      "protocol.allow=never",
      "protocol.https.allow=always",
  };
  // environment() widens GIT_ALLOW_PROTOCOL under the same flag. Git prefers that variable to the
  // protocol settings, so the two places must be changed together.
  if (allowFileProtocol) o.push_back("protocol.file.allow=always");
  return o;
}

Environment GitRunner::environment(const std::optional<fs::path>& tokenFile) const {
  const std::string home = support ? support->home().string() : std::string();
  const std::string askpass = support ? support->askpass().string() : std::string();
  const char* tmp = std::getenv("TMPDIR");
  // Git will not climb into this folder when it looks for a repository. For a workspace
  // /home/u/proj the ceiling is /home/u, so a repository in /home/u is not picked up by accident.
  std::string ceiling = fs::path(workspaceRoot).parent_path().string();
  if (ceiling.empty()) ceiling = "/";
  // Starts from a fixed list rather than the inherited environment, so a GIT_DIR or similar
  // variable set for this process does not reach git. GIT_LITERAL_PATHSPECS makes a path such as
  // "*.txt" mean the file of that name and not a pattern.
  Environment env{
      {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
      {"HOME", home},
      {"XDG_CONFIG_HOME", home},
      {"TMPDIR", tmp != nullptr && *tmp == '/' ? tmp : "/tmp"},
      {"LANG", "C"},
      {"LC_ALL", "C"},
      {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_CONFIG_GLOBAL", "/dev/null"},
      {"GIT_ATTR_NOSYSTEM", "1"},
      {"GIT_TERMINAL_PROMPT", "0"},
      {"GIT_ASKPASS", askpass},
      {"SSH_ASKPASS", askpass},
      {"GIT_PAGER", "cat"},
      {"PAGER", "cat"},
      {"GIT_EDITOR", ":"},
      {"GIT_SEQUENCE_EDITOR", ":"},
      {"GIT_MERGE_AUTOEDIT", "no"},
      {"GIT_ALLOW_PROTOCOL", allowFileProtocol ? "https:file" : "https"},
      {"GIT_PROTOCOL_FROM_USER", "0"},
      {"GIT_CEILING_DIRECTORIES", ceiling},
      {"GIT_LITERAL_PATHSPECS", "1"},
      {"GIT_ADVICE", "0"},
      {"GIT_NO_REPLACE_OBJECTS", "1"},
  };
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    // Proxy settings are copied only if present, in both spellings, since programs differ in which
    // one they read.
    if (const auto it = processEnvironment.find(name); it != processEnvironment.end()) env[name] = it->second;
  }
  if (trustedCertificates) env["GIT_SSL_CAINFO"] = trustedCertificates->string();
  // The askpass script reads this variable. Without a token file it exits with 1, and as terminal
  // prompts are off, a sign-in request fails instead of waiting.
  if (tokenFile) env["ZVK_GIT_TOKEN_FILE"] = tokenFile->string();
  return env;
}

const std::vector<ConfigOption>& GitRunner::environmentSafetyOptions() {
  static const std::vector<ConfigOption> options{
      {"merge.verifySignatures", "false"},
      {"log.showSignature", "false"},
      {"http.saveCookies", "false"},
  };
  return options;
}

// Numbers the options from 0 the way git expects: two options give GIT_CONFIG_COUNT=2 with KEY_0,
// VALUE_0, KEY_1 and VALUE_1. The count must match the list, as git rejects a missing key or
// value.
Environment GitRunner::configEnvironment(const std::vector<ConfigOption>& options) {
  Environment env;
  if (options.empty()) return env;
  env["GIT_CONFIG_COUNT"] = std::to_string(options.size());
  for (std::size_t i = 0; i < options.size(); ++i) {
    env["GIT_CONFIG_KEY_" + std::to_string(i)] = options[i].key;
    env["GIT_CONFIG_VALUE_" + std::to_string(i)] = options[i].value;
  }
  return env;
}

std::vector<std::string> GitRunner::fullArguments(const Call& call) const {
  // Git accepts these global options only before the subcommand, so call.arguments, which begins
  // with the subcommand, goes last.
  std::vector<std::string> args{"--no-pager"};
  for (const auto& option : safetyOptions()) {
    args.push_back("-c");
    args.push_back(option);
  }
  args.insert(args.end(), call.arguments.begin(), call.arguments.end());
  return args;
}

GitResult GitRunner::run(const Call& call, std::stop_token stop) const {
  Environment env = environment(call.tokenFile);
  auto settings = environmentSafetyOptions();
  // The call's options follow the defaults, so for a repeated single-valued key the call wins.
  // Options from the environment still rank below the "-c" ones, so a call cannot undo a
  // single-valued setting from safetyOptions() this way.
  settings.insert(settings.end(), call.extraOptions.begin(), call.extraOptions.end());
  // Both groups must go through one configEnvironment() call, because a second one would start
  // again at index 0 and overwrite the first.
  for (auto& [name, value] : configEnvironment(settings)) env[name] = std::move(value);
  // Applied last, so a call can replace any variable set above.
  for (const auto& [name, value] : call.extraEnvironment) env[name] = value;
  // Network calls get no time limit, since a large transfer may rightly take long; the stop token
  // can still end them.
  auto result = ProcessRunner::run(installation.executable, fullArguments(call), call.directory, env, call.input,
                                   call.onStderr, std::move(stop),
                                   call.network ? std::nullopt : std::optional(localTimeLimit));
  if (result.timedOut) {
    throw agent::ToolFailure("git " + (call.arguments.empty() ? std::string() : call.arguments.front()) +
                             " did not finish within " + durationText(localTimeLimit) +
                             " and was stopped. A file git reads in this project (such as .gitattributes, "
                             ".gitignore or an included configuration file) may be a pipe or device that never "
                             "ends.");
  }
  return result;
}

Environment GitRunner::currentProcessEnvironment() {
  Environment env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry(*e);
    // Splits at the first equals sign, since values may contain more: "A=b=c" gives the name "A"
    // and the value "b=c". Entries without one are skipped.
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

}  // namespace corvane::git
