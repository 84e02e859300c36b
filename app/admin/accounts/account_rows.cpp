/*
 * Turns loaded accounts into what the accounts table shows, sorts and searches, and works out
 * which row-menu items a set of ids gets. setRows resolves the role names and sign-in texts once
 * for the whole table; cellText then reads them by row number, while cellData gives the values
 * behind the item roles, among them the sort key. The proxy filters on the account itself and
 * breaks ties by its id. The free functions keep no state, so other code can call them with its
 * own rows and roles.
 */
#include "admin/accounts/account_rows.h"

#include <algorithm>
#include <limits>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "admin/values/admin_values.h"
#include "corvane/foundation/edition_text_key.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

const char* accountHeaderKey(int column) {
  switch (static_cast<AccountColumn>(column)) {
    case AccountColumn::name: return "SHARED.ACCOUNTS.TABLE_HEADERS.NAME";
    case AccountColumn::email: return "SHARED.ACCOUNTS.TABLE_HEADERS.EMAIL";
    case AccountColumn::permissions: return "SHARED.ACCOUNTS.TABLE_HEADERS.PERMISSIONS";
    case AccountColumn::canLogin: return "SHARED.ACCOUNTS.TABLE_HEADERS.CAN_LOGIN";
    case AccountColumn::interfaceMode: return "ADMIN.INTERFACE_MODE";
    case AccountColumn::lastLogin: return "SHARED.ACCOUNTS.TABLE_HEADERS.LAST_LOGIN";
  }
  // Reached only for a number outside the enum, since the cast above does not check its range.
  return "";
}

// These are the columns whose sort key is a string. The other two sort by numbers: 0 or 1 for
// canLogin, milliseconds for lastLogin.
bool isTextColumn(int column) {
  const auto kind = static_cast<AccountColumn>(column);
  return kind == AccountColumn::name || kind == AccountColumn::email || kind == AccountColumn::permissions ||
         kind == AccountColumn::interfaceMode;
}

}  // namespace

std::string accountDisplayName(const AdminAccount& account) {
  return account.name.empty() ? account.email : account.name;
}

std::string adminRoleName(const std::string& roleID, const std::vector<AdminRole>& roles,
                          const AccountTextLookup& text, bool schoolEdition) {
  // A catalogue key wins even when `roles` holds the same id, so a stored name does not replace
  // the text of a built-in role.
  if (const std::string key = foundation::roleTextKey(roleID, schoolEdition); !key.empty()) return text(key);
  for (const auto& role : roles)
    if (role.id == roleID) return role.name;
  return roleID;
}

QString accountLastLoginText(const std::optional<backend::Timestamp>& lastLogin, const QString& language) {
  if (!lastLogin) return {};
  const QLocale locale(language);
  // The moment is moved to local time before the date is taken, so the day can differ from the UTC
  // one: 23:30 UTC on 31 January reads as 1 February in a zone one hour ahead.
  const QDateTime moment = QDateTime::fromMSecsSinceEpoch(lastLogin->toUnixMillis(), QTimeZone::systemTimeZone());
  return locale.toString(moment.date(), QStringLiteral("d MMM yyyy")) + QLatin1Char(' ') +
         locale.toString(moment.time(), QLocale::ShortFormat);
}

// Ids without a loaded row are skipped, so the result can be shorter than `ids` or empty, and
// callers have to allow for that.
std::vector<AdminAccount> selectedAccounts(const std::set<std::string>& ids, const std::vector<AdminAccount>& rows) {
  std::vector<AdminAccount> out;
  for (const auto& row : rows)
    if (ids.contains(row.id)) out.push_back(row);
  return out;
}

AccountMenu accountMenuFor(const std::set<std::string>& ids, const std::vector<AdminAccount>& rows,
                           const std::vector<AdminRole>& roles, const std::string& ownUID) {
  AccountMenu menu;
  if (ids.empty()) return menu;
  menu.shown = true;
  // The size of the set decides, not the number of rows found: two ids of which one is loaded
  // still give no `single`.
  if (ids.size() == 1) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const AdminAccount& a) { return a.id == *ids.begin(); });
    if (it != rows.end()) {
      menu.single = *it;
      menu.resetLinkEnabled = !it->email.empty() && !it->anonymous && it->enabled;
    }
  }
  // One account whose present role is not in `roles` disables the item for the whole selection.
  // With an empty role list that is so for any loaded account.
  for (const auto& account : selectedAccounts(ids, rows)) {
    if (std::none_of(roles.begin(), roles.end(), [&](const AdminRole& r) { return r.id == account.roleID; }))
      menu.permissionsEnabled = false;
  }
  // Tested on the ids rather than the rows, so the administrator's own account blocks deletion
  // even when it is not loaded. Without an own id there is nothing to compare and the item stays
  // enabled.
  menu.deleteEnabled = !ownUID.empty() ? !ids.contains(ownUID) : true;
  return menu;
}

// --- rows

AccountRowsModel::AccountRowsModel(AccountTextLookup text, QString language, QObject* parent)
    : AdminTableRowsOf(selectedRole, std::move(text), std::move(language), parent) {}

QVariant AccountRowsModel::cellData(const QModelIndex& index, int role) const {
  const auto& account = rows_[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case accountIdRole: return toQString(account.id);
    case anonymousRole: return account.anonymous;
    case enabledRole: return account.enabled;
    case selectedRole: return isSelected(account.id);
    case columnRole: return column;
    // The key may differ from the shown text: permissions sort by role id and the interface mode
    // by its stored value, not by their translated names.
    case sortKeyRole:
      switch (static_cast<AccountColumn>(column)) {
        case AccountColumn::name: return toQString(accountDisplayName(account));
        case AccountColumn::email: return toQString(account.email);
        case AccountColumn::permissions: return toQString(account.roleID);
        case AccountColumn::canLogin: return account.enabled ? 1 : 0;
        case AccountColumn::interfaceMode: return toQString(account.interfaceMode);
        case AccountColumn::lastLogin:
          // No sign-in becomes the lowest qint64, so such accounts come before every dated one in
          // ascending order and after them in descending order. Both branches give a qint64, which
          // keeps the keys of the column comparable.
          return account.lastLogin ? QVariant::fromValue<qint64>(account.lastLogin->toUnixMillis())
                                   : QVariant::fromValue<qint64>(std::numeric_limits<qint64>::min());
      }
      return {};
    default: return {};
  }
}

QString AccountRowsModel::cellText(std::size_t row, int column) const {
  const auto& account = rows_[row];
  switch (static_cast<AccountColumn>(column)) {
    case AccountColumn::name: return toQString(accountDisplayName(account));
    case AccountColumn::email: return toQString(account.email);
    case AccountColumn::permissions: return roleNames_[row];
    case AccountColumn::canLogin:
      return toQString(text_(account.enabled ? "SHARED.ACCOUNTS.STATUS.ACTIVE_TOOLTIP" : "SHARED.ACCOUNTS.STATUS.INACTIVE_TOOLTIP"));
    case AccountColumn::interfaceMode:
      // Every value other than "basic", an empty one included, reads as advanced.
      return toQString(text_(account.interfaceMode == "basic" ? "ADMIN.INTERFACE_MODE_BASIC" : "ADMIN.INTERFACE_MODE_ADVANCED"));
    case AccountColumn::lastLogin: return lastLogin_[row];
  }
  return {};
}

QString AccountRowsModel::headerText(int column) const { return toQString(text_(accountHeaderKey(column))); }

QHash<int, QByteArray> AccountRowsModel::ownRoleNames() const {
  return {{accountIdRole, "accountId"}, {anonymousRole, "anonymous"}, {enabledRole, "accountEnabled"},
          {selectedRole, "selected"},   {sortKeyRole, "sortKey"},     {columnRole, "column"}};
}

// The rows and the two per-row text lists must keep the same length and order, because cellText
// indexes all three with one row number. They change together inside the reset, so views do not
// read them half filled. `roles` and the edition are used only here; a change to either shows
// after another call.
void AccountRowsModel::setRows(std::vector<AdminAccount> rows, std::vector<AdminRole> roles, bool schoolEdition) {
  beginResetModel();
  rows_ = std::move(rows);
  roleNames_.clear();
  lastLogin_.clear();
  roleNames_.reserve(rows_.size());
  lastLogin_.reserve(rows_.size());
  for (const auto& account : rows_) {
    roleNames_.push_back(toQString(adminRoleName(account.roleID, roles, text_, schoolEdition)));
    lastLogin_.push_back(accountLastLoginText(account.lastLogin, language_));
  }
  endResetModel();
}

// --- search and sort

AccountSortProxy::AccountSortProxy(const QString& language, QObject* parent)
    : AdminTableSortProxy(language, AccountRowsModel::sortKeyRole, parent) {}

bool AccountSortProxy::matches(int sourceRow, const std::string& query) const {
  // Both fields are searched, so an account listed under its name is still found by its e-mail.
  return sourceRowPasses<AccountRowsModel>(
      sourceRow, [&](const AdminAccount& account) { return adminQueryMatches(query, {account.name, account.email}); });
}

bool AccountSortProxy::textColumn(int column) const { return isTextColumn(column); }

bool AccountSortProxy::tieLess(const QModelIndex& left, const QModelIndex& right) const {
  // Plain string order is enough here: it only has to give different ids a fixed order.
  return left.data(AccountRowsModel::accountIdRole).toString() < right.data(AccountRowsModel::accountIdRole).toString();
}

}  // namespace corvane::app::admin
