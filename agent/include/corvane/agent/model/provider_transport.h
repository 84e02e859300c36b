#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The one streaming channel to the backend's AI function. The application's
// implementation goes through the callable gateway; tests use a scripted
// fake.
class ProviderTransport {
 public:
  using ElementHandler = std::function<void(const core::JSONValue& element)>;

  virtual ~ProviderTransport() = default;

  // One backend call of `mode` ("model" for a model turn) with `payload`, an
  // object. Blocks until the backend's final response and returns it; hands
  // every streamed element to `onElement`, in order, before returning (maybe
  // on another thread, one element at a time). Backend failures are thrown
  // as AgentError::provider with the backend's status code and details; a
  // stop request ends the call with AgentError::aborted.
  virtual core::JSONValue stream(const std::string& mode, const core::JSONValue& payload,
                                 const ElementHandler& onElement, std::stop_token stop) = 0;
};

}  // namespace corvane::agent
