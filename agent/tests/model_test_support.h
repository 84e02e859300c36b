#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/provider_transport.h"
#include "corvane/core/clock.h"
#include "corvane/core/json_value.h"
#include "corvane/core/uuid.h"

namespace corvane::agent::test {

template <class F>
std::optional<AgentError> agentErrorOf(F&& f) {
  try {
    f();
  } catch (const AgentError& e) {
    return e;
  }
  return std::nullopt;
}

// One scripted backend call: the elements it streams, then its response or
// its failure. `waitForStop` makes it hang after the elements until the call
// is stopped, then end as a cancelled call does.
struct ScriptedCall {
  std::vector<core::JSONValue> elements;
  std::optional<core::JSONValue> response;
  std::optional<AgentError> failure;
  bool waitForStop = false;
  // Streams the elements from a thread of the transport, as a real one may.
  bool fromOtherThread = false;

  static ScriptedCall answer(core::JSONValue response, std::vector<core::JSONValue> elements = {}) {
    ScriptedCall call;
    call.elements = std::move(elements);
    call.response = std::move(response);
    return call;
  }
  static ScriptedCall fail(AgentError failure, std::vector<core::JSONValue> elements = {}) {
    ScriptedCall call;
    call.elements = std::move(elements);
    call.failure = std::move(failure);
    return call;
  }
  static ScriptedCall hang(std::vector<core::JSONValue> elements = {}) {
    ScriptedCall call;
    call.elements = std::move(elements);
    call.waitForStop = true;
    return call;
  }
};

// An in-process provider transport that plays its script call by call and
// records what it was asked.
class ScriptedTransport final : public ProviderTransport {
 public:
  explicit ScriptedTransport(std::vector<ScriptedCall> script) : script_(std::move(script)) {}

  core::JSONValue stream(const std::string& mode, const core::JSONValue& payload,
                         const ElementHandler& onElement, std::stop_token stop) override {
    ScriptedCall call;
    {
      std::lock_guard lock(mutex_);
      modes_.push_back(mode);
      payloads_.push_back(payload);
      if (next_ >= script_.size()) throw AgentError::provider("internal", "script ran out");
      call = script_[next_++];
    }
    auto deliver = [&] {
      for (const auto& element : call.elements) {
        if (stop.stop_requested()) return;
        onElement(element);
      }
    };
    if (call.fromOtherThread) {
      std::thread(deliver).join();
    } else {
      deliver();
    }
    if (stop.stop_requested()) throw AgentError::aborted();
    if (call.waitForStop) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      {
        std::lock_guard guard(mutex_);
        waiting_ = true;
      }
      waitingChanged_.notify_all();
      cv.wait(lock, stop, [] { return false; });
      throw AgentError::aborted();
    }
    if (call.failure) throw *call.failure;
    return call.response.value_or(core::JSONValue::object());
  }

  // Blocks until a call hangs in waitForStop.
  void waitUntilWaiting() {
    std::unique_lock lock(mutex_);
    waitingChanged_.wait_for(lock, std::chrono::seconds(5), [&] { return waiting_; });
  }

  std::vector<core::JSONValue> payloads() const {
    std::lock_guard lock(mutex_);
    return payloads_;
  }
  std::vector<std::string> modes() const {
    std::lock_guard lock(mutex_);
    return modes_;
  }
  std::size_t calls() const {
    std::lock_guard lock(mutex_);
    return payloads_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable waitingChanged_;
  bool waiting_ = false;
  std::vector<ScriptedCall> script_;
  std::size_t next_ = 0;
  std::vector<std::string> modes_;
  std::vector<core::JSONValue> payloads_;
};

// A clock whose sleeps return at once and are recorded; `stopOnSleep`
// makes a sleep behave as if the caller was cancelled while waiting.
class RecordingClock final : public core::Clock {
 public:
  SystemTime now() const override { return SystemTime{std::chrono::seconds{1'700'000'000}}; }
  SteadyTime steadyNow() const override { return SteadyTime{}; }
  bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
    return !stopOnSleep && !stop.stop_requested();
  }
  std::vector<std::chrono::milliseconds> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  bool stopOnSleep = false;

 private:
  mutable std::mutex mutex_;
  std::vector<std::chrono::milliseconds> sleeps_;
};

// Ids whose first group counts up, so even their first 12 characters differ.
class CountingUuidSource final : public core::UuidSource {
 public:
  std::string next() override {
    char text[37];
    unsigned n = ++counter_;
    std::snprintf(text, sizeof text, "%08x-%04x-4abc-8def-0123456789ab", n, n * 7u % 0x10000u);
    return text;
  }

 private:
  unsigned counter_ = 0;
};

}  // namespace corvane::agent::test
