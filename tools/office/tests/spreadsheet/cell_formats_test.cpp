/*
 * Checks how ranges, colours and number formats are parsed from text and how they end up as
 * styles, columns and panes in a workbook. Two tests call the parsers directly; the other two send
 * formats and layouts through createWorkbook or editWorkbook and search the XML of the resulting
 * package. Refusals are compared by their full Dutch message, so a change of wording in the
 * parsers fails here too.
 */
#include "corvane/office/spreadsheet/cell_formats.h"

#include <gtest/gtest.h>

#include "corvane/office/package/zip_package.h"
#include "corvane/office/spreadsheet/workbook_editor.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/tools_office_error.h"
#include "spreadsheet_test_support.h"

namespace corvane::office {
namespace {

using testing::failure;

// The expected block reads first row, first column, last row, last column, counted from 1. lastRow
// ends a range of whole columns; B2:D20 keeps row 20 even with lastRow 5.
struct RangeCase {
  const char* range;
  std::int64_t lastRow;
  CellBlock expected;
};

TEST(CellFormats, Ranges) {
  // Reversed corners are put in order, and C:E with lastRow 0 still covers row 1. A1:J10000 is
  // 10,000 x 10 = 100,000 cells, exactly the limit.
  for (const RangeCase& c : {RangeCase{"b2:d20", 5, {2, 2, 20, 4}}, RangeCase{" $B$2:$D$20 ", 5, {2, 2, 20, 4}},
                             RangeCase{"D20:B2", 5, {2, 2, 20, 4}}, RangeCase{"A1", 5, {1, 1, 1, 1}},
                             RangeCase{"C:E", 7, {1, 3, 7, 5}}, RangeCase{"C:E", 0, {1, 3, 1, 5}},
                             RangeCase{"A1:J10000", 1, {1, 1, 10000, 10}}})
    EXPECT_EQ(parseCellRange(c.range, c.lastRow), c.expected) << c.range;
  const std::string invalid = "; gebruik bijvoorbeeld B2:D20. Er is geen bestand opgeslagen.";
  EXPECT_EQ(failure([] { parseCellRange("A1:B2:C3", 1); }), "Ongeldig bereik \"A1:B2:C3\"" + invalid);
  EXPECT_EQ(failure([] { parseCellRange("B2:", 1); }), "Ongeldig bereik \"B2:\"" + invalid);
  // One row more makes 100,010 cells.
  EXPECT_EQ(failure([] { parseCellRange("A1:J10001", 1); }), "Een bereik mag hooguit 100.000 cellen hebben.");
  // Whole columns are bounded as well: every column of a 10-row sheet, or
  // one column of the largest sheet, is more than a block may hold.
  EXPECT_EQ(failure([] { parseCellRange("A:XFD", 10); }), "Een bereik mag hooguit 100.000 cellen hebben.");
  EXPECT_EQ(failure([] { parseCellRange("A:A", 1048576); }), "Een bereik mag hooguit 100.000 cellen hebben.");
}

TEST(CellFormats, Colors) {
  // The result is an opaque ARGB value: FF followed by the six digits in upper case, with or
  // without a leading # in the input.
  EXPECT_EQ(normalizedColor("#1565c0"), "FF1565C0");
  EXPECT_EQ(normalizedColor(" 1565C0 "), "FF1565C0");
  for (const char* bad : {"12345", "1234567", "12345G"})
    EXPECT_EQ(failure([&] { normalizedColor(bad); }),
              "Ongeldige kleur \"" + std::string(bad) + "\"; gebruik een hexcode zoals 1565C0. Er is geen bestand opgeslagen.");
  // A named format is found without regard to case; text that is no such name passes through as a
  // format code.
  EXPECT_EQ(numberFormatCode("Percent"), "0%");
  EXPECT_EQ(numberFormatCode("0.000"), "0.000");
}

TEST(CellFormats, WriterAppliesFormatsAndLayouts) {
  std::vector<std::vector<InputCell>> rows = {{InputCell::ofValue(CellValue::string("Naam")),
                                               InputCell::ofValue(CellValue::string("Bedrag"))}};
  // Fills rows 2 to 6, so B6 holds 4 + 0.5 = 4.5, the value openpyxl must read back at the end.
  for (int i = 0; i < 5; ++i)
    rows.push_back({InputCell::ofValue(CellValue::string("x")), InputCell::ofValue(CellValue::number(i + 0.5))});
  FormatInput euro;
  euro.range = "B2:B6";
  euro.numberFormat = "euro";
  euro.bold = true;
  euro.fontColor = "#ff0000";
  FormatInput again = euro;
  again.range = "b7";  // a new cell of the plain style: the same format again
  FormatInput fill;
  fill.range = "A:A";
  fill.fill = "00ff00";
  fill.align = "center";
  SheetLayoutInput layout;
  layout.columnWidths = std::vector<std::pair<std::string, double>>{{"A", 24}, {"b", 12.5}};
  layout.freeze = "b2";
  const auto result = createWorkbook({{"Blad1", rows}}, "1565C0", {}, {euro, again, fill}, {layout});
  // The summary repeats each range as it was typed, b7 included, while the freeze cell is reported
  // in upper case.
  EXPECT_EQ(result.summary,
            (std::vector<std::string>{"Opmaak: Blad1!B2:B6; Blad1!b7; Blad1!A:A; Blad1: kolombreedtes, vastgezet bij B2"}));
  const ZipPackage p = ZipPackage::read(result.bytes);
  const std::string styles = *p.data("xl/styles.xml");
  // Custom number formats start at id 164, since lower ids are reserved for built-in ones. The
  // euro sign is spelled as its UTF-8 bytes, and the quotes around it must be escaped inside the
  // attribute.
  EXPECT_NE(styles.find("<numFmt numFmtId=\"164\" formatCode=\"&quot;\xE2\x82\xAC&quot; #,##0.00\"/>"), std::string::npos)
      << styles;
  EXPECT_NE(styles.find("<font><b/><color rgb=\"FFFF0000\"/><sz val=\"11\"/>"), std::string::npos) << styles;
  const std::string sheet = *p.data("xl/worksheets/sheet1.xml");
  // One new format for the five cells of one former style; B7 reuses it.
  EXPECT_NE(sheet.find("<c r=\"B2\" s=\"2\">"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"B6\" s=\"2\">"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"B7\" s=\"2\"/>"), std::string::npos) << sheet;
  // Freezing at B2 holds the column to its left and the row above it, hence a split of 1 and 1.
  EXPECT_NE(sheet.find("<pane xSplit=\"1\" ySplit=\"1\" topLeftCell=\"B2\" activePane=\"bottomRight\" state=\"frozen\"/>"),
            std::string::npos);
  EXPECT_NE(sheet.find("<col min=\"2\" max=\"2\" width=\"12.5\" customWidth=\"1\"/>"), std::string::npos) << sheet;
  EXPECT_NE(testing::openpyxlCachedValues(result.bytes).find("Blad1!B6\tfloat\t4.5"), std::string::npos);
}

TEST(CellFormats, EditorFormatsWithoutCellChangesAndSplitsColumns) {
  const std::string input = testing::readFile(testing::dataPath("editable.xlsx"));
  SheetLayoutInput layout;
  layout.columnWidths = std::vector<std::pair<std::string, double>>{{"A", 30}};
  // The layout is the sole input here, so this also shows that an edit without cell changes is
  // accepted and written.
  const auto result = editWorkbook(input, {}, {}, {}, {layout});
  EXPECT_EQ(result.summary, (std::vector<std::string>{"Opmaak: Blad1: kolombreedtes"}));
  const ZipPackage p = ZipPackage::read(result.bytes);
  EXPECT_NE(p.data("xl/worksheets/sheet1.xml")->find("<col min=\"1\" max=\"1\" width=\"30\" customWidth=\"1\"/>"),
            std::string::npos);
  // Excel allows a column width of at most 255, so 256 is the first whole number refused.
  layout.columnWidths = std::vector<std::pair<std::string, double>>{{"A", 256}};
  EXPECT_EQ(failure([&] { editWorkbook(input, {}, {}, {}, {layout}); }),
            "Ongeldige kolombreedte A: 256. Er is geen bestand opgeslagen.");
  FormatInput whole;
  whole.range = "A:XFD";
  whole.bold = true;
  // Three rows: every column is 49,152 cells and passes; at ten rows it does not.
  EXPECT_EQ(failure([&] { editWorkbook(input, {}, {}, {whole}, {}); }), "(no error)");
  // The new cell counts before the whole-column range is measured: with A10 filled, A:XFD covers
  // 16,384 x 10 = 163,840 cells and the edit is refused.
  CellChange row10{std::nullopt, "A10", CellValue::number(1), std::nullopt};
  EXPECT_EQ(failure([&] { editWorkbook(input, {row10}, {}, {whole}, {}); }), "Een bereik mag hooguit 100.000 cellen hebben.");
}

}  // namespace
}  // namespace corvane::office
