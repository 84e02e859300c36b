#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the environments screens' views (qrc:/Corvane/AdminTenants/)
// and their routes with the administration area.
void registerTenantsAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin
