#pragma once

class QQmlEngine;

namespace corvane::app {

// Registers the QML modules of every area linked into this binary and makes
// them importable from an engine (import paths for the qrc modules).
void registerQmlModules(QQmlEngine& engine);

}  // namespace corvane::app
