#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the environments screens' views (qrc:/Corvane/AdminTenants/)
// and their routes with the administration area.
void registerTenantsAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerTenantsAdminTypes();

}  // namespace corvane::app::admin
