// Its own test program, run with a library path on which cmark-gfm's
// extensions library is another library: an answer copied or read aloud
// is then its text as written, whole, each time.

#include <gtest/gtest.h>

#include <string>

#include "rendering/markdown_document.h"
#include "rendering/markdown_model.h"
#include "rendering/rich_text.h"

namespace corvane::rendering {
namespace {

TEST(WithoutCmark, TheAnswerIsItsTextAsWrittenEachTime) {
  const std::string markdown = "# Title\n\nHello **world** & <you>\n\n| a | b |\n|---|---|\n| 1 | 2 |";
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto runs = markdownRichText(markdown);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].styled);
    EXPECT_EQ(richPlainText(runs), markdown);
    const std::string html = richHtml(runs);
    EXPECT_NE(html.find("Hello **world** &amp; &lt;you&gt;"), std::string::npos) << html;
  }
  EXPECT_TRUE(markdownRichText("").empty());
}

// The message view then shows the blocks of the chat model's line
// splitter with their inline markup, each time.
TEST(WithoutCmark, TheViewSplitsTheAnswerByLines) {
  const std::string markdown = "# Title\n\nHello **world**\n> q1\n> q2\n- item";
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(readAnswerBlocks(markdown).has_value());
    QStringList kinds;
    const QVariantList blocks = MarkdownModel::blocksOf(QString::fromStdString(markdown), false);
    for (const QVariant& block : blocks) kinds << block.toMap()["kind"].toString();
    EXPECT_EQ(kinds.join(","), "heading,paragraph,quote,quote,listItem");
    ASSERT_EQ(blocks.size(), 5);
    EXPECT_TRUE(blocks[1].toMap()["html"].toString().contains("<b>world</b>"));
  }
}

}  // namespace
}  // namespace corvane::rendering
