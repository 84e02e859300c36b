#pragma once

class QQmlEngine;

namespace corvane::workflows {

// Registers Corvane.Workflows (the editor window and the `Workflows` hub)
// with the engine.
void registerWorkflowsQml(QQmlEngine& engine);

}  // namespace corvane::workflows
