#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include <QObject>
#include <QString>

#include "admin/model/native_tenant_model.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class AdminWorkspace;

// What a page of one tenant opened from the environments screen (its
// agreement, its billing) starts from: the workspace, the tenant's record
// and the call of the backend's functions.
struct TenantPageStart {
  using Call = std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, std::stop_token)>;

  AdminWorkspace* workspace = nullptr;
  NativeTenantRecord tenant;
  // Through the window's function gateway; without one every call fails
  // as unavailable.
  Call call;
};

// Nothing when `admin` is no workspace, the environments may not be
// opened, or they do not list `tenantID`.
std::optional<TenantPageStart> startTenantPage(QObject* admin, const QString& tenantID);

}  // namespace corvane::app::admin
