#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the usage, budget and logbook screens' views (and the shared
// ui module they import) with an engine, and their routes with the
// administration workspace; they load from qrc:/Corvane/AdminUsage/.
void registerUsageAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerUsageAdminTypes();

}  // namespace corvane::app::admin
