#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chatmodel/chat_message.h"
#include "corvane/agent/model/agent_message.h"
#include "corvane/core/uuid.h"

namespace corvane::chatrun {

// A run rebuilt from the chat's records sees at most this many exchanges.
inline constexpr std::size_t kHistoryExchanges = 5;
// The records read for it.
inline constexpr std::size_t kHistoryRecordLimit = 60;

// The earlier messages a run of `messageId` takes as its history (oldest
// first, at most five): those before the message being answered, or before
// the start of the regeneration chain it belongs to. `messages` are in
// creation order.
std::vector<chatmodel::ChatMessage> historyWindow(const std::vector<chatmodel::ChatMessage>& messages,
                                                  const std::string& messageId,
                                                  const std::optional<std::string>& regenerateFrom);

// The agent messages of those earlier messages: each non-blank model prompt
// as a human message, each finished non-empty answer as an assistant one.
std::vector<agent::AgentMessage> historyMessages(const std::vector<chatmodel::ChatMessage>& earlier,
                                                 core::UuidSource& ids = core::UuidSource::random());

// The checkpoint ids the messages refer to (input before output), each once,
// in the order first met.
std::vector<std::string> referencedCheckpointIds(const std::vector<chatmodel::ChatMessage>& messages);

}  // namespace corvane::chatrun
