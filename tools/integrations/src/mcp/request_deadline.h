#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "corvane/core/cancellation.h"
#include "corvane/core/http_client.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"

namespace corvane::integrations::detail {

// The time-out race of one network wait of the remote MCP clients: its token
// stops when the caller's token stops or when the armed time passes, and
// tells the two apart afterwards. The wait can be armed again (the head and
// the body of an answer have one time-out each). A timer thread owned by the
// object fires the stop; the destructor ends it.
class RequestDeadline {
 public:
  using Seconds = std::chrono::duration<double>;

  RequestDeadline(const std::stop_token& caller, Seconds timeout) : caller_(caller), source_(caller) {
    arm(timeout);
    timer_ = std::jthread([this](std::stop_token own) { watch(own); });
  }
  ~RequestDeadline() {
    timer_.request_stop();
    changed_.notify_all();
  }
  RequestDeadline(const RequestDeadline&) = delete;
  RequestDeadline& operator=(const RequestDeadline&) = delete;

  std::stop_token token() const noexcept { return source_.token(); }

  // Starts the time-out afresh from now, unless it already passed.
  void rearm(Seconds timeout) {
    {
      std::lock_guard lock(mutex_);
      if (expired_) return;
      arm(timeout);
    }
    changed_.notify_all();
  }
  bool expired() const {
    std::lock_guard lock(mutex_);
    return expired_ && !caller_.stop_requested();
  }
  bool callerStopped() const noexcept { return caller_.stop_requested(); }

  // What a stopped wait means to the caller: core::CancelledError when the
  // caller stopped it, "Request timed out" when the time passed. Returns when
  // neither holds.
  void throwIfStopped() const {
    if (callerStopped()) throw core::CancelledError();
    if (expired()) throw MCPClientError("Request timed out");
  }

 private:
  void arm(Seconds timeout) {
    // A time-out longer than a year is taken as a year: the steady clock's
    // arithmetic must not overflow.
    const Seconds bounded = std::clamp(timeout, Seconds(0), Seconds(365.0 * 24 * 3600));
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(bounded);
    ++generation_;
  }
  void watch(const std::stop_token& own) {
    std::unique_lock lock(mutex_);
    while (!own.stop_requested()) {
      const auto armed = generation_;
      const auto until = deadline_;
      if (changed_.wait_until(lock, own, until, [&] { return generation_ != armed; })) continue;
      if (own.stop_requested()) return;
      if (std::chrono::steady_clock::now() >= deadline_) {
        expired_ = true;
        lock.unlock();
        source_.requestStop();
        return;
      }
    }
  }

  const std::stop_token caller_;
  core::ChildStopSource source_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::chrono::steady_clock::time_point deadline_;
  unsigned long generation_ = 0;
  bool expired_ = false;
  std::jthread timer_;  // last: ends before the fields it reads
};

// Replaces the request's headers of the same name (compared without case)
// by this one.
inline void setHeader(core::HttpHeaders& headers, const std::string& name, const std::string& value) {
  const auto same = [&](const std::pair<std::string, std::string>& header) {
    if (header.first.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(header.first[i])) != std::tolower(static_cast<unsigned char>(name[i])))
        return false;
    return true;
  };
  headers.erase(std::remove_if(headers.begin(), headers.end(), same), headers.end());
  headers.emplace_back(name, value);
}

}  // namespace corvane::integrations::detail
