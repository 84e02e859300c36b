#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "admin/accounts/account_rows.h"
#include "admin/model/admin_types.h"

namespace corvane::app::admin {

// One group of the groups table: the stored record and its number of
// published students (none until counted or when the count failed).
struct AdminGroupRow {
  AdminManagedRecord record;
  std::optional<std::int64_t> studentCount;
  friend bool operator==(const AdminGroupRow&, const AdminGroupRow&) = default;
};
inline const std::string& adminRowID(const AdminGroupRow& row) { return row.record.id; }

// "naam" when text, else the id; "schooljaar" when text, else ""; "order"
// as a whole number, else 0; published: "_fl_meta_.status" is "publish";
// the creation date of "_fl_meta_.createdDate" (milliseconds), if any.
std::string groupRowName(const AdminGroupRow& row);
std::string groupRowSchoolYear(const AdminGroupRow& row);
std::int64_t groupRowOrder(const AdminGroupRow& row);
bool groupRowPublished(const AdminGroupRow& row);
std::optional<std::int64_t> groupRowCreated(const AdminGroupRow& row);

// The columns of the groups table, left to right.
enum class GroupColumn { order = 0, name, schoolYear, students, status, created };
inline constexpr int kGroupColumns = 6;

// The row menu of a set of group ids. `shown` is the order on screen, for
// the reorder entries of a single group.
struct GroupMenu {
  bool shown = false;
  std::optional<std::string> single;  // the one loaded group of the set
  bool upEnabled = false;
  bool downEnabled = false;
  bool deleteEnabled = false;
};
GroupMenu groupMenuFor(const std::set<std::string>& ids, const std::vector<AdminGroupRow>& rows,
                       const std::vector<std::string>& shown);

// The first group of `ids` (in the order of `rows`) that still has
// students by its count; none when the deletion may go on.
std::optional<AdminGroupRow> groupBlockingDelete(const std::set<std::string>& ids, const std::vector<AdminGroupRow>& rows);

// Moving a group one place up (-1) or down (+1) among the groups by order:
// the new orders of the group and of its neighbour, none when it has no
// neighbour that way. Equal orders: the group gets the neighbour's plus
// the step, the neighbour the group's; else they swap. Never below 0.
struct GroupMove {
  std::string group;
  std::int64_t groupOrder;
  std::string other;
  std::int64_t otherOrder;
};
std::optional<GroupMove> groupMove(const std::vector<AdminGroupRow>& rows, const std::string& id, int delta);

class GroupRowsModel final : public AdminTableRowsOf<AdminGroupRow> {
  Q_OBJECT

 public:
  enum Role { groupIdRole = Qt::UserRole + 1, publishedRole, selectedRole, sortKeyRole, columnRole };

  GroupRowsModel(AccountTextLookup text, QString language, QObject* parent = nullptr);

  void setRows(std::vector<AdminGroupRow> rows) { resetRows(std::move(rows)); }

 private:
  int columnTotal() const override { return kGroupColumns; }
  QString headerText(int column) const override;
  QString cellText(std::size_t row, int column) const override;
  QVariant cellData(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> ownRoleNames() const override;
};

// Search by name or school year; sort by a column's key (texts with the
// locale's collation), ties kept in load order.
class GroupSortProxy final : public AdminTableSortProxy {
  Q_OBJECT

 public:
  explicit GroupSortProxy(const QString& language, QObject* parent = nullptr);

 protected:
  bool matches(int sourceRow, const std::string& query) const override;
  bool textColumn(int column) const override;
};

}  // namespace corvane::app::admin
