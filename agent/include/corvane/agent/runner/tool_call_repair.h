#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/core/uuid.h"

namespace corvane::agent::runner {

// Gives every tool call that no tool message answers a synthetic "was
// cancelled" tool message right after its ai message. Running it twice
// adds nothing the second time.
std::vector<AgentMessage> cancelPendingToolCalls(
    const std::vector<AgentMessage>& messages,
    core::UuidSource& ids = core::UuidSource::random());
// Whether cancelPendingToolCalls would add anything (without copying the
// conversation).
bool hasPendingToolCalls(const std::vector<AgentMessage>& messages);

// Renames the calls of a new model answer whose id is empty, already used
// by a call or a tool result of `conversation`, or repeated within the
// answer, so a tool result always answers exactly one call ("call_" + 32
// hex digits of a new UUID). Returns true when an id changed.
bool ensureUniqueToolCallIDs(const std::vector<AgentMessage>& conversation, AgentMessage& answer,
                             core::UuidSource& ids = core::UuidSource::random());

// hasPendingToolCalls and ensureUniqueToolCallIDs for a conversation that
// grows at its end, kept up to date as it grows: a run asks both on every
// step, and collecting every id of a long conversation each time made the
// step grow with it. `unchanged` as for TokenTally: the leading messages
// that are as they were at the last update; anything else (or a message at
// that boundary with another id) indexes the conversation again.
class ToolCallIndex {
 public:
  void update(const std::vector<AgentMessage>& messages, std::size_t unchanged);
  // hasPendingToolCalls of the conversation last updated.
  bool hasPending() const noexcept { return !pending_.empty(); }
  // ensureUniqueToolCallIDs against the conversation last updated.
  bool ensureUnique(AgentMessage& answer, core::UuidSource& ids) const;

 private:
  void add(const AgentMessage& message);

  std::size_t seen_ = 0;
  std::string lastID_;
  std::unordered_set<std::string> used_;
  // Call ids of answers with no later message carrying that id.
  std::unordered_set<std::string> pending_;
};

}  // namespace corvane::agent::runner
