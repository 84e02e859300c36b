#include "shell/heap_growth.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane::app {

void setHeapGrowthStep(std::size_t step) {
  const int bytes = step > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(step);
  // A refusal leaves malloc as it was: slower to grow, nothing else.
  if (::mallopt(M_TOP_PAD, bytes) != 1) std::fprintf(stderr, "corvane: malloc kept its heap growth step\n");
}

void releaseSpareHeap() { (void)::malloc_trim(0); }

namespace {

std::uintptr_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uintptr_t>(size) : 4096;
}

// Whether `address` lies in the main heap, as the memory map names it.
bool inTheMainHeap(std::uintptr_t address) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return false;
  bool found = false;
  char line[512];
  while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long start = 0;
    unsigned long end = 0;
    if (std::strstr(line, "[heap]") != nullptr && std::sscanf(line, "%lx-%lx", &start, &end) == 2)
      found = address >= start && address <= end;
  }
  std::fclose(maps);
  return found;
}

}  // namespace

PrefaultedHeap prefaultHeap(std::size_t bytes, const std::function<bool()>& pending) {
  // Under malloc's mmap threshold, so the blocks come from the heap.
  constexpr std::size_t kBlock = 64 * 1024;
  const std::uintptr_t page = pageSize();
  std::vector<void*> blocks;
  blocks.reserve(bytes / kBlock + 1);
  PrefaultedHeap backed;
  while (backed.bytes < bytes) {
    if (!pending()) break;
    void* block = std::malloc(kBlock);
    if (block == nullptr) break;
    // The kernel backs the block's whole pages in one call, about twice as
    // fast as a fault for each; a kernel without it (before 5.14) has them
    // touched one by one.
    const auto first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + kBlock) & ~(page - 1);
    if (end <= first || ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) != 0) {
      auto* bytesOf = static_cast<volatile char*>(block);
      for (std::size_t at = 0; at < kBlock; at += page) bytesOf[at] = 0;
    }
    blocks.push_back(block);
    backed.bytes += kBlock;
    backed.end = std::max(backed.end, static_cast<const void*>(static_cast<const char*>(block) + kBlock),
                          std::less<>());
  }
  // The newest first: each one then joins the heap's top.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  return backed;
}

std::jthread backHeapAhead(const PrefaultedHeap& backed, std::size_t bytes) {
  const auto from = reinterpret_cast<std::uintptr_t>(backed.end);
  // Blocks above the break are not the main heap's (a thread's heap, a
  // sanitizer's allocator): the pages after them are no heap's to back.
  if (from == 0 || bytes == 0 || from > reinterpret_cast<std::uintptr_t>(::sbrk(0))) return {};
  return std::jthread([from, bytes](const std::stop_token& stop) {
    // Below the break lies the executable's data too: only an address in
    // the heap itself goes on.
    if (!inTheMainHeap(from)) return;
    // Four pages at a time: the call holds the memory map (as a reader)
    // while it backs them, and another thread's mapping (the stack of each
    // thread the signed-in views start) waits for it meanwhile. Steps of
    // 64 KB made those views' hand-over some 0.35 ms longer. The heap's end
    // is read again as it moves, and a stop comes through soon.
    constexpr std::uintptr_t kStep = 16 * 1024;
    const std::uintptr_t page = pageSize();
    std::uintptr_t at = (from + page - 1) & ~(page - 1);
    const std::uintptr_t end = at + bytes;
    while (at < end && !stop.stop_requested()) {
      const std::uintptr_t heapEnd = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~(page - 1);
      const std::uintptr_t until = std::min({at + kStep, end, heapEnd});
      if (until <= at || ::madvise(reinterpret_cast<void*>(at), until - at, MADV_POPULATE_WRITE) != 0) break;
      at = until;
    }
  });
}

}  // namespace corvane::app
