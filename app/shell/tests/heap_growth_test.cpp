// malloc's heaps growing in steps rather than by a page at a time.
#include "shell/heap_growth.h"

#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvane::app
