// malloc's heaps growing in steps rather than by a page at a time.
#include "shell/heap_growth.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace corvane::app {
namespace {

char* programBreak() { return static_cast<char*>(::sbrk(0)); }

TEST(HeapGrowthTest, TheMainHeapGrowsByTheWholeStep) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator does not use malloc's heaps";
#endif
  setHeapGrowthStep(kHeapGrowthStep);
  // Blocks well under malloc's mmap threshold come from the heap; take them
  // until the heap has to grow, then see by how much it grew.
  std::vector<std::unique_ptr<char[]>> blocks;
  const char* before = programBreak();
  while (programBreak() == before && blocks.size() < 16384) blocks.push_back(std::make_unique<char[]>(16 * 1024));
  const char* after = programBreak();
  setHeapGrowthStep(128 * 1024);  // glibc's own step, for the tests after this one

  ASSERT_NE(after, before) << "the heap never grew";
  EXPECT_GE(static_cast<std::size_t>(after - before), kHeapGrowthStep);
}

// The touched blocks are given back, and the heap keeps them at its top
// (its growth step allows it) rather than handing them back to the system,
// until the spare heap is released once the start is through.
//
// What the heap does with them depends on what it holds already: after other
// tests in this process its free chunks serve some of the blocks from the
// middle, where they also go back. So the check runs in a fresh process of
// this program (a death test started anew, not forked), with the heap a
// launch has, which is where the application prefaults it.
TEST(HeapGrowthTest, ThePrefaultedHeapIsGivenBackAndKeptAtTheTop) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator does not use malloc's heaps";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto prefaultInAFreshHeap = [] {
    setHeapGrowthStep(kHeapGrowthStep);
    const std::size_t bytes = std::size_t{4} << 20;
    const std::size_t inUseBefore = ::mallinfo2().uordblks;
    const std::size_t touched = prefaultHeap(bytes, [] { return true; }).bytes;
    const struct mallinfo2 after = ::mallinfo2();
    int faults = 0;
    if (touched != bytes) {
      std::fprintf(stderr, "touched %zu of %zu bytes\n", touched, bytes);
      ++faults;
    }
    if (after.uordblks >= inUseBefore + 64 * 1024) {
      std::fprintf(stderr, "the blocks were not all freed: %zu bytes in use, %zu before\n", after.uordblks,
                   inUseBefore);
      ++faults;
    }
    if (after.keepcost < bytes) {
      std::fprintf(stderr, "the heap did not keep the touched blocks at its top: %zu bytes kept\n", after.keepcost);
      ++faults;
    }
    releaseSpareHeap();
    if (const std::size_t kept = ::mallinfo2().keepcost; kept >= 1024 * 1024) {
      std::fprintf(stderr, "the spare heap was not given back: %zu bytes still kept at the top\n", kept);
      ++faults;
    }
    std::exit(faults == 0 ? 0 : 1);
  };
  EXPECT_EXIT(prefaultInAFreshHeap(), ::testing::ExitedWithCode(0), "");
}

// After the prefaulted blocks are used up, what the heap hands out next
// comes from pages the thread behind has backed: writing 2 MB of new blocks
// past the first 1 MB takes (nearly) no page fault. Without it each of
// those 512 pages faults. Again in a fresh process, for a heap as a launch
// has it.
TEST(HeapGrowthTest, TheHeapAfterThePrefaultedPartIsBackedAhead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator does not use malloc's heaps";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto faultsPastThePrefault = [](bool ahead) {
    setHeapGrowthStep(kHeapGrowthStep);
    const PrefaultedHeap backed = prefaultHeap(std::size_t{1} << 20, [] { return true; });
    // Small pages after it whatever the system's huge page setting, so a
    // fault is a page's.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(backed.end) + page - 1) & ~(page - 1);
    const auto heapEnd = reinterpret_cast<std::uintptr_t>(programBreak()) & ~(page - 1);
    if (heapEnd > from) (void)::madvise(reinterpret_cast<void*>(from), heapEnd - from, MADV_NOHUGEPAGE);
    if (ahead) backHeapAhead(backed, std::size_t{4} << 20).join();
    std::vector<char*> blocks;
    const auto faults = [] {
      rusage usage{};
      ::getrusage(RUSAGE_THREAD, &usage);
      return usage.ru_minflt;
    };
    const long before = faults();
    for (std::size_t used = 0; used < (std::size_t{3} << 20); used += 16 * 1024) {
      blocks.push_back(static_cast<char*>(std::malloc(16 * 1024)));
      for (std::size_t at = 0; at < 16 * 1024; at += 4096) blocks.back()[at] = 1;
    }
    const long taken = faults() - before;
    for (char* block : blocks) std::free(block);
    std::fprintf(stderr, "%ld page faults\n", taken);
    std::exit(taken < 64 ? 0 : 1);
  };
  EXPECT_EXIT(faultsPastThePrefault(true), ::testing::ExitedWithCode(0), "");
  // The same heap without the thread behind does fault there: the check
  // above measures what it says.
  EXPECT_EXIT(faultsPastThePrefault(false), ::testing::ExitedWithCode(1), "");
}

// Nothing is backed for blocks that are no part of the main heap.
TEST(HeapGrowthTest, NothingIsBackedAheadOfNoHeap) {
  EXPECT_FALSE(backHeapAhead(PrefaultedHeap{}, std::size_t{1} << 20).joinable());
  int onTheStack = 0;
  EXPECT_FALSE(backHeapAhead(PrefaultedHeap{.bytes = 4096, .end = &onTheStack}, std::size_t{1} << 20).joinable());
}

// It stops at the first block after `pending` no longer holds, and touches
// nothing when nothing is pending.
TEST(HeapGrowthTest, PrefaultingStopsOnceNothingIsPending) {
  struct Case {
    int pendingBlocks;
    std::size_t touched;
  };
  for (const Case c : {Case{0, 0}, Case{1, 64 * 1024}, Case{5, 5 * 64 * 1024}}) {
    int left = c.pendingBlocks;
    EXPECT_EQ(prefaultHeap(std::size_t{1} << 20, [&left] { return left-- > 0; }).bytes, c.touched) << c.pendingBlocks;
  }
  // And never more than asked for.
  EXPECT_EQ(prefaultHeap(2 * 64 * 1024, [] { return true; }).bytes, std::size_t{2 * 64 * 1024});
}

}  // namespace
}  // namespace corvane::app
