#include "ui/map_list_model.h"

#include <algorithm>

namespace corvane::app {

int MapListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MapListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || role != Qt::UserRole) return {};
  return rows_[index.row()];
}

QHash<int, QByteArray> MapListModel::roleNames() const { return {{Qt::UserRole, "modelData"}}; }

void MapListModel::rowChanged(qsizetype row) {
  const QModelIndex at = index(static_cast<int>(row));
  emit dataChanged(at, at);
}

void MapListModel::assignByPosition(const QVariantList& rows, const std::vector<bool>& changed) {
  const qsizetype before = rows_.size();
  const qsizetype after = rows.size();
  const qsizetype common = std::min(before, after);
  if (after < before) {
    beginRemoveRows({}, static_cast<int>(after), static_cast<int>(before - 1));
    rows_.resize(after);
    endRemoveRows();
  }
  for (qsizetype i = 0; i < common; ++i) {
    if (!changed[static_cast<std::size_t>(i)]) continue;
    rows_[i] = rows[i];
    rowChanged(i);
  }
  if (after > before) {
    beginInsertRows({}, static_cast<int>(before), static_cast<int>(after - 1));
    for (qsizetype i = before; i < after; ++i) rows_.push_back(rows[i]);
    endInsertRows();
  }
}

}  // namespace corvane::app
