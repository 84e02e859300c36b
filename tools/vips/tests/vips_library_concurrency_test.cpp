#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "corvane/vips/vips_library.h"

namespace corvane::vips {
namespace {

// Threads asking at the same moment share one load and one start. Images
// are then read on one thread: libvips's own locking is GLib's, which the
// thread checker cannot see into.
TEST(VipsLibraryConcurrency, ThreadsAskingTogetherGetTheOneLoadedLibrary) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const VipsLibrary*> seen(kThreads, nullptr);
  std::vector<int> majors(kThreads, 0);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        const VipsLibrary& v = vipsLibrary();
        seen[static_cast<std::size_t>(i)] = &v;
        majors[static_cast<std::size_t>(i)] = v.version(0);
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[static_cast<std::size_t>(i)], seen[0]);
    EXPECT_EQ(majors[static_cast<std::size_t>(i)], VIPS_MAJOR_VERSION);
  }
  // Started once, and usable by whoever comes after.
  const std::string pgm = "P5\n2 1\n255\n\x10\x20";
  VipsImage* image = seen[0]->imageNewFromBuffer(pgm.data(), pgm.size(), "", nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(seen[0]->imageGetWidth(image), 2);
  seen[0]->objectUnref(image);
}

}  // namespace
}  // namespace corvane::vips
