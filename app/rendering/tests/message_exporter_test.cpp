/*
 * Checks how the file name offered for an exported answer is made from the answer's text, and how
 * export formats map to names and extensions. A table of answers runs through one parameterized
 * test, which calls suggestedFileName with "Antwoord" as the fallback name. A plain test covers
 * the lookup by identifier, the extension and the name shown to the user.
 */
#include <gtest/gtest.h>

#include "rendering/message_exporter.h"

namespace corvane::rendering {
namespace {

struct NameCase {
  const char* name;
  std::string response;
  HistoryExportFormat format;
  std::string expected;
};

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class SuggestedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SuggestedName, FromTheFirstLine) {
  EXPECT_EQ(suggestedFileName(GetParam().response, GetParam().format, "Antwoord"), GetParam().expected);
}

// In Heading the leading marks go, the colon and slashes become hyphens and the brackets vanish.
// OnlySpaces takes the fallback although text follows, while SkipsEmptyLines passes over lines
// that hold nothing but a line ending. Cut keeps 60 of the 100 letters, and the extension comes on
// top of those 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestedName,
    ::testing::Values(NameCase{"Heading", "## Report: Q1/Q2 (notes)\nbody", HistoryExportFormat::word, "Report- Q1-Q2 notes.docx"},
                    NameCase{"OnlyMarks", "### #\ntext", HistoryExportFormat::pdf, "Antwoord.pdf"},
                    NameCase{"OnlySpaces", "   \ntext", HistoryExportFormat::pdf, "Antwoord.pdf"},
                    NameCase{"SkipsEmptyLines", "\n\r\n\nTitle", HistoryExportFormat::powerpoint, "Title.pptx"},
                    NameCase{"Cut", std::string(100, 'a'), HistoryExportFormat::word, std::string(60, 'a') + ".docx"},
                    // Characters, not UTF-16 units: an emoji or an accented
                    // letter counts once and is never split.
                    NameCase{"CutEmoji", repeated("\xF0\x9F\x98\x80", 70), HistoryExportFormat::pdf,
                             repeated("\xF0\x9F\x98\x80", 60) + ".pdf"},
                    NameCase{"CutAccents", repeated("e\xCC\x81", 70), HistoryExportFormat::word,
                             repeated("e\xCC\x81", 60) + ".docx"},
                    NameCase{"ShortEmoji", repeated("\xF0\x9F\x98\x80", 40), HistoryExportFormat::word,
                             repeated("\xF0\x9F\x98\x80", 40) + ".docx"},
                    NameCase{"Empty", "", HistoryExportFormat::word, "Antwoord.docx"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ExportFormats, NamesAndExtensions) {
  EXPECT_EQ(exportFormat("powerpoint"), HistoryExportFormat::powerpoint);
  // A capital makes the lookup fail, so the shown name "PowerPoint" is not interchangeable with
  // the identifier "powerpoint".
  EXPECT_FALSE(exportFormat("Word"));
  EXPECT_EQ(fileExtension(HistoryExportFormat::pdf), "pdf");
  EXPECT_EQ(shownName(HistoryExportFormat::powerpoint), "PowerPoint");
}

}  // namespace
}  // namespace corvane::rendering
