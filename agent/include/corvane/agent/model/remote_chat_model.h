#pragma once

#include <optional>
#include <string>

#include "corvane/agent/model/chat_model.h"
#include "corvane/agent/model/provider_bridge.h"
#include "corvane/core/uuid.h"

namespace corvane::agent {

// A cloud model reached through the backend's AI function. It writes the
// request body and hands it to its bridge in mode "model"; streamed
// "model_chunk" elements become chunks, and the final response's "message"
// the final answer. Immutable; every turn has its own state.
class RemoteChatModel final : public ChatModel {
 public:
  // Most stop sequences a request passes on.
  static constexpr std::size_t kMaxStopSequences = 8;

  RemoteChatModel(std::string identifier, std::string provider,
                  std::optional<int> maxInputTokens, ProviderBridge bridge,
                  core::UuidSource& ids = core::UuidSource::random());

  std::string identifier() const override { return identifier_; }
  // As configured, any letter case.
  std::string provider() const override { return provider_; }
  bool isLocal() const override { return false; }
  std::optional<int> maxInputTokens() const override { return maxInputTokens_; }
  const ProviderBridge& bridge() const noexcept { return bridge_; }

  void stream(const ModelRequest& request, const ModelEventSink& onEvent,
              std::stop_token stop = {}) const override;

  // The JSON body the backend gets for `request`.
  core::JSONObject requestBody(const ModelRequest& request) const;

 private:
  std::string identifier_;
  std::string provider_;
  std::optional<int> maxInputTokens_;
  ProviderBridge bridge_;
  core::UuidSource* ids_;
};

}  // namespace corvane::agent
