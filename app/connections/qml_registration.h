#pragma once

class QQmlEngine;

namespace corvane::connections {

// Registers the connections and local-mode tabs (and the modules their
// views import) with an engine; the views load from qrc:/Corvane/Connections/.
void registerConnectionsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerConnectionsTypes();

}  // namespace corvane::connections
