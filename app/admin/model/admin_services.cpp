/*
 * Joins a backend, a callable gateway and two injected sources into the interface the
 * administration model works with. Backend and gateway are held by reference, so both must outlive
 * this object; the sources and the edition are moved in.
 */
#include "admin/model/admin_services.h"

#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/function_gateway.h"

namespace corvane::app::admin {

BackendAdminServices::BackendAdminServices(backend::Backend& backend, foundation::FunctionGateway& gateway,
                                           TenantSource tenantOf, TextSource language, std::string edition)
    : backend_(backend),
      gateway_(gateway),
      tenantOf_(std::move(tenantOf)),
      language_(std::move(language)),
      edition_(std::move(edition)) {}

backend::DocumentDatabase& BackendAdminServices::database(std::optional<std::string_view> name) {
  // Asking for the default database by its name gives the same one as giving no name.
  if (!name || *name == backend::kDefaultDatabase) return backend_.database();
  return backend_.database(*name);
}

std::optional<AdminAuthUser> BackendAdminServices::currentUser() const {
  const auto user = backend_.auth().currentUser();
  if (!user) return std::nullopt;
  // Calling an empty std::function throws, so without a source the tenant is simply absent.
  return AdminAuthUser{user->uid, tenantOf_ ? tenantOf_() : std::nullopt, user->email};
}

core::JSONValue BackendAdminServices::call(const std::string& name, const core::JSONValue& data,
                                           std::optional<double> timeoutSeconds, std::stop_token stop) {
  foundation::BackendCallable callable(gateway_, name, timeoutSeconds);
  return callable.call(data, stop);
}

std::string BackendAdminServices::language() const {
  std::string language = language_ ? language_() : std::string();
  // An unset source and an empty stored language end in the same default.
  return language.empty() ? std::string("nl") : language;
}

}  // namespace corvane::app::admin
