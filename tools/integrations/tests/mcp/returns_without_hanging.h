#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace corvane::integrations::mcp_tests {

// Runs `body` on a thread of its own and ends the whole test binary with a
// failure when it has not returned after a generous minute: a call that
// would wait out a time-out of an hour must not pass for a slow one, and a
// hung thread cannot be joined.
inline void returnsWithoutHanging(const std::function<void()>& body) {
  auto finished = std::make_shared<std::promise<void>>();
  auto future = finished->get_future();
  std::thread([body, finished] {
    body();
    finished->set_value();
  }).detach();
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the call did not return";
    std::fprintf(stderr, "the call did not return: giving up on the test binary\n");
    std::_Exit(1);
  }
  future.get();
}

}  // namespace corvane::integrations::mcp_tests
