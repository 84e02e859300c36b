// Qt 6.4's layouts can read a row that a Repeater sitting directly in them
// has just freed, when the Repeater's model changes during a layout pass: a
// crash under a real window system that offscreen tests never see. Every
// view therefore puts such rows in a ColumnRepeater or RowRepeater; this
// test reads every view for the shape and checks what the two keep of a
// layout's sizing.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QTemporaryDir>

#include "testing/view_harness.h"

extern void qml_register_types_Corvane_Ui();

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

// Comments and string contents as blanks, so braces and names in them count for nothing.
std::string masked(const std::string& source) {
  std::string out = source;
  enum { code, line, block, dq, sq } state = code;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = source[i];
    const char next = i + 1 < source.size() ? source[i + 1] : '\0';
    switch (state) {
      case code:
        if (c == '/' && next == '/') state = line, out[i] = ' ';
        else if (c == '/' && next == '*') state = block, out[i] = ' ';
        else if (c == '"') state = dq;
        else if (c == '\'') state = sq;
        break;
      case line:
        if (c == '\n') state = code; else out[i] = ' ';
        break;
      case block:
        if (c == '*' && next == '/') { out[i] = out[i + 1] = ' '; ++i; state = code; }
        else if (c != '\n') out[i] = ' ';
        break;
      case dq:
      case sq:
        if (c == '\\' && i + 1 < source.size()) { out[i] = out[i + 1] = ' '; ++i; }
        else if (c == (state == dq ? '"' : '\'')) state = code;
        else if (c != '\n') out[i] = ' ';
        break;
    }
  }
  return out;
}

// A model that never changes: a number or an array of literals.
bool fixedModel(const std::string& block) {
  static const std::regex model(R"((?:\{|\n|;)\s*model\s*:\s*([^\n;]*))");
  std::smatch match;
  if (!std::regex_search(block, match, model)) return false;
  std::string value = match[1];
  if (value.empty()) return false;
  if (std::isdigit(static_cast<unsigned char>(value[0])) && value.find_first_not_of("0123456789 ") == std::string::npos)
    return true;
  if (value[0] != '[') return false;
  // The array's text up to its close, strings already blank: no names in it.
  int depth = 0;
  const std::size_t start = static_cast<std::size_t>(match.position(1));
  for (std::size_t i = start; i < block.size(); ++i) {
    const char c = block[i];
    if (c == '[') ++depth;
    if (c == ']' && --depth == 0) return true;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return false;
  }
  return false;
}

struct Place {
  std::string file;
  int line;
  std::string parent;
};

std::vector<Place> repeatersInLayouts(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string source = masked(buffer.str());
  static const std::regex token(R"(([A-Za-z_][\w.]*)\s*\{|\{|\})");
  struct Open {
    std::string name;
    std::size_t at;
  };
  std::vector<Open> stack;
  std::vector<Place> found;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), token); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m.str(0) == "}") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    const std::string name = m[1].matched ? m.str(1) : std::string();
    const bool object = !name.empty() && std::isupper(static_cast<unsigned char>(name[0]));
    const auto at = static_cast<std::size_t>(m.position(0));
    if (object && name == "Repeater" && !stack.empty()) {
      const std::string& parent = stack.back().name;
      const std::string shortName = parent.substr(parent.rfind('.') == std::string::npos ? 0 : parent.rfind('.') + 1);
      if (shortName == "ColumnLayout" || shortName == "RowLayout" || shortName == "GridLayout") {
        const std::string block = source.substr(at, 4000);
        if (!fixedModel(block)) {
          const int line = 1 + static_cast<int>(std::count(source.begin(), source.begin() + static_cast<long>(at), '\n'));
          found.push_back({file.string(), line, shortName});
        }
      }
    }
    stack.push_back({object ? name : std::string("#"), at});
  }
  return found;
}

TEST(LayoutRepeaters, NoViewPutsAChangingRepeaterDirectlyInALayout) {
  // A table's cells change in place and grow at its end while an answer
  // streams; its columns need the grid's widest-cell sizing.
  const std::vector<std::string> allowed = {"app/rendering/qml/MarkdownTable.qml"};
  std::vector<std::string> faults;
  int views = 0;
  for (const auto& entry : fs::recursive_directory_iterator(CORVANE_APP_SOURCE_DIR)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".qml") continue;
    ++views;
    for (const auto& place : repeatersInLayouts(entry.path())) {
      const std::string relative = "app/" + fs::relative(place.file, CORVANE_APP_SOURCE_DIR).string();
      if (std::find(allowed.begin(), allowed.end(), relative) != allowed.end()) continue;
      faults.push_back(relative + ":" + std::to_string(place.line) + ": a Repeater directly in a " + place.parent);
    }
  }
  EXPECT_GT(views, 100);
  std::string all;
  for (const auto& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << "use ColumnRepeater or RowRepeater (Corvane.Ui):\n" << all;
}

TEST(LayoutRepeaters, TheScanFindsTheShapeAndPassesFixedModels) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "View.qml";
  std::ofstream(file) << "import QtQuick\nimport QtQuick.Layouts\nColumnLayout {\n"
                         "  // Repeater { model: root.rows }\n"
                         "  Label { text: \"Repeater {\" }\n"
                         "  Repeater { model: root.rows; Label {} }\n"
                         "  Repeater { model: [\"a\", \"b\"]; Label {} }\n"
                         "  Repeater {\n    model: 3\n    Label {}\n  }\n"
                         "  RowLayout { Repeater { model: [root.a, root.b]; Label {} } }\n"
                         "  Column { Repeater { model: root.rows; Label {} } }\n"
                         "}\n";
  const auto found = repeatersInLayouts(file);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].line, 6);
  EXPECT_EQ(found[0].parent, "ColumnLayout");
  EXPECT_EQ(found[1].line, 12);
  EXPECT_EQ(found[1].parent, "RowLayout");
}

// The rows keep what a layout gave them: filling rows the column's width
// less their margins, preferred sizes, alignment, a filling item an even
// share of what the others leave; the model changes without a warning.
TEST(LayoutRepeaters, RowsKeepTheirLayoutSizes) {
  static const bool registered = [] {
    qml_register_types_Corvane_Ui();
    return true;
  }();
  (void)registered;
  QTemporaryDir dir;
  const QString path = dir.filePath("Scene.qml");
  std::ofstream(path.toStdString()) << R"(import QtQuick
import QtQuick.Layouts
import Corvane.Ui
Item {
  width: 400; height: 300
  property var rows: [1, 2]
  ColumnLayout {
    width: parent.width
    ColumnRepeater {
      objectName: "column"
      model: rows
      Item { objectName: "fill" + modelData; Layout.fillWidth: true; Layout.leftMargin: 10; implicitHeight: 20 }
    }
    ColumnRepeater {
      objectName: "sized"
      model: 1
      Item { objectName: "centred"; Layout.preferredWidth: 100; Layout.preferredHeight: 30; Layout.alignment: Qt.AlignHCenter }
    }
    RowLayout {
      Layout.fillWidth: true
      spacing: 0
      RowRepeater {
        Layout.fillWidth: true
        spacing: 0
        model: [50, -1, -1]
        Item { objectName: "cell" + index; Layout.preferredWidth: modelData; Layout.fillWidth: modelData < 0; implicitHeight: 10 }
      }
    }
  }
}
)";
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  harness.engine().addImportPath("qrc:/");
  QObject* root = harness.load(QUrl::fromLocalFile(path), {}, {400, 300});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle(50);
  const auto item = [&](const char* name) { return qobject_cast<QQuickItem*>(harness.find(name)); };
  ASSERT_TRUE(item("fill1") && item("fill2") && item("centred") && item("cell0") && item("cell2"));
  EXPECT_EQ(item("fill1")->width(), 390);
  EXPECT_EQ(item("fill1")->x(), 10);
  EXPECT_EQ(item("fill2")->y(), 25);  // a ColumnLayout's spacing of 5
  EXPECT_EQ(item("centred")->width(), 100);
  EXPECT_EQ(item("centred")->height(), 30);
  EXPECT_EQ(item("centred")->x(), 150);
  EXPECT_EQ(item("cell0")->width(), 50);
  EXPECT_EQ(item("cell2")->width(), 175);
  EXPECT_EQ(item("cell2")->x(), 225);

  root->setProperty("rows", QVariantList{1, 2, 3});
  harness.settle(30);
  EXPECT_EQ(harness.find("column")->property("count").toInt(), 3);
  root->setProperty("rows", QVariantList{});
  harness.settle(30);
  EXPECT_FALSE(item("column")->isVisible());  // no gap where no rows are
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// Wrapped lines in a card sized to its content, the cards themselves rows:
// the lines get the card's width and the card grows to hold them (a column
// does not place a row without a width, so filling rows start at their own).
TEST(LayoutRepeaters, NestedRowsInACardGetTheirWidthAndHeight) {
  static const bool registered = [] {
    qml_register_types_Corvane_Ui();
    return true;
  }();
  (void)registered;
  QTemporaryDir dir;
  const QString path = dir.filePath("Cards.qml");
  std::ofstream(path.toStdString()) << R"(import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui
Item {
  width: 600; height: 600
  property var cards: []
  ColumnLayout {
    width: parent.width
    ColumnRepeater {
      model: cards
      delegate: Rectangle {
        required property var modelData
        required property int index
        objectName: "card" + index
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + 24
        ColumnLayout {
          id: inner
          x: 12; y: 12; width: parent.width - 24
          ColumnLayout {
            Layout.fillWidth: true
            ColumnRepeater {
              model: modelData
              delegate: Label { required property var modelData; objectName: "line_" + modelData; Layout.fillWidth: true; text: modelData; wrapMode: Text.Wrap }
            }
          }
        }
      }
    }
  }
}
)";
  testing::ViewHarness harness;
  harness.engine().addImportPath("qrc:/");
  QObject* root = harness.load(QUrl::fromLocalFile(path), {}, {600, 600});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  root->setProperty("cards", QVariantList{QStringList{"a", "b", "c"}});
  harness.settle(50);
  root->setProperty("cards", QVariantList{QStringList{"a", "b", "c"}, QStringList{"d", "e", "f", "g"}});
  harness.settle(80);
  const auto item = [&](const char* name) { return qobject_cast<QQuickItem*>(harness.find(name)); };
  ASSERT_TRUE(item("card0") && item("card1") && item("line_g"));
  EXPECT_EQ(item("line_g")->width(), 576);
  EXPECT_GT(item("line_g")->y(), 3 * item("line_d")->height());
  EXPECT_GT(item("card1")->height(), item("card0")->height());
  EXPECT_GT(item("card0")->height(), 3 * item("line_a")->height());
}

}  // namespace
}  // namespace corvane::app
