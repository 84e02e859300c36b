#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/runtime/thread_state.h"
#include "corvane/core/uuid.h"

// Text too large for the model moves into the thread's virtual files under
// "/conversation_history/", and the message keeps a notice with the path
// and a head and tail preview; the model pages through it with read_file.
namespace corvane::agent::runner {

inline constexpr std::string_view kEvictedMarkerKey = "lc_evicted_to";
inline constexpr std::string_view kConversationHistoryFolder = "/conversation_history/";
inline constexpr std::int64_t kEvictionTokenCap = 50000;

// min(inputLimit / 4, 50000), or 50000 without a limit.
std::int64_t evictionThreshold(std::optional<int> inputLimit);
// "/conversation_history/" + 12 lower-case hex digits of a new UUID.
std::string evictionPath(core::UuidSource& ids = core::UuidSource::random());
// The notice that replaces the text.
std::string evictionNotice(std::string_view path, std::string_view text);

// The newest human message that is not request-only, when `enabled` (the
// run has read_file) and its text is estimated above the threshold. Evicts
// at most once per message. True when it evicted.
bool evictOversizedHumanMessage(ThreadState& state, std::optional<int> inputLimit, bool enabled,
                                core::UuidSource& ids = core::UuidSource::random());

// The same for one tool message before it enters the conversation, so an
// oversized tool result is stored once as a file rather than in every
// checkpoint. Returns the path when it moved the text.
std::optional<std::string> evictOversizedToolMessage(
    AgentMessage& message, std::map<std::string, std::string>& files,
    std::optional<int> inputLimit, core::UuidSource& ids = core::UuidSource::random());

}  // namespace corvane::agent::runner
