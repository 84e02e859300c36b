#pragma once

class QQmlEngine;

namespace corvane::sidebar {

// Registers the sidebar's module (Corvane.Sidebar) once per process and
// makes its views reachable through qrc:/Corvane/Sidebar/.
void registerSidebarQml(QQmlEngine& engine);

}  // namespace corvane::sidebar
