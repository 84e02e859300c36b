#include "shell/script_memory_files.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>

#if defined(__linux__)
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace corvane::app {

namespace {
std::atomic<bool> refusing = false;
}  // namespace

bool isScriptMemoryFileName(std::string_view name) {
  constexpr std::string_view kOwner = ":QtQml";
  return name.size() > kOwner.size() && name.ends_with(kOwner);
}

void refuseScriptMemoryFiles() { refusing.store(true, std::memory_order_relaxed); }

}  // namespace corvane::app

#if defined(__linux__) && defined(SYS_memfd_create)
namespace {

using SyscallFunction = long (*)(long, ...);

// The C library's own `syscall`, the next definition after this one.
SyscallFunction systemSyscall() {
  static std::atomic<SyscallFunction> found = nullptr;
  SyscallFunction function = found.load(std::memory_order_acquire);
  if (function == nullptr) {
    function = reinterpret_cast<SyscallFunction>(::dlsym(RTLD_NEXT, "syscall"));
    found.store(function, std::memory_order_release);
  }
  return function;
}

}  // namespace

// Every library's calls of `syscall` come here, the executable's definition
// coming first. The arguments are passed on as the C library's own takes
// them: six machine words, whatever the call itself names.
extern "C" long syscall(long number, ...) noexcept {
  va_list list;
  va_start(list, number);
  long arguments[6];
  for (long& argument : arguments) argument = va_arg(list, long);
  va_end(list);
  if (number == SYS_memfd_create && corvane::app::refusing.load(std::memory_order_relaxed)) {
    const auto* name = reinterpret_cast<const char*>(arguments[0]);
    if (name != nullptr && corvane::app::isScriptMemoryFileName(name)) {
      errno = ENOSYS;
      return -1;
    }
  }
  return systemSyscall()(number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4],
                         arguments[5]);
}
#endif
