/*
 * Checks how a list of MarkdownBlock values becomes one Markdown string, and how table rows,
 * single cells, loose text and image texts are turned into Markdown by the helpers beside it. The
 * expected strings are exact, so spacing, anchors and blank lines are part of the contract.
 * Whitespace clean-up has two entry points, one for office Markdown and one for extracted text,
 * and a shared table of cases holds them to the same result.
 */
#include "corvane/documents/office_markdown.h"
#include "corvane/documents/extraction.h"

#include <gtest/gtest.h>

namespace corvane::documents {
namespace {

using B = MarkdownBlock;

TEST(OfficeMarkdownTest, RendersBlocksWithListsTogether) {
  const auto md = OfficeMarkdown::render({B::heading(2, "Inleiding"), B::paragraph("Tekst"), B::listItem(0, false, 0, "a"),
                                          B::listItem(1, true, 0, "b"), B::rule()});
  EXPECT_EQ(md, "## Inleiding {#inleiding}\n\nTekst\n\n- a\n    1. b\n\n---");
}

TEST(OfficeMarkdownTest, HeadingLevelsAnchorsAndEmptyBlocks) {
  // Levels are clamped to 1 through 6: 0 gives one mark and 9 gives six. Anchors keep only ASCII
  // letters, so a heading of accented letters alone gets none.
  EXPECT_EQ(OfficeMarkdown::render({B::heading(0, "x")}), "# x {#x}");
  EXPECT_EQ(OfficeMarkdown::render({B::heading(9, "x")}), "###### x {#x}");
  EXPECT_EQ(OfficeMarkdown::render({B::heading(1, "\xC3\x89\xC3\xA9n  twee")}), "# \xC3\x89\xC3\xA9n twee {#n-twee}");
  EXPECT_EQ(OfficeMarkdown::render({B::heading(1, "\xC3\xA9\xC3\xA9")}), "# \xC3\xA9\xC3\xA9");
  EXPECT_EQ(OfficeMarkdown::render({B::heading(1, "  "), B::paragraph(""), B::note(" "), B::table({{" ", ""}})}), "");
  // The empty paragraph vanishes without splitting the list, and the item index is zero-based: 4
  // prints as 5.
  EXPECT_EQ(OfficeMarkdown::render({B::listItem(0, false, 0, "a"), B::paragraph(""), B::listItem(0, true, 4, "b")}),
            "- a\n5. b");
}

TEST(OfficeMarkdownTest, TablesSkipBlankRowsAndEscapeCells) {
  EXPECT_EQ(OfficeMarkdown::renderTable({{"Naam", "Leeftijd"}, {"", ""}, {"An", "12"}}),
            "| Naam | Leeftijd |\n|  ---  |  ---  |\n| An | 12 |");
  // A short row is padded to the header's width.
  EXPECT_EQ(OfficeMarkdown::renderTable({{"a", "b", "c"}, {"x"}}), "| a | b | c |\n|  ---  |  ---  |  ---  |\n| x |  |  |");
  EXPECT_EQ(OfficeMarkdown::escapeCell("a|b"), "a\\|b");
  EXPECT_EQ(OfficeMarkdown::escapeCell("x\r\n  y"), "x<br>y");
}

// Markdown from office files gets the clean-up of every extracted text.
TEST(OfficeMarkdownTest, NormalizeCases) {
  // A lone CR counts as a line break, so four in a row shrink to one blank line.
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"a\rb", "a\nb"},
      {"a \t\r\nb", "a\nb"},
      {"a\n \n\t\n\nb", "a\n\nb"},
      {"\n\n  a  b  \n\n", "a  b"},
      {"a\r\r\r\rb\t", "a\n\nb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OfficeMarkdown::normalize(c.input), c.expected) << c.input;
    EXPECT_EQ(normalizedDocumentText(c.input), c.expected) << c.input;
  }
}

TEST(OfficeMarkdownTest, NormalizeAndVisualSection) {
  EXPECT_EQ(OfficeMarkdown::normalize("a  \r\n\r\n\r\n\r\nb  "), "a\n\nb");
  EXPECT_EQ(OfficeMarkdown::visualSection({}, {}), "");
  EXPECT_EQ(OfficeMarkdown::visualSection({}, {{"image1.png", " Logo "}}),
            "## Visuele en ingebedde inhoud\n\n### Afbeelding: image1.png\n\nLogo");
  EXPECT_EQ(nonBlankCount(" a b\n"), 2U);
  EXPECT_EQ(nonBlankCount(""), 0U);
}

}  // namespace
}  // namespace corvane::documents
