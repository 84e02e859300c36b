/*
 * Filters and sorts an administration table on top of Qt's proxy model. The subclass decides which
 * rows match and which columns hold text. setQuery reruns the filter, while lessThan compares the
 * keys under the sort role and leaves equal ones to tieLess.
 */
#include "admin/shell/admin_table_sort_proxy.h"

#include <QLocale>

namespace corvane::app::admin {

AdminTableSortProxy::AdminTableSortProxy(const QString& language, int sortRole, QObject* parent)
    : QSortFilterProxyModel(parent), collator_(QLocale(language)) {
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
  // Numeric mode compares runs of digits by value, so "Group 2" comes before "Group 10".
  collator_.setNumericMode(true);
  setSortRole(sortRole);
  setDynamicSortFilter(true);
}

void AdminTableSortProxy::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  invalidateFilter();
}

bool AdminTableSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (sourceParent.isValid()) return true;
  return matches(sourceRow, query_.toStdString());
}

int AdminTableSortProxy::textOrder(const QString& left, const QString& right) const {
  return collator_.compare(left, right);
}

bool AdminTableSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant a = left.data(sortRole());
  const QVariant b = right.data(sortRole());
  int order = 0;
  if (textColumn(left.column())) {
    order = textOrder(a.toString(), b.toString());
  } else {
    const qint64 x = a.toLongLong();
    const qint64 y = b.toLongLong();
    order = x < y ? -1 : (x > y ? 1 : 0);
  }
  if (order != 0) return order < 0;
  return tieLess(left, right);
}

bool AdminTableSortProxy::tieLess(const QModelIndex& left, const QModelIndex& right) const {
  // Qt sorts descending by swapping the arguments of lessThan. Reversing the row comparison
  // cancels that swap, so equal keys stay in source order both ways.
  return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

}  // namespace corvane::app::admin
