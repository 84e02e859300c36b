// TextBox: a multi-line field drawn in a TextField's box, so on a white sheet
// it shows where to click and type; focus thickens and colours the border
// like a TextField's; inside a ScrollView the box frames the visible field.
// Every view is read for an editable TextArea that draws no box.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>

#include "testing/view_harness.h"

// Registers the types of the QML module Corvane.Ui. It is declared outside the namespaces because
// the same declaration inside them would name a different function, which nothing defines.
extern void qml_register_types_Corvane_Ui();

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

// The QML text with comments and string contents blanked, so braces and
// words in them count for nothing.
std::string codeOnly(const std::string& source) {
  // Characters are overwritten with spaces, never added or removed, so an offset in the result is
  // the same offset in the source. Decisions read the source, not the partly blanked copy.
  std::string out = source;
  char quote = 0;
  bool lineComment = false, blockComment = false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = source[i];
    const char next = i + 1 < source.size() ? source[i + 1] : '\0';
    if (lineComment) {
      // The newline that ends a line comment is kept, since the scan counts newlines to name a
      // line.
      if (c == '\n') lineComment = false; else out[i] = ' ';
    } else if (blockComment) {
      // Both characters of the closing pair are passed at once; otherwise its slash, followed by
      // another slash, would open a line comment.
      if (c == '*' && next == '/') { out[i] = out[i + 1] = ' '; ++i; blockComment = false; }
      else if (c != '\n') out[i] = ' ';
    } else if (quote != 0) {
      // An escape is passed as a pair, so the quote in \" does not end the string.
      if (c == '\\' && i + 1 < source.size()) { out[i] = out[i + 1] = ' '; ++i; }
      else if (c == quote) quote = 0;
      else if (c != '\n') out[i] = ' ';
    } else if (c == '/' && next == '/') {
      lineComment = true, out[i] = ' ';
    } else if (c == '/' && next == '*') {
      blockComment = true, out[i] = ' ';
    } else if (c == '"' || c == '\'') {
      // The quote marks themselves stay; only what stands between them is blanked.
      quote = c;
    }
  }
  return out;
}

// Lines of the TextAreas in `file` that can be edited and draw no
// background: invisible on a white sheet.
std::vector<int> unframedTextAreas(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string source = codeOnly(buffer.str());
  // The character before the name may be neither a word character nor a dot, so "T.TextArea {" and
  // "MyTextArea {" do not match.
  static const std::regex opening(R"((?:^|[^\w.])TextArea\s*\{)");
  // Only the literal true counts as read-only. A bound value such as "readOnly: root.locked" can
  // turn false, so that field still needs a box.
  static const std::regex readOnly(R"((?:\{|\n|;)\s*readOnly\s*:\s*true\b)");
  static const std::regex background(R"((?:\{|\n|;)\s*background\s*:)");
  std::vector<int> found;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), opening); it != std::sregex_iterator(); ++it) {
    // The match may begin with the character before the name, but it ends with the brace, so the
    // brace's offset is reckoned from the end.
    const auto open = static_cast<std::size_t>(it->position(0) + it->length(0)) - 1;
    // The block's own lines, without the blocks of the items inside it.
    std::string own;
    int depth = 0;
    for (std::size_t i = open; i < source.size(); ++i) {
      if (source[i] == '{') ++depth;
      // Depth goes up before this line and down after it, so the block's own closing brace is
      // still taken at depth 1. Of an inner block only the opening brace is kept: "{ Label {
      // readOnly: true } }" gives "{ Label { }", and the label's readOnly does not excuse the
      // TextArea.
      if (depth == 1 || (depth == 2 && source[i] == '{')) own += source[i];
      if (source[i] == '}' && --depth == 0) break;
    }
    if (std::regex_search(own, readOnly) || std::regex_search(own, background)) continue;
    // Newlines before the brace plus one: a brace on the first line has none before it and gives
    // 1.
    found.push_back(1 + static_cast<int>(std::count(source.begin(), source.begin() + static_cast<long>(open), '\n')));
  }
  return found;
}

// Gives null for a null control and for one without a background, so the result can go straight
// into borderOf, which passes null on too.
QQuickItem* backgroundOf(QObject* control) {
  return control ? control->property("background").value<QQuickItem*>() : nullptr;
}

// A Rectangle's border is an object of its own. It is handled as a plain QObject and read by
// property name, since its class is not in Qt's public headers.
QObject* borderOf(QQuickItem* background) {
  return background ? background->property("border").value<QObject*>() : nullptr;
}

class TextBoxTest : public ::testing::Test {
 protected:
  TextBoxTest() {
    // The fixture is built anew for each test, but a static local is initialised once, so the
    // types are registered a single time and before any load.
    static const bool registered = [] {
      qml_register_types_Corvane_Ui();
      return true;
    }();
    (void)registered;
  }

  QObject* load() {
    const QString path = dir.filePath("Sheet.qml");
    // The stream is a temporary: it is closed at the end of this statement, so the whole text is
    // on disk before the engine reads it.
    std::ofstream(path.toStdString()) << R"(import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
Rectangle {
  width: 420; height: 420
  color: "white"
  property real scrollerHeight: 100
  ColumnLayout {
    x: 20; y: 20; width: 380
    spacing: 12
    TextField { objectName: "line"; Layout.fillWidth: true }
    TextBox { objectName: "box"; Layout.fillWidth: true; Layout.preferredHeight: 90; wrapMode: TextEdit.Wrap }
    ScrollView {
      objectName: "scroller"
      Layout.fillWidth: true
      Layout.preferredHeight: scrollerHeight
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
    // Layouts place their items after the load, so sizes and positions are read only once the view
    // has settled.
    harness.settle(80);
    return root;
  }

  // An object that is no QQuickItem becomes null here, so the tests assert on the result before
  // using it.
  QQuickItem* item(const char* name) { return qobject_cast<QQuickItem*>(harness.find(name)); }

  // Members are destroyed in reverse order: the harness goes first, while the warning collector
  // and the folder with the loaded file still exist.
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
  // 90 is the preferred height given in the QML, so the frame is compared with a box that really
  // got its size.
  EXPECT_EQ(box->height(), 90);

  // The same fill and border as the one-line field beside it.
  ASSERT_TRUE(borderOf(frame) && borderOf(lineFrame));
  EXPECT_EQ(frame->property("color").value<QColor>(), lineFrame->property("color").value<QColor>());
  EXPECT_EQ(borderOf(frame)->property("width").toReal(), 1.0);
  EXPECT_EQ(borderOf(frame)->property("color").value<QColor>(), borderOf(lineFrame)->property("color").value<QColor>());
  // Two white borders would pass the comparison above and still be invisible on the sheet.
  EXPECT_NE(borderOf(frame)->property("color").value<QColor>(), QColor(Qt::white));
  // Text starts inside the box, as in a TextField.
  EXPECT_EQ(box->property("leftPadding").toReal(), line->property("leftPadding").toReal());
  EXPECT_EQ(box->property("topPadding").toReal(), line->property("topPadding").toReal());

  // On screen: the box's left edge is drawn, the sheet around it is white.
  const QImage image = harness.screenshot("text-box");
  // Taken halfway down the left edge. The layout starts at x 20, so the edge is read in column 20
  // and the sheet four pixels to the left, in column 16.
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
  // Read before the box gets focus, as the value the border has to return to.
  const QColor resting = border->property("color").value<QColor>();

  box->forceActiveFocus();
  harness.settle(30);
  ASSERT_TRUE(box->hasActiveFocus());
  EXPECT_EQ(border->property("width").toReal(), 2.0);
  EXPECT_NE(border->property("color").value<QColor>(), resting);
  harness.screenshot("text-box-focused");

  // The focused one-line field shows the same border the box showed.
  const QColor focused = border->property("color").value<QColor>();
  // One item at a time holds the active focus, so giving it to the line also takes it from the
  // box: one step checks both the box's return and the line's change.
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
  // Without text much taller than the view, here above 300 for a view of 100, a frame around the
  // whole text could not be told from one around the view.
  ASSERT_GT(box->height(), 3 * scroller->height());  // the text is longer than the view
  EXPECT_TRUE(frame->isVisible());
  const QPointF topLeft = frame->mapToItem(scroller, {0, 0});
  EXPECT_EQ(topLeft, QPointF(0, 0));
  EXPECT_EQ(frame->width(), scroller->width());
  EXPECT_EQ(frame->height(), scroller->height());

  // It stays put while the text scrolls under it.
  auto* flickable = box->parentItem() ? box->parentItem()->parentItem() : nullptr;
  // The field lies in the Flickable's content item, so the Flickable is its grandparent.
  ASSERT_NE(flickable, nullptr);
  // setProperty returns false for a property the object does not declare, so this also proves that
  // the grandparent can scroll.
  ASSERT_TRUE(flickable->setProperty("contentY", 200));
  harness.settle(30);
  // The text has moved up by 200; a frame that moved along would now be at (0, -200).
  EXPECT_EQ(frame->mapToItem(scroller, {0, 0}), QPointF(0, 0));
  EXPECT_EQ(frame->height(), scroller->height());
  harness.screenshot("text-box-scrolled");

  // And follows the view when the view grows or shrinks.
  for (const int height : {160, 60}) {
    // The ScrollView's preferred height is bound to this property, which starts at 100: 160 makes
    // the view grow and 60 makes it shrink.
    root->setProperty("scrollerHeight", height);
    harness.settle(30);
    EXPECT_EQ(scroller->height(), height);
    EXPECT_EQ(frame->height(), scroller->height()) << height;
    EXPECT_EQ(frame->width(), scroller->width()) << height;
  }
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST(TextBoxViews, NoViewHasAnEditableTextAreaWithoutABox) {
  // Read-only text and fields drawing their own frame (the composer's input
  // in its card) pass.
  std::vector<std::string> faults;
  int views = 0;
  for (const auto& entry : fs::recursive_directory_iterator(CORVANE_APP_SOURCE_DIR)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".qml") continue;
    ++views;
    const std::string relative = "app/" + fs::relative(entry.path(), CORVANE_APP_SOURCE_DIR).string();
    for (const int line : unframedTextAreas(entry.path())) faults.push_back(relative + ":" + std::to_string(line));
  }
  // A wrong or empty folder would yield no faults and pass; the count of views read rules that
  // out.
  EXPECT_GT(views, 100);
  std::string all;
  for (const auto& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << "an editable TextArea without a background; use TextBox (Corvane.Ui):\n" << all;
}

TEST(TextBoxViews, TheScanFindsUnframedFieldsAndPassesFramedAndReadOnlyOnes) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "View.qml";
  // The numbers expected below are lines of this text, so adding or removing a line here shifts
  // them.
  std::ofstream(file) << "import QtQuick\nimport QtQuick.Controls.Basic\nColumn {\n"
                         "  // TextArea { }\n"
                         "  Label { text: \"TextArea {\" }\n"
                         "  TextArea { text: \"a\" }\n"
                         "  TextArea { readOnly: true }\n"
                         "  TextArea {\n    background: Rectangle { border.width: 1 }\n  }\n"
                         "  TextArea {\n    Label { readOnly: true }\n    Item { background: null }\n  }\n"
                         "  TextBox { }\n"
                         "  T.TextArea { }\n"
                         "  TextArea { readOnly: root.locked }\n"
                         "}\n";
  const auto found = unframedTextAreas(file);
  EXPECT_EQ(found, (std::vector<int>{6, 11, 17}));
}

}  // namespace
}  // namespace corvane::app
