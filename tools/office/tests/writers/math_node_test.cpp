/*
 * Checks how a small TeX-like formula source is parsed and written out, once as plain Unicode text
 * and once as Office math markup. A table of sources and expected texts drives one parameterised
 * test, and separate tests look at the markup, at equality of parsed nodes and at very deep input.
 * Malformed sources stand in the table beside well-formed ones, since they too have a fixed
 * expected text.
 */
#include <gtest/gtest.h>

#include "corvane/office/writers/math_node.h"

namespace corvane::office {
namespace {

struct MathCase {
  std::string source;
  std::string plain;
};

class MathTable : public ::testing::TestWithParam<MathCase> {};

// The cases get only an index as their name, so the source is printed to show which row failed.
TEST_P(MathTable, PlainText) { EXPECT_EQ(mathPlainText(GetParam().source), GetParam().plain) << GetParam().source; }

// Without braces an argument is one character: x^10 raises only the 1, and \frac12 reads as 1/2.
// Subscripts come out before superscripts in either source order, and a second subscript is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, MathTable,
    ::testing::Values(MathCase{"", ""}, MathCase{"x^2", "x\u00B2"}, MathCase{"x_{10}", "x\u2081\u2080"},
                      MathCase{"x_1^2", "x\u2081\u00B2"}, MathCase{"a^2_3", "a\u2083\u00B2"},
                      MathCase{"a_1_2", "a\u2081"}, MathCase{"x^{ab}", "x^(ab)"},
                      MathCase{"e^{i\\pi}", "e^(i\u03C0)"}, MathCase{"x^10", "x\u00B90"}, MathCase{"x^", "x^()"},
                      MathCase{"^2", "\u00B2"}, MathCase{"\\frac{a+b}{2}", "(a+b)/2"}, MathCase{"\\frac12", "1/2"},
                      MathCase{"\\frac{10}{3x}", "10/3x"}, MathCase{"\\sqrt{x}", "\u221Ax"},
                      MathCase{"\\sqrt[3]{x+1}", "\u221B(x+1)"}, MathCase{"\\sqrt[n]{x}", "n\u221Ax"},
                      MathCase{"\\sqrt", "\u221A"}, MathCase{"\\left( x \\right)", "( x )"},
                      MathCase{"\\text{a{b}c}", "a{b}c"}, MathCase{"\\alpha x", "\u03B1 x"}, MathCase{"\\foo", "foo"},
                      MathCase{"a*b", "a\u00B7b"}, MathCase{"a~b", "a b"}, MathCase{"a}b", "ab"},
                      MathCase{"{a", "a"}, MathCase{"\\mathbf x", "x"}));

TEST(MathNode, Omml) {
  EXPECT_EQ(MathNode::parse("").omml(), "");
  const std::string sub = MathNode::parse("x_1^2").omml();
  EXPECT_NE(sub.find("<m:sSubSup>"), std::string::npos);
  EXPECT_NE(MathNode::parse("a<b").omml().find("a</m:t>"), std::string::npos);
  EXPECT_NE(MathNode::parse("<").omml().find("&lt;"), std::string::npos);
  EXPECT_EQ(MathNode::parse("\\sqrt{x}").omml(),
            "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/><m:e><m:r><w:rPr><w:rFonts w:ascii=\"Cambria "
            "Math\" w:hAnsi=\"Cambria Math\"/></w:rPr><m:t xml:space=\"preserve\">x</m:t></m:r></m:e></m:rad>");
  EXPECT_TRUE(MathNode::parse("x^2") == MathNode::parse("x^2"));
  EXPECT_FALSE(MathNode::parse("x^2") == MathNode::parse("x_2"));
}

TEST(MathNode, DeepNestingStaysOnTheStack) {
  // A parser that used one stack frame for each of the 100,000 braces could run out of stack,
  // which ends the whole test program instead of failing one test.
  const std::string deep = std::string(100000, '{') + "x" + std::string(100000, '}');
  EXPECT_FALSE(mathPlainText(deep).empty());
  std::string fractions;
  for (int i = 0; i < 50000; ++i) fractions += "\\frac";
  EXPECT_NO_THROW(MathNode::parse(fractions).plainText());
}

}  // namespace
}  // namespace corvane::office
