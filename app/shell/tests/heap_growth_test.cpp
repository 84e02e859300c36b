// malloc's heaps growing in steps rather than by a page at a time.
#include "shell/heap_growth.h"

#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
    const std::size_t touched = prefaultHeap(bytes, [] { return true; });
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

// It stops at the first block after `pending` no longer holds, and touches
// nothing when nothing is pending.
TEST(HeapGrowthTest, PrefaultingStopsOnceNothingIsPending) {
  struct Case {
    int pendingBlocks;
    std::size_t touched;
  };
  for (const Case c : {Case{0, 0}, Case{1, 64 * 1024}, Case{5, 5 * 64 * 1024}}) {
    int left = c.pendingBlocks;
    EXPECT_EQ(prefaultHeap(std::size_t{1} << 20, [&left] { return left-- > 0; }), c.touched) << c.pendingBlocks;
  }
  // And never more than asked for.
  EXPECT_EQ(prefaultHeap(2 * 64 * 1024, [] { return true; }), std::size_t{2 * 64 * 1024});
}

}  // namespace
}  // namespace corvane::app
