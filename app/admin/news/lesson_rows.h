#pragma once

#include <functional>
#include <string>
#include <vector>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_table_rows.h"
#include "admin/shell/admin_table_sort_proxy.h"
#include "ui/name_order.h"

namespace corvane::app::admin {

// The columns of the lessons table, left to right.
enum class LessonColumn { name = 0, model, createdBy, createdOn, status };
inline constexpr int kLessonColumns = 5;

// The loaded lessons as the lessons table reads them: per column the shown
// text (the creation date as "d MMM yyyy" in the language given, the
// status in words) and the sort key, and per row the id, whether it is
// published and whether it is selected.
class LessonRowsModel final : public AdminTableRowsOf<AdminManagedRecord> {
  Q_OBJECT

 public:
  enum Role { lessonIdRole = Qt::UserRole + 1, publishedRole, selectedRole, sortKeyRole };
  LessonRowsModel(TextLookup text, QString language, QObject* parent = nullptr);

  void setRows(std::vector<AdminManagedRecord> rows) { resetRows(std::move(rows)); }

 private:
  int columnTotal() const override { return kLessonColumns; }
  QString headerText(int column) const override;
  QString cellText(std::size_t row, int column) const override;
  QVariant cellData(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> ownRoleNames() const override;
};

// Search by name, model or maker; sort by a column's key, the texts in the
// plain order of the language (digits one by one), ties kept in load order.
class LessonSortProxy final : public AdminTableSortProxy {
  Q_OBJECT

 public:
  explicit LessonSortProxy(const QString& language, QObject* parent = nullptr);

 protected:
  bool matches(int sourceRow, const std::string& query) const override;
  bool textColumn(int column) const override;
  int textOrder(const QString& left, const QString& right) const override;

 private:
  app::NameOrder order_;
};

}  // namespace corvane::app::admin
