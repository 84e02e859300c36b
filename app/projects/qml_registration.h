#pragma once

class QQmlEngine;

namespace corvane::projects {

// Registers the projects screens (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/Projects/.
void registerProjectsQml(QQmlEngine& engine);

}  // namespace corvane::projects
