#include "ui/map_list_model.h"

namespace corvane::app {

int MapListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MapListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || role != Qt::UserRole) return {};
  return rows_[index.row()];
}

QHash<int, QByteArray> MapListModel::roleNames() const { return {{Qt::UserRole, "modelData"}}; }

}  // namespace corvane::app
