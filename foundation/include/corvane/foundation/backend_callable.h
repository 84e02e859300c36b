#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/function_groups.h"

namespace corvane::foundation {

// One named callable function of the edition's backend, called through the
// function-group routing. Call sites make one and may keep it.
class BackendCallable {
 public:
  BackendCallable(FunctionGateway& functions, std::string name, std::optional<double> timeoutInterval = std::nullopt);

  const std::string& name() const noexcept { return name_; }
  // Seconds; absent means the client's default.
  std::optional<double> timeoutInterval;

  // Routes, then sends the payload (inside {"action", "data"} when a group
  // serves the name) and returns the function's response. The client's
  // FunctionsError passes unchanged; the routing step may throw
  // core::CancelledError.
  core::JSONValue call(const std::optional<core::JSONValue>& payload = std::nullopt, std::stop_token stop = {});

  // The routing decision alone, for callers that build their own request.
  static RoutingDecision resolveFunctionGroup(FunctionGateway& functions, std::string_view name,
                                              std::stop_token stop = {});
  // The pure decision from given flags and tenant.
  static RoutingDecision groupedCall(std::string_view name, const FunctionGroupFlags& flags,
                                     const std::optional<std::string>& tenant);

 private:
  FunctionGateway& functions_;
  std::string name_;
};

// A time-out in seconds as the client's call options (absent stays absent).
backend::CallOptions callOptionsFor(std::optional<double> timeoutSeconds);

}  // namespace corvane::foundation
