/*
 * Decides which backend function a call goes to: a name with a route is matched against the group
 * flags and the current tenant, any other name passes through unchanged. The flags come from one
 * document, read through a cache this gateway owns and fills with a loader. The signed-in uid is
 * taken before and after the flags are fetched, so a decision made across a change of user is
 * dropped.
 */
#include "corvane/foundation/function_gateway.h"

#include "corvane/backend/document_database.h"
#include "corvane/core/cancellation.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/function_group_tenant.h"

namespace corvane::foundation {
namespace {

std::optional<std::string> currentUid(backend::Auth& auth) {
  if (auto user = auth.currentUser()) return std::move(user->uid);
  return std::nullopt;
}

}  // namespace

FunctionGateway::FunctionGateway(backend::Backend& backend) : FunctionGateway(backend, Options{}) {}

FunctionGateway::FunctionGateway(backend::Backend& backend, Options options)
    : FunctionGateway(
          backend.functions(kBackendRegion), backend.auth(),
          [&backend] { return loadFlags(backend.database(backend::kDefaultDatabase)); }, options) {}

FunctionGateway::FunctionGateway(backend::Functions& functions, backend::Auth& auth,
                                 FunctionGroupFlagCache::Loader loadFlags, Options options)
    : functions_(functions),
      auth_(auth),
      flagCache_(std::move(loadFlags), options.clock != nullptr ? *options.clock : core::Clock::system(),
                 options.flagTtl) {}

std::optional<core::JSONObject> FunctionGateway::loadFlags(backend::DocumentDatabase& database) {
  const auto path = backend::DocumentPath::fromSegments(
      {std::string(kFunctionGroupsCollection), std::string(kFunctionGroupsDocument)});
  const auto snapshot = database.get(path, backend::Source::server);
  // A missing document gives nullopt; one that does not convert to a JSON object gives an empty
  // object.
  if (!snapshot.exists()) return std::nullopt;
  auto json = backend::documentDataToJSON(*snapshot.data);
  if (auto* object = json.mutableObject()) return std::move(*object);
  return core::JSONObject{};
}

RoutingDecision FunctionGateway::resolveFunctionGroup(std::string_view name, std::stop_token stop) {
  const auto& routes = functionGroupRoutes();
  // Names without a route return before the flags are touched, so they wait for no load.
  if (routes.find(name) == routes.end()) return RoutingDecision{std::string(name), std::nullopt};

  // Must come before flags(), which may wait for a load: read later, a switch of user during that
  // wait would go unnoticed.
  const auto uidBefore = currentUid(auth_);
  const FunctionGroupFlags flags = flagCache_.flags();
  const auto tenant = FunctionGroupTenant::current();
  RoutingDecision decision = BackendCallable::groupedCall(name, flags, tenant);
  if (stop.stop_requested()) throw core::CancelledError("The request was cancelled while choosing its function.");
  // Flags fetched for one user must not route another user's request.
  if (currentUid(auth_) != uidBefore) {
    throw core::CancelledError("The signed-in user changed while the request was being routed.");
  }
  return decision;
}

}  // namespace corvane::foundation
