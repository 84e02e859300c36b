#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../writers/writers_test_support.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/renderers/page_images.h"
#include "corvane/office/renderers/sheet_renderer.h"
#include "corvane/office/writers/attributed_document.h"

namespace corvane::office {
namespace {

struct TestSheet {
  std::string name;
  std::string sheetData;  // the <row> elements
  std::string before;     // sheetFormatPr / cols
};

std::string xlsx(const std::vector<TestSheet>& sheets) {
  const std::string main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
  const std::string rel = R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
  ZipPackage package;
  std::string types = R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                      R"(<Default Extension="xml" ContentType="application/xml"/>)"
                      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
  std::string workbook = "<workbook " + main + " " + rel + "><sheets>";
  std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const auto n = std::to_string(i + 1);
    types += R"(<Override PartName="/xl/worksheets/sheet)" + n +
             R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" + n + ".xml\"/>";
    package.setEntry("xl/worksheets/sheet" + n + ".xml", "<worksheet " + main + ">" + sheets[i].before + "<sheetData>" +
                                                           sheets[i].sheetData + "</sheetData></worksheet>");
  }
  package.setEntry("[Content_Types].xml", types + "</Types>");
  package.setEntry("_rels/.rels",
                   R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                   R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
  package.setEntry("xl/workbook.xml", workbook + "</sheets></workbook>");
  package.setEntry("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
  return package.write();
}

std::string text(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
}
std::string number(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
}
std::string formula(const std::string& ref, const std::string& f) { return "<c r=\"" + ref + "\"><f>" + f + "</f></c>"; }

struct WidthCase {
  double characters;
  double points;
};

class SheetColumnWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(SheetColumnWidth, CharactersBecomePoints) {
  EXPECT_NEAR(SheetRenderer::columnWidth(3, {{3, GetParam().characters}}, 8.43), GetParam().points, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Widths, SheetColumnWidth,
                         ::testing::Values(WidthCase{8.43, 48.0075}, WidthCase{0, 0}, WidthCase{-2, 0},
                                           WidthCase{20, 108.75}));

TEST(SheetRenderer, DrawsCellsFormulasAndAScreenshot) {
  std::string rows = "<row r=\"1\">" + text("A1", "Product") + text("B1", "Aantal") + text("C1", "Prijs") + "</row>";
  const char* products[] = {"Appels", "Peren", "Kersen"};
  for (int i = 0; i < 3; ++i) {
    const auto r = std::to_string(i + 2);
    rows += "<row r=\"" + r + "\">" + text("A" + r, products[i]) + number("B" + r, std::to_string(10 * (i + 1))) +
            number("C" + r, "2.5") + "</row>";
  }
  rows += "<row r=\"5\">" + text("A5", "Totaal") + formula("B5", "SUM(B2:B4)") + formula("C5", "ONBEKEND(1)") + "</row>";
  rows += "<row r=\"6\">" + number("D6", "123456789012") + "</row>";
  const std::string cols = R"(<cols><col min="1" max="1" width="20"/><col min="4" max="4" width="4"/></cols>)";
  const auto rendered = SheetRenderer::render(xlsx({{"Omzet", rows, cols}, {"Leeg", "", ""}}));

  const auto page = pageTextLine(rendered.pdf, 1);
  for (const char* expected : {"Omzet", "Product", "Aantal", "Appels", "Kersen", "30", "2.5", "Totaal", "60",
                               "=ONBEKEND(1)"})
    EXPECT_NE(page.find(expected), std::string::npos) << expected << " in " << page;
  EXPECT_EQ(page.find("123456789012"), std::string::npos) << "a number too wide shows as ####";
  EXPECT_NE(pageTextLine(rendered.pdf, 2).find("Leeg (leeg)"), std::string::npos);
  EXPECT_EQ(rendered.warnings,
            (std::vector<std::string>{
                "Blad Omzet: kolom D is te smal voor de getallen; Excel toont dan ####.",
                "1 formule heeft nog geen berekende waarde (grijs getoond); Excel rekent ze uit bij openen."}));

  testing::TempFolder folder;
  const auto pages = OfficeProcess::renderPageImages(folder.file("sheet.pdf", rendered.pdf), folder.path(), 1, 10);
  EXPECT_EQ(pages.pageCount, 2);
  ASSERT_FALSE(pages.images.empty());
  std::filesystem::create_directories(RENDERERS_SCREENSHOTS);
  std::filesystem::copy_file(pages.images[0], std::filesystem::path(RENDERERS_SCREENSHOTS) / "sheet-renderer-page-1.png",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST(SheetRenderer, LargeSheetsAreCutToTheDrawnRangeAndSplitIntoPages) {
  std::string rows;
  for (int r = 1; r <= 320; ++r) rows += "<row r=\"" + std::to_string(r) + "\">" + number("A" + std::to_string(r), std::to_string(r)) + "</row>";
  rows += "<row r=\"321\">" + number("AZ321", "1") + "</row>";
  const auto rendered = SheetRenderer::render(xlsx({{"Groot", rows, ""}}));
  ASSERT_FALSE(rendered.warnings.empty());
  EXPECT_EQ(rendered.warnings[0], "Blad Groot: alleen A1:AN300 is getekend (het blad loopt tot AZ321).");
  // 300 rows of 15 points at the page scale of 40 columns: several bands,
  // row 300 on the last page, row 301 nowhere.
  testing::TempFolder folder;
  const auto pages = OfficeProcess::renderPageImages(folder.file("big.pdf", rendered.pdf), folder.path(), 1, 1);
  EXPECT_GT(pages.pageCount, 1);
  const auto last = pageTextLine(rendered.pdf, pages.pageCount);
  EXPECT_NE(last.find("300"), std::string::npos) << last;
  EXPECT_EQ(last.find("301"), std::string::npos) << last;
}

TEST(SheetRenderer, ABrokenWorkbookFailsWithTheReadersError) {
  EXPECT_THROW(SheetRenderer::render("not a zip"), Error);
}

}  // namespace
}  // namespace corvane::office
