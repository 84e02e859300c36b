/*
 * Tests the model that shows several answers to one prompt as sections that fold open and shut,
 * and its view. setAnswers takes the answers and the file names they belong to; toggle, copy and
 * exportAs then work on a section by its index. The view test opens a section with an empty answer
 * and expects no QML warning.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "rendering/repeated_answers_model.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::rendering {
namespace {

TEST(RepeatedAnswers, SectionsTitlesAndActions) {
  RepeatedAnswersModel model;
  // The title drops the folder and the id before the underscore, leaving "a.pdf". The third answer
  // has no file name, so its title is numbered from 1 and ends in 3.
  model.setAnswers({"# Summary A", "", "Third"}, {"docs/0a1b2c3d-0000-4000-8000-123456789abc_a.pdf", "b.docx"});
  QVariantList sections = model.sections();
  ASSERT_EQ(sections.size(), 3);
  EXPECT_EQ(sections[0].toMap()["title"], "a.pdf");
  EXPECT_TRUE(sections[0].toMap()["open"].toBool());
  EXPECT_FALSE(sections[1].toMap()["open"].toBool());
  EXPECT_TRUE(sections[2].toMap()["title"].toString().endsWith(" 3"));
  // Sections fold independently: opening the third does not close the first, which takes a toggle
  // of its own.
  model.toggle(2);
  model.toggle(0);
  sections = model.sections();
  EXPECT_FALSE(sections[0].toMap()["open"].toBool());
  EXPECT_TRUE(sections[2].toMap()["open"].toBool());

  model.copy(0);
  // The copy keeps the Markdown mark that the suggested file name below drops.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "# Summary A");
  QSignalSpy exports(&model, &RepeatedAnswersModel::exportRequested);
  model.exportAs(0, "pdf");
  // An index past the last section is ignored, so the count stays at 1.
  model.exportAs(7, "pdf");
  ASSERT_EQ(exports.count(), 1);
  EXPECT_EQ(exports[0][2].toString(), "Summary A.pdf");
}

TEST(RepeatedAnswers, ViewLoads) {
  RepeatedAnswersModel model;
  model.setAnswers({"**One**", ""}, {"a.pdf"});
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  app::registerQmlModules(harness.engine());
  ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Rendering/RepeatedAnswersView.qml"),
                         {{"answers", QVariant::fromValue<QObject*>(&model)}}, {600, 300}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  // Section 1 starts closed, so this opens it and makes the view draw its empty answer.
  model.toggle(1);
  harness.settle(50);
  EXPECT_NE(harness.find("answerSection"), nullptr);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::rendering
