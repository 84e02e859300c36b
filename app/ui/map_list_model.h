#pragma once

#include <QAbstractListModel>
#include <QVariantList>

namespace corvane::app {

// A list model over maps with the one role "modelData" (a row's map), as
// QML delegates read a JavaScript array. Subclasses decide how a new list
// replaces `rows_`, telling the view only what changed so it keeps its
// delegates.
class MapListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 protected:
  QVariantList rows_;
};

}  // namespace corvane::app
