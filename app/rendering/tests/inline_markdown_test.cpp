/*
 * Checks how one piece of inline Markdown becomes runs of styled text and then HTML.
 * parseInlineMarkdown splits the input into runs, each with its own style flags and link target,
 * and inlineRunsToHtml writes those as escaped markup. inlineHtml goes from text to HTML in one
 * call and also handles formulas, asking a FormulaSource for the picture of each one it places.
 * The tests count those questions to see what was taken for a formula and what was left as text.
 */
#include <gtest/gtest.h>

#include "rendering/inline_markdown.h"
#include "rendering/inline_text.h"

namespace corvane::rendering {
namespace {

struct InlineCase {
  const char* name;
  const char* input;
  std::vector<InlineRun> runs;
};

// These build the expected runs. The flags stand in the order bold, italic, code, and the last
// value is the link target, so a run with two styles is written out as an InlineRun in the table.
InlineRun text(std::string t) { return {std::move(t), false, false, false, ""}; }
InlineRun strong(std::string t) { return {std::move(t), true, false, false, ""}; }
InlineRun em(std::string t) { return {std::move(t), false, true, false, ""}; }
InlineRun code(std::string t) { return {std::move(t), false, false, true, ""}; }
InlineRun link(std::string t, std::string target) { return {std::move(t), false, false, false, std::move(target)}; }

class InlineParsing : public ::testing::TestWithParam<InlineCase> {};

TEST_P(InlineParsing, GivesTheRuns) { EXPECT_EQ(parseInlineMarkdown(GetParam().input), GetParam().runs); }

// Markers that open nothing or are never closed stay in the text as typed, without splitting the
// run. In "**a *b***" the inner emphasis closes first and the bold after it, which leaves "a "
// bold and "b" both. A link's styled text becomes several runs that each carry the whole target,
// and balanced brackets inside the target belong to it. Code spans are read literally, so the
// stars in `a*b*c` mean nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineParsing,
    ::testing::Values(
        InlineCase{"Plain", "just text", {text("just text")}},
        InlineCase{"Strong", "a **b** c", {text("a "), strong("b"), text(" c")}},
        InlineCase{"StrongUnderscore", "__b__", {strong("b")}},
        InlineCase{"Emphasis", "*i* and _j_", {em("i"), text(" and "), em("j")}},
        InlineCase{"StrongEmphasis", "***x***", {InlineRun{"x", true, true, false, ""}}},
        InlineCase{"NestedEmphasisInStrong", "**a *b***", {strong("a "), InlineRun{"b", true, true, false, ""}}},
        InlineCase{"UnderscoreInsideWord", "snake_case_name", {text("snake_case_name")}},
        InlineCase{"Unclosed", "**open and *half", {text("**open and *half")}},
        InlineCase{"SpaceAfterOpening", "a * b * c", {text("a * b * c")}},
        InlineCase{"CodeSpan", "use `a*b*c` here", {text("use "), code("a*b*c"), text(" here")}},
        InlineCase{"DoubleBacktickCode", "``a ` b``", {code("a ` b")}},
        InlineCase{"CodePaddingTrimmed", "` x `", {code("x")}},
        InlineCase{"LoneBacktick", "a ` b", {text("a ` b")}},
        InlineCase{"Link", "see [the *site*](https://x.org/a_(b))",
                   {text("see "), link("the ", "https://x.org/a_(b)"),
                    InlineRun{"site", false, true, false, "https://x.org/a_(b)"}}},
        InlineCase{"LinkWithSpaceInTargetIsText", "[a](b c)", {text("[a](b c)")}},
        InlineCase{"BracketsWithoutTarget", "[x] done", {text("[x] done")}},
        InlineCase{"Escapes", "\\*not\\* \\[x\\] \\\\", {text("*not* [x] \\")}},
        InlineCase{"BackslashBeforeLetterStays", "C:\\temp", {text("C:\\temp")}},
        InlineCase{"LineFeedsKept", "one\ntwo  three", {text("one\ntwo  three")}},
        InlineCase{"HeadingSyntaxNotRead", "# not a heading", {text("# not a heading")}}),
    [](const auto& test) { return std::string(test.param.name); });

// The line feed becomes a br element, while pre-wrap keeps repeated blanks from collapsing into
// one.
TEST(InlineHtml, EscapesTextAndKeepsLineFeeds) {
  const std::string html = inlineRunsToHtml(parseInlineMarkdown("a <b> & c\nd"), {});
  EXPECT_NE(html.find("a &lt;b&gt; &amp; c<br/>d"), std::string::npos) << html;
  EXPECT_NE(html.find("white-space: pre-wrap"), std::string::npos);
}

// The ampersand in the address must be escaped inside the attribute as well, so b=2 follows
// &amp;amp; there.
TEST(InlineHtml, StylesRuns) {
  const std::string html = inlineRunsToHtml(parseInlineMarkdown("**b** *i* `c` [l](https://x.org/?a=1&b=2)"),
                                            InlineHtmlStyle{"#eee", "#00f"});
  EXPECT_NE(html.find("<b>b</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("<i>i</i>"), std::string::npos);
  EXPECT_NE(html.find("<code style=\"background-color:#eee;\">c</code>"), std::string::npos);
  EXPECT_NE(html.find("href=\"https://x.org/?a=1&amp;b=2\""), std::string::npos);
}

// The word has to stay readable whether or not its target becomes a link. Schemes such as
// javascript get no anchor in whatever case or encoding they are written, and workspace counts
// only in lower case. Relative targets and bare anchors get none either. The link policy tests
// expect the same of isShownAsLink.
TEST(InlineHtml, OnlyLinksTheViewOpensAreAnchors) {
  struct Case {
    const char* markdown;
    const char* anchor;  // the href written, or nullptr for plain text
  };
  const Case cases[] = {
      {"[klik](https://x.org/a)", "href=\"https://x.org/a\""},
      {"[klik](mailto:a@b.nl)", "href=\"mailto:a@b.nl\""},
      {"[klik](workspace:/docs/a.md)", "href=\"workspace:/docs/a.md\""},
      {"[klik](/docs/a.md)", "href=\"/docs/a.md\""},
      {"[klik](javascript:alert(1))", nullptr},
      {"[klik](JaVaScRiPt:alert(1))", nullptr},
      {"[klik](< javascript:alert(1)>)", nullptr},
      {"[klik](java\tscript:alert(1))", nullptr},
      {"[klik](&#106;avascript:alert(1))", nullptr},
      {"[klik](%6Aavascript:alert(1))", nullptr},
      {"[klik](vbscript:msgbox(1))", nullptr},
      {"[klik](data:text/html;base64,PHNjcmlwdD4=)", nullptr},
      {"[klik](file:///etc/passwd)", nullptr},
      {"[klik](Workspace:/docs/a.md)", nullptr},
      {"[klik](docs/a.md)", nullptr},
      {"[klik](#anchor)", nullptr},
  };
  for (const Case& c : cases) {
    const std::string html = inlineRunsToHtml(parseInlineMarkdown(c.markdown), InlineHtmlStyle{});
    if (c.anchor) {
      EXPECT_NE(html.find(c.anchor), std::string::npos) << c.markdown << " " << html;
    } else {
      EXPECT_EQ(html.find("<a "), std::string::npos) << c.markdown << " " << html;
    }
    EXPECT_NE(html.find("klik"), std::string::npos) << c.markdown << " " << html;
  }
}

// The source refuses "bad" to show the fallback: without a picture the LaTeX stands in the text,
// without its dollar signs.
TEST(InlineHtml, FormulasArePicturesOrTheirSource) {
  int asked = 0;
  const FormulaSource source = [&](const chatmodel::MathSegment& segment) -> std::optional<FormulaPicture> {
    ++asked;
    if (segment.value == "bad") return std::nullopt;
    return FormulaPicture{"image://m/" + segment.value, 20, 10};
  };
  const InlineHtml html = inlineHtml("**x $a*b*c$ y** $bad$ and `$no$`", false, source);
  // Asked for a*b*c and for bad; the dollars inside the code span are no formula.
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(html.hasDisplayMath);
  // The formula sits inside the bold run without its LaTeX being read as
  // emphasis.
  EXPECT_NE(html.html.find("<b>x </b><img src=\"image://m/a*b*c\" width=\"20\" height=\"10\""), std::string::npos)
      << html.html;
  EXPECT_NE(html.html.find(" bad and "), std::string::npos) << html.html;
  EXPECT_NE(html.html.find("<code style=\"background-color:#ececf0;\">$no$</code>"), std::string::npos);
}

// The delimiters decide, not the picture: $$ and \[ mark the text as having display math even with
// no source given, while \( and a single $ do not.
TEST(InlineHtml, DisplayFormulaMarksTheText) {
  EXPECT_TRUE(inlineHtml("before $$x^2$$ after", false, {}).hasDisplayMath);
  EXPECT_TRUE(inlineHtml("\\[x\\]", false, {}).hasDisplayMath);
  EXPECT_FALSE(inlineHtml("inline \\(x\\) and $y$", false, {}).hasDisplayMath);
}

// Escaped dollars come out as plain ones without the source being asked. A line feed between
// single dollars also keeps them from enclosing a formula.
TEST(InlineHtml, EscapedDollarsAndLineFeedsAreNoFormula) {
  int asked = 0;
  const FormulaSource source = [&](const chatmodel::MathSegment&) -> std::optional<FormulaPicture> {
    ++asked;
    return std::nullopt;
  };
  const InlineHtml escaped = inlineHtml("costs \\$5 or \\$6", false, source);
  EXPECT_EQ(asked, 0);
  EXPECT_NE(escaped.html.find("costs $5 or $6"), std::string::npos) << escaped.html;
  inlineHtml("$a\nb$", false, source);
  EXPECT_EQ(asked, 0);
}

TEST(InlineHtml, OnlyTheFirst6000FormulasArePlaced) {
  std::string text;
  // One formula more than the limit, so exactly one is left over: 6000 questions, then a bare x
  // after the last picture.
  for (int i = 0; i < 6001; ++i) text += "$x$ ";
  int asked = 0;
  const InlineHtml html = inlineHtml(text, false, [&](const chatmodel::MathSegment&) -> std::optional<FormulaPicture> {
    ++asked;
    return FormulaPicture{"image://m/x", 1, 1};
  });
  EXPECT_EQ(asked, 6000);
  // The last one stays as its bare LaTeX.
  EXPECT_NE(html.html.find("/> x </span>"), std::string::npos);
}

}  // namespace
}  // namespace corvane::rendering
