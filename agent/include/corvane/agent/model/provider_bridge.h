#pragma once

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>

#include "corvane/agent/model/provider_transport.h"
#include "corvane/agent/model/provider_turn.h"
#include "corvane/core/clock.h"
#include "corvane/core/json_value.h"
#include "corvane/core/uuid.h"

namespace corvane::agent {

// A provider transport paired with the chat turn it serves. The chat model
// and the tools that ask the backend for images, retrieval or provider-side
// files all call the backend through it. It alone decides retries.
class ProviderBridge {
 public:
  static constexpr int kMaxAttempts = 3;
  static constexpr std::chrono::milliseconds kRetryStep{500};

  ProviderBridge(std::shared_ptr<ProviderTransport> transport, ProviderTurn turn,
                 core::Clock& clock = core::Clock::system(),
                 core::UuidSource& ids = core::UuidSource::random());

  const std::shared_ptr<ProviderTransport>& transport() const noexcept { return transport_; }
  const ProviderTurn& turn() const noexcept { return turn_; }

  // One backend call of `mode` for this turn. Completes `payload` with the
  // mode, the turn's identity and a fresh "requestId" per attempt, and
  // returns the response's "data" (or the whole response without one).
  // Retries a failure that came before any element when the backend calls it
  // temporary ("unavailable", "deadline-exceeded", "internal"), at most
  // three attempts, 0.5 s and then 1 s apart. Throws AgentError::offline
  // without sending anything when the turn is offline, and
  // AgentError::aborted when stopped.
  core::JSONValue stream(const std::string& mode, core::JSONObject payload,
                         const ProviderTransport::ElementHandler& onElement,
                         std::stop_token stop = {}) const;

 private:
  std::shared_ptr<ProviderTransport> transport_;
  ProviderTurn turn_;
  core::Clock* clock_;
  core::UuidSource* ids_;
};

}  // namespace corvane::agent
