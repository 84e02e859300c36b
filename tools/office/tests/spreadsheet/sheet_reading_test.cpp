/*
 * Checks the path from file bytes to a table that can be queried: the readers for XLSX, ODS and
 * delimited text give a sparse map of cells, and buildSheetTable turns that into headers and rows.
 * loadSheetTable does both steps, choosing the reader by file extension. The cell maps count rows
 * and columns from 0, while a table's firstColumn counts from 1. The last tests cover the text
 * helpers that recognise numbers, date formats and CSV separators.
 */
#include "corvane/office/spreadsheet/sheet_reading.h"

#include <gtest/gtest.h>

#include "corvane/office/spreadsheet/cell_text.h"
#include "corvane/office/tools_office_error.h"
#include "spreadsheet_test_support.h"

namespace corvane::office {
namespace {

using testing::n;
using testing::s;

using testing::failure;

struct FixtureCase {
  const char* file;
  const char* extension;
};

class ReadingFixture : public ::testing::TestWithParam<FixtureCase> {};

// Runs once per fixture: the same sheet saved in different formats must give one and the same
// table.
TEST_P(ReadingFixture, ReadsTheTableBelowTheTitle) {
  const auto table = loadSheetTable(testing::readFile(testing::dataPath(GetParam().file)), GetParam().extension);
  EXPECT_EQ(table.sheet, "Overzicht");
  EXPECT_EQ(table.sheetNames, (std::vector<std::string>{"Overzicht", "Blad2"}));
  // The fifth column has no header text, so it is named after its letter, E.
  EXPECT_EQ(table.headers, (std::vector<std::string>{"Datum", "Product", "Aantal", "Prijs", "E", "Totaal"}));
  EXPECT_EQ(table.firstColumn, 1);
  ASSERT_EQ(table.rows.size(), 3u);
  // Date cells arrive as ISO text, not as serial numbers.
  EXPECT_EQ(table.rows[0], (std::vector<CellValue>{s("2024-03-15"), s("appel"), n(3), n(0.5), s("x"), n(1.5)}));
  EXPECT_EQ(table.rows[1], (std::vector<CellValue>{s("1900-03-01"), s("peer"), n(4), n(0.75), {}, n(3)}));
  // Text that looks like a number stays text at this stage; cellNumber interprets it later. The
  // sixth cell is left out here, because it is a formula whose result depends on what the file has
  // cached.
  EXPECT_EQ(std::vector<CellValue>(table.rows[2].begin(), table.rows[2].begin() + 5),
            (std::vector<CellValue>{s("2023-01-02"), s("kiwi"), s("1.234"), s("12,5%"), {}}));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadingFixture,
                         ::testing::Values(FixtureCase{"reading.xlsx", ".xlsx"}, FixtureCase{"reading_lo.xlsx", ".xlsm"},
                                           FixtureCase{"reading.ods", ".ods"}));

TEST(SheetReading, AnUncomputableFormulaWithoutCachedValueIsEmpty) {
  const auto table = loadSheetTable(testing::readFile(testing::dataPath("reading.xlsx")), ".xlsx");
  EXPECT_TRUE(table.rows[2][5].isNull());
}

TEST(SheetReading, SheetChoice) {
  const std::string bytes = testing::readFile(testing::dataPath("reading.xlsx"));
  // Sheet names match without case and outer spaces, and the result carries the name as the
  // workbook spells it.
  const auto second = readXlsxSheet(bytes, std::string(" blad2 "));
  EXPECT_EQ(second.sheet, "Blad2");
  // Keys start at 0, so this is cell B2.
  EXPECT_EQ(second.cells.at(1).at(1), s("alleen"));
  EXPECT_EQ(failure([&] { readXlsxSheet(bytes, std::string("Blad9")); }),
            "Werkblad \"Blad9\" bestaat niet (er zijn: Overzicht, Blad2).");
  // The bytes are a valid XLSX file, so the refusal follows from the extension alone.
  EXPECT_EQ(failure([&] { loadSheetTable(bytes, ".xls"); }),
            "Een oud .xls-bestand kan de app niet zelf lezen; sla het in Excel of Numbers op als .xlsx en vraag het "
            "opnieuw.");
  EXPECT_EQ(failure([&] { loadSheetTable("plain text", ".xlsx"); }), "Geen geldig ZIP-bestand.");
}

// Nested entities make a small worksheet expand enormously, so the reader must refuse the document
// instead of expanding it.
TEST(SheetReading, RefusesAnEntityBombInAWorksheet) {
  ZipPackage p = ZipPackage::read(testing::readFile(testing::dataPath("reading.xlsx")));
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">";
  std::string previous = "a";
  // Each level repeats the one before ten times: a is 10 characters, b0 is 100, and b8, used in
  // the cell, would be 10,000,000,000.
  for (int i = 0; i < 9; ++i) {
    const std::string name = "b" + std::to_string(i);
    laughs += "<!ENTITY " + name + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&" + previous + ";";
    laughs += "\">";
    previous = name;
  }
  laughs += "]><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
            "<c r=\"A1\" t=\"inlineStr\"><is><t>&" + previous + ";</t></is></c></row></sheetData></worksheet>";
  // The rest of the package stays as it was, so the worksheet is what causes the refusal.
  p.setEntry("xl/worksheets/sheet1.xml", laughs);
  EXPECT_EQ(failure([&] { loadSheetTable(p.write(), ".xlsx"); }), "Ongeldige XML in het document.");
}

TEST(SheetReading, Csv) {
  const auto table = loadSheetTable(testing::readFile(testing::dataPath("reading.csv")), ".csv");
  EXPECT_EQ(table.headers, (std::vector<std::string>{"naam", "omschrijving", "bedrag"}));
  ASSERT_EQ(table.rows.size(), 2u);
  // A quoted field keeps its separators and line breaks, and a doubled quote becomes one. Amounts
  // stay text, as in the other readers.
  EXPECT_EQ(table.rows[0], (std::vector<CellValue>{s("appel"), s("rood; rond\r\nen \"zoet\""), s("1.234,50")}));
  EXPECT_EQ(table.rows[1], (std::vector<CellValue>{s("peer"), {}, s("3")}));

  // The carriage return of a CRLF ending must not stick to the last cell of a row.
  const auto lf = readDelimitedSheet("a,b\n1,2\n", false);
  const auto crlf = readDelimitedSheet("a,b\r\n1,2\r\n", false);
  EXPECT_EQ(lf.cells, crlf.cells);
  // Text after a closing quote still belongs to the field, and a quoted empty field is an empty
  // string, not a missing cell.
  EXPECT_EQ(readDelimitedSheet("\"ab\"c,\"\"", false).cells.at(0),
            (std::map<std::int64_t, CellValue>{{0, s("abc")}, {1, s("")}}));
  // Two cells and not three: a line is split on one separator, not on both the semicolon and the
  // tab.
  EXPECT_EQ(readDelimitedSheet("a;b\tc", true).cells.at(0).size(), 2u);
}

// Excel counts a 29 February 1900 that never existed. Serial 60 therefore falls on 28 February
// like 59, and 61 is 1 March. The time fraction is dropped, and values outside the range of dates
// come back as number text.
TEST(SheetReading, SerialDates) {
  for (const auto& [serial, text] : std::vector<std::pair<double, std::string>>{
           {1, "1900-01-01"}, {59, "1900-02-28"}, {60, "1900-02-28"}, {61, "1900-03-01"},
           {45000.75, "2023-03-15"}, {0, "1899-12-31"}, {std::nan(""), "NaN"}, {1e300, "1e+300"}})
    EXPECT_EQ(serialDateText(serial), text) << serial;
}

TEST(SheetReading, TableLimitsAndHeaders) {
  SheetCells cells;
  cells.sheet = "S";
  // The header takes one of the 100,000 filled rows, which leaves 99,999 rows of data.
  for (std::int64_t r = 0; r < 100000; ++r) cells.cells[r][0] = n(static_cast<double>(r));
  EXPECT_EQ(buildSheetTable(cells).rows.size(), 99999u);
  cells.cells[100000][0] = n(1);
  EXPECT_EQ(failure([&] { buildSheetTable(cells); }),
            "Het werkblad heeft meer dan 100000 gevulde rijen; filter of splits het eerst.");

  SheetCells wide;
  // Columns are kept up to index 499, the 500th of the sheet counted from A. Index 500 is dropped
  // without an error, unlike a surplus of rows.
  wide.cells[0] = {{1, s("a")}, {2, s("")}, {3, s("c")}, {499, s("kept")}, {500, s("dropped")}};
  wide.cells[1] = {{1, n(1)}};
  const auto table = buildSheetTable(wide);
  // Index 1 is column B, so 2 when counted from 1. The table then runs from index 1 to 499, which
  // is 499 headers.
  EXPECT_EQ(table.firstColumn, 2);
  EXPECT_EQ(table.headers.size(), 499u);
  EXPECT_EQ(table.headers[1], "C");  // the blank third column of a table starting in B... is column C
  EXPECT_EQ(table.headers.back(), "kept");
}

// ODS stores runs of equal rows and cells as a repeat count, often huge for the empty remainder of
// a sheet. The reader has to expand real data but may not build a million cells.
TEST(SheetReading, OdsRepeats) {
  ZipPackage p;
  p.setEntry("content.xml",
             "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
             "<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"3\">"
             "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
             "<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"2\"><text:p>a</text:p>"
             "<text:p>b</text:p></table:table-cell></table:table-row>"
             "<table:table-row><table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-15T09:30:00\"/>"
             "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\" "
             "table:number-columns-repeated=\"1000000\"/></table:table-row>"
             "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell/></table:table-row>"
             "</table:table></office:spreadsheet></office:body></office:document-content>");
  const auto cells = readOdsSheet(p.write());
  // Three repeated rows plus the date row; the million empty rows at the end add nothing.
  ASSERT_EQ(cells.cells.size(), 4u);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(cells.cells.at(r), (std::map<std::int64_t, CellValue>{{0, n(1)}, {1, s("a\nb")}, {2, s("a\nb")}}));
  EXPECT_EQ(cells.cells.at(3).at(0), s("2024-03-15"));
  // The date and 499 of the million booleans, cut off at 500 columns.
  EXPECT_EQ(cells.cells.at(3).size(), 500u);
  // A ZIP file without content.xml is not accepted as a spreadsheet.
  ZipPackage empty;
  empty.setEntry("mimetype", "x");
  EXPECT_EQ(failure([&] { readOdsSheet(empty.write()); }), "Ongeldig OpenDocument-rekenblad.");
}

// An empty expected value means the text must not be read as a number.
struct NumberCase {
  const char* text;
  std::optional<double> expected;
};

TEST(CellText, Numbers) {
  // With both separators present, the last one is the decimal sign. A lone comma is decimal, so
  // 1,234 is 1.234, but a lone dot before three digits groups thousands, so 1.234 is 1234; the
  // leading zero makes 0.500 a decimal again. The literal with the no-break space is split in two
  // because a hex escape would otherwise swallow the digits after it.
  const std::vector<NumberCase> cases = {
      {"  1 234,50 ", 1234.5}, {"50%", 0.5},        {"50 %", 0.5},         {"%", std::nullopt},
      {"1,234", 1.234},        {"1,234.5", 1234.5}, {"1.234,5.6", std::nullopt}, {"0.500", 0.5},
      {"-1.000", -1000},       {"--1", std::nullopt}, {"1.234", 1234},     {"1.234.567", 1234567},
      {"1.234,56", 1234.56},   {"1,234.56", 1234.56}, {"12,5%", 0.125},    {"-3", -3},
      {"1e5", std::nullopt},   {"+1", std::nullopt}, {".5", std::nullopt}, {"5.", std::nullopt},
      {"", std::nullopt},      {"1\xC2\xA0" "000", 1000}, {"1'000", 1000}};
  for (const auto& c : cases) EXPECT_EQ(cellNumber(s(c.text)), c.expected) << c.text;
  EXPECT_EQ(cellNumber(n(7)), 7);
  // Booleans and infinities have no number, so they cannot slip into a sum or average.
  EXPECT_EQ(cellNumber(CellValue::boolean(true)), std::nullopt);
  EXPECT_EQ(cellNumber(n(INFINITY)), std::nullopt);
}

TEST(CellText, DateFormatsAndDelimiters) {
  // Id 14 is a built-in date format and needs no code. A custom id is judged by its code, where
  // bracketed, quoted and escaped parts do not count: the d in " dagen" or \d is plain text.
  EXPECT_TRUE(isDateNumberFormat(14, {}));
  EXPECT_TRUE(isDateNumberFormat(164, {{164, "[$-413]dddd d mmmm yyyy"}}));
  EXPECT_FALSE(isDateNumberFormat(164, {{164, "0.00\" dagen\""}}));
  EXPECT_FALSE(isDateNumberFormat(164, {{164, "\\d0"}}));
  EXPECT_TRUE(isDateNumberFormat(164, {{164, "h:mm"}}));
  EXPECT_FALSE(isDateNumberFormat(2, {}));
  EXPECT_FALSE(isDateNumberFormat(170, {}));
  // The most frequent separator outside quotes wins; a tie, or a line without any, falls back to
  // the comma.
  EXPECT_EQ(csvDelimiter("naam;klas;cijfer"), ';');
  EXPECT_EQ(csvDelimiter("\"a;b\",c"), ',');
  EXPECT_EQ(csvDelimiter("a,b;c"), ',');
  EXPECT_EQ(csvDelimiter("kolom"), ',');
  EXPECT_EQ(csvDelimiter("a\tb\tc,d"), '\t');
}

}  // namespace
}  // namespace corvane::office
