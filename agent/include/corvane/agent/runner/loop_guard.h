#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/runner/runtime_catalog.h"

namespace corvane::agent::runner {

// Measures how stuck the current turn is: the same failing call again and
// again, identical calls with identical results, or (local models) the same
// paragraph around every call. The static questions evaluate the turn
// afresh; a run asks a Tracker, which keeps what it evaluated. Nudge at 3,
// stop at 4.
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

 private:
  // A turn evaluated up to some answer: the state and what the next answer
  // is compared with.
  struct Walk {
    State state{};
    std::unordered_map<std::string, std::string> lastResult{};  // fingerprint -> result text
    std::optional<std::string> storedSignature{};
    std::optional<std::string> lastStepText{};
  };
  // A call's last result in the turn, or nullptr.
  using AnswerOf = std::function<const AgentMessage*(const std::string& callID)>;
  // Takes one message of the turn into the walk (only answers count).
  static void walkStep(Walk& walk, const AgentMessage& message, const AnswerOf& answerOf);

 public:
  // evaluate() kept up to date as the turn grows, so a step costs what the
  // step added, not the length of the turn: answers whose calls all have
  // their result are taken in once. The caller says how many leading
  // messages are as they were at the last update (`unchanged`); an edit
  // before that point, a message at the boundary with another id, or a new
  // result for a call already taken in makes it evaluate the turn afresh,
  // so its answer is always evaluate()'s.
  class Tracker {
   public:
    const State& update(const std::vector<AgentMessage>& conversation, std::size_t unchanged);

   private:
    void restartTurn(std::size_t start);

    std::size_t seen_ = 0;
    std::string lastID_;
    std::size_t turnStart_ = 0;
    std::size_t next_ = 0;  // the first message not yet taken into committed_
    std::unordered_map<std::string, std::size_t> answers_;  // call id -> its last result
    std::unordered_set<std::string> committedCalls_;
    Walk committed_;
    State tail_;
  };

  // The same questions with the turn already evaluated.
  static std::optional<std::string> nudge(const State& state, bool localModel);
  static std::optional<std::string> stopMessage(
      const State& state, std::string_view language, bool offline, bool localModel,
      const RuntimeCatalog& catalog = RuntimeCatalog::shared());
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
