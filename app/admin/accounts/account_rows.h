#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QString>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_table_rows.h"
#include "admin/shell/admin_table_sort_proxy.h"

namespace corvane::app::admin {

// Looks a catalogue key up (the workspace's texts in the screen).
using AccountTextLookup = AdminTableRowsOf<AdminAccount>::TextLookup;

// The columns of the accounts table, left to right.
enum class AccountColumn { name = 0, email, permissions, canLogin, interfaceMode, lastLogin };
inline constexpr int kAccountColumns = 6;

// The name the table shows and sorts by: the name, else the e-mail.
std::string accountDisplayName(const AdminAccount& account);

// The display name of a role id: the catalogue texts of the four built-in
// roles in the edition's words (foundation::roleTextKey), else the name of
// that role among `roles`, else the id itself.
std::string adminRoleName(const std::string& roleID, const std::vector<AdminRole>& roles,
                          const AccountTextLookup& text, bool schoolEdition);

// The last sign-in as the tables show it: the date abbreviated and the time
// short, in `language`, in the system's time zone; empty without one.
QString accountLastLoginText(const std::optional<backend::Timestamp>& lastLogin, const QString& language);

// The row menu of a set of account ids: which items it holds and which of
// them are disabled. The single-account items (inspection, statistics, copy
// id, reset link) only when the set is one loaded account.
struct AccountMenu {
  bool shown = false;                  // an empty set gives no menu
  std::optional<AdminAccount> single;  // the one loaded account of the set
  bool resetLinkEnabled = false;
  bool permissionsEnabled = true;
  bool deleteEnabled = true;
};
AccountMenu accountMenuFor(const std::set<std::string>& ids, const std::vector<AdminAccount>& rows,
                           const std::vector<AdminRole>& roles, const std::string& ownUID);

// The accounts of `rows` whose id is in `ids`, in the order of `rows`.
std::vector<AdminAccount> selectedAccounts(const std::set<std::string>& ids, const std::vector<AdminAccount>& rows);

// The loaded accounts, one row each, in the order the model returned them.
// Cells give their texts as the rows of every table do; the roles below
// give what the delegates and the sort need (all but the sort key and the
// column the row's, the same in each of its cells, so a view of rows reads
// a whole row from its first cell).
class AccountRowsModel final : public AdminTableRowsOf<AdminAccount> {
  Q_OBJECT

 public:
  enum Role {
    accountIdRole = Qt::UserRole + 1,
    anonymousRole,
    enabledRole,
    selectedRole,
    sortKeyRole,
    columnRole,
  };

  explicit AccountRowsModel(AccountTextLookup text, QString language, QObject* parent = nullptr);

  // Replaces every row in one reset; keeps the role names for the
  // permissions column.
  void setRows(std::vector<AdminAccount> rows, std::vector<AdminRole> roles, bool schoolEdition);

 private:
  int columnTotal() const override { return kAccountColumns; }
  QString headerText(int column) const override;
  QString cellText(std::size_t row, int column) const override;
  QVariant cellData(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> ownRoleNames() const override;

  std::vector<QString> roleNames_;  // per row
  std::vector<QString> lastLogin_;  // per row
};

// The search and the sort of the accounts table: a row shows when its name
// or e-mail contains the trimmed query (case ignored); the rows sort by one
// column's key, texts with the locale's collation (case ignored, digits by
// value), then by id so equal keys keep one order.
class AccountSortProxy final : public AdminTableSortProxy {
  Q_OBJECT

 public:
  explicit AccountSortProxy(const QString& language, QObject* parent = nullptr);

 protected:
  bool matches(int sourceRow, const std::string& query) const override;
  bool textColumn(int column) const override;
  bool tieLess(const QModelIndex& left, const QModelIndex& right) const override;
};

}  // namespace corvane::app::admin
