// Splitting answers into Markdown blocks and inline texts into formula
// segments.
#include <gtest/gtest.h>

#include <random>

#include "chatmodel/markdown_block.h"
#include "chatmodel/math_segment.h"

namespace corvane::chatmodel {
namespace {

using B = MarkdownBlock;

B para(std::string t) { return {B::Paragraph{std::move(t)}}; }
B heading(int level, std::string t) { return {B::Heading{level, std::move(t)}}; }
B code(std::string language, std::string c) { return {B::Code{std::move(language), std::move(c)}}; }
B quote(std::string t) { return {B::Quote{std::move(t)}}; }
// The marker is the one shown, not the one typed: "-", "*" and "+" all become a bullet, while "1)"
// stays as written. The level follows the indentation; in the cases below one space gives 0, and
// four spaces or a tab give 2.
B item(int level, std::string marker, std::string t) { return {B::ListItem{level, std::move(marker), std::move(t)}}; }
// The first row is the header, and the separator line is not kept. Rows may differ in length:
// "|1|2|3|" under a header of two cells keeps its three cells.
B table(std::vector<std::vector<std::string>> rows) { return {B::Table{std::move(rows)}}; }
B divider() { return {B::Divider{}}; }

// The name becomes part of the test's name, so it must be unique within the list and hold only
// letters, digits and underscores.
struct BlockCase {
  const char* name;
  std::string text;
  std::vector<B> blocks;
};

// The instantiation prefix makes this suite "Cases/BlockSplitting", so the plain TEST further down
// can use the name BlockSplitting with another fixture.
class BlockSplitting : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockSplitting, Splits) { EXPECT_EQ(MarkdownBlock::parse(GetParam().text), GetParam().blocks); }

// A fence closes only on a bare line of the same character that is at least as long: "````"
// ignores "```", but "```" is closed by "````", and "```js" closes nothing. Without a closing line
// the code runs to the end of the text. A heading takes at most six hashes and needs a space after
// them, of which just one is removed. A table needs a separator with three hyphens; ":--:" has two
// and leaves a paragraph.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockSplitting,
    testing::Values(
        BlockCase{"Empty", "", {}}, BlockCase{"BlankOnly", "  \n\t\n", {}},
        BlockCase{"ParagraphLinesKeepSpacing", "  a  \nb\n\nc", {para("  a  \nb"), para("c")}},
        BlockCase{"NoUnderlinedHeading", "Titel\n---", {para("Titel"), divider()}},
        BlockCase{"SevenHashes", "####### x\n#x", {para("####### x\n#x")}},
        BlockCase{"HeadingKeepsClosingHashes", "## Titel ##", {heading(2, "Titel ##")}},
        BlockCase{"HeadingExtraSpace", "##  Titel", {heading(2, " Titel")}},
        BlockCase{"SpacedHyphensAreAnItem", "- - -\n* * *", {item(0, "\u2022", "- -"), item(0, "\u2022", "* *")}},
        BlockCase{"OrderedAndIndented", "1) een\n    - vier\n\t+ tab\n - een spatie",
                  {item(0, "1)", "een"), item(2, "\u2022", "vier"), item(2, "\u2022", "tab"), item(0, "\u2022", "een spatie")}},
        BlockCase{"QuoteForms", ">tekst\n> \n> > dubbel", {para(">tekst\n> "), quote("> dubbel")}},
        BlockCase{"LongFenceNotClosedByShort", "````\na\n```\n````", {code("", "a\n```")}},
        BlockCase{"ShortFenceClosedByLong", "```\na\n````\nna", {code("", "a"), para("na")}},
        BlockCase{"FenceNotClosedByLanguageLine", "```\na\n```js\n```", {code("", "a\n```js")}},
        BlockCase{"TildeNotClosedByBackticks", "~~~\na\n```", {code("", "a\n```")}},
        BlockCase{"UnclosedFenceTakesTheRest", "```py  \nx\n\n# y", {code("py", "x\n\n# y")}},
        BlockCase{"TableWithoutBody", "a | b\n---", {table({{"a", "b"}})}},
        BlockCase{"TwoHyphensIsNoSeparator", "a | b\n:--:", {para("a | b\n:--:")}},
        BlockCase{"RaggedRowsAndContinuation", "|a|b|\n|---|:---:|\n|1|2|3|\nx|y\n\nz",
                  {table({{"a", "b"}, {"1", "2", "3"}, {"x", "y"}}), para("z")}},
        BlockCase{"ParagraphFlushedBeforeEachBlock", "p\n# h\np\n> q\np\n- i\np\n***\np\n```\nc\n```",
                  {para("p"), heading(1, "h"), para("p"), quote("q"), para("p"), item(0, "\u2022", "i"), para("p"),
                   divider(), para("p"), code("", "c")}}),
    [](const testing::TestParamInfo<BlockCase>& p) { return std::string(p.param.name); });

std::string withCRLF(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The answer mixes a paragraph, a fence, a table and a list, so a carriage return left behind by
// any of these paths would show up as a difference.
TEST(BlockSplitting, WindowsLineEndingsSplitLikeLineFeeds) {
  const std::string answer = "Eerste regel\ntweede regel\n\n```cpp\nint a;\nint b;\n```\n| a | b |\n|---|---|\n| 1 | 2 |\n- punt";
  EXPECT_EQ(MarkdownBlock::parse(withCRLF(answer)), MarkdownBlock::parse(answer));
  // Pins the actual content, since the comparison above would also hold if both parses were wrong
  // in the same way.
  EXPECT_EQ(MarkdownBlock::parse(withCRLF(answer)).front(), para("Eerste regel\ntweede regel"));
  // A lone carriage return, and the other line separators, still end a line.
  EXPECT_EQ(MarkdownBlock::parse("a\rb\u2028c\x0b" "d"), (std::vector<B>{para("a\nb\nc\nd")}));
  // The first "\r" ends the line "a" by itself and the following "\r\n" ends an empty line, so a
  // blank line separates two paragraphs.
  EXPECT_EQ(MarkdownBlock::parse("a\r\r\nb"), (std::vector<B>{para("a"), para("b")}));
}

// --- Formula segments ----------------------------------------------------------------

MathSegment text(std::string v) { return {std::move(v), false, false, std::nullopt}; }
// The value is the body without its delimiters; the source is the exact input with them. Text
// segments carry no source, because their value is already the input.
MathSegment math(std::string body, bool display, std::string source) { return {std::move(body), true, display, std::move(source)}; }

struct MathCase {
  const char* name;
  std::string input;
  std::vector<MathSegment> segments;
};

class FormulaSegments : public testing::TestWithParam<MathCase> {};

TEST_P(FormulaSegments, Splits) { EXPECT_EQ(MathSegment::parse(GetParam().input), GetParam().segments); }

// A dollar pairs with the next one on the same line, so "$5 of $" in the prices case is a formula
// and "6" is left as text. In "$a\nb$ en $c$" the first dollar finds no partner before the line
// feed, so the second pairs with the third. A backslash keeps a dollar from opening a formula but
// not from closing one: "$x\$" has the body "x\". Closed code spans stay text, dollars included.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaSegments,
    testing::Values(
        MathCase{"Empty", "", {}}, MathCase{"PlainText", "gewoon tekst", {text("gewoon tekst")}},
        MathCase{"Prices", "kost $5 of $6", {text("kost "), math("5 of ", false, "$5 of $"), text("6")}},
        MathCase{"FourDollars", "$$$$", {text("$$$$")}},
        MathCase{"InlineNoLineFeed", "$a\nb$ en $c$", {text("$a\nb"), math(" en ", false, "$ en $"), text("c$")}},
        MathCase{"DisplaySpansLines", "$$a\nb$$", {math("a\nb", true, "$$a\nb$$")}},
        MathCase{"BracketDisplay", "x \\[y\\] z", {text("x "), math("y", true, "\\[y\\]"), text(" z")}},
        MathCase{"ParenInline", "\\(x\\)", {math("x", false, "\\(x\\)")}},
        MathCase{"UnclosedDisplayFallsToText", "$$a$", {text("$"), math("a", false, "$a$")}},
        MathCase{"CodeSpanIsText", "`$x$` en $y$", {text("`$x$` en "), math("y", false, "$y$")}},
        MathCase{"DoubleBacktickClosedByDouble", "``a`$b$``", {text("``a`$b$``")}},
        MathCase{"UnmatchedBacktick", "`a $b$", {text("`a "), math("b", false, "$b$")}},
        MathCase{"EscapedDollar", "\\$5 en $x\\$", {text("\\$5 en "), math("x\\", false, "$x\\$")}},
        MathCase{"BetweenTwoFormulas", "$a$ en $b$", {math("a", false, "$a$"), text(" en "), math("b", false, "$b$")}}),
    [](const testing::TestParamInfo<MathCase>& p) { return std::string(p.param.name); });

// Rebuilds the input from its segments. It dereferences the source of each formula, so a formula
// segment without one breaks the helper.
std::string rejoined(const std::vector<MathSegment>& segments) {
  std::string out;
  for (const MathSegment& s : segments) out += s.isMath ? *s.source : s.value;
  return out;
}

TEST(FormulaSegments, RejoinInvariantOnRandomTexts) {
  // Whole delimiters and escapes are drawn as units next to single characters, so nested and
  // half-open formulas turn up often. The accented letter and the combining accent add multi-byte
  // characters.
  const std::vector<std::string> alphabet = {"$", "$$", "\\", "(", ")", "[", "]", "`", "a", " ", "\n", "\u00e9",
                                             "\u0301", "\\$", "\\(", "\\)", "\\[", "\\]"};
  // The fixed seed repeats the same inputs on each run with the same standard library, so a
  // failing text can be reproduced.
  std::mt19937 random(20261219);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 5000; ++round) {
    std::string input;
    const int n = length(random);
    for (int i = 0; i < n; ++i) input += alphabet[pick(random)];
    const auto segments = MathSegment::parse(input);
    ASSERT_EQ(rejoined(segments), input) << input;
    // Beyond the round trip, no segment is empty and neighbouring text is merged into one segment.
    // Two formulas may stand side by side.
    for (std::size_t i = 0; i < segments.size(); ++i) {
      ASSERT_FALSE(segments[i].value.empty()) << input;
      if (i > 0) {
        ASSERT_FALSE(!segments[i].isMath && !segments[i - 1].isMath) << input;
      }
    }
  }
}

}  // namespace
}  // namespace corvane::chatmodel
