// The fonts loaded while the GUI thread waits for the QML loader thread.
#include "shell/font_warmup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include "corvane/testing/temp_dir.h"

namespace corvane::app {
namespace {

std::vector<WarmFont> manyFonts(int count) {
  std::vector<WarmFont> fonts;
  // Sizes 8 to 407 in each of nine weights: no two alike, none huge.
  static constexpr QFont::Weight kWeights[] = {QFont::Thin,   QFont::ExtraLight, QFont::Light,
                                               QFont::Normal, QFont::Medium,     QFont::DemiBold,
                                               QFont::Bold,   QFont::ExtraBold,  QFont::Black};
  for (int i = 0; i < count; ++i) fonts.push_back({8 + i % 400, kWeights[(i / 400) % 9]});
  return fonts;
}

TEST(FontWarmupTest, TheLoaderThreadGoesOnWhileTheFontsLoad) {
  // The loader thread calls this thread for the style's plugin and to hand
  // over the compiled file. Were those calls left until the fonts are all
  // loaded, the file would still be loading after the last of them.
  corvane::testing::TempDir temp;
  const auto file = temp.path() / "View.qml";
  std::ofstream(file) << "import QtQuick\nimport QtQuick.Controls.Basic\nItem { Button { text: \"Send\" } }\n";
  QQmlEngine engine;
  QQmlComponent view(&engine, QUrl::fromLocalFile(QString::fromStdString(file.string())), QQmlComponent::Asynchronous);
  ASSERT_TRUE(view.isLoading());

  // Many more fonts than the file needs on a quiet machine: the loop ends
  // with the loading, so only a loaded machine goes through more of them.
  const std::vector<WarmFont> fonts = manyFonts(3600);
  const int loaded = warmFonts(fonts, [&view] { return view.isLoading(); });

  EXPECT_TRUE(view.isReady()) << view.errorString().toStdString();
  EXPECT_LT(loaded, static_cast<int>(fonts.size()));
}

TEST(FontWarmupTest, LoadsNothingOnceNothingIsPending) {
  const std::vector<WarmFont> fonts = manyFonts(3);
  EXPECT_EQ(warmFonts(fonts, [] { return false; }), 0);
  int asked = 0;
  EXPECT_EQ(warmFonts(fonts, [&asked] { return ++asked <= 2; }), 2);
}

TEST(FontWarmupTest, TheFontsAreTheApplicationFontAtTheirSizeAndWeight) {
  const QFont own = applicationFont({0, QFont::Normal});
  EXPECT_EQ(own, QGuiApplication::font());
  const QFont title = applicationFont({22, QFont::Bold});
  EXPECT_EQ(title.family(), QGuiApplication::font().family());
  EXPECT_EQ(title.pixelSize(), 22);
  EXPECT_EQ(title.weight(), QFont::Bold);
}

}  // namespace
}  // namespace corvane::app
