#pragma once

#include <filesystem>
#include <memory>

#include "admin/shell/admin_workspace.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/write_batch.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_sign_in.h"

namespace corvane::app::admin::fixtures {

// The embedded backend with its data in `dataFolder` and the local sign-in's
// accounts seeded.
inline std::unique_ptr<backend::LocalBackend> openSeededBackend(const std::filesystem::path& dataFolder) {
  backend::BackendConfig config;
  config.dataFolder = dataFolder;
  auto local = backend::LocalBackend::open(config);
  foundation::LocalSignIn(*local).seed();
  return local;
}

// The "_fl_meta_" field of a published content record of `schema`.
inline backend::DocumentValue recordMeta(const char* schema, const char* tenant = "lokaal",
                                         const char* status = "publish", const char* env = "production") {
  using backend::DocumentValue;
  return DocumentValue(DocumentValue::Map{{"env", DocumentValue(env)},
                                          {"schema", DocumentValue(schema)},
                                          {"status", DocumentValue(status)},
                                          {"locale", DocumentValue(tenant)}});
}

// Gives the road account `uid` the role claims `claims`: its token now and
// its stored claims, which the window's sign-in reads.
inline void grantClaims(backend::LocalBackend& local, const std::string& uid, const core::JSONValue& claims) {
  local.auth().signInWithCustomToken(local.createCustomToken(uid, claims));
  backend::WriteBatch central;
  central.update(backend::DocumentPath("localUsers/" + uid),
                 {{backend::FieldPath("claims"), backend::DocumentValue::fromJSON(claims)}});
  // Only the backend itself writes the installation's users.
  local.trustedDatabase().commit(central);
}

// Signs user "u1" in with `claims` and gives the workspace setup of that
// user in the tenant "lokaal": the claims that are true are the user's
// roles. The caller adds schools, titles and the rest it needs.
inline AdminWorkspace::Setup signedInSetup(backend::LocalBackend& local, foundation::FunctionGateway& gateway,
                                           const core::JSONValue& claims) {
  local.auth().signInWithCustomToken(local.createCustomToken("u1", claims));
  AdminWorkspace::Setup setup;
  setup.context.uid = "u1";
  setup.context.tenant.tenant = "lokaal";
  for (const auto& [name, value] : *claims.objectValue())
    if (value == core::JSONValue(true)) setup.context.identity.roles.push_back(name);
  setup.context.claims = claims;
  setup.backend = &local;
  setup.gateway = &gateway;
  return setup;
}

// Signs the platform account "platform" in with `claims` and gives the
// workspace setup of a central administrator: the tenant "default"
// ("Centraal"), the role "super".
inline AdminWorkspace::Setup centralAdministratorSetup(backend::LocalBackend& local, foundation::FunctionGateway& gateway,
                                                       const core::JSONValue& claims) {
  local.auth().signInWithCustomToken(local.createCustomToken("platform", claims));
  AdminWorkspace::Setup setup;
  setup.context.uid = "platform";
  setup.context.tenant.tenant = "default";
  setup.context.tenant.tenantId = "default";
  setup.context.tenant.titel = "Centraal";
  setup.context.identity.roles = {"super"};
  setup.context.claims = claims;
  setup.context.realClaims = claims;
  setup.backend = &local;
  setup.gateway = &gateway;
  return setup;
}

}  // namespace corvane::app::admin::fixtures
