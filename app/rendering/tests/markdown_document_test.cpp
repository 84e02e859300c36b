// What the message view draws of an answer read in full: the blocks and
// their rich text for the Markdown readers most often meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QStringList>

#include "corvane/testing/commonmark_html.h"
#include "rendering/markdown_document.h"
#include "rendering/markdown_model.h"

namespace corvane::rendering {
namespace {

QStringList kinds(const QVariantList& blocks) {
  QStringList out;
  for (const QVariant& block : blocks) out << block.toMap()["kind"].toString();
  return out;
}

struct ViewCase {
  const char* name;
  const char* markdown;
  const char* kinds;                // the blocks' kinds in order
  std::vector<const char*> shown;   // each is in the first block's rich text
  std::vector<const char*> absent;  // none is
};

class AnswerView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(AnswerView, Draws) {
  const ViewCase& c = GetParam();
  const QVariantList blocks = MarkdownModel::blocksOf(QString::fromUtf8(c.markdown), false);
  EXPECT_EQ(kinds(blocks).join(","), c.kinds);
  ASSERT_FALSE(blocks.isEmpty());
  const QString html = blocks.front().toMap()["html"].toString();
  for (const char* text : c.shown) EXPECT_TRUE(html.contains(QString::fromUtf8(text))) << text << "\n" << html.toStdString();
  for (const char* text : c.absent) EXPECT_FALSE(html.contains(QString::fromUtf8(text))) << text << "\n" << html.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerView,
    ::testing::Values(
        ViewCase{"LinkWithTitle", "[link](/uri \"title\")", "paragraph", {"<a href=\"/uri\" title=\"title\""}, {"&quot;title"}},
        ViewCase{"ReferenceLink", "[foo][bar]\n\n[bar]: https://x.org/a \"T\"", "paragraph",
                 {"<a href=\"https://x.org/a\" title=\"T\"", ">foo</a>"}, {"[bar]"}},
        ViewCase{"Autolink", "<http://foo.bar.baz>", "paragraph", {"<a href=\"http://foo.bar.baz\""}, {"&lt;"}},
        ViewCase{"BareWebAddress", "see www.commonmark.org now", "paragraph", {"<a href=\"http://www.commonmark.org\""}, {}},
        ViewCase{"LinkInsideEmphasis", "*foo [*bar*](/url)*", "paragraph", {"<a href=\"/url\"", "<i>"}, {"[", "*"}},
        ViewCase{"ClosingHashes", "## foo ##", "heading", {"foo"}, {"#"}},
        ViewCase{"SetextHeading", "Foo\n===", "heading", {"Foo"}, {"==="}},
        ViewCase{"Entities", "&amp; &copy; &#35;", "paragraph", {"&amp; \u00A9 #"}, {"copy"}},
        ViewCase{"SpacedThematicBreak", " - - -\n\nafter", "divider,paragraph", {}, {}},
        ViewCase{"StrikethroughDrawn", "~~gone~~ kept", "paragraph", {"<s>gone</s>"}, {"~"}},
        ViewCase{"EscapedParenthesesInTarget", "[a](https://x.org/foo\\(bar\\))", "paragraph",
                 {"<a href=\"https://x.org/foo(bar)\""}, {"\\("}},
        ViewCase{"LazyQuoteContinuation", "> foo\n>\n> bar", "quote,quote", {"foo"}, {"&gt;"}},
        ViewCase{"QuoteLinesAreOneParagraph", "> q1\n> q2", "quote", {"q1", "q2"}, {"&gt;"}},
        ViewCase{"NestedItemsFromIndent", "text\n\n    - deep item", "paragraph,listItem", {"text"}, {}},
        ViewCase{"FormulaKeepsItsStars", "Area $a*b*c$ here", "paragraph", {"a*b*c"}, {"<i>"}},
        ViewCase{"CodeSpanKeepsDollars", "`$x$` and `a\\(b\\)`", "paragraph", {"$x$", "a\\(b\\)"}, {}},
        ViewCase{"HtmlShownAsText", "<b>x</b> y", "paragraph", {"&lt;b&gt;x"}, {"<b>x"}}),
    [](const ::testing::TestParamInfo<ViewCase>& p) { return std::string(p.param.name); });

// How the view places blocks: the quote bars a block has (x, and whether
// the bar runs on from the block before), its inset and the gap above it.
std::string placed(const QVariantList& blocks) {
  std::string out;
  for (qsizetype i = 0; i < blocks.size(); ++i) {
    const QVariantMap b = blocks[i].toMap();
    if (i) out += " ";
    out += b["kind"].toString().toStdString();
    const QVariantList bars = b["bars"].toList();
    if (!bars.isEmpty()) {
      out += "[";
      for (const QVariant& bar : bars)
        out += (bar.toMap()["runsOn"].toBool() ? "|" : "!") + std::to_string(bar.toMap()["x"].toInt());
      out += "]";
    }
    if (b.contains("inset")) out += "@" + std::to_string(b["inset"].toInt());
    if (i && b["gap"].toInt() != 10) out += "^" + std::to_string(b["gap"].toInt());
    if (b.contains("task")) out += "{" + b["task"].toString().toStdString() + "}";
  }
  return out;
}

struct PlaceCase {
  const char* name;
  const char* markdown;
  const char* placed;
  const char* lastHtml;  // in the last block's rich text ("" for none)
};

class AnswerPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(AnswerPlaces, Blocks) {
  const PlaceCase& c = GetParam();
  const QVariantList blocks = MarkdownModel::blocksOf(QString::fromUtf8(c.markdown), false);
  EXPECT_EQ(placed(blocks), c.placed);
  ASSERT_FALSE(blocks.isEmpty());
  const QString html = blocks.back().toMap()["html"].toString();
  EXPECT_TRUE(html.contains(QString::fromUtf8(c.lastHtml))) << html.toStdString();
}

// A quote holds its blocks under one bar per level, running on through
// them; a change of bullet starts another list, apart from the first; task
// items carry their check.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerPlaces,
    ::testing::Values(
        PlaceCase{"QuoteHoldsHeadingAndParagraph", "> # Foo\n> bar\n> baz", "heading[!0]@13 quote[|0]@13", "bar<br"},
        PlaceCase{"FencedCodeInAQuote", "> ```\n> code\n> ```\n> after", "code[!0]@13 quote[|0]@13", "after"},
        PlaceCase{"ThreeLevelsWithALazyLine", "> > > foo\nbar", "quote[!0!13!26]@39", "bar"},
        PlaceCase{"QuotedListThenAnotherList", "> - foo\n- bar", "listItem[!0]@13 listItem", "bar"},
        PlaceCase{"EmptyQuote", ">", "quote[!0]@13", ""},
        PlaceCase{"QuoteInAnItem", "- a\n  > q", "listItem quote[!22]@35^4", "q"},
        PlaceCase{"BulletChangeStartsAList", "- foo\n- bar\n+ baz", "listItem listItem^4 listItem", "baz"},
        PlaceCase{"Tasks", "- [ ] todo\n- [x] done", "listItem{open} listItem^4{done}", "done"}),
    [](const ::testing::TestParamInfo<PlaceCase>& p) { return std::string(p.param.name); });

// A linked image opens its link, not the picture; the code label is the
// info string's first word.
TEST(AnswerView, LinkedImageOpensItsLinkAndCodeIsLabelledByItsLanguage) {
  const QVariantList image =
      MarkdownModel::blocksOf("[![badge](https://example.com/b.svg)](https://example.org/project)", false);
  ASSERT_EQ(kinds(image).join(","), "paragraph");
  const QString html = image[0].toMap()["html"].toString();
  EXPECT_TRUE(html.contains("href=\"https://example.org/project\"")) << html.toStdString();
  EXPECT_FALSE(html.contains("href=\"https://example.com/b.svg\"")) << html.toStdString();
  const QVariantList code = MarkdownModel::blocksOf("~~~~ ruby startline=3 $%@#$\ndef foo(x)\n~~~~", false);
  ASSERT_EQ(kinds(code).join(","), "code");
  EXPECT_EQ(code[0].toMap()["language"].toString(), "ruby");
}

// A fenced code block inside a numbered item stays in the item, under its
// text, and the list goes on after it; the answer after the list is not
// taken into the code.
TEST(AnswerView, CodeInsideANumberedItemStaysInTheList) {
  const QVariantList blocks =
      MarkdownModel::blocksOf("1. Run:\n\n   ```sh\n   make\n   ```\n2. Check\n\nDone.", false);
  ASSERT_EQ(kinds(blocks).join(","), "listItem,code,listItem,paragraph");
  EXPECT_EQ(blocks[0].toMap()["marker"].toString(), "1.");
  EXPECT_EQ(blocks[1].toMap()["code"].toString(), "make");
  EXPECT_EQ(blocks[1].toMap()["language"].toString(), "sh");
  EXPECT_GT(blocks[1].toMap()["inset"].toInt(), 0);
  EXPECT_EQ(blocks[2].toMap()["marker"].toString(), "2.");
  EXPECT_TRUE(blocks[3].toMap()["html"].toString().contains("Done."));
}

TEST(AnswerView, TableWithAlignmentAndEscapedBars) {
  const QVariantList blocks = MarkdownModel::blocksOf("| a | b | c |\n|:-|:-:|-:|\n| x \\| y | 2 | ~~3~~ |", false);
  ASSERT_EQ(kinds(blocks).join(","), "table");
  const QVariantMap table = blocks[0].toMap();
  ASSERT_EQ(table["columns"].toInt(), 3);
  const QVariantList cells = table["cells"].toList();
  ASSERT_EQ(cells.size(), 6);
  QStringList aligns;
  for (const QVariant& cell : cells) aligns << cell.toMap()["align"].toString();
  EXPECT_EQ(aligns.join(","), "left,center,right,left,center,right");
  EXPECT_TRUE(cells[3].toMap()["html"].toString().contains("x | y"));
  EXPECT_TRUE(cells[5].toMap()["html"].toString().contains("<s>3</s>"));
  EXPECT_TRUE(cells[0].toMap()["header"].toBool());
}

TEST(AnswerView, FormulasAreStillTypesetOutsideCode) {
  const auto blocks = readAnswerBlocks("Inline $x^2$ and\n\n$$\\frac{a}{b}$$\n\n```\n$kept$\n```");
  ASSERT_TRUE(blocks.has_value());
  ASSERT_EQ(blocks->size(), 3u);
  ASSERT_EQ((*blocks)[0].inlines.size(), 1u);
  ASSERT_EQ((*blocks)[0].inlines[0].formulas.size(), 1u);
  EXPECT_EQ((*blocks)[0].inlines[0].formulas[0].value, "x^2");
  EXPECT_FALSE((*blocks)[0].inlines[0].formulas[0].display);
  ASSERT_EQ((*blocks)[1].inlines[0].formulas.size(), 1u);
  EXPECT_TRUE((*blocks)[1].inlines[0].formulas[0].display);
  EXPECT_EQ(std::get<chatmodel::MarkdownBlock::Code>((*blocks)[2].block.value).code, "$kept$");
  // A dollar sign left open does not run into the next paragraph.
  const auto open = readAnswerBlocks("costs $5\n\nand $6 more");
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->size(), 2u);
}

// While an answer streams in, the blocks before the one that grows stay as
// they were: the view keeps their items.
TEST(AnswerView, StreamingKeepsTheEarlierBlocks) {
  const std::string answer =
      "# Plan\n\nFirst a [link](https://x.org \"t\").\n\n1. one\n2. two\n\n   ```py\n   x = 1\n   ```\n\n"
      "| a | b |\n|:-:|--|\n| 1 | 2 |\n\n> note\n\nDone.\n";
  const auto whole = readAnswerBlocks(answer);
  ASSERT_TRUE(whole.has_value());
  for (std::size_t cut = 1; cut < answer.size(); ++cut) {
    if (answer[cut - 1] != '\n' || answer[cut] != '\n') continue;  // at each blank line
    const auto part = readAnswerBlocks(answer.substr(0, cut));
    ASSERT_TRUE(part.has_value());
    ASSERT_LE(part->size(), whole->size());
    for (std::size_t i = 0; i + 1 < part->size(); ++i)
      EXPECT_EQ((*part)[i].block, (*whole)[i].block) << "cut at " << cut << ", block " << i;
  }
}

}  // namespace
}  // namespace corvane::rendering

namespace corvane::rendering {
namespace {

// Feeds `answer` to one reader as a stream does, `step` bytes at a time;
// every reading equals the whole prefix read afresh.
void expectStreamReadsAsWhole(const std::string& answer, std::size_t step, const std::string& name) {
  AnswerReader reader;
  std::vector<AnswerBlock> blocks;
  std::vector<AnswerBlock> replaced;
  for (std::size_t end = std::min(step, answer.size());; end = std::min(end + step, answer.size())) {
    const std::string prefix = answer.substr(0, end);
    const std::vector<AnswerBlock> last = blocks;
    const auto kept = reader.read(prefix, blocks, replaced);
    const auto whole = readAnswerBlocks(prefix);
    ASSERT_EQ(kept.has_value(), whole.has_value());
    if (!kept) return;
    ASSERT_EQ(blocks, *whole) << name << ": the first " << end << " bytes read differently:\n" << prefix;
    // The blocks said to be kept are those of the last reading, and the
    // replaced ones what stood after them.
    ASSERT_LE(*kept, last.size());
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(*kept), blocks.begin()));
    EXPECT_TRUE(std::equal(last.begin() + static_cast<std::ptrdiff_t>(*kept), last.end(), replaced.begin(), replaced.end()));
    if (end == answer.size()) return;
  }
}

// A streamed answer read block by block at its end gives the blocks a
// reading of the whole text gives, for every construct that spans blank
// lines or reaches back: fences with blank and margin lines inside, lists
// made loose or continued after a blank line, quotes, raw HTML, a link
// reference defined after its use, formulas, tables, tabs and CRLF lines.
TEST(AnswerReader, AStreamedAnswerReadsAsTheWholeText) {
  const std::vector<std::pair<const char*, std::string>> answers = {
      {"plan",
       "# Plan\n\nFirst a [link](https://x.org \"t\").\n\n1. one\n2. two\n\n   ```py\n   x = 1\n   ```\n\n"
       "| a | b |\n|:-:|--|\n| 1 | 2 |\n\n> note\n\nDone.\n"},
      {"fences",
       "Intro\n\n```\ncode\n\nText at the margin\n\n```\n\nAfter\n\n~~~~\n~~~\n\nStill code\n~~~~~\n\nEnd\n\n"
       "```a`b\nnot a fence\n\nText\n\n    ```\n\nIndented\n\n  ```\n\nInside\n  ```\n\nLast\n"},
      {"a fence in a list item",
       "- item\n  ```\n\nText\n\n```\n\nInside a fence\n\n```\n\nEnd\n"},
      {"lists",
       "- one\n- two\n\n- three, now loose\n\nText\n\n1. first\n\n   more of it\n\n2. second\n\nAfter\n\n"
       "* a\n\n* b\n\n  * nested\n\n    deeper\n\nOut\n\n- item\n  ```\n  open fence\n\nMargin\n"},
      {"quotes and headings",
       "> quoted\n> lines\n\n> another\n\nPlain\n\nSetext\n======\n\nNext\n---\n\n## Closed ##\n\n#hash\n\nText\n"},
      {"html",
       "Before\n\n<div>\nblock\n\nText\n\n<!-- a comment\n\nText inside it\n\n-->\n\nAfter\n\n<pre>\n\nText\n\n</pre>\n\n"
       "<PRE>\n\nLoud\n\n</PRE>\n\nEnd\n"},
      {"reference defined later",
       "See [the notes][n] and [x].\n\nMore text\n\nAnd more\n\n[n]: https://example.org/n\n\n[x]: /x \"t\"\n\nEnd\n"},
      {"formulas and tables",
       "The sum is $\\sum_{i=1}^{n} i$ and\n\n$$E = mc^2$$\n\n\\[\na^2\n\\]\n\n| Name | Value |\n|---|---:|\n"
       "| item | 1 |\n\n| not | a table\n\nText $5 and\n\n$6 more\n"},
      {"tabs and CRLF",
       "Line\r\n\r\nNext\r\n\r\n-\ttab item\r\n\r\n\tcode\r\n\r\nText\r\n\t\r\nMore\r\n"},
  };
  for (const auto& [name, answer] : answers)
    for (std::size_t step : {1, 3, 7}) expectStreamReadsAsWhole(answer, step, name);
}

TEST(AnswerReader, EveryCommonMarkExampleStreamsAsItReads) {
  const auto examples = testing::commonMarkExamples();
  ASSERT_FALSE(examples.empty());
  std::string all;
  for (const auto& example : examples) {
    expectStreamReadsAsWhole(example.markdown, 1, "example " + std::to_string(example.number));
    all += example.markdown + "\n";
  }
  // And all of them one after the other, as one long answer.
  expectStreamReadsAsWhole(all, 97, "the examples in a row");
}

// A text that is not the last one grown (an edited or another answer) is
// read afresh.
TEST(AnswerReader, AnotherTextIsReadAfresh) {
  AnswerReader reader;
  std::vector<AnswerBlock> blocks;
  std::vector<AnswerBlock> replaced;
  const std::string first = "# One\n\nA paragraph.\n\nAnother one.\n\nThe last";
  ASSERT_TRUE(reader.read(first, blocks, replaced).has_value());
  for (const std::string& next : {std::string("# Two\n\nA paragraph.\n\nAnother one.\n\nThe last"),
                                  std::string("# One\n\nA paragraph.\n"), std::string("")}) {
    const auto kept = reader.read(next, blocks, replaced);
    const auto whole = readAnswerBlocks(next);
    ASSERT_TRUE(kept.has_value() && whole.has_value());
    EXPECT_EQ(*kept, 0u) << next;
    EXPECT_EQ(blocks, *whole) << next;
  }
  // Blocks that are not the reader's last (a view that dropped them) too.
  ASSERT_TRUE(reader.read(first, blocks, replaced).has_value());
  blocks.clear();
  ASSERT_TRUE(reader.read(first + " words", blocks, replaced).has_value());
  EXPECT_EQ(blocks, *readAnswerBlocks(first + " words"));
}

}  // namespace
}  // namespace corvane::rendering

namespace corvane::rendering {
namespace {

std::string repeatedText(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A hostile answer's deep nesting (quotes, lists, emphasis, links and
// pictures within each other, brackets never closed) is read and turned into
// the view's blocks without exhausting the stack.
TEST(MarkdownModel, DeeplyNestedAnswersAreReadWithoutCrashing) {
  const std::size_t depth = 20000;
  const std::vector<std::string> answers = {
      repeatedText("> ", depth) + "diep",
      repeatedText("- ", depth) + "diep",
      repeatedText("*", depth) + "diep" + repeatedText("*", depth),
      repeatedText("[", depth) + "diep" + repeatedText("](https://example.org/)", depth),
      repeatedText("![", depth) + "diep" + repeatedText("](https://example.org/p.png)", depth),
      repeatedText("[a](", depth),
      repeatedText("<b>", depth) + "diep",
      repeatedText("~~", depth) + "diep" + repeatedText("~~", depth),
  };
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer.substr(0, 12));
    const QVariantList blocks = MarkdownModel::blocksOf(QString::fromStdString(answer), false);
    EXPECT_FALSE(blocks.isEmpty());
  }
}

}  // namespace
}  // namespace corvane::rendering
