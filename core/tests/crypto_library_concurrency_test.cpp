#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/crypto_library.h"
#include "corvane/core/sha.h"

namespace corvane::core {
namespace {

// Threads that need libcrypto at the same moment share one load, and each
// can use it straight away.
TEST(CryptoLibraryConcurrency, ThreadsAskingTogetherGetTheOneLoadedLibrary) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const CryptoLibrary*> seen(kThreads, nullptr);
  std::vector<std::string> digests(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        seen[static_cast<std::size_t>(i)] = &cryptoLibrary();
        digests[static_cast<std::size_t>(i)] = sha256Hex(std::string_view("abc"));
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[static_cast<std::size_t>(i)], seen[0]);
    EXPECT_EQ(digests[static_cast<std::size_t>(i)],
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  }
}

}  // namespace
}  // namespace corvane::core
