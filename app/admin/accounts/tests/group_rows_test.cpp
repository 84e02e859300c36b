// The groups table's rows, menu, deletion guard and moves, without a backend.
#include "admin/accounts/group_rows.h"

#include <gtest/gtest.h>

#include "admin/shell/tests/table_rows_checks.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentValue;

// An order or name that is not given leaves its field out of the document. That keeps a missing
// order apart from a stored 0, which the fallback tests need.
AdminGroupRow row(const char* id, std::optional<std::int64_t> order, std::optional<std::int64_t> students,
                  const char* name = nullptr, const char* status = "publish") {
  backend::DocumentData data{{"_fl_meta_", DocumentValue(DocumentValue::Map{{"status", DocumentValue(status)}})}};
  if (order) data["order"] = DocumentValue(*order);
  if (name) data["naam"] = DocumentValue(name);
  return AdminGroupRow{AdminManagedRecord{id, std::move(data)}, students};
}

TEST(GroupRows, DerivedValuesFallBackAsTheTableShowsThem) {
  const auto bare = row("g-bare", std::nullopt, std::nullopt, nullptr, "draft");
  EXPECT_EQ(groupRowName(bare), "g-bare");
  EXPECT_EQ(groupRowOrder(bare), 0);
  EXPECT_FALSE(groupRowPublished(bare));
  EXPECT_EQ(groupRowCreated(bare), std::nullopt);
  // The translation function returns its key, so the cells show keys such as ADMIN.DRAFT and the
  // test does not depend on translated texts.
  GroupRowsModel model([](const std::string& key) { return key; }, "nl");
  model.setRows({bare, row("g2", 4, 12, "3B")});
  // An unknown count shows as an en dash, but sorts as -1, below a real count of 0.
  EXPECT_EQ(model.index(0, static_cast<int>(GroupColumn::students)).data().toString(), QString(QChar(0x2013)));
  EXPECT_EQ(model.index(0, static_cast<int>(GroupColumn::students)).data(GroupRowsModel::sortKeyRole).toLongLong(), -1);
  EXPECT_EQ(model.index(1, static_cast<int>(GroupColumn::students)).data().toString(), "12");
  EXPECT_EQ(model.index(0, static_cast<int>(GroupColumn::status)).data().toString(), "ADMIN.DRAFT");
  EXPECT_EQ(model.index(1, static_cast<int>(GroupColumn::status)).data().toString(), "ADMIN.VISIBLE");
  fixtures::expectCellsAsShown(model);
}

TEST(GroupRows, TheMenuFollowsTheSetTheCountsAndTheRowsOnScreen) {
  const std::vector<AdminGroupRow> rows{row("a", 0, 0), row("b", 1, 2), row("c", 2, std::nullopt), row("d", 3, 0)};
  // The rows are in the order a, b, c, d, the screen in d, a, b, c. Up and down go by the screen:
  // d is last of the rows, yet cannot go up because it is shown first.
  const std::vector<std::string> shown{"d", "a", "b", "c"};  // another column sorted
  // Deleting needs a known count of 0 for each selected row: c has no count and b has two
  // students, so both block it, and b also blocks the pair with a. An id without a row blocks
  // nothing, but gives no single group and no moves either.
  const struct {
    std::set<std::string> ids;
    bool single, up, down, remove;
  } cases[] = {
      {{"a"}, true, true, true, true},   // not first on screen: may go up
      {{"d"}, true, false, true, true},  // first on screen
      {{"c"}, true, true, false, false}, // last on screen; no count: no delete
      {{"b"}, true, true, true, false},  // students left
      {{"a", "d"}, false, false, false, true},
      {{"a", "b"}, false, false, false, false},
      {{"gone"}, false, false, false, true},
  };
  for (const auto& c : cases) {
    const auto menu = groupMenuFor(c.ids, rows, shown);
    // The label is the first id and the size of the set, so the pair a and d reads "a2".
    const std::string label = *c.ids.begin() + std::to_string(c.ids.size());
    EXPECT_TRUE(menu.shown) << label;
    EXPECT_EQ(menu.single.has_value(), c.single) << label;
    EXPECT_EQ(menu.upEnabled, c.up) << label;
    EXPECT_EQ(menu.downEnabled, c.down) << label;
    EXPECT_EQ(menu.deleteEnabled, c.remove) << label;
  }
  // An empty selection gives no menu at all.
  EXPECT_FALSE(groupMenuFor({}, rows, shown).shown);
}

TEST(GroupRows, TheDeletionStopsAtTheFirstGroupWithStudentsInRowOrder) {
  const std::vector<AdminGroupRow> rows{row("empty", 0, 0), row("two", 1, 2, "3B"), row("five", 2, 5),
                                        row("unknown", 3, std::nullopt)};
  // The selection names "five" first, but the rows are walked in their own order, where "two"
  // comes earlier and is the one reported.
  const auto blocking = groupBlockingDelete({"five", "two", "empty"}, rows);
  ASSERT_TRUE(blocking.has_value());
  EXPECT_EQ(blocking->record.id, "two");
  EXPECT_EQ(groupBlockingDelete({"empty", "unknown"}, rows), std::nullopt);  // an unknown count goes on
}

TEST(GroupRows, MovesSwapNeighboursOrNudgeEqualOrders) {
  // Different orders are swapped: b going up past a takes 3 and a takes 7. With equal orders a
  // swap would change nothing, so the group itself moves by one: a going down from 0 gets 1, while
  // b going up stays at 0 and does not become -1. A missing order counts as 0.
  const struct {
    std::vector<AdminGroupRow> rows;
    const char* id;
    int delta;
    std::optional<std::pair<std::int64_t, std::int64_t>> orders;  // the group's, the neighbour's
    const char* other;
  } cases[] = {
      {{row("a", 3, 0), row("b", 7, 0)}, "b", -1, std::pair<std::int64_t, std::int64_t>{3, 7}, "a"},
      {{row("a", std::nullopt, 0), row("b", std::nullopt, 0)}, "a", 1, std::pair<std::int64_t, std::int64_t>{1, 0}, "b"},
      {{row("a", std::nullopt, 0), row("b", std::nullopt, 0)}, "b", -1, std::pair<std::int64_t, std::int64_t>{0, 0}, "a"},
      {{row("a", 0, 0), row("b", 1, 0)}, "a", -1, std::nullopt, ""},  // the first does not go up
      {{row("a", 0, 0), row("b", 1, 0)}, "b", 1, std::nullopt, ""},   // the last does not go down
      {{row("a", 0, 0)}, "gone", 1, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto move = groupMove(c.rows, c.id, c.delta);
    // Both sides must agree on whether there is a move before either is read; the cases without
    // one end at the continue below.
    ASSERT_EQ(move.has_value(), c.orders.has_value()) << c.id << c.delta;
    if (!move) continue;
    EXPECT_EQ(move->group, c.id);
    EXPECT_EQ(move->other, c.other);
    EXPECT_EQ(move->groupOrder, c.orders->first) << c.id;
    EXPECT_EQ(move->otherOrder, c.orders->second) << c.id;
  }
}

TEST(GroupRows, SortAndSearchByTheColumnsKeys) {
  GroupRowsModel model([](const std::string& key) { return key; }, "nl");
  GroupSortProxy proxy("nl");
  proxy.setSourceModel(&model);
  // The source order is g10, g9, g1, which none of the sorted results below repeats.
  model.setRows({row("g10", 2, 3, "Groep 10"), row("g9", 1, std::nullopt, "groep 9"), row("g1", 0, 0, "Brugklas")});
  // The ids are read through the proxy, so the list shows its sorting and not the model's own
  // order.
  const auto order = [&] {
    std::vector<std::string> ids;
    for (int r = 0; r < proxy.rowCount(); ++r)
      ids.push_back(proxy.index(r, 0).data(GroupRowsModel::groupIdRole).toString().toStdString());
    return ids;
  };
  proxy.sort(static_cast<int>(GroupColumn::name), Qt::AscendingOrder);
  // Case is ignored and digits compare by value, so "groep 9" comes before "Groep 10". Compared
  // character by character, the 1 of 10 would come first.
  EXPECT_EQ(order(), (std::vector<std::string>{"g1", "g9", "g10"}));
  proxy.sort(static_cast<int>(GroupColumn::students), Qt::AscendingOrder);
  // The keys are -1 for the unknown count of g9, 0 for g1 and 3 for g10.
  EXPECT_EQ(order(), (std::vector<std::string>{"g9", "g1", "g10"}));  // an unknown count first
  // The query is trimmed and matched without regard to case, so both "groep" names stay and
  // "Brugklas" drops out.
  proxy.setQuery("  GROEP ");
  EXPECT_EQ(proxy.rowCount(), 2);
}

}  // namespace
}  // namespace corvane::app::admin
