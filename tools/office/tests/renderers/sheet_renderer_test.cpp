#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../writers/writers_test_support.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/renderers/page_images.h"
#include "corvane/office/renderers/sheet_renderer.h"
#include "corvane/office/writers/office_image.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/spreadsheet/spreadsheet_charts.h"
#include "corvane/office/spreadsheet/workbook_package.h"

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
  for (const char* expected : {"Omzet", "Product", "Aantal", "Appels", "Kersen", "30", "2,5", "Totaal", "60",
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

struct FormatCase {
  const char* name;
  CellValue value;
  std::string format;
  std::string shown;
};

class SheetNumberFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SheetNumberFormat, ShowsTheValue) {
  EXPECT_EQ(SheetRenderer::formatValue(GetParam().value, GetParam().format), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetNumberFormat,
    ::testing::Values(
        FormatCase{"Grouped", CellValue::number(1234.5), "#,##0.00", "1.234,50"},
        FormatCase{"Percent", CellValue::number(0.256), "0.0%", "25,6%"},
        FormatCase{"GeneralFraction", CellValue::number(3.14159), "General", "3,14159"},
        FormatCase{"GeneralWhole", CellValue::number(42), "General", "42"},
        FormatCase{"GeneralLarge", CellValue::number(1e12), "General", "1000000000000"},
        FormatCase{"Date", CellValue::number(45000), "dd-mm-yyyy", "15-03-2023"},
        FormatCase{"SlashDate", CellValue::number(45000), "dd/mm/yyyy", "15-03-2023"},
        FormatCase{"FirstSectionOnly", CellValue::number(-3), "[Red]0.00;[Blue]-0.00", "-3,00"},
        FormatCase{"EuroUnquoted", CellValue::number(5), "\u20ac #,##0.00", "\u20ac 5,00"},
        FormatCase{"EuroQuoted", CellValue::number(5), "\"\u20ac\" 0", "\u20ac5"},
        FormatCase{"EuroAfter", CellValue::number(1234.5), "#,##0.00 \u20ac", "\u20ac 1.234,50"},
        FormatCase{"HalfToEven", CellValue::number(1234.5), "0", "1234"},
        FormatCase{"OptionalDigits", CellValue::number(2.5), "0.##", "2,5"},
        FormatCase{"MinimumKept", CellValue::number(2.5), "0.0#", "2,50"},
        FormatCase{"Thousands", CellValue::number(1234567), "#,##0", "1.234.567"},
        FormatCase{"LiteralWithBlank", CellValue::number(12.5), "0.00\" kg\"", "12,50 kg"},
        FormatCase{"LiteralWithoutBlank", CellValue::number(12.5), "0.00 \"kg\"", "12,50kg"},
        FormatCase{"True", CellValue::boolean(true), "0.00", "WAAR"},
        FormatCase{"False", CellValue::boolean(false), "General", "ONWAAR"},
        FormatCase{"Text", CellValue::string("tekst"), "0.00", "tekst"},
        FormatCase{"Empty", CellValue::null(), "0.00", ""},
        FormatCase{"EscapedAndBracketed", CellValue::number(3), "[$-413]\\x0.0", "3,0"},
        FormatCase{"UnclosedQuote", CellValue::number(3), "0.0\"kg", "3,0"},
        // Far longer than any real format: read without exhausting the stack.
        FormatCase{"LongLiteral", CellValue::number(12.5), "0.00\"" + std::string(1u << 20, 'x') + "\"",
                   "12,50" + std::string(1u << 20, 'x')},
        FormatCase{"LongBracket", CellValue::number(12.5), "[" + std::string(1u << 20, 'x') + "]0.00", "12,50"},
        FormatCase{"LongEscapes", CellValue::number(12.5), std::string(1u << 20, '\\') + "0.00", "12,50"},
        FormatCase{"LongFraction", CellValue::number(0.5), "0." + std::string(1u << 20, '#'), "0,5"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

std::string withStyles(const std::string& workbook, const std::string& styles) {
  auto package = ZipPackage::read(workbook);
  package.setEntry("xl/styles.xml", styles);
  return package.write();
}

const std::string kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/><numFmt numFmtId="14" formatCode="0.0"/></numFmts>)"
    R"(<fonts count="3"><font><sz val="11"/></font><font><b/><i val="false"/><color rgb="FFC00000"/><sz val="14"/></font>)"
    R"(<font><b val="0"/><color rgb="ABC"/></font></fonts>)"
    R"(<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FF00B050"/></patternFill></fill></fills>)"
    R"(<cellXfs count="5"><xf numFmtId="0" fontId="0" fillId="0"/><xf numFmtId="164" fontId="1" fillId="2"><alignment horizontal="center"/></xf>)"
    R"(<xf numFmtId="20" fontId="2" fillId="1"/><xf numFmtId="23" fontId="9"/><xf numFmtId="14"/></cellXfs></styleSheet>)";

TEST(SheetStyles, ReadFontsFillsFormatsAndAlignment) {
  const auto styles = SheetRenderer::readStyles(ZipPackage::read(withStyles(xlsx({{"Blad1", "", ""}}), kStyles)));
  ASSERT_EQ(styles.size(), 5u);
  EXPECT_EQ(styles[1].numberFormat, "#,##0.00");
  EXPECT_TRUE(styles[1].bold);
  EXPECT_TRUE(styles[1].italic);  // any val but "0" is on
  EXPECT_EQ(styles[1].color, std::optional<std::string>("C00000"));
  EXPECT_EQ(styles[1].size, 14);
  EXPECT_EQ(styles[1].fill, std::optional<std::string>("00B050"));
  EXPECT_EQ(styles[1].align, std::optional<std::string>("center"));
  EXPECT_EQ(styles[2].numberFormat, "dd-mm-yyyy");  // a built-in date id
  EXPECT_FALSE(styles[2].bold);
  EXPECT_EQ(styles[2].color, std::nullopt);  // three characters are no colour
  EXPECT_EQ(styles[2].fill, std::nullopt);   // no solid pattern
  EXPECT_EQ(styles[3].numberFormat, "General");
  EXPECT_EQ(styles[3].size, 11);  // a font index outside the list
  EXPECT_EQ(styles[4].numberFormat, "0.0");  // the workbook's own code for 14

  EXPECT_EQ(SheetRenderer::readStyles(ZipPackage::read(xlsx({{"Blad1", "", ""}}))).size(), 1u);
  const auto noFormats = SheetRenderer::readStyles(ZipPackage::read(withStyles(
      xlsx({{"Blad1", "", ""}}), R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)")));
  EXPECT_TRUE(noFormats.empty());
}

TEST(SheetStyles, DrawFillsAndFormattedNumbers) {
  const std::string rows = R"(<row r="1"><c r="A1" s="1"><v>1234.5</v></c><c r="B1" s="4"><v>2</v></c></row>)"
                           R"(<row r="3"><c r="C3" s="1"/></row>)";
  const auto rendered = SheetRenderer::render(withStyles(xlsx({{"Opmaak", rows, ""}}), kStyles));
  const auto page = pageTextLine(rendered.pdf, 1);
  EXPECT_NE(page.find("1.234,50"), std::string::npos) << page;
  EXPECT_NE(page.find("2,0"), std::string::npos) << page;
  testing::TempFolder folder;
  const auto pages = OfficeProcess::renderPageImages(folder.file("s.pdf", rendered.pdf), folder.path(), 1, 1);
  ASSERT_EQ(pages.images.size(), 1u);
  // The fill-only cell C3 counts: the grid reaches row 3 and column C.
  const auto image = OfficeImage::decode(testing::readFile(pages.images[0]), "");
  EXPECT_GT(image.width, 0);
  std::filesystem::copy_file(pages.images[0], testing::screenshotFolder() / "sheet-renderer-styles-page-1.png",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST(SheetStyles, RenderTheWorkbooksOurWriterMakes) {
  const auto workbook =
      createWorkbook({{"Omzet",
                       {{InputCell::ofValue(CellValue::string("Maand")), InputCell::ofValue(CellValue::string("Bedrag"))},
                        {InputCell::ofValue(CellValue::string("Januari")), InputCell::ofValue(CellValue::number(1234.5))},
                        {InputCell::ofValue(CellValue::string("Totaal")), InputCell::ofFormula("SUM(B2:B2)")}}}},
                     "1565C0");
  const auto rendered = SheetRenderer::render(workbook.bytes);
  const auto page = pageTextLine(rendered.pdf, 1);
  for (const char* expected : {"Maand", "Januari", "Totaal"})
    EXPECT_NE(page.find(expected), std::string::npos) << expected << " in " << page;
  EXPECT_NE(page.find("1234,5"), std::string::npos) << page;
}

TEST(SheetCharts, DrawAndDescribeTheChartsOfOurEngine) {
  const auto made =
      createWorkbook({{"Blad1",
                       {{InputCell::ofValue(CellValue::string("Maand")), InputCell::ofValue(CellValue::string("Omzet"))},
                        {InputCell::ofValue(CellValue::string("Jan")), InputCell::ofValue(CellValue::number(10))},
                        {InputCell::ofValue(CellValue::string("Feb")), InputCell::ofValue(CellValue::number(30))},
                        {InputCell::ofValue(CellValue::string("Mrt")), InputCell::ofValue(CellValue::number(20))}}}},
                     "1565C0");
  auto workbook = WorkbookPackage::open(ZipPackage::read(made.bytes));
  ChartInput chart;
  chart.type = "column";
  chart.title = "Omzet";
  chart.dataRange = "A1:B4";
  chart.anchor = "D2";
  ChartInput empty;
  empty.type = "line";
  empty.dataRange = "A1:B4";
  empty.anchor = "D400";
  charts::addCharts(workbook, {chart, empty});
  // The second chart loses its values, as when its references point nowhere.
  auto package = ZipPackage::read(workbook.package().write());
  std::string second;
  for (const auto& name : package.names())
    if (name.starts_with("xl/charts/chart") && name.ends_with(".xml")) second = name;
  ASSERT_FALSE(second.empty());
  package.setEntry(second, std::regex_replace(*package.text(second), std::regex("<c:val>.*?</c:val>"), ""));
  const auto rendered = SheetRenderer::render(package.write());
  ASSERT_EQ(rendered.charts.size(), 2u) << ::testing::PrintToString(rendered.charts);
  EXPECT_EQ(rendered.charts[0], "Blad1: staafdiagram \"Omzet\" (1 reeks, 3 punten)");
  EXPECT_TRUE(rendered.charts[1].starts_with("Blad1: lijndiagram")) << rendered.charts[1];
  ASSERT_GE(rendered.warnings.size(), 2u) << ::testing::PrintToString(rendered.warnings);
  EXPECT_NE(rendered.warnings[0].find("heeft geen gegevens (controleer de celverwijzingen)."), std::string::npos)
      << rendered.warnings[0];
  // The second chart reaches row 400: only part of the sheet is drawn.
  EXPECT_NE(rendered.warnings[1].find(" is getekend (het blad loopt tot "), std::string::npos) << rendered.warnings[1];
  testing::TempFolder folder;
  const auto pages = OfficeProcess::renderPageImages(folder.file("c.pdf", rendered.pdf), folder.path(), 1, 1);
  ASSERT_EQ(pages.images.size(), 1u);
  std::filesystem::copy_file(pages.images[0], testing::screenshotFolder() / "sheet-renderer-chart-page-1.png",
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace corvane::office

namespace corvane::office {
namespace {

// A workbook of one sheet with the rows given (the first row the names) and
// one chart over them, rendered by the sheet renderer: the text of its first
// page, and its picture in the screenshots.
std::string renderChartSheet(const std::vector<std::vector<CellValue>>& rows, const ChartInput& chart,
                             const std::string& screenshot) {
  std::vector<std::vector<InputCell>> cells;
  for (const auto& row : rows) {
    cells.emplace_back();
    for (const auto& value : row) cells.back().push_back(InputCell::ofValue(value));
  }
  const auto made = createWorkbook({{"Blad1", cells}}, "1565C0");
  auto workbook = WorkbookPackage::open(ZipPackage::read(made.bytes));
  charts::addCharts(workbook, {chart});
  const auto rendered = SheetRenderer::render(workbook.package().write());
  EXPECT_EQ(rendered.charts.size(), 1u);
  testing::TempFolder folder;
  const auto pdf = folder.file("c.pdf", rendered.pdf);
  const auto pages = OfficeProcess::renderPageImages(pdf, folder.path(), 1, 1);
  EXPECT_EQ(pages.images.size(), 1u);
  if (!pages.images.empty())
    std::filesystem::copy_file(pages.images[0], testing::screenshotFolder() / (screenshot + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
  return testing::run("pdftotext -f 1 -l 1 " + testing::quoted(pdf) + " -").output;
}

ChartInput chartOver(const std::string& type, const std::string& range, const std::string& title) {
  ChartInput chart;
  chart.type = type;
  chart.title = title;
  chart.dataRange = range;
  chart.anchor = "E2";
  return chart;
}

// The sheet's charts are drawn in full: a pie with its slices and a legend
// of shares, columns hanging below the zero line with the value grid, lines
// with a legend of the series.
TEST(SheetCharts, ChartsAreDrawnInFull) {
  const auto s = [](const char* t) { return CellValue::string(t); };
  const auto n = [](double v) { return CellValue::number(v); };

  const auto pie = renderChartSheet({{s("Soort"), s("Aantal")}, {s("Appels"), n(1)}, {s("Peren"), n(2)}},
                                    chartOver("pie", "A1:B3", "Fruit"), "render-chart-pie");
  for (const char* t : {"Fruit", "Appels (33%)", "Peren (67%)"}) EXPECT_NE(pie.find(t), std::string::npos) << t << pie;

  const auto bars =
      renderChartSheet({{s("Maand"), s("Saldo")}, {s("Jan"), n(-10)}, {s("Feb"), n(20)}, {s("Mrt"), n(5)}},
                       chartOver("column", "A1:B4", "Saldo"), "render-chart-bars-negative");
  // The value grid runs from -10 to 20 in quarters.
  for (const char* t : {"-10", "-2.5", "12.5", "20", "Jan", "Mrt"})
    EXPECT_NE(bars.find(t), std::string::npos) << t << bars;

  const auto lines = renderChartSheet({{s("Week"), s("Bezoekers"), s("Aanmeldingen")},
                                       {s("1"), n(120), n(30)},
                                       {s("2"), n(180), n(45)},
                                       {s("3"), n(150), n(60)}},
                                      chartOver("line", "A1:C4", "Verloop"), "render-chart-lines-legend");
  for (const char* t : {"Verloop", "Bezoekers", "Aanmeldingen"})
    EXPECT_NE(lines.find(t), std::string::npos) << t << lines;
}

}  // namespace
}  // namespace corvane::office
