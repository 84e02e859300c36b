// The child-process layer: a supervisor per program that keeps the whole
// tree below it, pidfd signalling and waiting, pipe readers and the
// streaming UTF-8 decoder.
#include "corvane/commands/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <linux/close_range.h>

namespace corvane::commands {

namespace {

#ifndef P_PIDFD
// Runs a program under a forked supervisor, which collects every descendant, passes signals on to
// the whole tree and finally ends with the program's own status. The spawn call prepares
// everything that needs memory, forks, and learns through a status pipe whether the exec worked.
// Two reader threads then hand output to a callback, while waitForExit collects the status and
// ends the readers. A mutex guards the exit state, so that no signal is sent once the supervisor
// is known to be reaped. The UTF-8 helpers repair output bytes, either whole or chunk by chunk.
constexpr idtype_t P_PIDFD = static_cast<idtype_t>(3);
#endif

std::string errorText(int error) { return std::strerror(error); }

int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// A pidfd names one process rather than a number, so the signal cannot reach a stranger that
// received the same pid later.
int pidfdSendSignal(int pidfd, int sig) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

// Accepts -1 as "not open", which lets cleanup code run over descriptors that were never created.
void closeFd(int fd) noexcept {
  if (fd >= 0) ::close(fd);
}

// ---- The supervisor ---------------------------------------------------------
//
// Everything below runs in the forked copy of a multi-threaded process, so it
// uses system calls only: no allocation, no locks, no exceptions.

constexpr int kMaxTree = 4096;

// Parses the space-separated pids of a /proc children file into `out`.
int readChildren(const char* path, pid_t* out, int room) {
  // A failed open gives no children, which is also the right answer for a process that has just
  // ended.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[4096];
  int count = 0;
  // Value and inNumber live outside the read loop, so a pid split between two reads is joined:
  // "12" then "34 " gives 1234.
  long value = 0;
  bool inNumber = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        inNumber = true;
      } else if (inNumber) {
        if (count < room) out[count++] = static_cast<pid_t>(value);
        value = 0;
        inNumber = false;
      }
    }
  }
  // Stores a last number that no separator followed.
  if (inNumber && count < room) out[count++] = static_cast<pid_t>(value);
  ::close(fd);
  return count;
}

// Writes "/proc/<a>/task/<b>/children" into `out` (at least 64 bytes).
void childrenPath(char* out, pid_t process, const char* task) {
  // Digits are produced from the lowest up and copied out in reverse. The do loop makes sure that
  // 0 still yields one digit.
  char digits[16];
  int length = 0;
  long v = process;
  do {
    digits[length++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  char* p = out;
  for (const char* s = "/proc/"; *s != '\0'; ++s) *p++ = *s;
  while (length > 0) *p++ = digits[--length];
  for (const char* s = "/task/"; *s != '\0'; ++s) *p++ = *s;
  // Stopping at 40 characters leaves room for the nine of "/children" and the final zero, 50 bytes
  // at most.
  for (const char* s = task; *s != '\0' && p - out < 40; ++s) *p++ = *s;
  for (const char* s = "/children"; *s != '\0'; ++s) *p++ = *s;
  *p = '\0';
}

// The record layout that getdents64 writes. The name runs on past its declared single element, so
// the next record is found through d_reclen, not sizeof. The system call is used directly because
// opendir would allocate.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// The children of every thread of `process`.
int childrenOf(pid_t process, pid_t* out, int room) {
  char taskDir[64];
  childrenPath(taskDir, process, "");
  // "/proc/<pid>/task//children" -> cut at "/task/" + 5 to get the folder.
  char* cut = std::strstr(taskDir, "/task/");
  if (cut == nullptr) return 0;
  cut[5] = '\0';
  const int dir = ::open(taskDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  int count = 0;
  alignas(8) char entries[4096];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (n <= 0) break;
    for (long offset = 0; offset < n;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(entries + offset);
      offset += entry->d_reclen;
      // Skips "." and ".."; the remaining names are thread ids.
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      char path[96];
      childrenPath(path, process, entry->d_name);
      // Each thread has its own children list, so the results are appended, with the room
      // shrinking by what is already stored.
      count += readChildren(path, out + count, room - count);
    }
  }
  ::close(dir);
  return count;
}

// Sends `sig` to every descendant of the supervisor, parents before their
// children (the list of a process is read before it is signalled).
void signalTree(int sig) {
  // A fixed array replaces recursion and allocation. The supervisor is not on it and so does not
  // signal itself. If A has children B and C, A is popped, B and C are pushed, A is signalled,
  // then C and B follow.
  pid_t stack[kMaxTree];
  int top = childrenOf(::getpid(), stack, kMaxTree);
  while (top > 0) {
    const pid_t pid = stack[--top];
    top += childrenOf(pid, stack + top, kMaxTree - top);
    ::kill(pid, sig);
  }
}

// Makes the supervisor's end look like the program's, so the application can read the status as if
// it had started the program directly. A signal is raised again with its default action; the final
// exit with 128 plus the number applies if that did not end the process.
[[noreturn]] void exitLike(int status) {
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
  // A zero core limit keeps the supervisor from dumping its own core when it repeats a signal such
  // as SIGSEGV.
  struct rlimit noCore {};
  ::setrlimit(RLIMIT_CORE, &noCore);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(sig, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::kill(::getpid(), sig);
  ::_exit(128 + sig);
}

// Sends the raw int to the read in spawn, which takes a full int as failure and an end of file as
// success.
void reportErrno(int fd, int error) {
  while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
}

void markAllCloseOnExec(int from) {
  // One call covers the whole range. The loop below is for kernels that refuse it, and stops at
  // 65536 so that a huge or unlimited descriptor limit does not make it endless.
  if (::syscall(SYS_close_range, from, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  struct rlimit limit {};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const rlim_t last = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536 ? 65536 : limit.rlim_cur;
  for (rlim_t fd = static_cast<rlim_t>(from); fd < last; ++fd) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  }
}

void closeAllFrom(int from) {
  if (::syscall(SYS_close_range, from, ~0U, 0) == 0) return;
  struct rlimit limit {};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const rlim_t last = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536 ? 65536 : limit.rlim_cur;
  for (rlim_t fd = static_cast<rlim_t>(from); fd < last; ++fd) ::close(static_cast<int>(fd));
}

// Holds borrowed pointers into spawn's local data. They remain usable in the supervisor because
// fork copied that memory, and nothing has to be allocated after the fork.
struct SpawnPlan {
  const char* path;
  char* const* argv;
  char* const* envp;
  const char* cwd;  // null: keep the application's
  int outWrite;
  int errWrite;
  int statusWrite;
  pid_t parent;
  const int* pass;
  int passCount;
  int inRead;  // -1: /dev/null
  int lifeline;  // read end of the application's lifeline pipe
};

[[noreturn]] void supervise(const SpawnPlan& plan) {
  // Signals are blocked before the handlers are reset; otherwise one arriving in between could end
  // the supervisor by its default action.
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  // Dispositions come from the application: an ignored SIGCHLD would reap
  // the program behind our back and an ignored SIGTERM would drop a stop
  // request, so every signal goes back to its default (all are blocked and
  // taken with sigwaitinfo below).
  {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &action, nullptr);
    }
  }
  ::setsid();
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);

  // Lift the descriptors out of the way, then lay out 0, 1, 2, the passed
  // ones from 3 on and the status pipe after them.
  const int low = 10 + plan.passCount;
  // The highest number laid out below is 4 plus passCount, less than low, so no dup2 can overwrite
  // a lifted source. With two passed descriptors they become 3 and 4, status is 5, the lifeline 6,
  // and the copies start at 12.
  const int out = ::fcntl(plan.outWrite, F_DUPFD_CLOEXEC, low);
  const int err = ::fcntl(plan.errWrite, F_DUPFD_CLOEXEC, low);
  const int status = ::fcntl(plan.statusWrite, F_DUPFD_CLOEXEC, low);
  const int input = plan.inRead >= 0 ? ::fcntl(plan.inRead, F_DUPFD_CLOEXEC, low) : -1;
  const int lifeline = ::fcntl(plan.lifeline, F_DUPFD_CLOEXEC, low);
  int lifted[16];
  const int passCount = plan.passCount < 16 ? plan.passCount : 16;
  for (int i = 0; i < passCount; ++i) lifted[i] = ::fcntl(plan.pass[i], F_DUPFD_CLOEXEC, low);
  // Without a given input the program reads an immediate end of file.
  const int null = input >= 0 ? input : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int statusFd = 3 + passCount;
  const int lifelineFd = statusFd + 1;
  if (out < 0 || err < 0 || status < 0 || null < 0 || lifeline < 0 || ::dup2(null, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(err, 2) < 0 || ::dup2(status, statusFd) < 0 || ::dup2(lifeline, lifelineFd) < 0) {
    if (status >= 0) reportErrno(status, errno);
    ::_exit(127);
  }
  // dup2 clears close-on-exec on the new number, which is what lets passed descriptors survive the
  // exec. The status pipe and lifeline get the flag back afterwards.
  for (int i = 0; i < passCount; ++i) {
    if (lifted[i] < 0 || ::dup2(lifted[i], 3 + i) < 0) {
      reportErrno(status, errno);
      ::_exit(127);
    }
  }
  ::fcntl(statusFd, F_SETFD, FD_CLOEXEC);
  ::fcntl(lifelineFd, F_SETFD, FD_CLOEXEC);
  // Drops the lifted copies and whatever else was inherited, including the lifeline's write end.
  // Keeping that one open would stop the lifeline from ever reporting the application's end.
  closeAllFrom(lifelineFd + 1);

  // The supervisor has one thread and the child only sets itself up and
  // executes, so vfork saves copying the supervisor's memory map.
  const pid_t child = ::vfork();
  if (child == 0) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &action, nullptr);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A missing working directory is reported like a failed exec, so spawn throws for it too.
    if (plan.cwd != nullptr && ::chdir(plan.cwd) != 0) {
      reportErrno(statusFd, errno);
      ::_exit(127);
    }
    // From the status pipe on, everything closes at a successful exec. That closing is the success
    // message to spawn; descriptors 0 to 2 and the passed ones stay open.
    markAllCloseOnExec(statusFd);
    // The signal mask survives an exec, so without this the program would start with every signal
    // blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.path, plan.argv, plan.envp);
    // Reached only if execve failed, since it does not return otherwise.
    reportErrno(statusFd, errno);
    ::_exit(127);
  }
  if (child < 0) {
    reportErrno(statusFd, errno);
    ::_exit(127);
  }
  // The supervisor's own status copy must go as well, or spawn's read would wait for as long as
  // the supervisor lives.
  for (int fd = 3; fd <= statusFd; ++fd) ::close(fd);
  // The supervisor keeps no pipe open: the readers see their end when the
  // tree has closed them, and a writer of the input learns when the
  // program stopped reading.
  const int sink = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ::dup2(sink, 0);
  ::dup2(sink, 1);
  ::dup2(sink, 2);
  ::close(sink);

  sigset_t wanted;
  sigemptyset(&wanted);
  for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) sigaddset(&wanted, sig);
  // Signals arrive through a signalfd so that the wait also sees the
  // lifeline: its end of file means the application is gone, whichever of
  // its threads started us, and the tree is ended as by a kill request.
  const int signals = ::signalfd(-1, &wanted, SFD_CLOEXEC);
  bool childDone = false;
  int childStatus = 0;
  pollfd watched[2] = {{signals, POLLIN, 0}, {lifelineFd, POLLIN, 0}};
  for (;;) {
    int sig = 0;
    // Fallback without a signalfd: the same signals are taken, but the lifeline is not watched.
    if (signals < 0) {
      siginfo_t info;
      sig = ::sigwaitinfo(&wanted, &info);
      if (sig < 0) continue;
    } else {
      if (::poll(watched, watched[1].fd >= 0 ? 2 : 1, -1) < 0) continue;
      // Any event here is taken as the end of the application. The descriptor is then closed and
      // set to -1, because an ended pipe stays ready and would make poll return at once forever.
      if (watched[1].fd >= 0 && watched[1].revents != 0) {
        ::close(watched[1].fd);
        watched[1].fd = -1;
        signalTree(SIGKILL);
        continue;
      }
      if ((watched[0].revents & POLLIN) == 0) continue;
      signalfd_siginfo info;
      if (::read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      sig = static_cast<int>(info.ssi_signo);
    }
    if (sig == SIGCHLD) {
      // Several child exits can merge into one SIGCHLD, so it reaps until none is left to collect.
      // As subreaper it also receives orphaned descendants, hence the -1.
      for (;;) {
        int st = 0;
        const pid_t reaped = ::waitpid(-1, &st, WNOHANG);
        if (reaped > 0) {
          if (reaped == child) {
            childDone = true;
            childStatus = st;
          }
          continue;
        }
        if (reaped < 0 && errno == EINTR) continue;
        // Leaves only when the program is done and no child remains. If the program exits 0 with a
        // background job running, its status is stored, the job is killed below, and a later
        // SIGCHLD leads here with 0.
        if (reaped < 0 && errno == ECHILD && childDone) exitLike(childStatus);
        break;
      }
      // What the program left behind ends with it.
      if (childDone) signalTree(SIGKILL);
    } else if (sig == SIGUSR1) {
      signalTree(SIGKILL);
    } else {
      // Requests such as SIGTERM go to all descendants, while the supervisor itself keeps running
      // to collect them.
      signalTree(sig);
    }
  }
}

// ---- UTF-8 -----------------------------------------------------------------

// Length of the valid sequence at `i`, or 0 with `bad` = bytes of the
// maximal invalid subpart (at least 1).
std::size_t validSequence(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t need = 0;
  // Limits for the second byte alone. The special cases below rule out overlong forms, surrogates
  // and values above U+10FFFF, which a plain continuation check would accept.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // On failure bad counts the bytes that fitted so far, and the offending byte is looked at
  // afresh. For E2 82 41, bad is 2: one replacement character, then "A".
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    const unsigned char x = b(i + k);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (x < min || x > max) {
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

// A pipe whose write end only this process holds (close-on-exec, and every
// supervisor closes its copy at once): it reads end of file exactly when
// the application has gone. Made once per process; a forked copy of the
// process makes its own, since it shares the parent's otherwise.
int lifelineReadEnd() {
  static std::mutex mutex;
  static pid_t owner = 0;
  static int fds[2] = {-1, -1};
  std::lock_guard lock(mutex);
  // After a fork the stored pid no longer matches, so the inherited pair is closed and a new one
  // made. If that fails the result is -1, and a supervisor given it reports a failed spawn.
  if (owner != ::getpid()) {
    closeFd(fds[0]);
    closeFd(fds[1]);
    fds[0] = fds[1] = -1;
    if (::pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
    owner = ::getpid();
  }
  return fds[0];
}

}  // namespace

// Valid text comes back unchanged; each invalid piece becomes one U+FFFD. Both branches advance by
// at least one byte, so the loop ends.
std::string validUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 1;
    const std::size_t n = validSequence(bytes, i, bad);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += bad;
    }
  }
  return out;
}

// Holds back a character cut off at the end of a chunk and puts it before the next one. "a" with
// E2 82 returns "a" and keeps two bytes; a following AC completes the euro sign.
std::string UTF8StreamDecoder::decode(std::string_view chunk) {
  std::string buffer = std::move(pending_);
  pending_.clear();
  buffer.append(chunk);
  if (buffer.empty()) return {};
  const auto isContinuation = [&](std::size_t k) {
    return (static_cast<unsigned char>(buffer[k]) & 0xC0) == 0x80;
  };
  std::size_t start = buffer.size();
  std::size_t looked = 0;
  bool found = false;
  // A UTF-8 character has at most four bytes, so looking further back could not find the start of
  // an unfinished one.
  while (start > 0 && looked < 4) {
    --start;
    ++looked;
    if (!isContinuation(start)) {
      found = true;
      break;
    }
  }
  // With no lead byte in reach these continuation bytes cannot be completed by later input, so
  // they are decoded now.
  if (!found) return validUTF8(buffer);
  const unsigned char lead = static_cast<unsigned char>(buffer[start]);
  const std::size_t expected = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (buffer.size() - start < expected) {
    pending_ = buffer.substr(start);
    buffer.resize(start);
  }
  return validUTF8(buffer);
}

// For the end of the stream: a character that never got its remaining bytes comes out as a
// replacement character.
std::string UTF8StreamDecoder::finish() {
  std::string rest = std::move(pending_);
  pending_.clear();
  return validUTF8(rest);
}

// The entries come from strdup, hence free. The null terminators in both lists are harmless, as
// free ignores null.
void freeCStrings(std::vector<char*>& arguments, std::vector<char*>& environment) noexcept {
  for (char* entry : arguments) std::free(entry);
  for (char* entry : environment) std::free(entry);
  arguments.clear();
  environment.clear();
}

// ---- ChildProcess -----------------------------------------------------------

std::unique_ptr<ChildProcess> ChildProcess::spawn(const std::string& executable,
                                                  const std::vector<std::string>& arguments,
                                                  const std::map<std::string, std::string>& environment,
                                                  const std::optional<std::string>& currentDirectory,
                                                  OutputHandler onOutput,
                                                  const std::vector<int>& passDescriptors, bool pipeInput) {
  // Matches the fixed array of lifted descriptors in the supervisor.
  if (passDescriptors.size() > 16) throw SpawnError("spawn failed: too many descriptors to pass");
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int status[2] = {-1, -1};
  int in[2] = {-1, -1};  // a socket pair, so writes never raise SIGPIPE
  const auto closeAll = [&] {
    for (int* pair : {out, err, status, in}) {
      closeFd(pair[0]);
      closeFd(pair[1]);
      pair[0] = pair[1] = -1;
    }
  };
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0 ||
      (pipeInput && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)) {
    // Saved first, because the closes that follow may change errno.
    const int error = errno;
    closeAll();
    throw SpawnError("spawn failed: " + errorText(error));
  }
  // The readers poll this but do not read it, so a single write stays visible and stops both of
  // them.
  const int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd < 0) {
    const int error = errno;
    closeAll();
    throw SpawnError("spawn failed: " + errorText(error));
  }

  std::vector<char*> argv;
  std::vector<char*> envp;
  // All strings are built before the fork, as the forked side may not allocate. The executable
  // path also serves as argv[0].
  argv.push_back(::strdup(executable.c_str()));
  for (const auto& a : arguments) argv.push_back(::strdup(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& [name, value] : environment) envp.push_back(::strdup((name + "=" + value).c_str()));
  envp.push_back(nullptr);

  const SpawnPlan plan{executable.c_str(), argv.data(), envp.data(),
                       currentDirectory ? currentDirectory->c_str() : nullptr,
                       out[1], err[1], status[1], ::getpid(),
                       passDescriptors.data(), static_cast<int>(passDescriptors.size()), in[0],
                       lifelineReadEnd()};
  const pid_t pid = ::fork();
  if (pid == 0) supervise(plan);
  const int forkError = errno;
  freeCStrings(argv, envp);
  // The application must give up these ends: an open write end here would keep the readers and the
  // status read below from seeing an end of file.
  for (int* fd : {&out[1], &err[1], &status[1], &in[0]}) {
    closeFd(*fd);
    *fd = -1;
  }
  if (pid < 0) {
    closeAll();
    ::close(stopFd);
    throw SpawnError("spawn " + executable + " failed: " + errorText(forkError));
  }
  // Nothing else reaps our children, so the pid stays ours until waitid.
  const int pidfd = pidfdOpen(pid);
  int execError = 0;
  ssize_t got = 0;
  for (;;) {
    // Blocks until the program has been executed or setup has failed.
    got = ::read(status[0], &execError, sizeof execError);
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  closeFd(status[0]);
  status[0] = -1;
  if (got == static_cast<ssize_t>(sizeof execError) || pidfd < 0) {
    const int error = pidfd < 0 ? errno : execError;
    if (pidfd < 0) ::kill(pid, SIGUSR1);
    int ignored = 0;
    // Collects the failed supervisor, which would otherwise remain as a zombie.
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    closeFd(pidfd);
    closeAll();
    ::close(stopFd);
    throw SpawnError("spawn " + executable + " failed: " + errorText(error));
  }
  // The socket pair is used in one direction, from application to program.
  if (in[1] >= 0) ::shutdown(in[1], SHUT_RD);
  return std::unique_ptr<ChildProcess>(
      new ChildProcess(pid, pidfd, out[0], err[0], stopFd, in[1], std::move(onOutput)));
}

ChildProcess::ChildProcess(int pid, int pidfd, int outFd, int errFd, int stopFd, int inFd, OutputHandler onOutput)
    : pid_(pid), pidfd_(pidfd), pipeFds_{outFd, errFd}, stopFd_(stopFd), onOutput_(std::move(onOutput)), inFd_(inFd) {
  // Readers start at once, so the output callback can run before spawn has returned.
  readers_.emplace_back([this] { readLoop(pipeFds_[0], Stream::out); });
  readers_.emplace_back([this] { readLoop(pipeFds_[1], Stream::err); });
}

// A still running tree is killed and collected first. The killer thread and the readers are joined
// before the descriptors they use are closed. The mutex is released early because signal and
// waitForExit take it themselves.
ChildProcess::~ChildProcess() {
  bool done = false;
  {
    std::lock_guard lock(mutex_);
    done = exit_.has_value();
  }
  if (!done) {
    signal(SIGKILL);
    waitForExit(std::chrono::milliseconds(0));
  }
  if (killer_.joinable()) {
    killer_.request_stop();
    killer_.join();
  }
  readers_.clear();  // joins
  closeFd(pipeFds_[0]);
  closeFd(pipeFds_[1]);
  closeFd(stopFd_);
  closeFd(pidfd_);
  closeInput();
}

// Repeats after partial sends until all data is taken, and may block while the program is not
// reading. False means the input is closed or the program stopped reading; part of the data may
// have been sent by then.
bool ChildProcess::writeInput(std::string_view data) {
  std::lock_guard lock(inputMutex_);
  while (!data.empty()) {
    if (inFd_ < 0) return false;
    const ssize_t n = ::send(inFd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The program then reads an end of file. Calling it again does nothing, and it waits for a
// writeInput in progress.
void ChildProcess::closeInput() {
  std::lock_guard lock(inputMutex_);
  closeFd(inFd_);
  inFd_ = -1;
}

void ChildProcess::readLoop(int fd, Stream stream) {
  std::string buffer(16384, '\0');
  pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Tested before the data, so a stop request ends the loop even while output is still arriving.
    if (fds[1].revents != 0) break;
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      // Called on this reader's thread without the mutex. Output and error chunks can therefore
      // arrive at the same time, and the view is valid only during the call.
      if (onOutput_) onOutput_(stream, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;
  }
  std::lock_guard lock(mutex_);
  // Lets waitForExit know that this stream will make no more callbacks.
  --readersLeft_;
  changed_.notify_all();
}

void ChildProcess::signal(int sig) noexcept {
  std::lock_guard lock(mutex_);
  // Once reaped there is nothing to signal. The mutex makes this test and the send one step with
  // respect to waitForExit setting the flag.
  if (reaped_) return;
  // The supervisor turns SIGUSR1 into SIGKILL for the whole tree; a real
  // SIGKILL would end it alone and orphan the tree.
  pidfdSendSignal(pidfd_, sig == SIGKILL ? SIGUSR1 : sig);
}

void ChildProcess::terminate(std::chrono::milliseconds grace) {
  // Sent before taking the lock, since signal locks the same mutex.
  signal(SIGTERM);
  std::lock_guard lock(mutex_);
  // One countdown per process: a second call repeats SIGTERM but does not restart or shorten the
  // grace period.
  if (killer_.joinable() || reaped_) return;
  killer_ = std::jthread([this, grace](std::stop_token stop) {
    {
      std::unique_lock wait(mutex_);
      // Ends early if the process is reaped or the destructor asks for a stop; SIGKILL follows
      // only after the full grace period.
      if (changed_.wait_for(wait, stop, grace, [this] { return reaped_; })) return;
      if (stop.stop_requested()) return;
    }
    signal(SIGKILL);
  });
}

// Turns true as soon as the process is collected, which can be before the last output was
// delivered.
bool ChildProcess::exited() const {
  std::lock_guard lock(mutex_);
  return reaped_;
}

ChildProcess::Exit ChildProcess::waitForExit(std::chrono::milliseconds drain) {
  {
    std::unique_lock lock(mutex_);
    // The first caller does the waiting, since a child can be collected once. Later callers get
    // the same result, and their drain time is not used.
    if (waiting_) {
      changed_.wait(lock, [this] { return exit_.has_value(); });
      return *exit_;
    }
    waiting_ = true;
  }
  siginfo_t info{};
  while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) != 0 && errno == EINTR) {
  }
  Exit result;
  if (info.si_code == CLD_EXITED) {
    result.code = info.si_status;
  } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
    result.signaled = true;
    result.signal = info.si_status;
  }
  std::unique_lock lock(mutex_);
  reaped_ = true;
  changed_.notify_all();
  // Gives the readers the drain time to finish. If something still holds a pipe open, the eventfd
  // stops them and unread output is lost.
  if (!changed_.wait_for(lock, drain, [this] { return readersLeft_ == 0; })) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(stopFd_, &one, sizeof one);
    changed_.wait(lock, [this] { return readersLeft_ == 0; });
  }
  // Set after both readers have finished, so a known exit also means that no further output
  // callback comes.
  exit_ = result;
  changed_.notify_all();
  return result;
}

ChildProcess::Result ChildProcess::run(const std::string& executable, const std::vector<std::string>& arguments,
                                       const std::map<std::string, std::string>& environment,
                                       const std::optional<std::string>& currentDirectory,
                                       std::chrono::milliseconds timeout, std::stop_token stop,
                                       const std::vector<int>& passDescriptors) {
  // Declared before the child so that it outlives the reader threads, which append to it. Its
  // mutex is needed because both streams and the watchdog write here.
  struct Collector {
    std::mutex mutex;
    std::string out, err;
    bool timedOut = false;
  } collector;
  auto child = spawn(executable, arguments, environment, currentDirectory,
                     [&collector](Stream stream, std::string_view chunk) {
                       std::lock_guard lock(collector.mutex);
                       (stream == Stream::out ? collector.out : collector.err).append(chunk);
                     },
                     passDescriptors);
  ChildProcess* const process = child.get();
  // Runs at once if the stop was already requested. Being declared after the child, it is removed
  // before the child is destroyed.
  std::stop_callback onStop(stop, [process] { process->signal(SIGKILL); });
  std::jthread watchdog([process, timeout, &collector](std::stop_token watch) {
    std::mutex m;
    std::condition_variable_any never;
    std::unique_lock lock(m);
    // The predicate stays false, so this wakes only for the timeout or the stop request sent after
    // a normal exit.
    if (never.wait_for(lock, watch, timeout, [] { return false; })) return;
    if (watch.stop_requested()) return;
    {
      std::lock_guard guard(collector.mutex);
      collector.timedOut = true;
    }
    process->signal(SIGKILL);
  });
  const Exit exit = child->waitForExit(std::chrono::milliseconds(1000));
  watchdog.request_stop();
  // Joined before the result is read, so timedOut can no longer change.
  watchdog.join();
  Result result;
  result.exitCode = exit.code;
  result.signaled = exit.signaled;
  std::lock_guard lock(collector.mutex);
  // Decoded as a whole at the end, so characters split between chunks need no stream decoder.
  result.stdoutText = validUTF8(collector.out);
  result.stderrText = validUTF8(collector.err);
  result.timedOut = collector.timedOut;
  return result;
}

}  // namespace corvane::commands
