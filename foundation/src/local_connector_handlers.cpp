// The embedded backend's part in a user's own MCP servers: the app connects
// to such a server itself, so a server that needs no sign-in only needs a
// connector id here. Servers that sign in keep their secrets or tokens in
// the organisation's cloud backend, which this machine is not.

#include "corvane/backend/functions.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/identifiers.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;


JSONValue registerOwnServer(const JSONValue& data, const backend::CallContext& context, core::UuidSource& ids) {
  backend::requireCaller(context);
  const auto tenant = data.string("tenantId");
  if (!tenant || !isSafeIdentifier(*tenant))
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A valid tenantId is required.");
  backend::requireCallerIn(context, *tenant);
  const auto name = data.string("name");
  const auto address = data.string("baseUrl");
  if (!name || name->empty() || !address || address->empty())
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "name and baseUrl are required.");
  if (data.string("authType").value_or("none") != "none") throw cloudOnlyError("registerPersonalMcpHttpConnector");
  return JSONValue::object({{"connectorId", std::string(kLocalConnectorPrefix) + ids.next()}, {"status", "active"}});
}

JSONValue endOwnServerSignIn(const JSONValue& data, const backend::CallContext& context) {
  backend::requireCaller(context);
  const auto connector = data.string("connectorId");
  if (!connector || connector->empty())
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "connectorId is required.");
  // No sign-in of a server is kept on this machine: there is none to end.
  return JSONValue::object({{"success", true}});
}

}  // namespace

void registerLocalConnectorHandlers(backend::LocalFunctions& functions, core::UuidSource* uuids) {
  core::UuidSource* ids = uuids != nullptr ? uuids : &core::UuidSource::random();
  functions.registerHandler("registerPersonalMcpHttpConnector",
                            [ids](const JSONValue& data, const backend::CallContext& context) {
                              return registerOwnServer(data, context, *ids);
                            });
  functions.registerHandler("disconnectMcpOAuth", [](const JSONValue& data, const backend::CallContext& context) {
    return endOwnServerSignIn(data, context);
  });
}

}  // namespace corvane::foundation
