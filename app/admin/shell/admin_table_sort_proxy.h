#pragma once

#include <cstddef>
#include <string>

#include <QCollator>
#include <QSortFilterProxyModel>
#include <QString>

namespace corvane::app::admin {

// The search and the sort of an administration table (accounts, groups,
// lessons, videos): a source row shows when `matches` takes it for the
// query; the rows sort by the sort role's key, a text column's by
// `textOrder` (by default the locale's collation, case ignored, digits by
// value), any other's as a whole number, and equal keys by `tieLess` (by
// default in load order).
class AdminTableSortProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  void setQuery(const QString& query);
  QString query() const { return query_; }

 protected:
  AdminTableSortProxy(const QString& language, int sortRole, QObject* parent);

  // Whether source row `sourceRow` passes `query` (as typed).
  virtual bool matches(int sourceRow, const std::string& query) const = 0;
  virtual bool textColumn(int column) const = 0;
  // <0, 0 or >0: the order of two keys of a text column.
  virtual int textOrder(const QString& left, const QString& right) const;
  // The order of two rows whose keys are equal.
  virtual bool tieLess(const QModelIndex& left, const QModelIndex& right) const;

  // Whether `passes` takes the loaded row `sourceRow` of the source, a rows
  // model `Rows` (its rows()): every row while the source is none, no row
  // outside its rows.
  template <class Rows, class Passes>
  bool sourceRowPasses(int sourceRow, Passes passes) const {
    const auto* rows = qobject_cast<const Rows*>(sourceModel());
    if (rows == nullptr) return true;
    if (sourceRow < 0 || sourceRow >= static_cast<int>(rows->rows().size())) return false;
    return passes(rows->rows()[static_cast<std::size_t>(sourceRow)]);
  }

  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const final;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const final;

 private:
  QString query_;
  QCollator collator_;
};

}  // namespace corvane::app::admin
