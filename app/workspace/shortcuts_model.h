#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "workspace/workspace_model.h"

#include "workspace/shortcut_rows.h"

namespace corvane::workspace {


// The shortcuts overview: the fixed rows in the current language, filtered
// by the query over what a shortcut does and where.
class ShortcutsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(corvane::workspace::WorkspaceModel* workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QVariantList rows READ rowList NOTIFY rowsChanged)

 public:
  explicit ShortcutsModel(QObject* parent = nullptr);

  WorkspaceModel* workspace() const { return workspace_.data(); }
  void setWorkspace(WorkspaceModel* workspace);
  QString query() const { return query_; }
  void setQuery(const QString& query);
  std::vector<ShortcutRow> rows() const;
  QVariantList rowList() const;

 Q_SIGNALS:
  void workspaceChanged();
  void queryChanged();
  void rowsChanged();

 private:
  QPointer<WorkspaceModel> workspace_;
  QString query_;
};

}  // namespace corvane::workspace
