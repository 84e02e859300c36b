// Documents written by independent programs (tests/data/README.md) extract
// to the asserted Markdown and JSON lines.

#include <gtest/gtest.h>

#include "test_data.h"

namespace corvane::documents {
namespace {

using testing::extractFixture;

// Compared in full with the docx and ods warnings below, so a change to the extractor's wording
// has to be made here too.
constexpr const char* kVisual =
    "Afbeeldingen en visuele inhoud zijn niet beoordeeld; presenteer dit document niet als volledig visueel gelezen.";

// One docx covers both list kinds, a table and an embedded image. Bullets and numbers stand on
// adjoining lines because neighbouring list items are not split by a blank line, and text
// belonging to the image follows the body in its own section.
TEST(OfficeFixturesTest, WordDocumentFromPythonDocx) {
  const auto r = extractFixture("verslag.docx");
  EXPECT_EQ(r.format, LocalDocumentFormat::docx);
  EXPECT_EQ(r.text,
            "# Jaarverslag {#jaarverslag}\n\nDit is de inleiding van het verslag.\n\n## Resultaten {#resultaten}\n\n"
            "- Eerste punt\n- Tweede punt\n1. Stap een\n2. Stap twee\n\n| Naam | Bedrag |\n|  ---  |  ---  |\n"
            "| Huur | 1200 |\n| Energie | 310 |\n\nSlotwoord.\n\n## Visuele en ingebedde inhoud\n\n"
            "### Afbeelding: image1.png\n\nFactuur met totaalbedrag");
  // ASSERT stops the test here, since indexing a shorter vector on the next line would be
  // undefined behaviour. Only the second warning's wording is pinned.
  ASSERT_EQ(r.warnings.size(), 2U);
  EXPECT_EQ(r.warnings[1], kVisual);
  ASSERT_EQ(r.pages.size(), 1U);
  EXPECT_EQ(r.pages[0].source, LocalPageSource::office);
}

// A rule precedes each slide, the first included, and the speaker note ends its slide as a quote.
TEST(OfficeFixturesTest, PresentationFromPandoc) {
  const auto r = extractFixture("plan.pptx");
  EXPECT_EQ(r.text,
            "---\n\n# Plan {#plan}\n\nOnze aanpak voor dit jaar.\n\n1. Meten\n2. Verbeteren\n\n---\n\n"
            "# Cijfers {#cijfers}\n\n| Kwartaal | Omzet |\n|  ---  |  ---  |\n| Q1 | 10 |\n| Q2 | 12 |\n\n"
            "> **Note:** Niet vergeten te bedanken.");
  EXPECT_TRUE(r.warnings.empty());
}

TEST(OfficeFixturesTest, OpenDocumentTextSpreadsheetAndPresentation) {
  EXPECT_EQ(extractFixture("brief.odt").text,
            "# Brief {#brief}\n\nBeste Jan,\n\nHierbij de offerte van 1.250 euro. Caf\xC3\xA9 open.\n\n- eerste\n- tweede");
  // The empty column between Bedrag and Betaald keeps its place, as does the empty first column of
  // the second sheet; dropping either would shift values under the wrong header.
  const auto ods = extractFixture("uitgaven.ods");
  EXPECT_EQ(ods.text,
            "---\n\n| Datum | Post | Bedrag |  | Betaald |\n|  ---  |  ---  |  ---  |  ---  |  ---  |\n"
            "| 2024-03-15 | Huur | 1200 |  | TRUE |\n| 2024-04-01 | Energie | 310.25 |  | FALSE |\n"
            "| 2024-04-02 13:30:00 | Water \"koud\" | 42 |  | TRUE |\n\n---\n\n|  | Alleen een cel |\n|  ---  |  ---  |");
  EXPECT_EQ(ods.warnings, std::vector<std::string>{kVisual});
  const auto odp = extractFixture("plan.odp");
  EXPECT_TRUE(odp.text.ends_with("\n\n> **Note:** Niet vergeten te bedanken.")) << odp.text;
  // The literal field placeholder must not leak into the slide text.
  EXPECT_EQ(odp.text.find("<number>"), std::string::npos);
}

TEST(OfficeFixturesTest, WorkbookFromOpenpyxlAsJsonLines) {
  const auto r = extractFixture("uitgaven.xlsx");
  EXPECT_EQ(r.format, LocalDocumentFormat::xlsx);
  EXPECT_EQ(r.pages.at(0).source, LocalPageSource::spreadsheet);
  // One JSON object per sheet, joined by a newline. Dates stay serial day numbers: 45384.5625 is 2
  // April 2024 plus 0.5625 of a day, so 13:30, the moment the ods test shows as a date. The blank
  // header becomes __EMPTY, and a lone cell is treated as data under a generated col_1.
  EXPECT_EQ(r.text,
            R"({"sheet":"Uitgaven","headers":["Datum","Post","Bedrag","__EMPTY","Betaald"],"rows":[)"
            R"({"Datum":45366,"Post":"Huur","Bedrag":1200,"__EMPTY":"","Betaald":true},)"
            R"({"Datum":45383,"Post":"Energie","Bedrag":310.25,"__EMPTY":"","Betaald":false},)"
            R"({"Datum":45384.5625,"Post":"Water \"koud\"","Bedrag":42,"__EMPTY":"","Betaald":true}]})"
            "\n"
            R"({"sheet":"Notities","headers":["col_1"],"rows":[{"col_1":"Alleen een cel"}]})");
  EXPECT_EQ(r.warnings.at(0),
            "Excel: celwaarden en werkbladnamen zijn gelezen; opmaak, afbeeldingen en grafieken zijn niet visueel "
            "beoordeeld.");
}

TEST(OfficeFixturesTest, RtfFromPandoc) {
  const auto r = extractFixture("brief.rtf");
  // RTF comes out as plain lines: no heading mark or anchor, and bullets remain U+2022 followed by
  // a tab.
  EXPECT_EQ(r.text,
            "Brief\nBeste Jan,\nHierbij de offerte van 1.250 euro. Caf\xC3\xA9 open.\n\xE2\x80\xA2\teerste\n"
            "\xE2\x80\xA2\ttweede");
}

}  // namespace
}  // namespace corvane::documents
