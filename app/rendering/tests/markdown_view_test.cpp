#include <gtest/gtest.h>

#include <QFile>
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

int countNamed(QQuickItem* item, const QString& name) {
  int count = item->objectName() == name ? 1 : 0;
  for (QQuickItem* child : item->childItems()) count += countNamed(child, name);
  return count;
}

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

}  // namespace
}  // namespace corvane::app
