#pragma once

#include <cstddef>
#include <exception>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/provider_transport.h"
#include "corvane/foundation/callable_stream.h"
#include "corvane/foundation/function_gateway.h"

namespace corvane::foundation {

// The agent's model transport over the backend: every request is one
// streamed call of "generateAIResponse" (time-out 920 s) through the
// function-group routing. The payload goes unchanged; the mode is only
// checked. Every failure leaves as an agent::AgentError.
class CallableProviderTransport final : public agent::ProviderTransport {
 public:
  static constexpr std::string_view kFunctionName = "generateAIResponse";
  static constexpr double kTimeoutSeconds = 920;
  // Characters (grapheme clusters) of the payload's compact JSON text.
  static constexpr std::size_t kMaxPayloadCharacters = 12'000'000;

  explicit CallableProviderTransport(FunctionGateway& functions) : functions_(functions) {}

  core::JSONValue stream(const std::string& mode, const core::JSONValue& payload, const ElementHandler& onElement,
                         std::stop_token stop) override;
  // The same without partial outputs (chat titles): messages are dropped.
  core::JSONValue request(const std::string& mode, const core::JSONValue& payload, std::stop_token stop = {});

  // Throws AgentError::provider "invalid-argument" for a mode outside the
  // six, a payload that is no object, or one over the size limit.
  static void checkRequest(const std::string& mode, const core::JSONValue& payload);

  // Reads `source` to its end: messages to `onElement` (when given), one at
  // a time; the last result is returned. A stop request seen before an
  // element is handled fails with AgentError::aborted. No result at all:
  // AgentError::provider "internal".
  static core::JSONValue readElements(CallableElementSource& source, const ElementHandler* onElement,
                                      std::stop_token stop);

  // What leaves the transport for `error`: AgentError unchanged, a
  // cancellation (or any error once `stop` was requested) as aborted,
  // FunctionsError with its status name, message and details, a time-out of
  // the HTTP layer as "deadline-exceeded", anything else "unavailable".
  static agent::AgentError convertError(std::exception_ptr error, const std::stop_token& stop);

  // Extended grapheme clusters of UTF-8 text.
  static std::size_t characterCount(std::string_view text);

 private:
  core::JSONValue run(const std::string& mode, const core::JSONValue& payload, const ElementHandler* onElement,
                      std::stop_token stop);

  FunctionGateway& functions_;
};

}  // namespace corvane::foundation
