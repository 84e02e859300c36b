#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QQuickItem>

#include "shell/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::app {
namespace {

QString fixture(const char* name) {
  QFile file(QStringLiteral(CORVANE_RENDERING_TEST_DATA "/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

std::vector<QQuickItem*> itemsNamed(QQuickItem* item, const QString& name) {
  std::vector<QQuickItem*> found;
  if (item->objectName() == name) found.push_back(item);
  for (QQuickItem* child : item->childItems()) {
    const auto more = itemsNamed(child, name);
    found.insert(found.end(), more.begin(), more.end());
  }
  return found;
}

int countNamed(QQuickItem* item, const QString& name) { return static_cast<int>(itemsNamed(item, name).size()); }

TEST(MarkdownView, RendersTheFixtureAnswerWithoutWarnings) {
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/MarkdownViewPage.qml"),
                               {{"source", fixture("fixture_answer.md")}}, {900, 1250});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle(400);
  QQuickItem* content = harness.window()->contentItem();
  EXPECT_EQ(countNamed(content, "block_heading"), 2);
  EXPECT_EQ(countNamed(content, "block_listItem"), 4);
  EXPECT_EQ(countNamed(content, "block_quote"), 1);
  EXPECT_EQ(countNamed(content, "block_table"), 1);
  EXPECT_EQ(countNamed(content, "block_code"), 1);
  EXPECT_EQ(countNamed(content, "copyCodeButton"), 1);
  EXPECT_EQ(countNamed(content, "block_divider"), 1);
  auto* language = harness.find("codeLanguage");
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->property("text").toString(), "python");
  const QImage shot = harness.screenshot("markdown-view");
  EXPECT_EQ(shot.width(), 900);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// The rich texts the items under `item` show.
QStringList htmlTexts(QQuickItem* item) {
  QStringList texts;
  if (const QVariant html = item->property("html"); html.isValid()) texts << html.toString();
  for (QQuickItem* child : item->childItems()) texts << htmlTexts(child);
  return texts;
}

TEST(MarkdownView, ABlockGrowingInPlaceShowsItsNewText) {
  // A streamed answer's last paragraph grows token by token in the same
  // block; its view must follow, not only the blocks added after it.
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/MarkdownViewPage.qml"),
                               {{"source", QStringLiteral("Hallo")}}, {600, 300});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle();
  root->setProperty("source", QStringLiteral("Hallo wereld"));
  harness.settle();
  const QStringList texts = htmlTexts(harness.window()->contentItem());
  EXPECT_EQ(texts.filter("Hallo wereld").size(), 1) << texts.join(" | ").toStdString();
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST(MarkdownView, ATableStreamingInKeepsTheCellsItShows) {
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  const QString table = QStringLiteral("| Vak | Cijfer |\n|---|---|\n| Wiskunde | 7,5 |\n");
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/MarkdownViewPage.qml"), {{"source", table}}, {600, 400});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle();
  QQuickItem* content = harness.window()->contentItem();
  const auto before = itemsNamed(content, "tableCell");
  ASSERT_EQ(before.size(), 4u);
  std::vector<QPointer<QQuickItem>> cells(before.begin(), before.end());

  // The next row arrives, token by token.
  root->setProperty("source", table + "| Engels | 8");
  harness.settle();
  root->setProperty("source", table + "| Engels | 8,2 |\n");
  harness.settle();
  const auto after = itemsNamed(content, "tableCell");
  EXPECT_EQ(after.size(), 6u);
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_FALSE(cells[i].isNull()) << "cell " << i << " was made again";
  QStringList texts;
  for (QQuickItem* cell : after) texts << htmlTexts(cell);
  EXPECT_EQ(texts.filter("8,2").size(), 1) << texts.join(" | ").toStdString();
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::app
