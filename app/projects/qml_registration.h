#pragma once

class QQmlEngine;

namespace corvane::projects {

// Registers the projects screens (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/Projects/.
void registerProjectsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerProjectsTypes();

}  // namespace corvane::projects
