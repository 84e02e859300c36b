#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/json_value.h"
#include "corvane/core/uuid.h"

// Images travel through a run as data URIs, which are large. Each one is
// stored once per thread in chat_images and the conversation carries only
// a "desktop-image:<sha256>" reference, expanded again just before a model
// call (the current turn, plus the four newest images of earlier turns).
namespace corvane::agent::runner {

inline constexpr std::string_view kImageReferencePrefix = "desktop-image:";
inline constexpr std::string_view kImageUnavailableText =
    "[An image from earlier in the conversation is no longer available to view.]";
inline constexpr std::size_t kEarlierImagesRestored = 4;

// The first message of a run: the prompt, and for each attached image
// (name, data URI) the part "Attached image: <name>" and its reference.
// Throws when an image cannot be stored.
AgentMessage humanMessage(const std::string& prompt,
                          const std::vector<std::pair<std::string, std::string>>& images,
                          RuntimeStore& store, const std::string& threadID,
                          core::UuidSource& ids = core::UuidSource::random());

// Content with every inline "data:image/" image part replaced by its
// reference; other content unchanged. Throws on the first storage failure.
core::JSONValue storeInlineImages(const core::JSONValue& content, RuntimeStore& store,
                                  const std::string& threadID);

// The conversation as the model gets it: request-only messages removed,
// references expanded where allowed, the rest a placeholder text part.
// Throws when stored data cannot be opened.
std::vector<AgentMessage> restoreImages(const std::vector<AgentMessage>& messages,
                                        RuntimeStore& store, const std::string& threadID);

// The parts restoreImages is made of. Whether the content has image parts;
// the index of the conversation's last user message (0 without one),
// before which images are "earlier"; and one message's image parts
// expanded or replaced, `earlierCount` counting the earlier images met so
// far from the end of the conversation.
bool hasImageParts(const AgentMessage& message);
std::size_t lastHumanIndex(const std::vector<AgentMessage>& messages);
void restoreImageParts(AgentMessage& message, bool earlier, std::size_t& earlierCount,
                       RuntimeStore& store, const std::string& threadID);

}  // namespace corvane::agent::runner
