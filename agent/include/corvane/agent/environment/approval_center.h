#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/agent/environment/command_remember.h"
#include "corvane/core/clock.h"

namespace corvane::agent {

// Pairs a tool's question with the user's answer by approval id. The two
// sides may come in either order: a tool that asks first waits until the
// answer arrives; an answer that comes first is kept for a minute and handed
// out when the tool asks. One per application; safe from any thread.
class ApprovalCenter {
 public:
  struct Decision {
    bool approved = false;
    // What the user asked to remember; carried, never looked at here.
    std::optional<CommandRemember> remember{};

    friend bool operator==(const Decision&, const Decision&) = default;
  };

  // How long an early answer stays valid after it arrived.
  static constexpr std::chrono::seconds kEarlyAnswerLifetime{60};

  // The answer a cancelled waiter receives.
  static Decision denial() { return Decision{false, std::nullopt}; }

  explicit ApprovalCenter(core::Clock& clock = core::Clock::system());
  ApprovalCenter(const ApprovalCenter&) = delete;
  ApprovalCenter& operator=(const ApprovalCenter&) = delete;
  // No waiter may still be inside decision().
  ~ApprovalCenter() = default;

  // The answer under `id`: an early answer younger than a minute at once,
  // otherwise blocks until resolve() answers. A stop request on `stop` ends
  // the wait with denial(). Never throws.
  Decision decision(const std::string& id, std::stop_token stop = {});

  // Answers `id`: true when a waiting tool was resumed; false when the
  // answer was kept as an early answer (replacing an earlier one for `id`).
  // Every waiter under the id receives the answer.
  bool resolve(const std::string& id, const Decision& decision);

  bool isWaiting(const std::string& id) const;

  // Blocks until at least `count` tools wait under `id`; lets a test line
  // threads up without sleeping.
  void waitUntilWaiting(const std::string& id, std::size_t count = 1) const;

  // Early answers currently kept (for tests and diagnostics).
  std::size_t earlyAnswerCount() const;

 private:
  struct Waiter {
    std::optional<Decision> answer;
  };
  struct Early {
    Decision decision;
    core::Clock::SteadyTime at;
  };

  bool fresh(const Early& early, core::Clock::SteadyTime now) const;

  core::Clock* clock_;
  mutable std::mutex mutex_;
  // Signalled when a waiter is answered and when one starts waiting.
  mutable std::condition_variable_any changed_;
  std::map<std::string, std::vector<Waiter*>> waiting_;
  std::map<std::string, Early> early_;
};

}  // namespace corvane::agent
