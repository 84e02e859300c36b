// Its own test program, run with a library path on which cmark-gfm's
// extensions library is another library: the office writers then read
// Markdown with their own line reader, each time, and still write it.

#include <gtest/gtest.h>

#include <string>

#include "corvane/core/cmark_library.h"
#include "corvane/core/shared_library.h"
#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/html_writer.h"

namespace corvane::office {
namespace {

using BK = DocumentBlock::Kind;

TEST(WithoutCmark, TheLineReaderReadsTheDocumentEachTime) {
  const std::string markdown = "# Title\n\nHello **world** and $x^2$\n\n- a\n- b\n\n| a | b |\n|---|---|\n| 1 | 2 |";
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(core::cmarkLibrary(), core::LibraryUnavailable);
    const auto blocks = DocumentBlock::parse(markdown);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].kind, BK::heading);
    EXPECT_EQ(blocks[1].text, "Hello world and x^2");
    EXPECT_EQ(blocks[1].inlines.back(), InlineToken::make(InlineToken::Kind::math, "x^2"));
    ASSERT_TRUE(blocks[3].list.has_value());
    EXPECT_EQ(blocks[3].list->id, blocks[2].list->id);
    EXPECT_EQ(blocks[4].kind, BK::table);
    EXPECT_EQ(blocks[4].text, "a | b\n1 | 2");
    EXPECT_NE(htmlDocument(markdown).find("<strong>world</strong>"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane::office
