/*
 * Announces every appearance, even of the workspace already held, but a departure only when it was
 * held.
 */
#include "shell/app_model.h"

namespace corvane::app {

void AppModel::workspaceAppeared(QObject* workspace) {
  workspace_ = workspace;
  Q_EMIT workspaceChanged();
}

void AppModel::workspaceDisappeared(QObject* workspace) {
  if (workspace_ != workspace) return;
  workspace_ = nullptr;
  Q_EMIT workspaceChanged();
}

}  // namespace corvane::app
