// Preloaded into the app by start_order.sh: makes one range of the
// executable's addresses (TOUCH_RANGE, "<start>,<end>" as hexadecimal
// addresses of the file, usually its .rodata) unreadable before the app's
// own code runs, and on the first read of each page of it writes the page's
// address (hexadecimal, a line each) to TOUCH_OUT and makes the page readable
// again. What the start reads of its read-only data, page by page.
#define _GNU_SOURCE
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static uintptr_t touchLow, touchHigh, touchBase;
static int touchOut = -1;

static int touchFindExecutable(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  if (info->dlpi_name[0] != '\0') return 0;
  touchBase = info->dlpi_addr;
  return 1;
}

static void touchFault(int signal, siginfo_t* info, void* context) {
  (void)context;
  const uintptr_t address = (uintptr_t)info->si_addr;
  if (address < touchLow || address >= touchHigh) {
    struct sigaction fallback;
    memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, NULL);
    raise(signal);
    return;
  }
  const uintptr_t page = address & ~(uintptr_t)4095;
  mprotect((void*)page, 4096, PROT_READ);
  char digits[24];
  char line[24];
  int count = 0;
  int length = 0;
  for (uintptr_t offset = page - touchBase; count == 0 || offset != 0; offset >>= 4)
    digits[count++] = "0123456789abcdef"[offset & 15];
  while (count > 0) line[length++] = digits[--count];
  line[length++] = '\n';
  if (write(touchOut, line, (size_t)length) < 0) {
  }
}

__attribute__((constructor)) static void touchStart(void) {
  const char* range = getenv("TOUCH_RANGE");
  const char* out = getenv("TOUCH_OUT");
  if (range == NULL || out == NULL || strchr(range, ',') == NULL) return;
  const uintptr_t start = (uintptr_t)strtoull(range, NULL, 16);
  const uintptr_t end = (uintptr_t)strtoull(strchr(range, ',') + 1, NULL, 16);
  dl_iterate_phdr(touchFindExecutable, NULL);
  touchOut = open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (touchOut < 0) return;
  // Whole pages only: the pages at the ends are shared with other sections.
  touchLow = (touchBase + start + 4095) & ~(uintptr_t)4095;
  touchHigh = (touchBase + end) & ~(uintptr_t)4095;
  if (touchHigh <= touchLow) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = touchFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGSEGV, &action, NULL);
  mprotect((void*)touchLow, touchHigh - touchLow, PROT_NONE);
}
