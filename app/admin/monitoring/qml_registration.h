#pragma once

class QQmlEngine;

namespace corvane::app::monitoring {

// Registers the monitoring screens' views (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/Monitoring/.
void registerMonitoringQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerMonitoringTypes();

}  // namespace corvane::app::monitoring
