#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <fstream>
#include <thread>
#include <vector>

#include "testing/view_harness.h"
#include "ui/icon_map.h"

void qml_register_types_Corvane_Ui();

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

// A theme folder holding one icon: a black square, so the tint is visible.
class IconMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvane-icons-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "actions");
    std::ofstream(root_ / "actions/edit-copy-symbolic.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
           R"(<rect x="0" y="0" width="16" height="16" fill="#2e3436"/></svg>)";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

struct SymbolCase {
  const char* symbol;
  bool themed;  // drawn from the theme folder above
  const char* glyph;
};

class IconMapSymbols : public IconMapTest, public ::testing::WithParamInterface<SymbolCase> {};

TEST_P(IconMapSymbols, FileOrGlyph) {
  const IconMap map(root_);
  const auto file = map.file(GetParam().symbol);
  EXPECT_EQ(file.has_value(), GetParam().themed);
  if (file) {
    EXPECT_EQ(*file, root_ / "actions/edit-copy-symbolic.svg");
  }
  EXPECT_EQ(map.glyph(GetParam().symbol), GetParam().glyph);
}

INSTANTIATE_TEST_SUITE_P(Cases, IconMapSymbols,
                         ::testing::Values(SymbolCase{"doc.on.doc", true, "\u29C9"},
                                         // Named but not in this theme folder.
                                         SymbolCase{"checkmark", false, "\u2713"},
                                         // Not a symbol of the map at all.
                                         SymbolCase{"no.such.symbol", false, "\u25A1"},
                                         SymbolCase{"", false, "\u25A1"}));

TEST(IconMap, EverySymbolIsInTheInstalledTheme) {
  const IconMap map;
  std::error_code error;
  if (!fs::is_directory(map.themeRoot(), error)) GTEST_SKIP() << "adwaita-icon-theme is not installed";
  for (const IconEntry& entry : IconMap::entries()) {
    EXPECT_TRUE(map.file(entry.symbol).has_value()) << entry.symbol << " -> " << entry.themeFile;
    EXPECT_FALSE(entry.glyph.empty()) << entry.symbol;
  }
}

TEST_F(IconMapTest, ProviderDrawsTheShapeInTheAskedColour) {
  IconImageProvider provider{IconMap(root_)};
  QSize size;
  const QImage image = provider.requestImage("doc.on.doc?color=%23ff0000", &size, QSize(24, 24));
  EXPECT_EQ(size, QSize(24, 24));
  EXPECT_EQ(image.pixelColor(12, 12), QColor(255, 0, 0));
  // An unknown symbol is an empty (transparent) image of the size, not a failure.
  const QImage empty = provider.requestImage("nothing", &size, QSize());
  EXPECT_EQ(size, QSize(16, 16));
  EXPECT_EQ(empty.pixelColor(8, 8).alpha(), 0);
}

// The provider keeps each file's shape per size: colours and sizes asked
// one after the other each get their own, and an image handed out keeps
// its colour when the next colour of the same shape is asked for.
TEST_F(IconMapTest, ProviderKeepsEveryColourAndSizeApart) {
  IconImageProvider provider{IconMap(root_)};
  struct Ask {
    const char* color;
    int side;
    QColor expected;
  };
  const std::vector<Ask> asks{{"%23ff0000", 24, QColor(255, 0, 0)},
                              {"%230000ff", 24, QColor(0, 0, 255)},
                              {"%2300ff00", 16, QColor(0, 255, 0)},
                              {"%23ff0000", 24, QColor(255, 0, 0)}};
  std::vector<QImage> handedOut;
  for (const Ask& ask : asks) {
    QSize size;
    handedOut.push_back(provider.requestImage(QString("doc.on.doc?color=") + ask.color, &size, QSize(ask.side, ask.side)));
    EXPECT_EQ(size, QSize(ask.side, ask.side));
  }
  for (std::size_t i = 0; i < asks.size(); ++i) {
    EXPECT_EQ(handedOut[i].size(), QSize(asks[i].side, asks[i].side)) << i;
    EXPECT_EQ(handedOut[i].pixelColor(asks[i].side / 2, asks[i].side / 2), asks[i].expected) << i;
  }
  // A file that is not a drawing gives an empty image, also when asked again.
  std::ofstream(root_ / "actions/edit-copy-symbolic.svg", std::ios::trunc) << "not svg";
  IconImageProvider broken{IconMap(root_)};
  for (int round = 0; round < 2; ++round) {
    QSize size;
    const QImage image = broken.requestImage("doc.on.doc?color=%23ff0000", &size, QSize(20, 20));
    EXPECT_EQ(size, QSize(20, 20));
    EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
  }
}

// The start draws the first frame's shapes on a thread of its own while the
// window asks for them: what it cannot draw is skipped, and every image
// handed out meanwhile, on either thread, is the shape in its colour.
TEST_F(IconMapTest, WarmedShapesServeEveryProvider) {
  const IconMap map(root_);
  const std::vector<WarmIcon> icons{{"doc.on.doc", 28}, {"checkmark", 16}, {"no.such.symbol", 16}, {"doc.on.doc", 30}};
  int warmed = -1;
  std::thread warm([&] { warmed = warmIcons(map, icons); });
  IconImageProvider provider{IconMap(root_)};
  std::vector<QImage> meanwhile;
  for (int side : {28, 30, 28}) {
    QSize size;
    meanwhile.push_back(provider.requestImage("doc.on.doc?color=%230000ff", &size, QSize(side, side)));
  }
  warm.join();
  EXPECT_EQ(warmed, 2);  // the two sizes of the one symbol the theme folder draws
  for (const QImage& image : meanwhile) EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 0, 255));
  QSize size;
  const QImage after = IconImageProvider{IconMap(root_)}.requestImage("doc.on.doc?color=%23ff0000", &size, QSize(28, 28));
  EXPECT_EQ(size, QSize(28, 28));
  EXPECT_EQ(after.pixelColor(14, 14), QColor(255, 0, 0));
  EXPECT_EQ(warmIcons(IconMap(root_ / "missing"), icons), 0);
}

TEST_F(IconMapTest, BridgeGivesNoSourceWithoutTheFile) {
  const IconsBridge bridge{IconMap(root_)};
  const QUrl url = bridge.source("doc.on.doc", QColor("#112233"));
  EXPECT_EQ(url.scheme(), "image");
  EXPECT_EQ(url.host(), IconsBridge::kProviderId);
  EXPECT_TRUE(url.toString().contains("doc.on.doc"));
  EXPECT_TRUE(bridge.source("checkmark", Qt::black).isEmpty());
  EXPECT_EQ(bridge.glyph("checkmark"), QString::fromUtf8("\u2713"));
}

// The component shows the theme's drawing, or the glyph when the theme is
// missing; both without a QML warning.
class IconView : public IconMapTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IconView, ShowsImageOrGlyph) {
  static const bool registered = [] {
    qml_register_types_Corvane_Ui();
    return true;
  }();
  (void)registered;
  const bool themed = GetParam();
  IconsBridge::setThemeRoot(themed ? root_ : root_ / "missing");
  {
    app::testing::WarningCollector warnings;
    app::testing::ViewHarness harness;
    harness.engine().addImportPath("qrc:/");
    QObject* root = harness.load(QUrl("qrc:/Corvane/Ui/Icon.qml"), {{"name", "doc.on.doc"}, {"size", 32}}, {40, 40});
    ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
    harness.settle(50);
    auto* image = qobject_cast<QQuickItem*>(harness.find("iconImage"));
    auto* glyph = qobject_cast<QQuickItem*>(harness.find("iconGlyph"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->isVisible(), themed);
    // A drawn icon makes no glyph at all (a hidden one still loaded its
    // font, and a glyph the font lacks sent the layout through the fallback
    // fonts); without the theme the glyph shows, centred in the icon.
    if (themed) {
      EXPECT_EQ(glyph, nullptr);
    } else {
      ASSERT_NE(glyph, nullptr);
      EXPECT_TRUE(glyph->isVisible());
      EXPECT_EQ(glyph->property("text").toString(), QString::fromUtf8("\u29C9"));
      auto* icon = qobject_cast<QQuickItem*>(root);
      ASSERT_NE(icon, nullptr);
      const QPointF centre = glyph->mapToItem(icon, glyph->boundingRect().center());
      EXPECT_NEAR(centre.x(), icon->width() / 2, 1.0);
      EXPECT_NEAR(centre.y(), icon->height() / 2, 1.0);
    }
    const QImage shot = harness.screenshot(themed ? "icon-themed" : "icon-fallback");
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
  }
  IconsBridge::setThemeRoot(IconMap::defaultThemeRoot());
}

INSTANTIATE_TEST_SUITE_P(Theme, IconView, ::testing::Values(true, false));

}  // namespace
}  // namespace corvane::app
