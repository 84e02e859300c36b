/*
 * Turns Markdown into HTML pages and compares the text between the body tags with the exact markup
 * expected, so a change of one tag or attribute fails. One test builds an attributed document
 * instead and looks at the alignment of its runs. Nearly every HTML check goes through body(),
 * which frees the expectations from the style sheet in the head. The parameterised cases at the
 * end follow that same path with one Markdown text each.
 */
#include <gtest/gtest.h>

#include <map>

#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/html_writer.h"

namespace corvane::office {
namespace {

std::string body(const std::string& markdown) {
  const std::string page = htmlDocument(markdown);
  // The 6 is the length of "<body>", so the tag has to be written exactly like this, without
  // attributes.
  const auto start = page.find("<body>") + 6;
  // The closing tags are cut off by length, 14 characters, and not by search. The page must
  // therefore end with exactly these tags: a line feed after them would leave a stray "<" in the
  // result.
  return page.substr(start, page.size() - start - std::string("</body></html>").size());
}

TEST(HtmlWriter, Page) {
  EXPECT_EQ(body(""), "");
  // rfind from position 0 can match only at the start, so this is a prefix test and the rest of
  // the style rules stay free to change.
  EXPECT_EQ(htmlDocument("").rfind("<!doctype html><html lang=\"nl\"><head><meta charset=\"utf-8\"><style>@page", 0), 0u);
  EXPECT_EQ(body("- a\n\n1. b"), "<ul><li>a</li></ul><ol start=\"1\"><li>b</li></ol>");
  // The inner list must be written before its parent's </li>, not as a sibling of the item.
  EXPECT_EQ(body("- a\n  - b\n- c"), "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>");
  // The two blanks put the second paragraph inside the item, and the empty line between the two
  // makes the list loose, so both get a <p>. Text back at the margin ends the list.
  EXPECT_EQ(body("- a\n\n  vervolg\n\nna"), "<ul><li><p>a</p><p>vervolg</p></li></ul><p>na</p>");
  EXPECT_EQ(body("| a |\n|-|\n| b |"), "<table><tr><th>a</th></tr><tr><td>b</td></tr></table>");
  EXPECT_EQ(body("| a | b | c |\n|:-:|--:|:--|\n| 1 | 2 | 3 |"),
            "<table><tr><th style=\"text-align:center\">a</th><th style=\"text-align:right\">b</th>"
            "<th style=\"text-align:left\">c</th></tr><tr><td style=\"text-align:center\">1</td>"
            "<td style=\"text-align:right\">2</td><td style=\"text-align:left\">3</td></tr></table>");
  // A picture with a relative path falls back to its alternative text, while one that carries its
  // own data stays a picture, even with an empty alt.
  EXPECT_EQ(body("![x](p.png) ![](data:image/png;base64,AA)"),
            "<p>x <img src=\"data:image/png;base64,AA\" alt=\"\"></p>");
  EXPECT_EQ(body("$x^2$"), "<p><i>x\u00B2</i></p>");
  EXPECT_EQ(body("[a](https://x.nl \"Uitleg\") [b][r]\n\n[r]: <https://y.nl>"),
            "<p><a href=\"https://x.nl\" title=\"Uitleg\">a</a> <a href=\"https://y.nl\">b</a></p>");
  // The control byte \x01 must vanish from the output rather than be escaped.
  EXPECT_EQ(body("a < b & \"c\"\x01"), "<p>a &lt; b &amp; &quot;c&quot;</p>");
  EXPECT_EQ(body("> q\n\n```\n<b>\n```\n\n---\n\n<!-- DOCUMENT_BREAK -->"),
            "<blockquote><p>q</p></blockquote><pre>&lt;b&gt;</pre><hr><div style=\"break-after: page\"></div>");
}

// The PDF's table cells are aligned as the delimiter row asks.
TEST(AttributedDocument, TableColumnsAreAligned) {
  using A = ParagraphStyle::Alignment;
  const auto document = attributedDocument("| a | b | c |\n|:-:|--:|:--|\n| 1 | 2 | 3 |", "Helvetica", 451.28);
  std::map<std::string, A> alignment;
  // Runs are keyed by their text, so the cell texts must differ: with two equal ones the later run
  // would overwrite the earlier.
  for (const auto& run : document.text) alignment[run.text] = run.paragraph.alignment;
  EXPECT_EQ(alignment["1"], A::center);
  EXPECT_EQ(alignment["2"], A::right);
  EXPECT_EQ(alignment["3"], A::left);
}

TEST(HtmlWriter, DeepListOpensEveryLevel) {
  // A list item that begins two levels down opens all its lists at once.
  EXPECT_EQ(body("- a\n  - b\n    - c\n\nx"),
            "<ul><li>a<ul><li>b<ul><li>c</li></ul></li></ul></li></ul><p>x</p>");
}

// Lists hold the blocks of their items and quotes theirs; only web and
// mail links are links.
struct HtmlCase {
  const char* name;
  const char* markdown;
  const char* html;
};

class HtmlBlocks : public ::testing::TestWithParam<HtmlCase> {};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HtmlCase. Without it a failure would show the struct's raw bytes.
void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.name; }

TEST_P(HtmlBlocks, AreWrittenNested) { EXPECT_EQ(body(GetParam().markdown), GetParam().html); }

// A blank line inside one item loosens the whole list: in CodeInAnItem even "b" gets a <p>, while
// HeadingInAnItem has no blank line and stays bare.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlBlocks,
    ::testing::Values(
        HtmlCase{"IndentedCodeAtTheStart", "    int x;\n\ntext", "<pre>int x;</pre><p>text</p>"},
        HtmlCase{"CodeInAnItem", "- a\n\n  ```\n  x\n  ```\n- b", "<ul><li><p>a</p><pre>x</pre></li><li><p>b</p></li></ul>"},
        HtmlCase{"HeadingInAnItem", "- a\n  # H\n- b", "<ul><li>a<h1>H</h1></li><li>b</li></ul>"},
        HtmlCase{"QuoteInAnItem", "- a\n  > q\n- b", "<ul><li>a<blockquote><p>q</p></blockquote></li><li>b</li></ul>"},
        HtmlCase{"ItemOfAnItem", "- - foo", "<ul><li><ul><li>foo</li></ul></li></ul>"},
        HtmlCase{"ThreeMarkers", "1. - 2. foo", "<ol start=\"1\"><li><ul><li><ol start=\"2\"><li>foo</li></ol></li></ul></li></ol>"},
        HtmlCase{"EmptyQuote", ">", "<blockquote></blockquote>"},
        HtmlCase{"QuoteHoldsItsBlocks", "> # Foo\n> bar\n> baz", "<blockquote><h1>Foo</h1><p>bar baz</p></blockquote>"},
        HtmlCase{"QuotedListThenLazyList", "> - foo\n- bar", "<blockquote><ul><li>foo</li></ul></blockquote><ul><li>bar</li></ul>"},
        HtmlCase{"BulletChange", "- foo\n- bar\n+ baz", "<ul><li>foo</li><li>bar</li></ul><ul><li>baz</li></ul>"},
        HtmlCase{"OnlyWebLinks", "[a](javascript:alert(1)) [b](https://x.nl)", "<p>a <a href=\"https://x.nl\">b</a></p>"}));

}  // namespace
}  // namespace corvane::office
