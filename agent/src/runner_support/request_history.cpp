#include "corvane/agent/runner/request_history.h"

#include <algorithm>
#include <string_view>

#include "corvane/agent/runner/chat_images.h"

namespace corvane::agent::runner {

std::vector<AgentMessage> RequestHistory::convert(const std::vector<AgentMessage>& conversation,
                                                  RuntimeStore& store, const std::string& threadID) {
  std::vector<AgentMessage> history = restoreImages(conversation, store, threadID);
  // Views of the ids in `history`'s tool calls: moving a message moves its
  // call vector's storage, so the ids stay where they are.
  std::unordered_set<std::string_view> calls;
  std::vector<AgentMessage> out;
  out.reserve(history.size());
  for (AgentMessage& message : history) {
    if (message.role == AgentMessage::Role::tool &&
        (!message.toolCallID || calls.count(*message.toolCallID) == 0)) {
      continue;
    }
    for (const ToolCall& call : message.toolCalls) calls.insert(call.id);
    out.push_back(std::move(message));
  }
  return out;
}

void RequestHistory::reset(std::vector<AgentMessage>& out, std::size_t base) {
  out.resize(std::min(out.size(), base));
  seen_ = 0;
  lastID_.clear();
  kept_ = 0;
  emitted_ = 0;
  lastHuman_ = 0;
  calls_.clear();
  images_.clear();
}

void RequestHistory::update(std::vector<AgentMessage>& out, std::size_t base,
                            const std::vector<AgentMessage>& conversation, std::size_t unchanged,
                            RuntimeStore& store, const std::string& threadID) {
  // An edit before what was converted converts it all again: edits are
  // rare in a run (a compaction, a cancelled batch), steps are not.
  const bool valid = unchanged >= seen_ && out.size() >= base + emitted_ &&
                     seen_ <= conversation.size() &&
                     (seen_ == 0 || conversation[seen_ - 1].id == lastID_);
  if (valid) {
    out.resize(base + emitted_);
  } else {
    reset(out, base);
  }
  // Room for what is left to convert and a few steps more at once: the first
  // conversion of a long chat would otherwise move every message it already
  // holds each time the vector grows.
  const std::size_t needed = out.size() + (conversation.size() - seen_);
  if (out.capacity() < needed) out.reserve(needed + needed / 4 + 16);
  for (std::size_t i = seen_; i < conversation.size(); ++i) {
    const AgentMessage& message = conversation[i];
    if (message.role == AgentMessage::Role::human) lastHuman_ = i;
    if (message.requestOnly) continue;
    const std::size_t kept = kept_++;
    const bool sent = message.role != AgentMessage::Role::tool ||
                      (message.toolCallID && calls_.count(*message.toolCallID) != 0);
    if (hasImageParts(message)) images_.push_back(ImageMessage{i, kept, sent ? out.size() : kNotSent});
    if (!sent) continue;
    for (const ToolCall& call : message.toolCalls) calls_.insert(call.id);
    out.push_back(message);
    ++emitted_;
  }
  seen_ = conversation.size();
  if (seen_ > 0) lastID_ = conversation[seen_ - 1].id;

  // From the newest image on, as restoreImages counts them.
  std::size_t earlierCount = 0;
  for (auto it = images_.rbegin(); it != images_.rend(); ++it) {
    AgentMessage message = conversation[it->source];
    restoreImageParts(message, it->kept < lastHuman_, earlierCount, store, threadID);
    if (it->position != kNotSent) out[it->position] = std::move(message);
  }
}

}  // namespace corvane::agent::runner
