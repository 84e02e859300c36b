#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_message.h"

namespace corvane::agent::runner {

// Rough token counts, no tokenizer: the summariser and the eviction decide
// with them on every step, so they must stay one cheap linear pass.
struct TokenEstimate {
  // ceil(ASCII non-digits / 3.2) + digits + the UTF-8 length of every
  // non-ASCII scalar.
  static std::int64_t text(std::string_view text);
  // Content (minus its image URLs) + tool-call args JSON + 1500 per image.
  static std::int64_t message(const AgentMessage& message);
  static std::int64_t messages(const std::vector<AgentMessage>& messages);
};

// TokenEstimate::messages of a conversation that grows at its end, each
// message measured once: the run asks before every step, and measuring a
// long history again each time made the question grow with the history.
// The caller says how many leading messages are as they were when the
// tally last looked (`unchanged`): after an edit, the index of the first
// edited message; after a compaction or a different conversation, 0. A
// conversation whose message at that boundary has another id than the one
// measured there is measured again whole, so a change the caller missed
// costs time, not a wrong figure.
class TokenTally {
 public:
  std::int64_t total(const std::vector<AgentMessage>& messages, std::size_t unchanged);

 private:
  struct Measured {
    std::string id;
    std::int64_t tokens = 0;
  };
  std::vector<Measured> measured_;
  std::int64_t sum_ = 0;
};

// Cuts a chat's history to the generation policy's limits before a run.
struct ContextLimits {
  struct Result {
    std::vector<AgentMessage> messages;
    bool truncated = false;
  };

  // ceil(characters of "<role>\n<text>" / 4) + 4.
  static std::int64_t cost(const AgentMessage& message);

  // Keeps the newest `maxMessages` (when >= 1), then drops the oldest until
  // the cost fits `maxTokens` (when >= 1). The result never starts with
  // tool results whose call was cut away: such orphans are dropped too.
  static Result apply(const std::vector<AgentMessage>& history,
                      std::optional<std::int64_t> maxMessages,
                      std::optional<std::int64_t> maxTokens);
};

}  // namespace corvane::agent::runner
