#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
  // The part of `text` that came before the chunk's provider-side tools.
  std::string leadingText{};

  ModelChunk() = default;
  // leadingText is `text`.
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
};

}  // namespace corvane::agent
