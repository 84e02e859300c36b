#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/environment/sandbox_info.h"
#include "corvane/commands/command_environment.h"
#include "corvane/commands/control_group.h"

namespace corvane::commands {

// A sandboxed command under bubblewrap: the whole file system read-only,
// the work folder writable except its repositories' git folders, its own
// temporary and cache
// folders, secrets hidden, its own PID, IPC and UTS namespaces (so the
// whole tree ends with it), no capabilities, no terminal, a seccomp filter
// against terminal injection, tracing, keyrings, BPF, perf, userfaultfd,
// mounts and nested user namespaces, without network unless allowed, and
// within the limits below.
struct CommandSandbox {
  CommandSandbox() = delete;

  static constexpr const char* kExecutablePath = "/usr/bin/bwrap";
  static constexpr const char* kKind = "linux-bwrap";

  // What one command may use. Each process of the tree: its private
  // writable memory (heap, anonymous maps, a runtime's committed heap) and
  // its address space, its open files, the size of a file it writes, no
  // core files. The address space bound is far above the memory bound on
  // purpose: the JVM and WebAssembly in Node.js reserve many gigabytes they
  // never use and do not start under a tight one. The whole tree: its
  // processes and threads at once, through a control group of its own
  // where one can be made (ControlGroup), and for a user other than root
  // also through the per-user process limit set inside the sandbox's user
  // namespace, where it counts only the sandbox's own.
  static constexpr std::uint64_t kMemoryBytes = std::uint64_t{2560} << 20;
  static constexpr std::uint64_t kAddressSpaceBytes = std::uint64_t{64} << 30;
  static constexpr std::uint64_t kOpenFiles = 8192;
  static constexpr std::uint64_t kFileBytes = std::uint64_t{4} << 30;
  static constexpr std::uint64_t kTasks = 1024;
  // The whole tree's memory, where a memory control group can be made
  // (ControlGroup): private and shared memory and files in a tmpfs, up to
  // kMemoryBytes together. Where none can be made, a tmpfs holds at most
  // its own size (/tmp kTemporaryFilesBytes, /dev/shm kSharedMemoryBytes)
  // and a shared mapping only the address space bound.
  static constexpr std::uint64_t kTemporaryFilesBytes = std::uint64_t{1} << 30;
  static constexpr std::uint64_t kSharedMemoryBytes = std::uint64_t{512} << 20;
  // Sets the limits inside the sandbox, then runs the command.
  static constexpr const char* kLimitsPath = "/usr/bin/prlimit";
  // Our own program that limits which programs a command may start, beside
  // the executable (or in the build's folder).
  static constexpr const char* kExecGuard = "corvane-exec-guard";

  struct Options {
    std::string workspace;  // canonical; writable
    std::string tempDir;    // writable
    bool network = false;
    std::string command;  // run by /bin/sh -c unless argv is given
    // Without network a local server can only be reached inside its own
    // network namespace: the network is never widened for it here.
    bool localServer = false;
    std::optional<std::string> cacheDir{};
    std::optional<std::vector<std::string>> argv{};
    // The programs the command may start; empty: any. Enforced inside the
    // sandbox by kExecGuard (Landlock), which the command runs under.
    std::vector<std::string> execAllow{};
    // The headless office suite (argv's first entry): it may start only
    // officePrograms() of that entry, besides execAllow. Its pipes need
    // nothing more here: they lie in the sandbox's own /tmp.
    bool office = false;
  };

  struct Launch {
    std::string executable;
    std::vector<std::string> arguments;
    // Descriptors to pass to the program (the seccomp filter); owned by the
    // launch and closed with it.
    std::vector<int> descriptors;
    // The command's control group, when there is one: keep the launch until
    // the command's tree has ended, since releasing it removes the group
    // with whatever is still in it.
    std::shared_ptr<ControlGroup> group;
    // The empty read-only file that stands in for each hidden file; removed
    // with the launch (the sandbox's binds keep it).
    std::string emptyFile;
    Launch() = default;
    Launch(Launch&&) noexcept;
    Launch& operator=(Launch&&) noexcept;
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;
    ~Launch();
  };

  // Home-relative paths that hold secrets, shell histories or profiles.
  static const std::vector<std::string>& hiddenHomePaths();
  // The application's own folders, of every edition: where `environment`'s
  // XDG_DATA_HOME and XDG_CONFIG_HOME, the application's own and the
  // defaults under `home` put them.
  static std::vector<std::string> appFolders(const std::string& home, const Environment& environment);

  // A fresh 0700 folder "velmora-command-XXXXXX" in the temporary folder;
  // ToolFailure "Could not create a temporary folder for the command.".
  static std::string makeTemporaryFolder();
  // A fresh empty file, mode 0444, beside the temporary folders.
  static std::string makeEmptyFile();
  // The existing hidden paths (resolved): the home paths above, the
  // application's folders and `extra`, without any that is or contains the
  // work folder. `environment` supplies XDG_RUNTIME_DIR, XDG_DATA_HOME and
  // XDG_CONFIG_HOME; the runtime folder is also hidden where the
  // application's own XDG_RUNTIME_DIR or the default /run/user/<uid> puts it.
  static std::vector<std::string> hiddenPaths(const std::string& workspace, const std::vector<std::string>& extra,
                                              const std::string& home, const Environment& environment);
  // The git folders of the repositories in the work folder, which a
  // command may read but never change (a changed configuration or hook
  // would be the project's git settings next time): every ".git" at any
  // depth, and for a ".git" file the folder its "gitdir:" line names and
  // that folder's "commondir", when they lie inside the work folder. Real
  // paths, nested ones included. The search follows no link, does not enter
  // a git folder and looks at no more than kGitSearchFolders folders.
  static std::vector<std::string> gitDirectories(const std::string& workspace);
  static constexpr std::size_t kGitSearchFolders = 20'000;
  // The seccomp program as a sealed memfd; -1 when it cannot be made.
  static int seccompFilter();
  // The limits step run inside the sandbox before the command: each limit
  // of kMemoryBytes ... kTasks, never above this process's own hard limit.
  static std::vector<std::string> limitArguments();
  // The paths a command may start, for `execAllow`: each entry's lexical
  // normalisation and its real path (when it resolves), without repeats,
  // in order.
  static std::vector<std::string> execPaths(const std::vector<std::string>& execAllow);
  // What the office suite `soffice` may start: every program of its own
  // program folder (the real folder of `soffice`, where its start script,
  // splash launcher and main program lie) and the shell and text tools its
  // start script uses.
  static std::vector<std::string> officePrograms(const std::string& soffice);
  // The exec guard's path; none when it is not installed.
  static std::optional<std::string> execGuardPath();
  // ToolFailure "The command sandbox is not available on this computer."
  // when the filter cannot be made, the limits cannot be set or the
  // programs cannot be limited: the command never runs with less.
  static Launch launch(const Options& options, const std::vector<std::string>& hidden);
};

// Whether bubblewrap works here: probed once (bwrap running /usr/bin/true),
// the answer kept. Safe from any thread.
class SandboxDetector {
 public:
  explicit SandboxDetector(Environment environment) : environment_(std::move(environment)) {}
  ~SandboxDetector();
  SandboxDetector(const SandboxDetector&) = delete;
  SandboxDetector& operator=(const SandboxDetector&) = delete;

  agent::SandboxInfo info();
  static agent::SandboxInfo probe(const Environment& environment);

 private:
  const Environment environment_;
  std::mutex mutex_;
  std::optional<std::shared_future<agent::SandboxInfo>> cached_;
};

}  // namespace corvane::commands
