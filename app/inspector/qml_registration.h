#pragma once

class QQmlEngine;

namespace corvane::inspector {

// Registers the inspector's views (qrc:/Corvane/Inspector/) with an engine.
void registerInspectorQml(QQmlEngine& engine);

}  // namespace corvane::inspector
