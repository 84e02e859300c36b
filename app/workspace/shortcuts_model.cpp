/*
 * Serves the shortcuts overview to QML. The rows are worked out afresh from the workspace's texts
 * and the query at each read, so the setters emit rowsChanged to make bindings read them again.
 */
#include "workspace/shortcuts_model.h"

#include "ui/qt_conversions.h"
#include "workspace/workspace_model.h"

namespace corvane::workspace {

ShortcutsModel::ShortcutsModel(QObject* parent) : QObject(parent) {}

void ShortcutsModel::setWorkspace(WorkspaceModel* workspace) {
  if (workspace_ == workspace) return;
  workspace_ = workspace;
  emit workspaceChanged();
  emit rowsChanged();
}

void ShortcutsModel::setQuery(const QString& query) {
  if (query_ == query) return;
  query_ = query;
  emit queryChanged();
  emit rowsChanged();
}

std::vector<ShortcutRow> ShortcutsModel::rows() const {
  WorkspaceModel* const ws = workspace_.data();
  // The QPointer turns null when the workspace is destroyed, so a model without one, or one that
  // outlives it, has no rows.
  if (!ws) return {};
  return filterShortcutRows(shortcutRows(ws->texts().text), app::toStdString(query_));
}

QVariantList ShortcutsModel::rowList() const {
  QVariantList list;
  for (const auto& row : rows()) {
    list.push_back(QVariantMap{{"id", app::toQString(row.id())},
                               {"description", app::toQString(row.description)},
                               {"keys", app::toQString(row.keys)},
                               {"scope", app::toQString(row.scope.value_or(""))}});
  }
  return list;
}

}  // namespace corvane::workspace
