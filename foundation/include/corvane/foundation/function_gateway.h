#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/backend/auth.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/functions.h"
#include "corvane/foundation/function_group_flag_cache.h"

namespace corvane::foundation {

// Tuning of a FunctionGateway.
struct FunctionGatewayOptions {
  core::Clock* clock = nullptr;  // the system clock when null
  std::chrono::nanoseconds flagTtl = FunctionGroupFlagCache::kDefaultTtl;
};

// What the callable gateway needs of the edition's backend: its callable
// functions in europe-west1, its auth (whose user must not change while
// the flags are fetched) and the one flag cache over the default database.
// One per backend; BackendCallable and streamCallable borrow it.
class FunctionGateway {
 public:
  using Options = FunctionGatewayOptions;

  explicit FunctionGateway(backend::Backend& backend);
  FunctionGateway(backend::Backend& backend, Options options);
  // Explicit parts (tests with a scripted flag loader).
  FunctionGateway(backend::Functions& functions, backend::Auth& auth, FunctionGroupFlagCache::Loader loadFlags,
                  Options options = {});
  FunctionGateway(const FunctionGateway&) = delete;
  FunctionGateway& operator=(const FunctionGateway&) = delete;

  backend::Functions& functions() noexcept { return functions_; }
  backend::Auth& auth() noexcept { return auth_; }
  FunctionGroupFlagCache& flagCache() noexcept { return flagCache_; }

  // Reads "platformConfig/functionGroups" from the server, never a cache:
  // its fields, or nullopt when the document does not exist. A read error
  // is thrown.
  static std::optional<core::JSONObject> loadFlags(backend::DocumentDatabase& database);

  // The routing decision: names outside the routing table go by their own
  // name at once (no flags read, cannot fail). For a routed name the flags
  // and the tenant decide; throws core::CancelledError when `stop` was
  // requested meanwhile or the signed-in user changed during the fetch.
  RoutingDecision resolveFunctionGroup(std::string_view name, std::stop_token stop = {});

 private:
  backend::Functions& functions_;
  backend::Auth& auth_;
  FunctionGroupFlagCache flagCache_;
};

}  // namespace corvane::foundation
