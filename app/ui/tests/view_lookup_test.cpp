// The test harness's lookups over a list view that reuses its delegates: a
// row a search took away stays on the visual tree (pooled, culled, still
// "visible"), and the lookups must not find it.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "testing/view_harness.h"

namespace corvane::app {
namespace {

constexpr const char* kReusingList = R"(import QtQuick
Item {
    width: 300
    height: 400
    readonly property var names: ["anna", "bert", "cor", "daan"]
    // A search, as the tables' filters do it: the rows that do not match
    // are removed from the model.
    function search(query) {
        for (let i = rows.count - 1; i >= 0; --i)
            if (rows.get(i).name.indexOf(query) < 0) rows.remove(i)
    }
    function clearSearch() {
        rows.clear()
        for (const name of names) rows.append({ "name": name })
    }
    ListModel { id: rows }
    Component.onCompleted: clearSearch()
    ListView {
        objectName: "list"
        anchors.fill: parent
        reuseItems: true
        cacheBuffer: 0
        header: Rectangle { objectName: "listHeader"; width: 300; height: 20 }
        model: rows
        delegate: Rectangle {
            id: row
            required property string name
            objectName: "row_" + name
            width: 300
            height: 40
            Text { objectName: "label_" + row.name; text: row.name }
        }
    }
}
)";

// Every item at and below `top` named `name`, shown or not.
int itemsNamed(QQuickItem* top, const QString& name) {
  int count = top->objectName() == name ? 1 : 0;
  for (QQuickItem* child : top->childItems()) count += itemsNamed(child, name);
  return count;
}

TEST(ViewLookupTest, RowsASearchTookAwayAreNotFoundThoughTheListKeepsThemForReuse) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath("ReusingList.qml");
  std::ofstream(file.toStdString()) << kReusingList;
  testing::ViewHarness harness;
  QObject* root = harness.load(QUrl::fromLocalFile(file), {}, {300, 400});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  QQuickItem* top = harness.window()->contentItem();
  const auto shown = [&](const QString& name) {
    return testing::findItemBelow(top,
                                  [&](QQuickItem* item) { return item->objectName() == name && item->isVisible(); });
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("row_daan") != nullptr; }, 5000));
  EXPECT_NE(shown("listHeader"), nullptr);

  // The search leaves one row; the others' delegates stay, pooled.
  QMetaObject::invokeMethod(root, "search", Q_ARG(QVariant, QVariant(QStringLiteral("bert"))));
  harness.settle(100);
  ASSERT_GT(itemsNamed(top, "row_anna") + itemsNamed(top, "label_anna"), 0) << "nothing was pooled";
  for (const char* gone : {"row_anna", "label_anna", "row_cor", "row_daan"}) {
    EXPECT_EQ(shown(gone), nullptr) << gone;
    EXPECT_EQ(harness.find(gone), nullptr) << gone;
  }
  QQuickItem* bert = shown("row_bert");
  ASSERT_NE(bert, nullptr);
  EXPECT_FALSE(testing::heldButNotShown(bert));
  EXPECT_NE(shown("label_bert"), nullptr);
  EXPECT_NE(shown("listHeader"), nullptr);  // not a delegate

  // Cleared again: every row shows, made from the pool.
  QMetaObject::invokeMethod(root, "clearSearch");
  harness.settle(100);
  for (const char* back : {"row_anna", "label_anna", "row_cor", "row_daan"}) EXPECT_NE(shown(back), nullptr) << back;
}

}  // namespace
}  // namespace corvane::app
