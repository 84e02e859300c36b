#pragma once

class QQmlEngine;

namespace corvane::inspector {

// Registers the inspector's views (qrc:/Corvane/Inspector/) with an engine.
void registerInspectorQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerInspectorTypes();

}  // namespace corvane::inspector
