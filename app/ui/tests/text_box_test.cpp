// TextBox: a multi-line field drawn in a TextField's box, so on a white sheet
// it shows where to click and type; focus thickens and colours the border
// like a TextField's; inside a ScrollView the box frames the visible field.
#include <fstream>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>

#include "testing/view_harness.h"

extern void qml_register_types_Corvane_Ui();

namespace corvane::app {
namespace {

QQuickItem* backgroundOf(QObject* control) {
  return control ? control->property("background").value<QQuickItem*>() : nullptr;
}

QObject* borderOf(QQuickItem* background) {
  return background ? background->property("border").value<QObject*>() : nullptr;
}

class TextBoxTest : public ::testing::Test {
 protected:
  TextBoxTest() {
    static const bool registered = [] {
      qml_register_types_Corvane_Ui();
      return true;
    }();
    (void)registered;
  }

  QObject* load() {
    const QString path = dir.filePath("Sheet.qml");
    std::ofstream(path.toStdString()) << R"(import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
Rectangle {
  width: 420; height: 420
  color: "white"
  ColumnLayout {
    x: 20; y: 20; width: 380
    spacing: 12
    TextField { objectName: "line"; Layout.fillWidth: true }
    TextBox { objectName: "box"; Layout.fillWidth: true; Layout.preferredHeight: 90; wrapMode: TextEdit.Wrap }
    ScrollView {
      objectName: "scroller"
      Layout.fillWidth: true
      Layout.preferredHeight: 100
      TextBox {
        objectName: "scrolledBox"
        wrapMode: TextEdit.Wrap
        text: Array(40).fill("Een regel tekst").join("\n")
      }
    }
  }
}
)";
    harness.engine().addImportPath("qrc:/");
    QObject* root = harness.load(QUrl::fromLocalFile(path), {}, {420, 420});
    harness.settle(80);
    return root;
  }

  QQuickItem* item(const char* name) { return qobject_cast<QQuickItem*>(harness.find(name)); }

  QTemporaryDir dir;
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
};

TEST_F(TextBoxTest, DrawsATextFieldsBoxThatShowsOnAWhiteSheet) {
  QObject* root = load();
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  QQuickItem* box = item("box");
  QQuickItem* line = item("line");
  ASSERT_TRUE(box && line);
  QQuickItem* frame = backgroundOf(box);
  QQuickItem* lineFrame = backgroundOf(line);
  ASSERT_NE(frame, nullptr) << "the field has no background";
  ASSERT_NE(lineFrame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->width(), box->width());
  EXPECT_EQ(frame->height(), box->height());
  EXPECT_EQ(box->height(), 90);

  // The same fill and border as the one-line field beside it.
  ASSERT_TRUE(borderOf(frame) && borderOf(lineFrame));
  EXPECT_EQ(frame->property("color").value<QColor>(), lineFrame->property("color").value<QColor>());
  EXPECT_EQ(borderOf(frame)->property("width").toReal(), 1.0);
  EXPECT_EQ(borderOf(frame)->property("color").value<QColor>(), borderOf(lineFrame)->property("color").value<QColor>());
  EXPECT_NE(borderOf(frame)->property("color").value<QColor>(), QColor(Qt::white));
  // Text starts inside the box, as in a TextField.
  EXPECT_EQ(box->property("leftPadding").toReal(), line->property("leftPadding").toReal());
  EXPECT_EQ(box->property("topPadding").toReal(), line->property("topPadding").toReal());

  // On screen: the box's left edge is drawn, the sheet around it is white.
  const QImage image = harness.screenshot("text-box");
  const QPointF edge = box->mapToScene({0, box->height() / 2});
  const QColor drawn = image.pixelColor(static_cast<int>(edge.x()), static_cast<int>(edge.y()));
  const QColor outside = image.pixelColor(static_cast<int>(edge.x()) - 4, static_cast<int>(edge.y()));
  EXPECT_EQ(outside, QColor(Qt::white));
  EXPECT_NE(drawn, QColor(Qt::white)) << "the box's edge does not show";
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(TextBoxTest, FocusThickensAndColoursTheBorderAndLeavingUndoesIt) {
  QObject* root = load();
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  ASSERT_TRUE(harness.activate());
  QQuickItem* box = item("box");
  QQuickItem* line = item("line");
  ASSERT_TRUE(box && line);
  QObject* border = borderOf(backgroundOf(box));
  QObject* lineBorder = borderOf(backgroundOf(line));
  ASSERT_TRUE(border && lineBorder);
  const QColor resting = border->property("color").value<QColor>();

  box->forceActiveFocus();
  harness.settle(30);
  ASSERT_TRUE(box->hasActiveFocus());
  EXPECT_EQ(border->property("width").toReal(), 2.0);
  EXPECT_NE(border->property("color").value<QColor>(), resting);
  harness.screenshot("text-box-focused");

  // The focused one-line field shows the same border the box showed.
  const QColor focused = border->property("color").value<QColor>();
  line->forceActiveFocus();
  harness.settle(30);
  EXPECT_EQ(border->property("width").toReal(), 1.0);
  EXPECT_EQ(border->property("color").value<QColor>(), resting);
  EXPECT_EQ(lineBorder->property("width").toReal(), 2.0);
  EXPECT_EQ(lineBorder->property("color").value<QColor>(), focused);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST_F(TextBoxTest, InAScrollViewTheBoxFramesTheVisibleFieldNotTheWholeText) {
  QObject* root = load();
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  QQuickItem* scroller = item("scroller");
  QQuickItem* box = item("scrolledBox");
  ASSERT_TRUE(scroller && box);
  QQuickItem* frame = backgroundOf(box);
  ASSERT_NE(frame, nullptr);
  ASSERT_GT(box->height(), 3 * scroller->height());  // the text is longer than the view
  EXPECT_TRUE(frame->isVisible());
  const QPointF topLeft = frame->mapToItem(scroller, {0, 0});
  EXPECT_EQ(topLeft, QPointF(0, 0));
  EXPECT_EQ(frame->width(), scroller->width());
  EXPECT_EQ(frame->height(), scroller->height());

  // It stays put while the text scrolls under it.
  auto* flickable = box->parentItem() ? box->parentItem()->parentItem() : nullptr;
  ASSERT_NE(flickable, nullptr);
  ASSERT_TRUE(flickable->setProperty("contentY", 200));
  harness.settle(30);
  EXPECT_EQ(frame->mapToItem(scroller, {0, 0}), QPointF(0, 0));
  EXPECT_EQ(frame->height(), scroller->height());
  harness.screenshot("text-box-scrolled");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::app
