/*
 * Checks the path from a formula's LaTeX to an image, and the cache in front of it. The renderer
 * tests either pass SVG straight to the drawing step or use a fake typesetter that counts its
 * calls, so a cache hit shows as a count that stays put. The MathJax tests run the real
 * typesetter, and the one that needs a working engine is skipped where the program or bundle is
 * absent. Failure at any stage is an empty result the caller can test.
 */
#include <gtest/gtest.h>

#include <string>

#include "formula_svg.h"
#include "rendering/math_renderer.h"
#include "rendering/mathjax_process.h"

namespace corvane::rendering {
namespace {

using fixture::kSvg;

class FakeTypesetter : public MathTypesetter {
 public:
  // The renderer takes ownership of the typesetter, so the count lives with the caller and must
  // outlive the renderer.
  explicit FakeTypesetter(int& calls) : calls_(calls) {}
  std::optional<std::string> typeset(const std::string& latex, bool) override {
    ++calls_;
    if (latex == "bad") return std::nullopt;
    // Typesetting succeeds here, yet render() must still give nothing: a failure after the
    // typesetter has answered.
    if (latex == "huge") return std::string(R"(<svg viewBox="0 0 9000000 1000"></svg>)");
    return std::string(kSvg);
  }

 private:
  int& calls_;
};

TEST(MathRenderer, CacheKeyFormat) {
  EXPECT_EQ(MathRenderer::cacheKey(true, 14, false, "x^2"), "true|14.0|false|x^2");
  // The formula comes last in the key, so a `|` inside it cannot shift the fields before it.
  EXPECT_EQ(MathRenderer::cacheKey(false, 16.8, true, "a|b"), "false|16.8|true|a|b");
}

TEST(MathRenderer, SizesFromTheViewBoxAndColours) {
  auto image = MathRenderer::draw(kSvg, 14, Qt::black);
  ASSERT_TRUE(image);
  EXPECT_NEAR(image->width, 2.731 * 14 + 4, 0.01);
  EXPECT_NEAR(image->height, 0.9159 * 14, 0.01);
  const QImage& pixels = image->image;
  EXPECT_EQ(pixels.pixelColor(pixels.width() / 2, pixels.height() / 2), QColor(Qt::black));
  auto white = MathRenderer::draw(kSvg, 14, Qt::white);
  EXPECT_EQ(white->image.pixelColor(pixels.width() / 2, pixels.height() / 2), QColor(Qt::white));
  EXPECT_FALSE(MathRenderer::draw("<svg></svg>", 14, Qt::black));
  EXPECT_FALSE(MathRenderer::draw(R"(<svg viewBox="0 0 0 100"></svg>)", 14, Qt::black));
}

TEST(MathRenderer, ReadsTheViewBoxOfALongSvgWithoutOverflowingTheStack) {
  constexpr std::size_t kLong = 1 << 20;
  const std::string svg(kSvg);
  // 9 is the length of `viewBox="`, so `value` is the index of the first character inside the
  // quotes.
  const std::size_t value = svg.find("viewBox=\"") + 9;
  const std::string spaced = svg.substr(0, value) + std::string(kLong, ' ') + svg.substr(value);
  // The + 1 drops the value's first character, whose place the long zero takes.
  const std::string longX = svg.substr(0, value) + "0." + std::string(kLong, '0') + svg.substr(value + 1);
  // A viewBox holding a single number gives no size, so reading must go on to the real one behind
  // it.
  const std::string broken = R"(<!-- viewBox=")" + std::string(kLong, '1') + R"(" -->)" + svg;
  for (const std::string& text : {spaced, longX, broken}) {
    const auto image = MathRenderer::draw(text, 14, Qt::black);
    ASSERT_TRUE(image);
    EXPECT_NEAR(image->width, 2.731 * 14 + 4, 0.01);
    EXPECT_NEAR(image->height, 0.9159 * 14, 0.01);
  }
}

TEST(MathRenderer, CachesSuccessesOnlyAndEmptiesAtTheLimit) {
  int calls = 0;
  MathRenderer renderer(std::make_unique<FakeTypesetter>(calls));
  ASSERT_TRUE(renderer.render("x", false, false, 14));
  ASSERT_TRUE(renderer.render("x", false, false, 14));
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(renderer.render("x", false, true, 14));  // dark is part of the key
  EXPECT_EQ(calls, 2);
  auto display = renderer.render("x", true, false, 14);
  ASSERT_TRUE(display);
  EXPECT_NEAR(display->height, 0.9159 * 16.8, 0.01);  // display formulas at 1.2 times the size

  // Three calls so far (plain, dark, display); each failed try adds one, which makes 5.
  EXPECT_FALSE(renderer.render("bad", false, false, 14));
  EXPECT_FALSE(renderer.render("bad", false, false, 14));
  EXPECT_EQ(calls, 5);  // a failure is tried again
  EXPECT_FALSE(renderer.render("huge", false, false, 14));
  EXPECT_EQ(renderer.cacheSize(), 3u);

  // Three entries are held already and 398 more make 401; the next new formula empties the cache
  // and is then its only entry.
  for (int i = 3; i < 401; ++i) renderer.render("f" + std::to_string(i), false, false, 14);
  EXPECT_EQ(renderer.cacheSize(), 401u);
  renderer.render("the 402nd", false, false, 14);
  EXPECT_EQ(renderer.cacheSize(), 1u);
  EXPECT_TRUE(renderer.cachedImage(MathRenderer::cacheKey(false, 14, false, "the 402nd")));
}

TEST(MathJax, TypesetsAndReportsErrors) {
  const QString node = MathJaxProcess::defaultProgram();
  const QString bundle = MathJaxProcess::defaultBundle();
  if (node.isEmpty() || bundle.isEmpty()) GTEST_SKIP() << "nodejs or the MathJax bundle is missing";
  MathJaxProcess mathjax(node, bundle);
  auto svg = mathjax.typeset("x^2 + \\frac{a}{b}", false);
  ASSERT_TRUE(svg);
  EXPECT_NE(svg->find("viewBox"), std::string::npos);
  EXPECT_TRUE(MathRenderer::draw(*svg, 14, Qt::black));
  // An unclosed brace and an unknown command both give no result, in inline and display mode
  // alike.
  EXPECT_FALSE(mathjax.typeset("\\frac{1}{", false));
  EXPECT_FALSE(mathjax.typeset("\\undefinedcommand{x}", true));
  // The same process goes on answering after errors.
  EXPECT_TRUE(mathjax.typeset("\\sqrt{2}", true));
}

TEST(MathJax, MissingEngineGivesNone) {
  MathJaxProcess missing("/nonexistent/node", "/nonexistent/bundle.js", 1000);
  EXPECT_FALSE(missing.typeset("x", false));
  // The program may be empty too where Node is not installed; the result is none either way.
  MathJaxProcess noBundle(MathJaxProcess::defaultProgram(), "", 1000);
  EXPECT_FALSE(noBundle.typeset("x", false));
}

}  // namespace
}  // namespace corvane::rendering
