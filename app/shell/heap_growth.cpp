#include "shell/heap_growth.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace corvane::app {

void setHeapGrowthStep(std::size_t step) {
  const int bytes = step > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(step);
  // A refusal leaves malloc as it was: slower to grow, nothing else.
  if (::mallopt(M_TOP_PAD, bytes) != 1) std::fprintf(stderr, "corvane: malloc kept its heap growth step\n");
}

void releaseSpareHeap() { (void)::malloc_trim(0); }

std::size_t prefaultHeap(std::size_t bytes, const std::function<bool()>& pending) {
  // Under malloc's mmap threshold, so the blocks come from the heap.
  constexpr std::size_t kBlock = 64 * 1024;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const std::size_t page = pageSize > 0 ? static_cast<std::size_t>(pageSize) : 4096;
  std::vector<void*> blocks;
  blocks.reserve(bytes / kBlock + 1);
  std::size_t touched = 0;
  while (touched < bytes) {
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
    touched += kBlock;
  }
  // The newest first: each one then joins the heap's top.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  return touched;
}

}  // namespace corvane::app
