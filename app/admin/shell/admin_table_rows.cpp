/*
 * Turns the rows, texts and ids that a subclass supplies through virtual functions into a flat Qt
 * table model. Reads go through data(), which checks the cell before it asks the subclass for
 * anything. The selection is a set of ids held here, not row numbers, and setSelection works out
 * which rows to report.
 */
#include "admin/shell/admin_table_rows.h"

#include <utility>

#include <QStringList>

namespace corvane::app::admin {

AdminTableRows::AdminTableRows(int selectedRole, QObject* parent)
    : QAbstractTableModel(parent), selectedRole_(selectedRole) {}

int AdminTableRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rowTotal());
}

int AdminTableRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnTotal(); }

QVariant AdminTableRows::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnTotal()) return {};
  return headerText(section);
}

QVariant AdminTableRows::data(const QModelIndex& index, int role) const {
  if (!holds(index)) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (role == Qt::DisplayRole) return cellText(row, index.column());
  if (role == cellsRole) {
    const int columns = columnTotal();
    QStringList cells;
    cells.reserve(columns);
    for (int column = 0; column < columns; ++column) cells.push_back(cellText(row, column));
    return cells;
  }
  return cellData(index, role);
}

QHash<int, QByteArray> AdminTableRows::roleNames() const {
  QHash<int, QByteArray> names = ownRoleNames();
  // Inserted after the table's own names, so these two win should a subclass name the same role.
  names.insert(Qt::DisplayRole, "display");
  names.insert(cellsRole, "cells");
  return names;
}

bool AdminTableRows::holds(const QModelIndex& index) const {
  return index.isValid() && index.row() >= 0 && index.row() < rowCount() && index.column() >= 0 &&
         index.column() < columnCount();
}

void AdminTableRows::setSelection(const std::set<std::string>& ids) {
  // The new set is in place before any signal goes out, so a view that reads back during
  // dataChanged sees the new selection.
  const auto before = std::exchange(selection_, ids);
  const std::size_t total = rowTotal();
  for (std::size_t row = 0; row < total; ++row) {
    const std::string& id = rowID(row);
    // From {a, b} to {b, c}, rows a and c are reported and b is skipped.
    if (before.contains(id) == selection_.contains(id)) continue;
    const int r = static_cast<int>(row);
    Q_EMIT dataChanged(index(r, 0), index(r, columnTotal() - 1), {selectedRole_});
  }
}

}  // namespace corvane::app::admin
