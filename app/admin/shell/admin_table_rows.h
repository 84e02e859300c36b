#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QString>

#include "admin/model/admin_types.h"

namespace corvane::app::admin {

// The rows model of an administration table (accounts, groups, people,
// lessons): its row and column counts, the header texts of its columns, the
// cells' texts and the selected ids the rows show under the screen's
// selected role, of which only the rows whose selection changed are told. A
// cell gives its text as DisplayRole ("display"); `cellsRole` ("cells") gives
// in every cell of a row the texts of all its columns, in column order, so a
// view of rows reads a whole row from its first cell. A table gives its
// rows' count and ids, its columns and their header texts, its cells' texts
// and its other roles.
class AdminTableRows : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The tables' own roles start above it.
  static constexpr int cellsRole = Qt::UserRole;

  int rowCount(const QModelIndex& parent = {}) const final;
  int columnCount(const QModelIndex& parent = {}) const final;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const final;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const final;
  // "display" and "cells" with the table's own role names.
  QHash<int, QByteArray> roleNames() const final;

  // The selection the rows show.
  void setSelection(const std::set<std::string>& ids);

 protected:
  AdminTableRows(int selectedRole, QObject* parent);

  virtual std::size_t rowTotal() const = 0;
  // The id of row `row` (below rowTotal()).
  virtual const std::string& rowID(std::size_t row) const = 0;
  virtual int columnTotal() const = 0;
  // The header text of column `column` (below columnTotal()).
  virtual QString headerText(int column) const = 0;
  // The text of the cell in row `row` (below rowTotal()) and column
  // `column` (below columnTotal()).
  virtual QString cellText(std::size_t row, int column) const = 0;
  // The table's own role `role` of cell `index` (one of the rows' cells).
  virtual QVariant cellData(const QModelIndex& index, int role) const = 0;
  // The names of the table's own roles.
  virtual QHash<int, QByteArray> ownRoleNames() const = 0;

  bool isSelected(const std::string& id) const { return selection_.contains(id); }
  // `index` is a cell of the rows.
  bool holds(const QModelIndex& index) const;

 private:
  int selectedRole_;
  std::set<std::string> selection_;
};

// The ids of the rows of the tables of accounts and of stored records.
inline const std::string& adminRowID(const AdminAccount& account) { return account.id; }
inline const std::string& adminRowID(const AdminManagedRecord& record) { return record.id; }

// The rows model of a table of loaded `Row`s, kept in load order: the rows,
// the catalogue lookup and the language its cells are written with. A row's
// id is `adminRowID(row)`, found beside `Row`.
template <class Row>
class AdminTableRowsOf : public AdminTableRows {
 public:
  // Looks a catalogue key up (the workspace's texts in the screen).
  using TextLookup = std::function<std::string(const std::string& key)>;

  const std::vector<Row>& rows() const noexcept { return rows_; }

 protected:
  AdminTableRowsOf(int selectedRole, TextLookup text, QString language, QObject* parent)
      : AdminTableRows(selectedRole, parent), text_(std::move(text)), language_(std::move(language)) {}

  // Replaces every row in one reset.
  void resetRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }

  std::size_t rowTotal() const override { return rows_.size(); }
  const std::string& rowID(std::size_t row) const override { return adminRowID(rows_[row]); }

  TextLookup text_;
  QString language_;
  std::vector<Row> rows_;
};

}  // namespace corvane::app::admin
