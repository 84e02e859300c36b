/*
 * Declares the client for callable functions and the conversion from a protocol failure to the
 * exception it throws. An instance is bound to one region when it is built, and call and stream
 * share the private request, which takes its address from url. The configuration is copied but the
 * HTTP client is borrowed, so the client has to outlive the instance.
 */
#pragma once

#include <string>

#include "corvane/backend/backend.h"
#include "corvane/backend/firebase/firebase_options.h"
#include "corvane/backend/functions.h"
#include "corvane/core/http_client.h"
#include "firebase/callable_protocol.h"

namespace corvane::backend::firebase {

// FunctionsError of a protocol failure.
FunctionsError toFunctionsError(const CallableFailure& failure);

// Callable functions of one region over the callable protocol. With a
// functions base address the emulator's addressing is used:
// <base>/<project>/<region>/<name>.
class FirebaseFunctions final : public Functions {
 public:
  FirebaseFunctions(core::HttpClient& http, const FirebaseConfig& firebase, BearerTokenSource bearerToken,
                    std::string region);

  const std::string& region() const noexcept override { return region_; }
  core::JSONValue call(const std::string& name, const core::JSONValue& data, CallOptions options = {},
                       std::stop_token stop = {}) override;
  core::JSONValue stream(const std::string& name, const core::JSONValue& data,
                         const StreamMessageHandler& onMessage, CallOptions options = {},
                         std::stop_token stop = {}) override;

  // Throws FunctionsError with invalidArgument for a malformed name.
  std::string url(const std::string& name) const;

 private:
  core::HttpRequest request(const std::string& name, const core::JSONValue& data,
                            const CallOptions& options, std::stop_token stop);

  core::HttpClient& http_;
  FirebaseConfig firebase_;
  // May be empty, in which case requests carry no Authorization header.
  BearerTokenSource bearerToken_;
  std::string region_;
};

}  // namespace corvane::backend::firebase
