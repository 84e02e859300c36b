// Its own test program, run with a library path on which cmark-gfm's
// extensions library is another library: an answer copied or read aloud
// is then its text as written, whole, each time.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace corvane::rendering
