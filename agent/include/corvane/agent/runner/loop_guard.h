#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/runner/runtime_catalog.h"

namespace corvane::agent::runner {

// Measures how stuck the current turn is: the same failing call again and
// again, identical calls with identical results, or (local models) the same
// paragraph around every call. It keeps nothing: every question evaluates
// the turn afresh. Nudge at 3, stop at 4.
class LoopGuard {
 public:
  struct State {
    std::int64_t failures = 0;
    std::optional<std::string> failingTool{};
    std::optional<std::string> lastError{};
    std::int64_t repeats = 0;
    std::int64_t repeatedText = 0;
    std::vector<std::string> succeeded{};
    std::vector<std::string> results{};

    friend bool operator==(const State&, const State&) = default;
  };

  enum class Reason { failing, repeating };

  static constexpr std::int64_t kNudgeThreshold = 3;
  static constexpr std::int64_t kStopThreshold = 4;

  static State evaluate(const std::vector<AgentMessage>& conversation);
  // English text for the model, or nothing.
  static std::optional<std::string> nudge(const std::vector<AgentMessage>& conversation,
                                          bool localModel);
  // The reason to stop now, or nothing.
  static std::optional<Reason> stopReason(const State& state, bool localModel);
  // The stop message in the run's language, or nothing.
  static std::optional<std::string> stopMessage(
      const std::vector<AgentMessage>& conversation, std::string_view language, bool offline,
      bool localModel, const RuntimeCatalog& catalog = RuntimeCatalog::shared());
  static std::string stopText(const State& state, Reason reason, std::string_view language,
                              bool offline, bool localModel,
                              const RuntimeCatalog& catalog = RuntimeCatalog::shared());

  static std::string normalizedError(std::string_view text);
  static std::set<std::string> wordSet(std::string_view text);
  static bool similar(std::string_view a, std::string_view b);
};

}  // namespace corvane::agent::runner
