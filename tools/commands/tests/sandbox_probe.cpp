// Tries each system call the sandbox's filter refuses and prints one line
// per call: its name and "denied" or "allowed".
#include <linux/perf_event.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

void report(const char* name, long rc) {
  std::printf("%s %s\n", name, rc == -1 && errno == EPERM ? "denied" : "allowed");
}

}  // namespace

int main() {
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
