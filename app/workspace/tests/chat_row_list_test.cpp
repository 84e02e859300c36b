// The sidebar's row model following a new list row by row.
#include "workspace/chat_row_list.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace corvane::workspace {
namespace {

// An omitted label falls back to the id, so heading("p") reads "p". The second argument changes
// the text while the id stays, which the cases use to expect an update instead of a remove and an
// insert.
QVariant heading(const QString& id, const QString& label = {}) {
  return QVariantMap{{"heading", true}, {"id", id}, {"label", label.isEmpty() ? id : label}};
}
// Carries no "heading" key, so a chat and a heading with one id still differ.
QVariant chat(const QString& id, const QString& title = {}) {
  return QVariantMap{{"id", id}, {"title", title.isEmpty() ? id : title}};
}

// One step from a list to the next with the signals it may cost. The counts are of signals, not
// rows: adjacent rows that come or go together count once. Counts left out of a case are zero.
struct Change {
  const char* name;
  QVariantList before;
  QVariantList after;
  int inserted = 0;  // rowsInserted signals
  int removed = 0;
  int moved = 0;
  int updated = 0;  // dataChanged signals
};

class ChatRowListTest : public ::testing::TestWithParam<Change> {};

// The first assign only fills the model; the spies are attached after it, so they count the
// signals of the second assign alone.
TEST_P(ChatRowListTest, ChangesOnlyWhatDiffers) {
  const Change& change = GetParam();
  ChatRowList list;
  // Checks the model's signals and indexes against Qt's rules while it changes, and aborts the
  // test run at the first breach.
  QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  list.assign(change.before);
  QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
  QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
  QSignalSpy updated(&list, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&list, &QAbstractItemModel::modelReset);

  list.assign(change.after);

  EXPECT_EQ(list.rows(), change.after);
  ASSERT_EQ(list.rowCount(), change.after.size());
  for (int i = 0; i < list.rowCount(); ++i) EXPECT_EQ(list.data(list.index(i), Qt::UserRole), change.after[i]) << i;
  EXPECT_EQ(inserted.count(), change.inserted);
  EXPECT_EQ(removed.count(), change.removed);
  EXPECT_EQ(moved.count(), change.moved);
  EXPECT_EQ(updated.count(), change.updated);
  // A reset would also end with the right rows, but a view drops its selection and current row on
  // it.
  EXPECT_EQ(reset.count(), 0);
}

// In "AChatToTheTopOfItsGroup" chat c moves from row 3 to row 1 and gets a new title: one move and
// one update, while a and b shift without a signal. In "AGroupAndItsChatsGone" rows 2 to 4 leave
// in one removal. The renamed groups are rows 0 and 2, with an unchanged chat between them, so
// they take two updates.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChatRowListTest,
    ::testing::Values(
        Change{"TheSameRows", {heading("p"), chat("a"), chat("b")}, {heading("p"), chat("a"), chat("b")}},
        Change{"ATitleOrRunState", {heading("p"), chat("a"), chat("b")}, {heading("p"), chat("a", "New"), chat("b")},
               0, 0, 0, 1},
        Change{"AChatToTheTopOfItsGroup", {heading("p"), chat("a"), chat("b"), chat("c")},
               {heading("p"), chat("c", "Renamed"), chat("a"), chat("b")}, 0, 0, 1, 1},
        Change{"AChatToAnotherGroup", {heading("p"), chat("a"), chat("b"), heading("q"), chat("c")},
               {heading("p"), chat("a"), heading("q"), chat("b"), chat("c")}, 0, 0, 1, 0},
        Change{"ANewChat", {heading("p"), chat("a")}, {heading("p"), chat("n"), chat("a")}, 1, 0, 0, 0},
        Change{"NewChatsAtTheEnd", {heading("p"), chat("a")}, {heading("p"), chat("a"), chat("b"), chat("c")}, 1},
        Change{"AChatGone", {heading("p"), chat("a"), chat("b"), chat("c")}, {heading("p"), chat("a"), chat("c")},
               0, 1, 0, 0},
        Change{"AGroupAndItsChatsGone", {heading("p"), chat("a"), heading("q"), chat("b"), chat("c")},
               {heading("p"), chat("a")}, 0, 1, 0, 0},
        Change{"GroupsRenamedAfterALanguageChange", {heading("p", "Project"), chat("a"), heading("q", "Folder")},
               {heading("p", "Projekt"), chat("a"), heading("q", "Ordner")}, 0, 0, 0, 2},
        // A group heading and a chat may share an id; they stay two rows.
        Change{"AHeadingAndAChatWithOneId", {heading("x"), chat("x")}, {heading("x"), chat("x", "Chat x")}, 0, 0,
               0, 1},
        Change{"FromNothing", {}, {heading("p"), chat("a")}, 1},
        Change{"ToNothing", {heading("p"), chat("a")}, {}, 0, 1},
        Change{"EverythingNew", {heading("p"), chat("a")}, {heading("q"), chat("b")}, 1, 1}),
    [](const ::testing::TestParamInfo<Change>& param) { return std::string(param.param.name); });

// Two rows with the same id must not collapse into one or confuse the matching: four rows stay
// four, and the next list still removes the second "a" together with "b".
TEST(ChatRowListKeys, AKeyGivenTwiceKeepsTheListTheSizeItWasGiven) {
  ChatRowList list;
  QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  list.assign({heading("p"), chat("a"), chat("a"), chat("b")});
  EXPECT_EQ(list.rowCount(), 4);
  list.assign({heading("p"), chat("a")});
  EXPECT_EQ(list.rows(), (QVariantList{heading("p"), chat("a")}));
}

}  // namespace
}  // namespace corvane::workspace
