/*
 * Calls a backend function by name, either directly or through the function that serves its group.
 * call() asks the gateway for the route and wraps the payload when the route carries an action.
 * groupedCall() makes such a decision from the routing tables and the flags for a tenant, without
 * calling anything itself.
 */
#include "corvane/foundation/backend_callable.h"

#include <cmath>
#include <unordered_map>

namespace corvane::foundation {

BackendCallable::BackendCallable(FunctionGateway& functions, std::string name, std::optional<double> timeout)
    : timeoutInterval(timeout), functions_(functions), name_(std::move(name)) {}

core::JSONValue BackendCallable::call(const std::optional<core::JSONValue>& payload, std::stop_token stop) {
  // The same stop token covers finding the route and the call that follows, so stopping works in
  // both phases.
  const RoutingDecision route = functions_.resolveFunctionGroup(name_, stop);
  // A route with an action needs the envelope, since the function name alone no longer tells which
  // call is meant.
  const core::JSONValue body =
      route.action ? FunctionGroupEnvelope::payload(*route.action, payload) : payload.value_or(core::JSONValue());
  return functions_.functions().call(route.function, body, callOptionsFor(timeoutInterval), stop);
}

RoutingDecision BackendCallable::resolveFunctionGroup(FunctionGateway& functions, std::string_view name,
                                                      std::stop_token stop) {
  return functions.resolveFunctionGroup(name, stop);
}

namespace {

// Holds views, not copies: the text in the routing tables must live as long as the static map
// built from it.
struct GroupTarget {
  std::string_view group;
  std::string_view function;
};

// Each routed name with its group's function resolved up front, so a
// decision is one lookup. Names whose group has no function are left out:
// they go by their own name, as unrouted names do.
const std::unordered_map<std::string_view, GroupTarget>& groupTargets() {
  static const auto map = [] {
    std::unordered_map<std::string_view, GroupTarget> built;
    const auto& groups = functionGroupFunctions();
    built.reserve(functionGroupRoutes().size());
    for (const auto& [name, group] : functionGroupRoutes()) {
      if (const auto function = groups.find(group); function != groups.end()) {
        built.emplace(name, GroupTarget{group, function->second});
      }
    }
    return built;
  }();
  return map;
}

}  // namespace

RoutingDecision BackendCallable::groupedCall(std::string_view name, const FunctionGroupFlags& flags,
                                             const std::optional<std::string>& tenant) {
  const auto& targets = groupTargets();
  const auto target = targets.find(name);
  // Both must hold for grouping: the name has a group function, and that group is enabled for the
  // tenant. Otherwise the call keeps its own name and has no action.
  if (target == targets.end() || !flags.isEnabled(target->second.group, tenant)) {
    return {std::string(name), std::nullopt};
  }
  // The original name becomes the action. If "a" belongs to a group served by "g", the decision is
  // function "g" with action "a".
  return {std::string(target->second.function), std::string(name)};
}

backend::CallOptions callOptionsFor(std::optional<double> timeoutSeconds) {
  backend::CallOptions options;
  // A missing, negative, infinite or NaN timeout leaves the default of CallOptions in place. 1.5
  // becomes 1500 ms, and 0 is passed on as 0 ms.
  if (timeoutSeconds && std::isfinite(*timeoutSeconds) && *timeoutSeconds >= 0) {
    options.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(*timeoutSeconds * 1000.0)));
  }
  return options;
}

}  // namespace corvane::foundation
