#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// One streamed piece of a model turn: new answer text, new reasoning text,
// tool-call fragments, and the tools the provider ran on its own side.
struct ModelChunk {
  // A fragment of one tool call as the provider streams it.
  struct ToolCallChunk {
    std::optional<std::int64_t> index{};  // position of the call in the turn
    std::optional<std::string> id{};
    std::optional<std::string> name{};
    std::optional<std::string> args{};  // a piece of the arguments' JSON text
  };

  // A tool the provider ran itself (for example a web search).
  struct ServerToolUse {
    std::string id{};
    std::string name{};
    bool completed = false;
    friend bool operator==(const ServerToolUse&, const ServerToolUse&) = default;
  };

  std::optional<std::string> messageID{};
  std::string text{};
  std::string reasoning{};
  std::vector<ToolCallChunk> toolCallChunks{};
  std::vector<ServerToolUse> serverTools{};
  // The part of `text` that came before the chunk's provider-side tools,
  // kept only where that is not all of `text`: most chunks carry no such
  // tools, and a copy of every streamed text would be the decoder's largest
  // cost after parsing.
  std::optional<std::string> leadingPart{};

  // The part of `text` that came before the chunk's provider-side tools.
  std::string_view leadingText() const noexcept {
    return leadingPart ? std::string_view(*leadingPart) : std::string_view(text);
  }

  ModelChunk() = default;
  // leadingText() is `text`.
  ModelChunk(std::optional<std::string> messageID, std::string text, std::string reasoning,
             std::vector<ToolCallChunk> toolCallChunks = {},
             std::vector<ServerToolUse> serverTools = {});

  // Reads a provider chunk object as the backend forwards it ("id",
  // "content", "additional_kwargs", "response_metadata",
  // "tool_call_chunks"). Never fails: anything that is not an object gives
  // an empty chunk, members of the wrong type count as absent.
  static ModelChunk fromJSON(const core::JSONValue& value);
  // The same, moving the texts out of `value` instead of copying them; what
  // is left in `value` is unspecified.
  static ModelChunk fromJSON(core::JSONValue&& value);

  // Reads one element of the backend's model stream: the chunk of a
  // {"type": "model_chunk", "chunk": {...}} element, nothing for any other
  // element. The moving form moves the texts out of `element`.
  static std::optional<ModelChunk> fromStreamElement(const core::JSONValue& element);
  static std::optional<ModelChunk> fromStreamElement(core::JSONValue&& element);
};

}  // namespace corvane::agent
