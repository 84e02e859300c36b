/*
 * Checks how markdown becomes styled text runs and what those runs turn into as plain text, HTML
 * and RTF. The first suite feeds markdown through markdownRichText and richPlainText and compares
 * whole strings, while the RichText tests look at the fonts and links of single runs. The copy
 * tests go through the application's one shared clipboard, so each of them copies first and then
 * reads back what it has just put there.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "rendering/rich_text.h"
#include "rendering/rtf_writer.h"

namespace corvane::rendering {
namespace {

// One row of the table: the markdown and the exact plain text expected from it. The name becomes
// the suffix of the gtest case, so it must be unique in the suite and hold only letters, digits
// and underscores.
struct PlainCase {
  const char* name;
  const char* markdown;
  const char* plain;
};

class RichPlainText : public ::testing::TestWithParam<PlainCase> {};

// Plain text is made from the runs, not from the markdown, so a failure here can come from either
// step. The comparison is exact: a stray line break at the end fails it.
TEST_P(RichPlainText, IsTheAnswerWithoutSyntax) {
  EXPECT_EQ(richPlainText(markdownRichText(GetParam().markdown)), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichPlainText,
    ::testing::Values(PlainCase{"Empty", "", ""}, PlainCase{"StrongInLine", "Hello **world**", "Hello world"},
                    PlainCase{"HeadingThenParagraph", "# Title\n\nText", "Title\nText"},
                    PlainCase{"Bullets", "- a\n- b", "\u2022 a\n\u2022 b"},
                    PlainCase{"Numbers", "1. a\n2. b", "1. a\n2. b"},
                    PlainCase{"NumbersFromThree", "3. a\n4. b", "3. a\n4. b"},
                    PlainCase{"MarkerOnceWithRuns", "- plain **bold**", "\u2022 plain bold"},
                    PlainCase{"CodeBlock", "before\n\n```\nx = 1\n```\n\nafter", "before\nx = 1\nafter"},
                    PlainCase{"Link", "see [site](https://x.org)", "see site"},
                    PlainCase{"SoftBreak", "one\ntwo", "one two"},
                    PlainCase{"Quote", "> quoted", "quoted"},
                    PlainCase{"Table", "| a | b |\n|---|---|\n| 1 | 2 |", "a\nb\n1\n2"},
                    // An item's marker once, before its first block; an
                    // empty item is its marker alone.
                    PlainCase{"MarkerOncePerItem", "- a\n\n  more\n\n  ```\n  x\n  ```\n- b",
                              "\u2022 a\nmore\nx\n\u2022 b"},
                    PlainCase{"EmptyItemKept", "- a\n-\n- c", "\u2022 a\n\u2022\n\u2022 c"},
                    PlainCase{"ItemOfAnItem", "- - foo\n1. - 2. bar", "\u2022 \u2022 foo\n1. \u2022 2. bar"},
                    PlainCase{"Tasks", "- [ ] todo\n- [x] done", "\u2022 \u2610 todo\n\u2022 \u2611 done"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RichText, FontsByElement) {
  // The runs are, in order: "Title", a break, "Hello ", "world", a blank, "it", a blank, "c", a
  // break, then "A ", "code" and " head". The separators take an index too, which is why the
  // italic run is 5 and the code run is 7.
  auto runs = markdownRichText("# Title\n\nHello **world** *it* `c`\n\n## A `code` head");
  // Must stop the test when it fails: index 7 is read below, and size() - 2 would wrap round on a
  // shorter list.
  ASSERT_GE(runs.size(), 8u);
  EXPECT_EQ(runs[0].text, "Title");
  EXPECT_DOUBLE_EQ(runs[0].pointSize, 22);
  EXPECT_TRUE(runs[0].bold);
  EXPECT_FALSE(runs[1].styled);
  EXPECT_EQ(runs[2].text, "Hello ");
  EXPECT_FALSE(runs[2].bold);
  EXPECT_EQ(runs[3].text, "world");
  EXPECT_TRUE(runs[3].bold);
  EXPECT_TRUE(runs[5].italic);
  EXPECT_TRUE(runs[7].monospace);
  // Counted from the end, since "code" is followed only by " head". Code inside a heading keeps
  // the heading's size, here 18, but drops its bold.
  const RichRun& headingCode = runs[runs.size() - 2];
  EXPECT_EQ(headingCode.text, "code");
  EXPECT_TRUE(headingCode.monospace);
  EXPECT_FALSE(headingCode.bold);
  EXPECT_DOUBLE_EQ(headingCode.pointSize, 18);
}

// Struck-through text stays struck through when pasted.
TEST(RichText, StrikethroughIsKept) {
  // Four runs: "keep ", "gone", " and " and "one". Both the double and the single tilde strike, so
  // runs 1 and 3 are struck and the plain text loses the tildes.
  const auto runs = markdownRichText("keep ~~gone~~ and ~one~");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_FALSE(runs[0].strike);
  EXPECT_EQ(runs[1].text, "gone");
  EXPECT_TRUE(runs[1].strike);
  EXPECT_TRUE(runs[3].strike);
  EXPECT_EQ(richPlainText(runs), "keep gone and one");
  // The style must end right before the word, so the search proves that it sits on "gone" itself
  // and not on some other run.
  EXPECT_NE(richHtml(runs).find("text-decoration:line-through;\">gone"), std::string::npos) << richHtml(runs);
  EXPECT_NE(richRtf(runs).find("\\strike gone}"), std::string::npos) << richRtf(runs);
}

TEST(RichText, CodeBlockFontAndLinks) {
  auto code = markdownRichText("```\nx\n```");
  // A block standing alone yields a single run, with no separator before or after it.
  ASSERT_EQ(code.size(), 1u);
  EXPECT_TRUE(code[0].monospace);
  EXPECT_DOUBLE_EQ(code[0].pointSize, 12);
  auto link = markdownRichText("[site](https://x.org)");
  ASSERT_EQ(link.size(), 1u);
  EXPECT_EQ(link[0].link, "https://x.org");
}

// Links as cmark-gfm reads them (entities decoded, autolinks found), and
// whether the copied answer may carry them as links.
struct CopiedLinkCase {
  // The link flag holds for HTML and RTF alike: a case cannot expect a link in one and bare text
  // in the other.
  const char* name;
  const char* markdown;
  bool link;
};

class CopiedLinks : public ::testing::TestWithParam<CopiedLinkCase> {};

// The word "klik" is in each case, as link text or beside an autolink. It has to stay in the HTML
// when the link is dropped, so that refusing an address does not lose what the reader saw. Both
// formats are checked because the application that pastes chooses which one it takes.
TEST_P(CopiedLinks, OnlyWebAndMailStayLinksInTheCopiedHtmlAndRtf) {
  copyMarkdownToClipboard(QString::fromUtf8(GetParam().markdown));
  // The clipboard owns this object, so it is read before anything else is copied and is not
  // deleted here.
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QString html = data->html();
  EXPECT_EQ(html.contains("href="), GetParam().link) << html.toStdString();
  EXPECT_TRUE(html.contains("klik")) << html.toStdString();
  const QByteArray rtf = data->data("text/rtf");
  EXPECT_EQ(rtf.contains("HYPERLINK"), GetParam().link) << rtf.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopiedLinks,
    ::testing::Values(CopiedLinkCase{"Https", "[klik](https://x.org/a)", true},
                    CopiedLinkCase{"Mail", "[klik](mailto:a@b.nl)", true},
                    CopiedLinkCase{"WebAutolink", "klik www.x.org", true},
                    CopiedLinkCase{"JavaScript", "[klik](javascript:alert(1))", false},
                    CopiedLinkCase{"JavaScriptMixedCase", "[klik](JaVaScRiPt:alert(1))", false},
                    CopiedLinkCase{"JavaScriptBehindABlank", "[klik](< javascript:alert(1)>)", false},
                    CopiedLinkCase{"JavaScriptAsEntity", "[klik](&#106;avascript:alert(1))", false},
                    CopiedLinkCase{"JavaScriptAsHexEntity", "[klik](&#x6A;avascript:alert(1))", false},
                    CopiedLinkCase{"JavaScriptTabEntity", "[klik](java&#9;script:alert(1))", false},
                    CopiedLinkCase{"JavaScriptPercentEncoded", "[klik](%6Aavascript:alert(1))", false},
                    CopiedLinkCase{"JavaScriptAutolink", "<javascript:alert(1)> klik", false},
                    CopiedLinkCase{"VBScript", "[klik](vbscript:msgbox(1))", false},
                    CopiedLinkCase{"Data", "[klik](data:text/html;base64,PHNjcmlwdD4=)", false},
                    CopiedLinkCase{"File", "[klik](file:///etc/passwd)", false},
                    CopiedLinkCase{"WorkFolderFile", "[klik](workspace:/docs/a.md)", false},
                    CopiedLinkCase{"AbsolutePath", "[klik](/etc/passwd)", false},
                    CopiedLinkCase{"RelativePath", "[klik](docs/a.md)", false},
                    CopiedLinkCase{"Anchor", "[klik](#anchor)", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RichText, CopyPutsMarkdownAndHtml) {
  copyMarkdownToClipboard("Hello **world**");
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // The text format carries the markdown source with its asterisks, not the output of
  // richPlainText.
  EXPECT_EQ(data->text(), "Hello **world**");
  EXPECT_TRUE(data->html().contains("font-weight:bold;\">world</span>"));
}

}  // namespace
}  // namespace corvane::rendering
