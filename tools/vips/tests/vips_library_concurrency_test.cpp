#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "corvane/vips/vips_library.h"

namespace corvane::vips {
namespace {

// Threads asking at the same moment share one load and one start.
TEST(VipsLibraryConcurrency, ThreadsAskingTogetherGetTheOneLoadedLibrary) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const VipsLibrary*> seen(kThreads, nullptr);
  std::vector<int> widths(kThreads, 0);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        const VipsLibrary& v = vipsLibrary();
        seen[static_cast<std::size_t>(i)] = &v;
        const std::string pgm = "P5\n2 1\n255\n\x10\x20";
        if (VipsImage* image = v.imageNewFromBuffer(pgm.data(), pgm.size(), "", nullptr)) {
          widths[static_cast<std::size_t>(i)] = v.imageGetWidth(image);
          v.objectUnref(image);
        }
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[static_cast<std::size_t>(i)], seen[0]);
    EXPECT_EQ(widths[static_cast<std::size_t>(i)], 2);
  }
}

}  // namespace
}  // namespace corvane::vips
