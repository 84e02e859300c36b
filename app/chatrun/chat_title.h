#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "chatrun/chat_run_job.h"
#include "corvane/agent/runtime/local_document.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::chatrun {

// What a chat record says about its title and search text.
struct ChatTitleState {
  bool exists = false;         // false: no record, an empty one, or one that could not be read
  bool hasModelTitle = false;  // "heeftTitel" is the Bool true
  std::string title;           // "titel" when a model made it
  std::optional<std::string> searchText;
};
ChatTitleState titleState(const backend::DocumentData& record);
ChatTitleState titleState(const agent::LocalDocument& record);

// A title made for the chat; `fromModel` becomes "heeftTitel".
struct ChatTitle {
  std::string text;
  bool fromModel = false;
};

// A model's title answer cleaned and cut to the title length; none when
// nothing is left.
std::optional<std::string> modelTitleText(std::string_view answer);
// The title in a backend answer of mode "chat-title" ("data", "title").
std::optional<std::string> backendTitle(const core::JSONValue& answer);

// The non-streamed local model request that asks for a title.
core::JSONValue localTitleRequest(const ChatRunJob& job);
// The backend's "chat-title" payload.
core::JSONValue titleRequestPayload(const ChatRunJob& job, const std::string& interactionId,
                                    const std::string& requestId, const std::string& locale,
                                    const std::string& language);

// The fields written into the chat record: always "id" and "zoekTekst";
// "titel" and "heeftTitel" only for a new title.
backend::DocumentData chatTitleFields(const ChatRunJob& job, const ChatTitleState& state,
                                      const std::optional<ChatTitle>& newTitle, std::string_view answer);

}  // namespace corvane::chatrun
