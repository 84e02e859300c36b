/*
 * Starts 8 threads that ask for libcurl together, has each parse a URL of its own, and then checks
 * that they all got the same library object and their own host name.
 */
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/curl_library.h"

namespace corvane::core {
namespace {

// Threads that need libcurl at the same moment share one load and one
// curl_global_init, and each can use it straight away.
TEST(CurlLibraryConcurrency, ThreadsAskingTogetherGetTheOneLoadedLibrary) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const CurlLibrary*> seen(kThreads, nullptr);
  std::vector<std::string> hosts(kThreads);
  {
    // Leaving this block joins the threads before the results are read.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        const CurlLibrary& curl = curlLibrary();
        seen[static_cast<std::size_t>(i)] = &curl;
        CURLU* url = curl.url();
        // The slot stays empty in that case, so the host check at the end fails for this thread.
        if (url == nullptr) return;
        const std::string text = "https://host" + std::to_string(i) + ".example/";
        // Stays null if parsing fails; curl_free accepts null, so the cleanup below needs no
        // branch.
        char* host = nullptr;
        if (curl.urlSet(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
            curl.urlGet(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
          hosts[static_cast<std::size_t>(i)] = host;
        }
        curl.free(host);
        curl.urlCleanup(url);
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[static_cast<std::size_t>(i)], seen[0]);
    EXPECT_EQ(hosts[static_cast<std::size_t>(i)], "host" + std::to_string(i) + ".example");
  }
}

}  // namespace
}  // namespace corvane::core
