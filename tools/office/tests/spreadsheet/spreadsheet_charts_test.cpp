/*
 * Checks charts from request to package: createWorkbook or editWorkbook gets ChartInput values,
 * works out sheet, data and position, and writes chart and drawing parts next to the cells. The
 * tests compare the summary for the user and then look for fragments of the generated XML. Most of
 * them share the table from months(), whose rows and columns explain the expected ranges.
 */
#include "corvane/office/spreadsheet/spreadsheet_charts.h"

#include <gtest/gtest.h>

#include "corvane/office/package/zip_package.h"
#include "corvane/office/spreadsheet/workbook_editor.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/tools_office_error.h"
#include "spreadsheet_test_support.h"

namespace corvane::office {
namespace {

using testing::inputNumber;
using testing::inputText;

// Fills A1:C6: a header and five months. C4 is a formula giving 9 / 2 = 4.5 and C5 is the text
// 3,5, so the chart has to take numbers from more than plain number cells.
std::vector<std::vector<InputCell>> months() {
  return {{inputText("Maand"), inputText("Omzet"), inputText("Kosten")},
          {inputText("jan"), inputNumber(10), inputNumber(4)},
          {inputText("feb"), inputNumber(12), inputNumber(5)},
          {inputText("mrt"), inputNumber(9), InputCell::ofFormula("B4/2")},
          {inputText("apr"), inputNumber(14), inputText("3,5")},
          {inputText("mei"), inputNumber(11), inputNumber(6)}};
}

using testing::failure;

using testing::has;

TEST(SpreadsheetCharts, ColumnChartBesideTheData) {
  // With nothing but the type given, the first sheet is charted, column A supplies the labels and
  // the other columns the series.
  const ChartInput column{"column", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  const auto result = createWorkbook({{"Blad1", months()}}, "1565C0", {column, column});
  // The data ends in column C, so the chart starts in E with one column free. The second goes 16
  // rows lower, at E18, so that it does not cover the first.
  EXPECT_EQ(result.summary,
            (std::vector<std::string>{"Grafiek: staafdiagram op Blad1 bij E2: Omzet, Kosten over 5 rijen ($A$2:$A$6)",
                                      "Grafiek: staafdiagram op Blad1 bij E18: Omzet, Kosten over 5 rijen ($A$2:$A$6)"}));
  const ZipPackage p = ZipPackage::read(result.bytes);
  const std::string chart = *p.data("xl/charts/chart1.xml");
  EXPECT_TRUE(has(chart, "<c:f>'Blad1'!$B$1</c:f>"));
  EXPECT_TRUE(has(chart, "<c:f>'Blad1'!$A$2:$A$6</c:f>"));
  EXPECT_TRUE(has(chart, "<c:legend><c:legendPos val=\"b\"/>"));
  // The formula result and the text 3,5 are cached as numbers.
  EXPECT_TRUE(has(chart, "<c:pt idx=\"2\"><c:v>4.5</c:v></c:pt><c:pt idx=\"3\"><c:v>3.5</c:v></c:pt>")) << chart;
  const std::string drawing = *p.data("xl/drawings/drawing1.xml");
  // Drawing anchors count from 0, so column 4 and row 1 mean cell E2.
  EXPECT_TRUE(has(drawing, "<xdr:from><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"));
  EXPECT_TRUE(has(drawing, "<xdr:cNvPr id=\"3\" name=\"Grafiek 2\"/>"));
  // Both charts of a sheet share one drawing part.
  EXPECT_FALSE(p.contains("xl/drawings/drawing2.xml"));
  const std::string sheet = *p.data("xl/worksheets/sheet1.xml");
  // The schema fixes the order of elements in a worksheet, so the drawing reference has to come
  // after the cells.
  EXPECT_TRUE(has(sheet, "<drawing r:id=\"rId1\"/></worksheet>")) << sheet;
  // Each chart part needs both a content type and a relationship from the drawing, or Excel cannot
  // find it.
  EXPECT_TRUE(has(*p.data("[Content_Types].xml"), "PartName=\"/xl/charts/chart2.xml\""));
  EXPECT_TRUE(has(*p.data("xl/drawings/_rels/drawing1.xml.rels"), "Target=\"../charts/chart2.xml\""));
  // openpyxl still opens it with the cells as before.
  EXPECT_TRUE(has(testing::openpyxlCachedValues(result.bytes), "Blad1!C4\tfloat\t4.5"));
}

TEST(SpreadsheetCharts, PieWithRangeOnAQuotedSheetInAnEditedWorkbook) {
  const auto base = createWorkbook({{"O'Brien", months()}}, "1565C0");
  // The range runs far below the data and spans two value columns; a pie stops at the last filled
  // row, 6, and shows the first series, Omzet.
  ChartInput pie{"pie", std::nullopt, std::string("Omzet & \"winst\""), std::string("$a$1:$c$100"), std::nullopt,
                 std::nullopt, std::string("h3")};
  const auto result = editWorkbook(base.bytes, {}, {pie});
  EXPECT_EQ(result.summary, (std::vector<std::string>{
                                "Grafiek: cirkeldiagram \"Omzet & \"winst\"\" op O'Brien bij H3: Omzet over 5 rijen ($A$2:$A$6)"}));
  const ZipPackage p = ZipPackage::read(result.bytes);
  const std::string chart = *p.data("xl/charts/chart1.xml");
  // An apostrophe in a sheet name is doubled inside a quoted reference.
  EXPECT_TRUE(has(chart, "<c:f>'O''Brien'!$B$2:$B$6</c:f>"));
  EXPECT_TRUE(has(chart, "<a:t>Omzet &#38; &#34;winst&#34;</a:t>"));
  EXPECT_TRUE(has(chart, "<c:legendPos val=\"r\"/>"));
  EXPECT_FALSE(has(chart, "c:catAx"));
  // A pie has one series, so colours are set per slice; index 2 is the third month.
  EXPECT_TRUE(has(chart, "<c:dPt><c:idx val=\"2\"/><c:bubble3D val=\"0\"/><c:spPr><a:solidFill><a:srgbClr val=\"2E7D32\"/>"));
  // The chart leaves the used range of the cells at A1:C6.
  EXPECT_EQ(validateWorkbook(result.bytes), "Excel-structuur gecontroleerd: 1 werkblad: O'Brien (A1:C6).");
}

TEST(SpreadsheetCharts, Failures) {
  // Blad1 comes first and is therefore the sheet charted when none is named; Leeg has no cells at
  // all.
  const std::vector<InputSheet> sheets = {{"Blad1", months()}, {"Leeg", {}}};
  auto chart = [](std::optional<std::string> range, std::optional<std::string> sheet = std::nullopt) {
    return ChartInput{"line", std::move(sheet), std::nullopt, std::move(range), std::nullopt, std::nullopt, std::nullopt};
  };
  EXPECT_EQ(failure([&] { createWorkbook(sheets, "1565C0", std::vector<ChartInput>(11, chart(std::nullopt))); }),
            "Hooguit 10 grafieken per keer.");
  EXPECT_EQ(failure([&] { createWorkbook(sheets, "1565C0", {chart("A1")}); }),
            "Ongeldig gegevensbereik \"A1\"; gebruik bijvoorbeeld A1:C6.");
  // The sheet belongs in its own field; a prefix in the range is read as part of the cell
  // reference and refused.
  EXPECT_EQ(failure([&] { createWorkbook(sheets, "1565C0", {chart("Blad2!A1:C6")}); }),
            "Ongeldige celverwijzing: BLAD2!A1");
  // Reversed corners are not swapped here, unlike in parseCellRange, so no value column is found.
  EXPECT_EQ(failure([&] { createWorkbook(sheets, "1565C0", {chart("C6:A1")}); }),
            "Geef de kolommen met getallen (valueColumns) of een gegevensbereik (dataRange). Er is geen bestand opgeslagen.");
  EXPECT_EQ(failure([&] { createWorkbook(sheets, "1565C0", {chart(std::nullopt, "Leeg")}); }),
            "Kolom \"A\" bestaat niet op Leeg (kolommen: ). Er is geen bestand opgeslagen.");
  // The first column supplies the labels, so a range of one column leaves nothing to plot.
  EXPECT_EQ(failure([&] { createWorkbook(sheets, "1565C0", {chart("A1:A6")}); }),
            "Geef de kolommen met getallen (valueColumns) of een gegevensbereik (dataRange). Er is geen bestand opgeslagen.");
  EXPECT_EQ(failure([&] { createWorkbook(sheets, "1565C0", {chart("A1:C1")}); }),
            "De grafiek heeft geen gegevensrijen onder de kopregel. Er is geen bestand opgeslagen.");
}

TEST(SpreadsheetCharts, Captures) {
  // Returns the first group of each match, in order of appearance.
  EXPECT_EQ(charts::regexFirstGroups("\\sId=\"([^\"]+)\"", "<a Id=\"rId1\"/><a Id=\"rId3\"/>"),
            (std::vector<std::string>{"rId1", "rId3"}));
  // A pattern that does not compile gives an empty result instead of an exception.
  EXPECT_TRUE(charts::regexFirstGroups("(", "x").empty());
  // The four characters become numeric references, the apostrophe stays, and the control character
  // is dropped because XML 1.0 does not allow it.
  EXPECT_EQ(chartXmlEscaped("a&<>\"'\x01"), "a&#38;&#60;&#62;&#34;'");
}

}  // namespace
}  // namespace corvane::office
