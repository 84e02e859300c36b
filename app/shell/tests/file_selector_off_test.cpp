// The application engine without its file selector.
#include "shell/file_selector_off.h"

#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickItem>

namespace corvane::app {
namespace {

constexpr char kItem[] = "import QtQuick\nItem { objectName: \"loaded\" }\n";

// The engine makes its file selector with its first load: a removal before
// it finds nothing, which is why the window's load is watched.
TEST(FileSelectorOffTest, TheFirstLoadMakesTheSelectorAndTheWatchTakesItOff) {
  {
    QQmlApplicationEngine engine;
    removeUrlInterceptors(engine);
    engine.loadData(kItem);
    EXPECT_EQ(engine.urlInterceptors().size(), 1) << "the engine no longer makes its selector at its first load";
  }
  QQmlApplicationEngine engine;
  {
    const FileSelectorOff off(engine);
    engine.loadData(kItem);
    EXPECT_TRUE(engine.urlInterceptors().isEmpty()) << "taken off during the load, not after it";
  }
  ASSERT_EQ(engine.rootObjects().size(), 1);
  EXPECT_EQ(engine.rootObjects().constFirst()->objectName(), QStringLiteral("loaded"));
  // A later load finds none either.
  engine.loadData(kItem);
  EXPECT_TRUE(engine.urlInterceptors().isEmpty());
  EXPECT_EQ(engine.rootObjects().size(), 2);
}

}  // namespace
}  // namespace corvane::app
