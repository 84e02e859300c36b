// The accounts table with 10,000 accounts: sorting a column with the
// locale's collation, filtering by a search, and reading one screenful of
// cells (what a scroll step asks of the model), beside a plain sort of the
// same texts with the same collator and a plain read of the same strings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QCollator>
#include <QLocale>

#include "admin/accounts/account_rows.h"

namespace {

using corvane::app::admin::AccountRowsModel;
using corvane::app::admin::AccountSortProxy;
using corvane::app::admin::AdminAccount;
using corvane::app::admin::AdminRole;

constexpr int kAccounts = 10'000;
constexpr int kScreenRows = 40;

// Builds the same list on each call, with no random input, so the table and the plain sort beside
// it work on equal data.
std::vector<AdminAccount> accounts() {
  std::vector<AdminAccount> out;
  out.reserve(kAccounts);
  for (int i = 0; i < kAccounts; ++i) {
    AdminAccount a;
    a.id = "u-" + std::to_string(i);
    // Each seventh account has no name, which brings the fallback to the e-mail address into play.
    // 7919 shares no factor with 10,000, so the numbers are distinct and out of order: account 1
    // is "Leerling 7919", account 2 is "Leerling 5838" (15,838 less 10,000).
    a.name = (i % 7 == 0 ? "" : "Leerling " + std::to_string((i * 7919) % kAccounts));
    a.email = "leerling" + std::to_string(i) + "@school.nl";
    a.roleID = i % 3 == 0 ? "docent" : "leerling";
    // One account in five gets no login time. The largest product, 9999 * 104729, is about 1.05
    // billion and still fits a 32-bit int; a much larger kAccounts would overflow it. Account 1
    // gets 1,700,104,729.
    if (i % 5 != 0) a.lastLogin = corvane::backend::Timestamp{1'700'000'000 + (i * 104729) % 5'000'000, 0};
    out.push_back(std::move(a));
  }
  return out;
}

const std::vector<AdminRole> kRoles{{"docent", "Docent"}, {"leerling", "Leerling"}};

struct Table {
  // The text lookup returns its key, so no translation work is timed. The rows are declared before
  // the proxy, which points at them, and so are destroyed after it.
  AccountRowsModel rows{[](const std::string& key) { return key; }, "nl"};
  AccountSortProxy proxy{"nl"};
  Table() {
    proxy.setSourceModel(&rows);
    rows.setRows(accounts(), kRoles, true);
  }
};

void AccountsTable_sortByName_ours(benchmark::State& state) {
  Table table;
  bool ascending = true;
  for (auto _ : state) {
    // The direction flips each round, so that no round asks for the order already in place.
    table.proxy.sort(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    ascending = !ascending;
    benchmark::DoNotOptimize(table.proxy.index(0, 0).data());
  }
}
BENCHMARK(AccountsTable_sortByName_ours)->Name("AccountsTable/sortByName/ours")->Unit(benchmark::kMillisecond);

void AccountsTable_sortByName_peer(benchmark::State& state) {
  std::vector<QString> names;
  for (const auto& account : accounts())
    names.push_back(QString::fromStdString(account.name.empty() ? account.email : account.name));
  QCollator collator{QLocale("nl")};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Digits compare as numbers: "Leerling 2" comes before "Leerling 10".
  collator.setNumericMode(true);
  bool ascending = true;
  for (auto _ : state) {
    // Each round starts from the same unsorted list; the copy is part of the measured time.
    auto copy = names;
    std::stable_sort(copy.begin(), copy.end(), [&](const QString& a, const QString& b) {
      // Descending swaps the arguments instead of negating the result. Equal texts then give false
      // both ways, as a strict ordering for stable_sort requires.
      return ascending ? collator.compare(a, b) < 0 : collator.compare(b, a) < 0;
    });
    ascending = !ascending;
    benchmark::DoNotOptimize(copy.front());
  }
}
BENCHMARK(AccountsTable_sortByName_peer)->Name("AccountsTable/sortByName/peer")->Unit(benchmark::kMillisecond);

void AccountsTable_search_ours(benchmark::State& state) {
  Table table;
  bool narrow = true;
  for (auto _ : state) {
    // Two different queries take turns, so each round changes the filter.
    table.proxy.setQuery(narrow ? QStringLiteral("leerling 12") : QString());
    narrow = !narrow;
    benchmark::DoNotOptimize(table.proxy.rowCount());
  }
}
BENCHMARK(AccountsTable_search_ours)->Name("AccountsTable/search/ours")->Unit(benchmark::kMillisecond);

// One scroll step: every cell and role of a screenful of sorted rows.
void AccountsTable_screenful_ours(benchmark::State& state) {
  Table table;
  // Sorted once before the loop, so only the reading of cells is timed.
  table.proxy.sort(5, Qt::DescendingOrder);
  int first = 0;
  const auto roles = table.rows.roleNames().keys();
  for (auto _ : state) {
    for (int r = first; r < first + kScreenRows; ++r)
      for (int c = 0; c < corvane::app::admin::kAccountColumns; ++c)
        for (const int role : roles) benchmark::DoNotOptimize(table.proxy.index(r, c).data(role));
    // The start runs 0, 40, 80 up to 9,920 and then back to 0, because 9,960 is a multiple of 40.
    // The last row read is 9,959, so no index passes the end.
    first = (first + kScreenRows) % (kAccounts - kScreenRows);
  }
}
BENCHMARK(AccountsTable_screenful_ours)->Name("AccountsTable/screenful/ours")->Unit(benchmark::kMicrosecond);

void AccountsTable_screenful_peer(benchmark::State& state) {
  std::vector<QString> cells;
  // One flat list, row after row: cell c of row r sits at r * kAccountColumns + c, the index the
  // loop below uses.
  for (const auto& account : accounts())
    for (int c = 0; c < corvane::app::admin::kAccountColumns; ++c) cells.push_back(QString::fromStdString(account.email));
  int first = 0;
  const int roles = 7;
  for (auto _ : state) {
    for (int r = first; r < first + kScreenRows; ++r)
      for (int c = 0; c < corvane::app::admin::kAccountColumns; ++c)
        for (int role = 0; role < roles; ++role)
          benchmark::DoNotOptimize(QVariant(cells[static_cast<std::size_t>(r * corvane::app::admin::kAccountColumns + c)]));
    first = (first + kScreenRows) % (kAccounts - kScreenRows);
  }
}
BENCHMARK(AccountsTable_screenful_peer)->Name("AccountsTable/screenful/peer")->Unit(benchmark::kMicrosecond);

}  // namespace
