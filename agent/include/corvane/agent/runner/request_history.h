#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/runtime/runtime_store.h"

namespace corvane::agent::runner {

// The conversation as a model request carries it, kept across the steps of
// one run: request-only messages left out, stored images restored
// (restoreImages) and tool results whose call is not in the request left
// out (a provider refuses them). Building it from the whole conversation
// every step copied every message of a long chat for each step; this
// converts the messages a step added and keeps the rest.
//
// Which stored images are expanded depends on where the conversation's
// last user message is, so the few messages with image parts are converted
// again on every update.
class RequestHistory {
 public:
  // Makes out[base, end) the converted `conversation`. `out` must hold what
  // the last update left there (the caller may append after it between
  // updates; those are dropped). `unchanged`: how many leading messages of
  // `conversation` are as they were at the last update; the messages from
  // there on are converted again (an edited message is never sent in its
  // old form). A message at that boundary with another id than the one
  // converted there, or an `out` of another size, converts it all again.
  void update(std::vector<AgentMessage>& out, std::size_t base,
              const std::vector<AgentMessage>& conversation, std::size_t unchanged,
              RuntimeStore& store, const std::string& threadID);

  // The same conversion from scratch (what update keeps equal to).
  static std::vector<AgentMessage> convert(const std::vector<AgentMessage>& conversation,
                                           RuntimeStore& store, const std::string& threadID);

 private:
  // A message with image parts: where it is in the conversation, its index
  // among the messages that are not request-only (what "earlier" is
  // measured in), and where it sits in `out` (kNotSent for a tool result
  // left out: its images still count).
  struct ImageMessage {
    std::size_t source = 0;
    std::size_t kept = 0;
    std::size_t position = 0;
  };
  static constexpr std::size_t kNotSent = static_cast<std::size_t>(-1);

  void reset(std::vector<AgentMessage>& out, std::size_t base);

  std::size_t seen_ = 0;
  std::string lastID_;
  std::size_t kept_ = 0;
  std::size_t emitted_ = 0;
  std::size_t lastHuman_ = 0;
  std::unordered_set<std::string> calls_;
  std::vector<ImageMessage> images_;
};

}  // namespace corvane::agent::runner
