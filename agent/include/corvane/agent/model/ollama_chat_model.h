#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/chat_model.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/core/uuid.h"

namespace corvane::agent {

// The chat model of a model on the local model server: one request becomes
// one streamed "api/chat" call; every answer line with text or thinking
// becomes a chunk, and the whole answer with its tool calls the final
// message. A value; copies share the client.
class OllamaChatModel final : public ChatModel {
 public:
  static constexpr int kFallbackContextTokens = 8192;
  static constexpr int kMaxContextTokens = 32768;
  static constexpr int kDefaultOutputTokens = 8192;

  // A leading "ollama:" is removed from `identifier`. "think" is only ever
  // sent when `supportsThinking` (the server refuses it for other models).
  OllamaChatModel(std::string identifier, std::shared_ptr<OllamaClient> client, int contextTokens,
                  bool supportsVision, bool supportsThinking,
                  core::UuidSource& ids = core::UuidSource::random());
  // Everything from the model's details.
  OllamaChatModel(std::shared_ptr<OllamaClient> client, const OllamaModelInfo& info,
                  core::UuidSource& ids = core::UuidSource::random());

  // The context window for a model whose details report `contextLength`:
  // 8192 when absent or below 2048, else at most 32768.
  static int contextTokensFor(std::optional<std::int64_t> contextLength);

  std::string identifier() const override { return identifier_; }
  std::string provider() const override { return "Ollama"; }
  bool isLocal() const override { return true; }
  std::optional<int> maxInputTokens() const override { return contextTokens_; }

  const std::shared_ptr<OllamaClient>& client() const noexcept { return client_; }
  int contextTokens() const noexcept { return contextTokens_; }
  bool supportsVision() const noexcept { return supportsVision_; }
  bool supportsThinking() const noexcept { return supportsThinking_; }

  void stream(const ModelRequest& request, const ModelEventSink& onEvent,
              std::stop_token stop = {}) const override;

  // The "api/chat" body for `request`.
  core::JSONValue requestBody(const ModelRequest& request) const;
  // The conversation as the server's message objects. Images (pasted data
  // addresses only) go along only with vision; those of tool results follow
  // in one extra user message after the run of tool messages.
  static core::JSONValue::Array serverMessages(const std::vector<AgentMessage>& messages,
                                               bool supportsVision);

 private:
  std::string identifier_;
  std::shared_ptr<OllamaClient> client_;
  int contextTokens_;
  bool supportsVision_;
  bool supportsThinking_;
  core::UuidSource* ids_;
};

}  // namespace corvane::agent
