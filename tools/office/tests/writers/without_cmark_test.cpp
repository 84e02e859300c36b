// Its own test program, run with a library path on which cmark-gfm's
// extensions library is another library: the office writers then take the
// Markdown as written, a paragraph per run of lines, each time, and still
// write it.

#include <gtest/gtest.h>

#include <string>

#include "corvane/core/cmark_library.h"
#include "corvane/core/shared_library.h"
#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/html_writer.h"

namespace corvane::office {
namespace {

using BK = DocumentBlock::Kind;
using TK = InlineToken::Kind;

TEST(WithoutCmark, TheTextIsWrittenAsWrittenEachTime) {
  const std::string markdown = "# Title\n\nHello **world** and $x^2$\n\n- a\n- b";
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(core::cmarkLibrary(), core::LibraryUnavailable);
    const auto blocks = DocumentBlock::parse(markdown);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].kind, BK::paragraph);
    EXPECT_EQ(blocks[0].text, "# Title");
    EXPECT_EQ(blocks[1].text, "Hello **world** and x^2");
    EXPECT_EQ(blocks[1].inlines.back(), InlineToken::make(TK::math, "x^2"));
    EXPECT_EQ(blocks[2].text, "- a\n- b");
    EXPECT_EQ(blocks[2].inlines[1].kind, TK::hardBreak);
    EXPECT_NE(htmlDocument(markdown).find("<p>- a<br>- b</p>"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane::office
