// The bubblewrap sandbox of local commands, its seccomp filter and its
// detection.
#include "corvane/commands/command_sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <tuple>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/commands/child_process.h"
#include "corvane/commands/command_rules.h"
#include "corvane/core/data_key_store.h"
#include "corvane/core/own_module.h"
#include "corvane/core/secret_home_paths.h"
#include "corvane/core/shared_library.h"
#include "corvane/foundation/app_folders.h"
#include "path_and_text.h"

namespace corvane::commands {

namespace {

using detail::realPath;

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

#define CORVANE_SECCOMP_TEXT(x) #x
#define CORVANE_SECCOMP_MAJOR(x) CORVANE_SECCOMP_TEXT(x)
// libseccomp is loaded by the first sandboxed command, not at every start:
// the app's start never makes a filter.
constexpr const char* kSeccompSoname = "libseccomp.so." CORVANE_SECCOMP_MAJOR(SCMP_VER_MAJOR);

// The libseccomp functions the filter is made with, each libseccomp's own.
struct SeccompLibrary {
  decltype(&::seccomp_init) init = nullptr;
  decltype(&::seccomp_rule_add_array) ruleAddArray = nullptr;
  decltype(&::seccomp_export_bpf) exportBpf = nullptr;
  decltype(&::seccomp_release) release = nullptr;
};

// Null when libseccomp cannot be loaded (then no sandbox is offered).
const SeccompLibrary* seccompLibrary() {
  static const core::LoadedOnce<SeccompLibrary> loaded([] {
    const auto library = core::SharedLibrary::open(kSeccompSoname);
    SeccompLibrary l;
    library.bind("seccomp_init", l.init);
    library.bind("seccomp_rule_add_array", l.ruleAddArray);
    library.bind("seccomp_export_bpf", l.exportBpf);
    library.bind("seccomp_release", l.release);
    return l;
  });
  return loaded.table();
}

std::string temporaryRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

CommandSandbox::Launch::Launch(Launch&& other) noexcept
    : executable(std::move(other.executable)), arguments(std::move(other.arguments)),
      descriptors(std::move(other.descriptors)), group(std::move(other.group)),
      emptyFile(std::move(other.emptyFile)) {
  other.descriptors.clear();
  other.emptyFile.clear();
}

CommandSandbox::Launch& CommandSandbox::Launch::operator=(Launch&& other) noexcept {
  if (this != &other) {
    for (int fd : descriptors) ::close(fd);
    executable = std::move(other.executable);
    arguments = std::move(other.arguments);
    descriptors = std::move(other.descriptors);
    other.descriptors.clear();
    group = std::move(other.group);
    if (!emptyFile.empty()) ::unlink(emptyFile.c_str());
    emptyFile = std::move(other.emptyFile);
    other.emptyFile.clear();
  }
  return *this;
}

CommandSandbox::Launch::~Launch() {
  for (int fd : descriptors) ::close(fd);
  if (!emptyFile.empty()) ::unlink(emptyFile.c_str());
}

const std::vector<std::string>& CommandSandbox::hiddenHomePaths() { return core::secretHomePaths(); }

std::vector<std::string> CommandSandbox::appFolders(const std::string& home, const Environment& environment) {
  const auto variable = [&](const char* name) -> std::string {
    const auto it = environment.find(name);
    return it != environment.end() ? it->second : std::string();
  };
  const auto own = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  };
  // The command's environment, the application's own (which chose the
  // folders) and the defaults: a folder is hidden wherever one of them puts
  // it.
  std::vector<std::string> folders;
  for (const auto& [data, config, cache] :
       {std::tuple{variable("XDG_DATA_HOME"), variable("XDG_CONFIG_HOME"), variable("XDG_CACHE_HOME")},
        std::tuple{own("XDG_DATA_HOME"), own("XDG_CONFIG_HOME"), own("XDG_CACHE_HOME")},
        std::tuple{std::string(), std::string(), std::string()}}) {
    for (const auto& folder : foundation::privateFolders(data, config, cache, home)) folders.push_back(folder.string());
    // The key store's own default folder, where no edition names one.
    if (const auto base = foundation::dataHome(data, home); !base.empty()) {
      folders.push_back((base / core::SecretStoreOptions{}.dataFolderName).string());
    }
  }
  return folders;
}

std::string CommandSandbox::makeEmptyFile() {
  std::string tmpl = temporaryRoot() + "/velmora-empty-XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw agent::ToolFailure("The command sandbox is not available on this computer.");
  ::fchmod(fd, 0444);
  ::close(fd);
  return tmpl;
}

std::string CommandSandbox::makeTemporaryFolder() {
  std::string tmpl = temporaryRoot() + "/velmora-command-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) throw agent::ToolFailure("Could not create a temporary folder for the command.");
  return realPath(tmpl).value_or(CommandRules::normalizedPath(tmpl));
}

std::vector<std::string> CommandSandbox::hiddenPaths(const std::string& workspace, const std::vector<std::string>& extra,
                                                     const std::string& home, const Environment& environment) {
  std::vector<std::string> candidates;
  for (const auto& p : hiddenHomePaths()) candidates.push_back(home + "/" + p);
  for (const auto& p : appFolders(home, environment)) candidates.push_back(p);
  for (const auto& p : extra) candidates.push_back(p);
  // The session's runtime folder (its bus, keyring and display sockets)
  // wherever the command's environment, the application's own or the
  // login manager's default puts it.
  if (const auto it = environment.find("XDG_RUNTIME_DIR"); it != environment.end() && !it->second.empty()) {
    candidates.push_back(it->second);
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    candidates.push_back(runtime);
  }
  candidates.push_back("/run/user/" + std::to_string(::getuid()));
  candidates.push_back("/tmp/.X11-unix");
  std::vector<std::string> hidden;
  std::set<std::string> seen;
  for (const auto& c : candidates) {
    // Only what exists can be covered; a missing path has nothing to hide.
    const auto resolved = realPath(c);
    if (!resolved) continue;
    if (!seen.insert(*resolved).second) continue;
    if (*resolved == workspace || startsWith(workspace, *resolved + "/")) continue;
    hidden.push_back(*resolved);
  }
  return hidden;
}

namespace {

// The first line of a small file, trimmed; empty when it cannot be read.
std::string firstLine(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string text(4096, '\0');
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, text.data(), text.size());
  ::close(fd);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

// `target` taken relative to the folder `base` when it is not absolute,
// resolved; none unless it is a folder strictly inside `workspace`.
std::optional<std::string> folderInside(const std::string& base, const std::string& target, const std::string& workspace) {
  if (target.empty()) return std::nullopt;
  const auto real = realPath(target.front() == '/' ? target : base + "/" + target);
  struct stat st {};
  if (!real || !startsWith(*real, workspace + "/") || ::stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  return real;
}

}  // namespace

std::vector<std::string> CommandSandbox::gitDirectories(const std::string& workspace) {
  std::set<std::string> found;
  std::vector<std::string> queue{workspace};
  for (std::size_t next = 0; next < queue.size() && next < kGitSearchFolders; ++next) {
    const std::string folder = queue[next];
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) continue;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "/" + name;
      bool isDirectory = entry->d_type == DT_DIR;
      bool isFile = entry->d_type == DT_REG;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        isDirectory = S_ISDIR(st.st_mode);
        isFile = S_ISREG(st.st_mode);
      }
      if (name == ".git" && isDirectory) {
        found.insert(path);
      } else if (name == ".git" && isFile) {
        // "gitdir: <folder>" of a linked work tree or a separate git folder,
        // and that folder's "commondir" (the main repository's git folder).
        found.insert(path);
        std::string target = firstLine(path);
        if (target.rfind("gitdir:", 0) != 0) continue;
        target.erase(0, 7);
        target.erase(0, target.find_first_not_of(" \t"));
        const auto gitdir = folderInside(folder, target, workspace);
        if (!gitdir) continue;
        found.insert(*gitdir);
        if (const auto common = folderInside(*gitdir, firstLine(*gitdir + "/commondir"), workspace)) found.insert(*common);
      } else if (isDirectory) {
        queue.push_back(path);
      }
    }
    ::closedir(dir);
  }
  return {found.begin(), found.end()};
}

int CommandSandbox::seccompFilter() {
  const SeccompLibrary* seccomp = seccompLibrary();
  if (seccomp == nullptr) return -1;
  scmp_filter_ctx ctx = seccomp->init(SCMP_ACT_ALLOW);
  if (ctx == nullptr) return -1;
  const auto deny = SCMP_ACT_ERRNO(EPERM);
  bool ok = true;
  const auto add = [&](std::uint32_t action, int sys, std::optional<scmp_arg_cmp> argument = std::nullopt) {
    const int rc = argument ? seccomp->ruleAddArray(ctx, action, sys, 1, &*argument)
                            : seccomp->ruleAddArray(ctx, action, sys, 0, nullptr);
    ok = ok && rc == 0;
  };
  add(deny, SCMP_SYS(ioctl), SCMP_A1(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, TIOCSTI));
  add(deny, SCMP_SYS(ioctl), SCMP_A1(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, TIOCLINUX));
  for (int sys : {SCMP_SYS(ptrace), SCMP_SYS(keyctl), SCMP_SYS(add_key), SCMP_SYS(request_key), SCMP_SYS(bpf),
                  SCMP_SYS(perf_event_open), SCMP_SYS(userfaultfd), SCMP_SYS(mount), SCMP_SYS(umount2),
                  SCMP_SYS(pivot_root), SCMP_SYS(move_mount), SCMP_SYS(fsopen), SCMP_SYS(fsmount), SCMP_SYS(open_tree),
                  SCMP_SYS(setns), SCMP_SYS(kexec_load), SCMP_SYS(init_module), SCMP_SYS(finit_module)}) {
    add(deny, sys);
  }
  add(deny, SCMP_SYS(unshare), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_NEWUSER, CLONE_NEWUSER));
  add(deny, SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_NEWUSER, CLONE_NEWUSER));
  // clone3 passes its flags in memory a filter cannot read; refusing it
  // makes the C library fall back to clone, which is checked above.
  add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
  int fd = -1;
  if (ok) {
    fd = ::memfd_create("corvane-seccomp", MFD_CLOEXEC);
    if (fd >= 0 && (seccomp->exportBpf(ctx, fd) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)) {
      ::close(fd);
      fd = -1;
    }
  }
  seccomp->release(ctx);
  return fd;
}

std::vector<std::string> CommandSandbox::limitArguments() {
  const auto bounded = [](int resource, std::uint64_t wanted) {
    struct rlimit current {};
    if (::getrlimit(resource, &current) == 0 && current.rlim_max != RLIM_INFINITY && current.rlim_max < wanted) {
      return std::to_string(current.rlim_max);
    }
    return std::to_string(wanted);
  };
  std::vector<std::string> a{kLimitsPath,
                             "--data=" + bounded(RLIMIT_DATA, kMemoryBytes),
                             "--as=" + bounded(RLIMIT_AS, kAddressSpaceBytes),
                             "--nofile=" + bounded(RLIMIT_NOFILE, kOpenFiles),
                             "--fsize=" + bounded(RLIMIT_FSIZE, kFileBytes),
                             "--core=0"};
  // Root's processes are never held to the per-user limit, and without a
  // user namespace of its own (a set-user-ID bubblewrap) the limit would
  // count every process of the user, not the sandbox's.
  struct stat st {};
  if (::geteuid() != 0 && ::stat(kExecutablePath, &st) == 0 && (st.st_mode & S_ISUID) == 0) {
    a.push_back("--nproc=" + bounded(RLIMIT_NPROC, kTasks));
  }
  a.push_back("--");
  return a;
}

std::vector<std::string> CommandSandbox::execPaths(const std::vector<std::string>& execAllow) {
  std::vector<std::string> out;
  const auto add = [&out](const std::string& path) {
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  };
  for (const auto& entry : execAllow) {
    const std::string lexical = CommandRules::normalizedPath(entry);
    add(lexical);
    add(realPath(lexical).value_or(lexical));
  }
  return out;
}

std::vector<std::string> CommandSandbox::officePrograms(const std::string& soffice) {
  const std::string program = realPath(CommandRules::normalizedPath(soffice)).value_or(soffice);
  const std::string folder = std::filesystem::path(program).parent_path().string();
  std::vector<std::string> out{soffice};
  // A suite whose program lies among the system's programs gets only that
  // program: its folder would be every program.
  static const std::set<std::string> kSystemFolders{"/",         "/bin",           "/sbin",    "/usr/bin",
                                                    "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"};
  out.push_back(kSystemFolders.count(folder) != 0 || folder.empty() ? program : folder);
  // The start script's own tools, in both places a merged or split system
  // keeps them (a missing one allows nothing).
  for (const char* tool : {"sh", "dirname", "basename", "ls", "sed", "uname", "grep"}) {
    for (const char* system : {"/bin/", "/usr/bin/"}) out.push_back(std::string(system) + tool);
  }
  return out;
}

std::optional<std::string> CommandSandbox::execGuardPath() {
#ifdef CORVANE_COMMANDS_GUARD_DIR
  const auto folders = core::ownModuleFolders(CORVANE_COMMANDS_GUARD_DIR);
#else
  const auto folders = core::ownModuleFolders(nullptr);
#endif
  for (const auto& folder : folders) {
    const auto candidate = folder / kExecGuard;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

CommandSandbox::Launch CommandSandbox::launch(const Options& o, const std::vector<std::string>& hidden) {
  Launch l;
  if (::access(kLimitsPath, X_OK) != 0) throw agent::ToolFailure("The command sandbox is not available on this computer.");
  l.group = ControlGroup::create(kTasks, kMemoryBytes);
  l.executable = kExecutablePath;
  auto& a = l.arguments;
  if (l.group) {
    // The shell joins the groups and becomes bubblewrap: everything the
    // command starts is in them from its first instruction on.
    l.executable = "/bin/sh";
    a = {"-c", l.group->joinScript()};
    for (const auto& path : l.group->procsPaths()) a.push_back(path);
    a.push_back(kExecutablePath);
  }
  // Files in a tmpfs are memory: each has a size of its own, and /dev
  // itself takes no new files.
  a.insert(a.end(), {"--ro-bind", "/", "/", "--dev", "/dev", "--size", std::to_string(kSharedMemoryBytes), "--tmpfs",
                     "/dev/shm", "--remount-ro", "/dev", "--proc", "/proc", "--size",
                     std::to_string(kTemporaryFilesBytes), "--tmpfs", "/tmp"});
  // The guard runs from where it is installed, read-only; bound again in
  // case that is under the fresh /tmp (a build in a temporary folder).
  std::vector<std::string> execAllow = o.execAllow;
  if (o.office) {
    // An office run without its program is refused, never left unlimited.
    if (!o.argv || o.argv->empty()) throw agent::ToolFailure("The command sandbox is not available on this computer.");
    const auto suite = officePrograms(o.argv->front());
    execAllow.insert(execAllow.end(), suite.begin(), suite.end());
  }
  std::optional<std::string> guard;
  if (!execAllow.empty()) {
    guard = execGuardPath();
    if (!guard) throw agent::ToolFailure("The command sandbox is not available on this computer.");
    a.insert(a.end(), {"--ro-bind", *guard, *guard});
  }
  a.insert(a.end(), {"--bind", o.tempDir, o.tempDir});
  if (o.cacheDir) a.insert(a.end(), {"--bind", *o.cacheDir, *o.cacheDir});
  a.insert(a.end(), {"--bind", o.workspace, o.workspace});
  for (const auto& git : gitDirectories(o.workspace)) a.insert(a.end(), {"--ro-bind", git, git});
  struct stat st {};
  for (const auto& path : hidden) {
    // /tmp is already a fresh, empty tmpfs.
    if (startsWith(path, "/tmp/") && !startsWith(path, o.workspace + "/")) continue;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      a.insert(a.end(), {"--perms", "0000", "--size", "4096", "--tmpfs", path, "--remount-ro", path});
    } else {
      // An empty regular file, read-only: git, ssh, npm and pip read it as
      // nothing configured. (A device node such as /dev/null is refused
      // outright where bubblewrap binds it: its binds allow no devices.)
      if (l.emptyFile.empty()) l.emptyFile = makeEmptyFile();
      a.insert(a.end(), {"--ro-bind", l.emptyFile, path});
    }
  }
  a.insert(a.end(), {"--unshare-pid", "--unshare-ipc", "--unshare-uts", "--unshare-cgroup-try"});
  if (!o.network) a.push_back("--unshare-net");
  a.insert(a.end(), {"--die-with-parent", "--new-session", "--cap-drop", "ALL", "--chdir", o.workspace});
  // A sandbox without its filter would be weaker than the user was told.
  const int filter = seccompFilter();
  if (filter < 0) throw agent::ToolFailure("The command sandbox is not available on this computer.");
  l.descriptors.push_back(filter);
  // Passed descriptors arrive as 3, 4, ... in order.
  a.insert(a.end(), {"--seccomp", "3"});
  a.push_back("--");
  const auto limits = limitArguments();
  a.insert(a.end(), limits.begin(), limits.end());
  if (guard) {
    a.push_back(*guard);
    for (const auto& path : execPaths(execAllow)) a.insert(a.end(), {"--allow", path});
    a.push_back("--");
  }
  if (o.argv) {
    if (o.argv->empty()) {
      a.push_back("/bin/sh");
    } else {
      a.insert(a.end(), o.argv->begin(), o.argv->end());
    }
  } else {
    a.insert(a.end(), {"/bin/sh", "-c", o.command});
  }
  return l;
}

SandboxDetector::~SandboxDetector() {
  std::lock_guard lock(mutex_);
  if (cached_) cached_->wait();
}

agent::SandboxInfo SandboxDetector::info() {
  std::shared_future<agent::SandboxInfo> result;
  {
    std::lock_guard lock(mutex_);
    if (!cached_) cached_ = std::async(std::launch::async, [env = environment_] { return probe(env); }).share();
    result = *cached_;
  }
  return result.get();
}

agent::SandboxInfo SandboxDetector::probe(const Environment& environment) {
  const auto unavailable = [](const char* reason) { return agent::SandboxInfo{false, std::nullopt, reason}; };
  if (const auto it = environment.find("VELMORA_DISABLE_COMMAND_SANDBOX"); it != environment.end() && it->second == "1") {
    return unavailable("not_working");
  }
  if (::access(CommandSandbox::kExecutablePath, X_OK) != 0) return unavailable("missing_tool");
  // The probe runs the same launch a command gets (filter, namespaces,
  // mounts), so anything this kernel refuses shows here and not later.
  std::string temp;
  try {
    temp = CommandSandbox::makeTemporaryFolder();
    CommandSandbox::Options o;
    o.workspace = temp;
    o.tempDir = temp;
    o.argv = std::vector<std::string>{"/usr/bin/true"};
    const auto l = CommandSandbox::launch(o, {});
    const auto r = ChildProcess::run(l.executable, l.arguments, {{"PATH", "/usr/bin:/bin"}}, std::nullopt,
                                     std::chrono::seconds(5), {}, l.descriptors);
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    if (!r.timedOut && !r.signaled && r.exitCode == 0) return agent::SandboxInfo{true, CommandSandbox::kKind, std::nullopt};
  } catch (const std::exception&) {
    if (!temp.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(temp, ignored);
    }
  }
  return unavailable("not_working");
}

}  // namespace corvane::commands
