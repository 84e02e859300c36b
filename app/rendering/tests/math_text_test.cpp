/*
 * Pins how formulas read as plain text, first one segment at a time and then inside a whole text.
 * Short cases fix the exact output, spaces included, and inputs of about a million characters
 * check that the conversion does not recurse once per character or per match.
 */
#include <gtest/gtest.h>

#include <string>

#include "rendering/math_text.h"

namespace corvane::rendering {
namespace {

struct ReadableCase {
  const char* value;
  const char* readable;
};

class ReadableFormula : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableFormula, ReadsAsText) {
  chatmodel::MathSegment segment{GetParam().value, true, false, std::string("$") + GetParam().value + "$"};
  EXPECT_EQ(readableText(segment), GetParam().readable);
}

// Nested fractions resolve without added brackets, so 1/2 over 3 reads 1/2/3. A fraction whose
// argument still holds braces, as with b^{2}, is not turned into a/b: like the unknown \mathbb, it
// just loses its backslash and braces. \left and \right each leave a space, hence the two before
// the closing bracket.
INSTANTIATE_TEST_SUITE_P(WorkedResults, ReadableFormula,
                         ::testing::Values(ReadableCase{"\\frac{a}{b}", "a/b"},
                                         ReadableCase{"\\frac{\\frac{1}{2}}{3}", "1/2/3"},
                                         ReadableCase{"\\dfrac{x}{y}", "x/y"},
                                         ReadableCase{"\\sqrt{x}", "\u221A(x)"},
                                         ReadableCase{"90^{\\circ}", "90\u00B0"},
                                         ReadableCase{"\\alpha \\le \\beta", "\u03B1 \u2264 \u03B2"},
                                         ReadableCase{"\\left( x \\right)", " ( x  )"},
                                         ReadableCase{"\\mathbb{R}", "mathbbR"},
                                         ReadableCase{"\\frac{a}{b^{2}}", "fracab^2"},
                                         ReadableCase{"\\text{km} \\cdot 3", "km \u00B7 3"},
                                         ReadableCase{"a \\to b \\Rightarrow c", "a \u2192 b \u21D2 c"},
                                         ReadableCase{"x\\,y", "x y"}));

TEST(ReadableText, LongFormulasReadWithoutOverflowingTheStack) {
  constexpr std::size_t kLong = 1 << 20;
  const std::string letters(kLong, 'x');
  std::string manyFractions;
  std::string manyHalves;
  for (std::size_t i = 0; i < kLong / 16; ++i) {
    // 15 characters repeated 65536 times, so this case is long through its many matches, not
    // through one long argument.
    manyFractions += "\\frac{1}{2}\\pi ";
    manyHalves += "1/2\u03C0 ";
  }
  const struct {
    std::string value;
    std::string readable;
  } cases[] = {
      {"\\frac{" + letters + "}{b}", letters + "/b"},
      {"\\dfrac{a}{" + letters + "}", "a/" + letters},
      {"\\sqrt{" + letters + "}", "\u221A(" + letters + ")"},
      {"\\text{" + letters + "} \\cdot 3", letters + " \u00B7 3"},
      {"\\" + letters, letters},
      {"\\pi" + letters, "pi" + letters},
      {manyFractions, manyHalves},
  };
  // The last two long names show that a command runs to its last letter: \pi followed by x's is
  // not read as π.
  for (const auto& c : cases) {
    chatmodel::MathSegment segment{c.value, true, false, std::nullopt};
    // EXPECT_TRUE keeps a failure from printing both huge strings; the first 16 characters
    // identify the case.
    EXPECT_TRUE(readableText(segment) == c.readable) << c.value.substr(0, 16);
  }
}

// With the formula flag false, even valid LaTeX comes back untouched.
TEST(ReadableText, PlainSegmentUnchanged) {
  EXPECT_EQ(readableText(chatmodel::MathSegment{"\\frac{a}{b} **x**", false, false, std::nullopt}),
            "\\frac{a}{b} **x**");
}

TEST(PlainText, ReplacesFormulasOnly) {
  EXPECT_EQ(plainText("no formulas, **bold** stays"), "no formulas, **bold** stays");
  // Both delimiters go with the formula, while the full stop after it stays.
  EXPECT_EQ(plainText("half is $\\frac{1}{2}$ and $$\\pi$$."), "half is 1/2 and \u03C0.");
  EXPECT_EQ(plainText(""), "");
}

}  // namespace
}  // namespace corvane::rendering
