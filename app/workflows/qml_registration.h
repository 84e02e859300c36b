#pragma once

class QQmlEngine;

namespace corvane::workflows {

// Registers Corvane.Workflows (the editor window and the `Workflows` hub)
// with the engine.
void registerWorkflowsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerWorkflowsTypes();

}  // namespace corvane::workflows
