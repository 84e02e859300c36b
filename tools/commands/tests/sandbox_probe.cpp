// Tries each system call the sandbox's filter refuses and prints one line
// per call: its name and "denied" or "allowed". With "fork N" it starts up
// to N processes that wait to be killed and says how many it got; with
// "allocate BYTES" it takes and touches that much memory; with "share
// BYTES" the same as a shared anonymous mapping.
#include <linux/perf_event.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void report(const char* name, long rc) {
  std::printf("%s %s\n", name, rc == -1 && errno == EPERM ? "denied" : "allowed");
}

}  // namespace

int forkUpTo(long count) {
  long started = 0;
  int error = 0;
  for (; started < count; ++started) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (;;) ::pause();
    }
    if (pid < 0) {
      error = errno;
      break;
    }
  }
  std::printf("forked %ld%s%s\n", started, error != 0 ? " refused: " : "", error != 0 ? std::strerror(error) : "");
  return 0;
}

int allocate(unsigned long long bytes) {
  auto* block = static_cast<char*>(std::malloc(bytes));
  if (block == nullptr) {
    std::printf("allocation refused\n");
    return 0;
  }
  std::memset(block, 1, bytes);
  std::printf("allocated %d\n", block[bytes - 1]);
  std::free(block);
  return 0;
}

int share(unsigned long long bytes) {
  void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) {
    std::printf("mapping refused\n");
    return 0;
  }
  auto* block = static_cast<char*>(map);
  std::memset(block, 1, bytes);
  std::printf("shared %d\n", block[bytes - 1]);
  ::munmap(map, bytes);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "fork") == 0) return forkUpTo(std::atol(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "allocate") == 0) return allocate(std::strtoull(argv[2], nullptr, 10));
  if (argc == 3 && std::strcmp(argv[1], "share") == 0) return share(std::strtoull(argv[2], nullptr, 10));
  char c = 'x';
  report("tiocsti", ::ioctl(0, TIOCSTI, &c));
  report("ptrace", ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr));
  report("keyctl", ::syscall(SYS_keyctl, 0, 0, 0, 0, 0));
  report("bpf", ::syscall(SYS_bpf, 0, nullptr, 0));
  perf_event_attr attr{};
  attr.size = sizeof attr;
  report("perf_event_open", ::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  report("userfaultfd", ::syscall(SYS_userfaultfd, 0));
  report("mount", ::mount("none", "/tmp", "tmpfs", 0, nullptr));
  report("unshare_user", ::unshare(CLONE_NEWUSER));
  return 0;
}
