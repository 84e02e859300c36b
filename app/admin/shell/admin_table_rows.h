#pragma once

#include <cstddef>
#include <set>
#include <string>

#include <QAbstractTableModel>
#include <QString>

namespace corvane::app::admin {

// The rows model of an administration table (accounts, groups, people,
// lessons): its row and column counts, the header texts of its columns and
// the selected ids the rows show under the screen's selected role, of which
// only the rows whose selection changed are told. A table gives its rows'
// count and ids, its columns and their header texts, and its cells.
class AdminTableRows : public QAbstractTableModel {
  Q_OBJECT

 public:
  int rowCount(const QModelIndex& parent = {}) const final;
  int columnCount(const QModelIndex& parent = {}) const final;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const final;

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

  bool isSelected(const std::string& id) const { return selection_.contains(id); }
  // `index` is a cell of the rows.
  bool holds(const QModelIndex& index) const;

 private:
  int selectedRole_;
  std::set<std::string> selection_;
};

}  // namespace corvane::app::admin
