#pragma once

class QQmlEngine;

namespace corvane::app {

// Registers the QML modules of every area linked into this binary and makes
// them importable from an engine (import paths for the qrc modules).
void registerQmlModules(QQmlEngine& engine);
// Their QML types alone, without an engine: any thread, once per process,
// before an engine loads a file. registerQmlModules does this first.
void registerQmlTypes();

}  // namespace corvane::app
