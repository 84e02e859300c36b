/*
 * Loads the shell's root QML from the application's resources and fails on a load error, a missing
 * welcome item, a window of the wrong width or a collected warning.
 */
#include <gtest/gtest.h>

#include "shell/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::app {
namespace {

TEST(MainView, LoadsWithoutWarningsAndShowsTheWindow) {
  // Declared before the harness, so it is there when the engine loads and outlives it.
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  QObject* root = harness.load(QUrl("qrc:/Corvane/Shell/Main.qml"));
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  ASSERT_NE(harness.find("welcome"), nullptr);
  const QImage shot = harness.screenshot("main-window");
  EXPECT_EQ(shot.width(), 1100);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::app
