// The accounts table's rows, search, sort and row menu, without a backend.
#include "admin/accounts/account_rows.h"

#include <cmath>
#include <limits>

#include "admin/accounts/account_bulk_model.h"
#include "admin/accounts/account_statistics_model.h"
#include "admin/shell/tests/table_rows_checks.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace corvane::app::admin {
namespace {

// Stands in for the translations by returning the key in angle brackets. An expected "<...>" thus
// proves which key was asked for, while text without brackets came from the data, such as a role's
// own name.
AccountTextLookup keys() {
  return [](const std::string& key) { return "<" + key + ">"; };
}

// Sets just the fields a test names; the others keep the defaults of AdminAccount. The last
// sign-in is given in whole seconds, and leaving it out means no sign-in is recorded, which is not
// the same as a time of 0.
AdminAccount account(std::string id, std::string name, std::string email, std::string role = "docent",
                     std::optional<std::int64_t> lastLogin = std::nullopt) {
  AdminAccount a;
  a.id = std::move(id);
  a.name = std::move(name);
  a.email = std::move(email);
  a.roleID = std::move(role);
  if (lastLogin) a.lastLogin = backend::Timestamp{*lastLogin, 0};
  return a;
}

// The roles "vreemd" and "onbekend" used below are left out on purpose of this list: they stand
// for roles the model does not know.
const std::vector<AdminRole> kRoles{{"docent", "Docent"}, {"leerling", "Leerling"}};

// The source rows with the sorting and filtering proxy on top. The rows are declared before the
// proxy, so they are built first and destroyed last, and the proxy does not outlive its source.
struct Table {
  AccountRowsModel rows{keys(), "nl"};
  AccountSortProxy proxy{"nl"};
  Table() { proxy.setSourceModel(&rows); }
  // Reads the ids through the proxy, so the result reflects the current search and sort and not
  // the order given to setRows.
  std::vector<std::string> order() const {
    std::vector<std::string> ids;
    for (int r = 0; r < proxy.rowCount(); ++r)
      ids.push_back(proxy.index(r, 0).data(AccountRowsModel::accountIdRole).toString().toStdString());
    return ids;
  }
};

// The flag picks between two texts for "medewerker" and "badmin"; the expected text for "leerling"
// and "admin" is the plain one. "docent" has no built-in text and takes its name from kRoles, and
// an id found in neither place is shown as it is.
TEST(AccountRoleName, BuiltInRolesThenTheModelsRolesThenTheId) {
  const struct {
    const char* id;
    bool school;
    const char* name;
  } cases[] = {
      {"leerling", true, "<SHARED.ACCOUNT.ROLES.LEERLING>"},  // the text wins over the role list
      {"medewerker", true, "<SHARED.ACCOUNT.ROLES.MEDEWERKER>"},
      {"medewerker", false, "<SHARED.ACCOUNT.ROLES.MEDEWERKER_ORGANISATIE>"},
      {"admin", true, "<SHARED.ACCOUNT.ROLES.ADMIN>"},
      {"badmin", true, "<SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN>"},
      {"badmin", false, "<SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN_ORGANISATIE>"},
      {"docent", true, "Docent"},
      {"onbekend", false, "onbekend"},
      {"", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(adminRoleName(c.id, kRoles, keys(), c.school), c.name) << c.id << " " << c.school;
}

// The single account's items need exactly one selected id that is also among the loaded rows. The
// reset link further needs that account to have an address, to be enabled and not to be anonymous.
// Permissions and deletion are judged over the whole set: one unknown role, or the own id "me", is
// enough to switch the item off.
TEST(AccountMenu, ItemsFollowTheSetTheRowsAndTheRoles) {
  AdminAccount anonymous = account("u-anon", "", "anon@x.nl");
  anonymous.anonymous = true;
  AdminAccount stopped = account("u-stop", "Stop", "stop@x.nl");
  stopped.enabled = false;
  const std::vector<AdminAccount> rows{account("u-a", "A", "a@x.nl"), account("u-b", "B", "", "leerling"),
                                       account("u-odd", "Odd", "odd@x.nl", "vreemd"), anonymous, stopped,
                                       account("me", "Me", "me@x.nl")};
  const struct {
    std::set<std::string> ids;
    bool shown, single, reset, permissions, remove;
  } cases[] = {
      {{}, false, false, false, true, true},                // no menu at all
      {{"u-a"}, true, true, true, true, true},               // one loaded account
      {{"u-b"}, true, true, false, true, true},              // no address: no reset link
      {{"u-anon"}, true, true, false, true, true},           // anonymous: no reset link
      {{"u-stop"}, true, true, false, true, true},           // cannot sign in: no reset link
      {{"u-gone"}, true, false, false, true, true},          // reloaded away: only the set's items
      {{"u-a", "u-b"}, true, false, false, true, true},      // two: only the set's items
      {{"u-a", "u-odd"}, true, false, false, false, true},   // a role outside the model's
      {{"u-a", "me"}, true, false, false, true, false},      // the own account is not deleted
  };
  for (const auto& c : cases) {
    const AccountMenu menu = accountMenuFor(c.ids, rows, kRoles, "me");
    // The set is ordered, so the label starts with its smallest id: {"u-a", "me"} reads "me+2".
    // The empty set is handled apart because it has no first element to read. Two cases share the
    // label "u-a+2", so a failure there needs the expected values to tell them apart.
    const std::string label = c.ids.empty() ? "{}" : *c.ids.begin() + "+" + std::to_string(c.ids.size());
    EXPECT_EQ(menu.shown, c.shown) << label;
    EXPECT_EQ(menu.single.has_value(), c.single) << label;
    EXPECT_EQ(menu.resetLinkEnabled, c.reset) << label;
    EXPECT_EQ(menu.permissionsEnabled, c.permissions) << label;
    EXPECT_EQ(menu.deleteEnabled, c.remove) << label;
  }
}

TEST(AccountRows, SelectedAccountsKeepTheRowsOrderAndSkipUnknownIds) {
  const std::vector<AdminAccount> rows{account("c", "C", "c@x"), account("a", "A", "a@x"), account("b", "B", "b@x")};
  const auto picked = selectedAccounts({"b", "c", "nope"}, rows);
  // An assertion that stops the test, since the next lines index into the result and would read
  // past the end of a shorter one.
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].id, "c");
  EXPECT_EQ(picked[1].id, "b");
}

TEST(AccountRows, CellsShowNamesRolesModesAndAnEmptyLastSignIn) {
  Table table;
  AdminAccount basic = account("u-1", "", "noname@x.nl", "vreemd");
  basic.interfaceMode = "basic";
  // This moment falls in November 2023, far from a turn of the year, so the year is 2023 in each
  // time zone. The check below looks for the year alone, as the rest of the text depends on locale
  // and zone.
  AdminAccount other = account("u-2", "Twee", "twee@x.nl", "docent", 1'700'000'000);
  other.interfaceMode = "";  // any other value reads advanced
  other.enabled = false;
  table.rows.setRows({basic, other}, kRoles, true);
  // Reads the display text straight from the source model, so row 0 is the first account passed to
  // setRows whatever a proxy would make of it.
  const auto at = [&](int row, AccountColumn column) {
    return table.rows.index(row, static_cast<int>(column)).data().toString().toStdString();
  };
  EXPECT_EQ(at(0, AccountColumn::name), "noname@x.nl");
  EXPECT_EQ(at(0, AccountColumn::permissions), "vreemd");
  EXPECT_EQ(at(1, AccountColumn::permissions), "Docent");
  EXPECT_EQ(at(0, AccountColumn::interfaceMode), "<ADMIN.INTERFACE_MODE_BASIC>");
  EXPECT_EQ(at(1, AccountColumn::interfaceMode), "<ADMIN.INTERFACE_MODE_ADVANCED>");
  EXPECT_EQ(at(0, AccountColumn::canLogin), "<SHARED.ACCOUNTS.STATUS.ACTIVE_TOOLTIP>");
  EXPECT_EQ(at(1, AccountColumn::canLogin), "<SHARED.ACCOUNTS.STATUS.INACTIVE_TOOLTIP>");
  EXPECT_EQ(at(0, AccountColumn::lastLogin), "");
  EXPECT_NE(at(1, AccountColumn::lastLogin).find("2023"), std::string::npos) << at(1, AccountColumn::lastLogin);
  EXPECT_EQ(table.rows.headerData(2, Qt::Horizontal).toString().toStdString(), "<SHARED.ACCOUNTS.TABLE_HEADERS.PERMISSIONS>");
  fixtures::expectCellsAsShown(table.rows);
  // One role gives the texts of the whole row as a list, indexed by column; entry 1 is the
  // address.
  EXPECT_EQ(table.rows.index(1, 0).data(AdminTableRows::cellsRole).toStringList().at(1), "twee@x.nl");
}

// The third account has no name, so it can be found by its address alone. A query of nothing but
// blanks trims to an empty one and shows every row.
TEST(AccountRows, TheSearchTrimsIgnoresCaseAndLooksAtNameAndAddressOnly) {
  Table table;
  table.rows.setRows({account("u-1", "Karin Jansen", "karin@linde.nl", "docent"),
                      account("u-2", "Piet", "piet@linde.nl", "leerling"), account("u-3", "", "noa@baken.nl")},
                     kRoles, true);
  const struct {
    const char* query;
    std::vector<std::string> ids;
  } cases[] = {
      {"", {"u-1", "u-2", "u-3"}},
      {"   \t", {"u-1", "u-2", "u-3"}},
      {"  JANSEN ", {"u-1"}},
      {"linde", {"u-1", "u-2"}},
      {"Docent", {}},    // the role is not searched
      {"advanced", {}},  // nor the interface mode
  };
  for (const auto& c : cases) {
    table.proxy.setQuery(c.query);
    auto got = table.order();
    // Sorted by id because this test asks which rows match, not in which order the proxy shows
    // them.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.ids) << "'" << c.query << "'";
  }
}

// Rows that are equal in the sorted column follow their ids compared as text, so "u-10" comes
// before "u-9". In the sign-in column, for example, the three active accounts come out as u-10,
// u-9, u-never, which is neither the order of the rows nor that of the names.
TEST(AccountRows, ColumnsSortByTheirKeysWithTheLocalesCollation) {
  Table table;
  AdminAccount off = account("u-off", "Bram", "bram@x.nl", "leerling", 100);
  off.enabled = false;
  AdminAccount basic = account("u-10", "item 10", "b@x.nl", "docent", 300);
  basic.interfaceMode = "basic";
  table.rows.setRows({account("u-9", "Item 9", "a@x.nl", "docent", 200), basic, off,
                      account("u-never", "", "aa@x.nl", "docent")},
                     kRoles, true);
  const struct {
    AccountColumn column;
    Qt::SortOrder direction;
    std::vector<std::string> ids;
  } cases[] = {
      // The e-mail stands in for an empty name; digits compare by value,
      // letters without case.
      {AccountColumn::name, Qt::AscendingOrder, {"u-never", "u-off", "u-9", "u-10"}},
      {AccountColumn::lastLogin, Qt::DescendingOrder, {"u-10", "u-9", "u-off", "u-never"}},
      {AccountColumn::canLogin, Qt::AscendingOrder, {"u-off", "u-10", "u-9", "u-never"}},
      {AccountColumn::interfaceMode, Qt::AscendingOrder, {"u-9", "u-never", "u-off", "u-10"}},
      {AccountColumn::permissions, Qt::AscendingOrder, {"u-10", "u-9", "u-never", "u-off"}},
  };
  for (const auto& c : cases) {
    table.proxy.sort(static_cast<int>(c.column), c.direction);
    EXPECT_EQ(table.order(), c.ids) << static_cast<int>(c.column);
  }
}

// The accounts list keeps the items of the rows that stay: a search is told
// as rows removed and inserted, never a new layout or a reset, and a header
// click is one sorted layout.
TEST(AccountRows, ASearchMovesRowsInAndOutAndASortIsOneSortedLayout) {
  Table table;
  table.rows.setRows({account("u-1", "Karin Jansen", "karin@x.nl"), account("u-2", "Piet Bos", "piet@x.nl"),
                      account("u-3", "Jan Jansen", "jan@x.nl"), account("u-4", "Anna Berg", "anna@x.nl")},
                     kRoles, true);
  // Sorted before the signals are connected, so this layout change is not counted. The searches
  // below must then keep the name order: Anna, Jan, Karin, Piet.
  table.proxy.sort(static_cast<int>(AccountColumn::name), Qt::AscendingOrder);
  int removed = 0;
  int inserted = 0;
  int layouts = 0;
  int sortedLayouts = 0;
  int resets = 0;
  // First and last are both included in the range, hence the plus one.
  QObject::connect(&table.proxy, &QAbstractItemModel::rowsRemoved, &table.proxy,
                   [&removed](const QModelIndex&, int first, int last) { removed += last - first + 1; });
  QObject::connect(&table.proxy, &QAbstractItemModel::rowsInserted, &table.proxy,
                   [&inserted](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
  QObject::connect(&table.proxy, &QAbstractItemModel::layoutChanged, &table.proxy,
                   [&](const QList<QPersistentModelIndex>&, QAbstractItemModel::LayoutChangeHint hint) {
                     ++layouts;
                     if (hint == QAbstractItemModel::VerticalSortHint) ++sortedLayouts;
                   });
  QObject::connect(&table.proxy, &QAbstractItemModel::modelReset, &table.proxy, [&resets] { ++resets; });
  // Each search starts from the result of the one before, so the steps cover more than narrowing.
  // From "jansen" to "bos" two rows leave and one enters: 2 - 2 + 1 = 1.
  const struct {
    const char* query;
    std::vector<std::string> ids;
  } steps[] = {
      {"jansen", {"u-3", "u-1"}},
      {"bos", {"u-2"}},
      {"", {"u-4", "u-3", "u-1", "u-2"}},
      {"zzz", {}},
  };
  for (const auto& step : steps) {
    const int before = table.proxy.rowCount();
    removed = inserted = layouts = resets = 0;
    table.proxy.setQuery(QString::fromUtf8(step.query));
    EXPECT_EQ(table.order(), step.ids) << step.query;
    EXPECT_EQ(layouts, 0) << step.query;
    EXPECT_EQ(resets, 0) << step.query;
    // The rows told as removed and inserted must account for the whole change in size; a view that
    // follows the signals would otherwise hold a different number of rows than the proxy.
    EXPECT_EQ(before - removed + inserted, table.proxy.rowCount()) << step.query;
  }
  // The last step left no rows, and sorting an empty table would prove nothing. The counters are
  // cleared after this call so that the four rows coming back are not counted with the sort.
  table.proxy.setQuery("");
  layouts = sortedLayouts = resets = removed = inserted = 0;
  table.proxy.sort(static_cast<int>(AccountColumn::email), Qt::DescendingOrder);
  EXPECT_EQ(table.order(), (std::vector<std::string>{"u-2", "u-1", "u-3", "u-4"}));
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(sortedLayouts, 1);
  EXPECT_EQ(resets + removed + inserted, 0);
}

TEST(AccountRows, TheSelectionTellsOnlyTheRowsThatChanged) {
  Table table;
  table.rows.setRows({account("a", "A", "a@x"), account("b", "B", "b@x"), account("c", "C", "c@x")}, kRoles, true);
  table.rows.setSelection({"a"});
  // The spy is attached after the first selection, so it records just the step from {a} to {a, c}.
  // Row a stays selected and must not be told again; a single signal for row 2 is expected.
  QSignalSpy changed(&table.rows, &QAbstractItemModel::dataChanged);
  table.rows.setSelection({"a", "c"});
  ASSERT_EQ(changed.size(), 1);
  // The first argument of dataChanged is the top left index of the changed range, which gives the
  // row.
  EXPECT_EQ(changed.front().front().toModelIndex().row(), 2);
  EXPECT_TRUE(table.rows.index(2, 0).data(AccountRowsModel::selectedRole).toBool());
  EXPECT_FALSE(table.rows.index(1, 0).data(AccountRowsModel::selectedRole).toBool());
}

TEST(SessionTotals, SumAllAccountsAndRefuseSumsOutOfRange) {
  using Stats = std::map<std::string, NativeAccountSessionStats>;
  // Each entry holds a session count and the seconds together: 3 + 2 sessions and 100 + 91
  // seconds.
  const auto totals = sessionTotals(Stats{{"a", {3, 100}}, {"b", {2, 91}}});
  ASSERT_TRUE(totals.has_value());
  EXPECT_EQ(totals->count, 5);
  EXPECT_DOUBLE_EQ(totals->seconds, 191);
  // No accounts is a valid total, not a refusal; an empty optional is kept for sums that cannot be
  // shown.
  EXPECT_TRUE(sessionTotals(Stats{}).has_value());
  EXPECT_TRUE(sessionTotals(Stats{{"a", {1, 9e15}}}).has_value());
  // The limit holds for the sum, not just for each value: 9e15 alone passes, and one second more
  // is refused. A double still holds 9e15 + 1 exactly, so the refusal does not come from rounding.
  EXPECT_FALSE(sessionTotals(Stats{{"a", {1, 9e15}}, {"b", {1, 1}}}).has_value());
  EXPECT_FALSE(sessionTotals(Stats{{"a", {-1, 0}}}).has_value());
  EXPECT_FALSE(sessionTotals(Stats{{"a", {1, std::numeric_limits<double>::infinity()}}}).has_value());
  const auto negativeZero = sessionTotals(Stats{{"a", {0, -0.0}}});
  ASSERT_TRUE(negativeZero.has_value());
  // Negative zero compares equal to zero, so the sign bit has to be looked at to see that the
  // total is a plain zero.
  EXPECT_FALSE(std::signbit(negativeZero->seconds));
}

// The hundred are taken in the order shown, not by id. Ordered as text, "u-100" would come early
// and "u-99" last of all 250, so finding u-99 and missing u-100 tells the two apart.
TEST(BulkAccounts, SelectAllTakesTheFirstHundredShownAndActionsStartFromTheirDefault) {
  std::vector<AdminAccount> shown;
  for (int i = 0; i < 250; ++i) shown.push_back(account("u-" + std::to_string(i), "", "x@y.nl"));
  const auto ticked = bulkSelectAll(shown);
  EXPECT_EQ(ticked.size(), 100u);
  EXPECT_TRUE(ticked.contains("u-0") && ticked.contains("u-99"));
  EXPECT_FALSE(ticked.contains("u-100"));
  EXPECT_TRUE(bulkSelectAll({}).empty());
  const std::vector<AdminRole> roles{{"leerling", "Leerling"}, {"admin", "Beheerder"}};
  EXPECT_EQ(bulkDefaultValue("enabled", roles), "Yes");
  // A role action starts from the first role in the list, and from an empty value when there are
  // no roles.
  EXPECT_EQ(bulkDefaultValue("role", roles), "leerling");
  EXPECT_EQ(bulkDefaultValue("role", {}), "");
  // Deleting needs no value of its own and gets the same "advanced" as the interface mode, so a
  // value being present does not tell which action is chosen.
  EXPECT_EQ(bulkDefaultValue("delete", roles), "advanced");
  EXPECT_EQ(bulkDefaultValue("interfaceMode", roles), "advanced");
}

}  // namespace
}  // namespace corvane::app::admin
