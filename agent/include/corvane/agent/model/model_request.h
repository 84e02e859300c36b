#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/model_chunk.h"
#include "corvane/agent/model/tool_definition.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// One model call: the conversation, the tools the model may call and how
// the answer is limited.
struct ModelRequest {
  // What the call is for.
  enum class Role { main, subagent, auxiliary };

  std::vector<AgentMessage> messages;  // system messages included
  std::vector<ToolDefinition> tools;
  // Provider-native tool descriptions, passed through untouched.
  std::vector<core::JSONValue> nativeTools;
  Role role = Role::main;
  std::optional<int> maxOutputTokens;
  std::optional<std::string> reasoningEffort;
  std::vector<std::string> stop;

  // "main", "subagent", "auxiliary".
  static std::string_view rawText(Role role) noexcept;
  // Exact match; nullopt for any other text.
  static std::optional<Role> parseRole(std::string_view text) noexcept;
};

// What a model stream yields: pieces of the answer while it grows, then the
// complete answer.
class ModelEvent {
 public:
  enum class Kind { chunk, final };

  static ModelEvent chunk(ModelChunk chunk) { return ModelEvent(std::move(chunk)); }
  static ModelEvent finalMessage(AgentMessage message) { return ModelEvent(std::move(message)); }

  Kind kind() const noexcept { return value_.index() == 0 ? Kind::chunk : Kind::final; }
  bool isChunk() const noexcept { return kind() == Kind::chunk; }
  bool isFinal() const noexcept { return kind() == Kind::final; }
  // Only valid for the matching kind.
  const ModelChunk& asChunk() const { return std::get<ModelChunk>(value_); }
  const AgentMessage& asFinal() const { return std::get<AgentMessage>(value_); }
  AgentMessage& asFinal() { return std::get<AgentMessage>(value_); }

 private:
  explicit ModelEvent(ModelChunk chunk) : value_(std::move(chunk)) {}
  explicit ModelEvent(AgentMessage message) : value_(std::move(message)) {}

  std::variant<ModelChunk, AgentMessage> value_;
};

}  // namespace corvane::agent
