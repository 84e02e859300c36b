// corvane-exec-guard: the last step inside a command's sandbox when the
// command may start only certain programs.
//
//   corvane-exec-guard --allow <path> [--allow <path> ...] -- <program> [arguments ...]
//
// Limits, with Landlock, which files this process and everything it starts
// may execute to the allowed paths (and the ELF interpreter each of them
// names), then becomes the program. Any other program the command tries to
// start fails with "Permission denied". When the kernel cannot set the
// limit the program is not run at all (exit 126): a command is never given
// more than it was promised.
//
// The limit is on starting programs, not on running code: the dynamic
// loader must stay executable for the allowed programs to start, so a
// program run deliberately as an argument of the loader, or code a
// process maps itself, is not stopped by it. The rest of the sandbox
// (read-only system, no network, hidden secrets) holds for those as well.

#include <elf.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRefused = 126;

int refuse(const char* why) {
  std::fprintf(stderr, "The command sandbox cannot limit which programs this command starts (%s).\n", why);
  return kRefused;
}

// The interpreter a dynamically linked ELF program names (PT_INTERP), read
// from at most the first 64 KiB of the file.
std::string elfInterpreter(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::vector<unsigned char> head(64 * 1024);
  const ssize_t got = ::read(fd, head.data(), head.size());
  ::close(fd);
  if (got < static_cast<ssize_t>(sizeof(Elf64_Ehdr))) return {};
  head.resize(static_cast<std::size_t>(got));
  Elf64_Ehdr eh;
  std::memcpy(&eh, head.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return {};
  for (std::size_t i = 0; i < eh.e_phnum; ++i) {
    const std::size_t at = eh.e_phoff + i * sizeof(Elf64_Phdr);
    if (eh.e_phentsize != sizeof(Elf64_Phdr) || at + sizeof(Elf64_Phdr) > head.size()) return {};
    Elf64_Phdr ph;
    std::memcpy(&ph, head.data() + at, sizeof ph);
    if (ph.p_type != PT_INTERP) continue;
    if (ph.p_offset + ph.p_filesz > head.size() || ph.p_filesz == 0) return {};
    return std::string(reinterpret_cast<const char*>(head.data() + ph.p_offset), ph.p_filesz - 1);
  }
  return {};
}

bool allowExecute(int ruleset, const std::string& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // a missing entry allows nothing
  landlock_path_beneath_attr rule{};
  rule.allowed_access = LANDLOCK_ACCESS_FS_EXECUTE;
  rule.parent_fd = fd;
  const long added = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  ::close(fd);
  return added == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> allowed;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--allow" && i + 1 < argc) {
      allowed.emplace_back(argv[++i]);
      continue;
    }
    return refuse("unknown argument");
  }
  if (i + 1 >= argc) return refuse("no program");
  char** program = argv + i + 1;

  for (std::size_t k = 0, n = allowed.size(); k < n; ++k) {
    const std::string interpreter = elfInterpreter(allowed[k]);
    if (!interpreter.empty()) allowed.push_back(interpreter);
  }

  landlock_ruleset_attr attr{};
  attr.handled_access_fs = LANDLOCK_ACCESS_FS_EXECUTE;
  const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
  if (ruleset < 0) return refuse("Landlock is not available");
  for (const auto& path : allowed) {
    if (!allowExecute(static_cast<int>(ruleset), path)) return refuse("a program could not be allowed");
  }
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return refuse("no_new_privs");
  if (::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) return refuse("Landlock refused the limit");
  ::close(static_cast<int>(ruleset));

  ::execvp(program[0], program);
  const int error = errno;
  std::fprintf(stderr, "%s: %s\n", program[0], std::strerror(error));
  return error == ENOENT ? 127 : kRefused;
}
