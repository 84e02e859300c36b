#pragma once

class QQmlEngine;

namespace corvane::sidebar {

// Registers the sidebar's module (Corvane.Sidebar) once per process and
// makes its views reachable through qrc:/Corvane/Sidebar/.
void registerSidebarQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerSidebarTypes();

}  // namespace corvane::sidebar
