/*
 * Gathers what a page about one tenant needs before it can open, checking as it goes: a real
 * workspace, permission to open the environments, and a listed tenant. Each failed check returns
 * nothing, so a caller never gets a half-filled start.
 */
#include "admin/shell/tenant_page.h"

#include "admin/model/admin_types.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/backend_callable.h"

namespace corvane::app::admin {

std::optional<TenantPageStart> startTenantPage(QObject* admin, const QString& tenantID) {
  auto* workspace = qobject_cast<AdminWorkspace*>(admin);
  if (workspace == nullptr) return std::nullopt;
  NativeTenantModel& tenants = workspace->tenantModel();
  if (!tenants.canOpen()) return std::nullopt;
  std::optional<NativeTenantRecord> tenant;
  // The loop does not stop at a match, so with a repeated id the last record is taken.
  for (auto& record : tenants.tenants())
    if (record.id == tenantID.toStdString()) tenant = std::move(record);
  if (!tenant) return std::nullopt;

  TenantPageStart start;
  start.workspace = workspace;
  start.tenant = std::move(*tenant);
  if (foundation::FunctionGateway* gateway = workspace->setup().gateway) {
    // Holds the gateway by plain pointer, so the call must not outlive it.
    start.call = [gateway](const std::string& name, const core::JSONValue& payload, std::stop_token stop) {
      return foundation::BackendCallable(*gateway, name).call(payload, std::move(stop));
    };
  } else {
    // Throws when called, where an empty function would fail with an unrelated error.
    start.call = [](const std::string&, const core::JSONValue&, std::stop_token) -> core::JSONValue {
      throw unavailable("no backend");
    };
  }
  return start;
}

}  // namespace corvane::app::admin
