/*
 * Pins down how spreadsheet cells become text, from single functions up to the whole extractor.
 * Small cases call the number, quoting, reference and date functions directly; others build a
 * sheet by hand, give it a range and compare the JSON lines made from it; the rest read workbooks
 * from bytes, packed in memory or loaded as fixtures. Positions are zero-based with the row first,
 * and a range is first row, first column, last row, last column.
 */
#include "corvane/documents/spreadsheet_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "corvane/documents/document_extractor.h"
#include "test_data.h"
#include "zip_writer.h"

namespace corvane::documents {
namespace {

namespace S = SpreadsheetReader;

TEST(SpreadsheetTest, NumberTextFollowsEcmaScript) {
  // The values sit on both sides of the switches to exponent form: 1e20 is still written out and
  // 1e21 is not, 0.000001 is and 1e-7 is not. Negative zero loses its sign.
  const std::pair<double, const char*> cases[] = {{30, "30"},          {0.1, "0.1"},       {1.5, "1.5"},
                                                  {1e21, "1e+21"},     {1e20, "100000000000000000000"},
                                                  {0.000001, "0.000001"}, {1e-7, "1e-7"}, {-2.5, "-2.5"},
                                                  {-0.0, "0"},         {123456.789, "123456.789"},
                                                  {1.2345e-10, "1.2345e-10"}};
  for (const auto& [v, t] : cases) EXPECT_EQ(S::numberText(v), t) << v;
  EXPECT_EQ(S::numberText(std::nan("")), "NaN");
  EXPECT_EQ(S::numberText(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(SpreadsheetTest, JsonQuote) {
  EXPECT_EQ(S::jsonQuote("a\"b\\c\td\x01/\xC3\xA9"), "\"a\\\"b\\\\c\\td\\u0001/\xC3\xA9\"");
}

TEST(SpreadsheetTest, CellReferencesAndRanges) {
  EXPECT_EQ(S::parseCellReference("A1"), std::make_pair(std::int64_t{0}, std::int64_t{0}));
  EXPECT_EQ(S::parseCellReference("$B$12"), std::make_pair(std::int64_t{11}, std::int64_t{1}));
  // Letters count in base 26 without a zero, in either case: aa is 1 * 26 + 1 = 27, so column 26
  // from zero.
  EXPECT_EQ(S::parseCellReference("aa3"), std::make_pair(std::int64_t{2}, std::int64_t{26}));
  EXPECT_FALSE(S::parseCellReference("A0"));
  EXPECT_FALSE(S::parseCellReference("1A"));
  // The corners may come in either order; the result is sorted, and a single cell is a range of
  // one.
  EXPECT_EQ(S::parseRange("C3:A1"), (S::CellRange{0, 0, 2, 2}));
  EXPECT_EQ(S::parseRange("B2"), (S::CellRange{1, 1, 1, 1}));
  EXPECT_FALSE(S::parseRange(":"));
}

TEST(SpreadsheetTest, SheetGuardsAndBoundingRange) {
  S::Sheet sheet;
  // Both positions are one past the last valid index (1,048,575 for rows, 16,383 for columns), so
  // the cells are dropped and the sheet still has no range.
  sheet.setCell(1'048'576, 0, 1.0);
  sheet.setCell(0, 16'384, 1.0);
  EXPECT_FALSE(sheet.boundingRange());
  sheet.setCell(4, 2, 1.0);
  sheet.setCell(1, 7, std::string("x"));
  EXPECT_EQ(sheet.boundingRange(), (S::CellRange{1, 2, 4, 7}));
  // The second argument is the number of cells. Two new positions use it up, so the third is
  // refused with false, while writing to a position already filled still succeeds.
  ExtractionBudget budget(100, 2);
  S::Sheet limited;
  EXPECT_TRUE(limited.setCell(0, 0, 1.0, &budget));
  EXPECT_TRUE(limited.setCell(0, 1, 1.0, &budget));
  EXPECT_FALSE(limited.setCell(0, 2, 1.0, &budget));
  EXPECT_TRUE(limited.setCell(0, 0, 2.0, &budget));  // replacing costs nothing
}

S::Sheet sheetOf(std::initializer_list<std::tuple<int, int, S::Cell>> cells) {
  S::Sheet sheet;
  sheet.name = "Blad1";
  for (const auto& [r, c, v] : cells) sheet.setCell(r, c, v);
  // The range is computed from the cells, so this has to follow the loop that sets them.
  sheet.range = sheet.boundingRange();
  return sheet;
}

TEST(SpreadsheetTest, HeaderKeysAreUniqueAndIndexesComeFirst) {
  // The second "A" would become "A_1", but the sheet already has that header, so it becomes "A_2".
  // The header 3.0 turns into the key "3" and moves to the front, as integer keys do in an
  // ECMAScript object. Error code 0 gives null, while code 7 and the missing cell in column B give
  // an empty string.
  const auto sheet = sheetOf({{0, 0, std::string("A")}, {0, 1, std::string("A_1")}, {0, 2, std::string("A")},
                              {0, 3, 3.0}, {1, 0, 1.0}, {1, 2, S::ErrorCode{7}}, {1, 3, S::ErrorCode{0}}});
  EXPECT_EQ(S::jsonChunks({sheet}),
            R"({"sheet":"Blad1","headers":["3","A","A_1","A_2"],"rows":[{"3":null,"A":1,"A_1":"","A_2":""}]})");
}

TEST(SpreadsheetTest, OnlyHeaderRowFallsBackToColumnKeys) {
  // With no row below it, the only row counts as data and the keys come from one-based column
  // numbers. Column B is empty and gets no key, hence col_1 and col_3.
  const auto sheet = sheetOf({{0, 0, std::string("x")}, {0, 2, true}});
  EXPECT_EQ(S::jsonChunks({sheet}), R"({"sheet":"Blad1","headers":["col_1","col_3"],"rows":[{"col_1":"x","col_3":true}]})");
}

TEST(SpreadsheetTest, BlankHeadersAndEmptyRows) {
  // Row 1 holds just an empty string and is left out, whereas the 0 in row 2 counts as a value and
  // keeps its row. Column B has no header, so its key is __EMPTY.
  const auto sheet = sheetOf({{0, 0, std::string("Naam")}, {1, 0, std::string("")}, {2, 1, 0.0}});
  EXPECT_EQ(S::jsonChunks({sheet}),
            R"({"sheet":"Blad1","headers":["Naam","__EMPTY"],"rows":[{"Naam":"","__EMPTY":0}]})");
}

TEST(SpreadsheetTest, ChunksStayNearSixThousandCodeUnits) {
  S::Sheet sheet;
  sheet.name = "Lang";
  sheet.setCell(0, 0, std::string("Tekst"));
  // Each row object takes 52 characters, so 400 of them need over 20,000 and cannot fit in three
  // lines of 6,000.
  for (int r = 1; r <= 400; ++r) sheet.setCell(r, 0, std::string(40, 'x'));
  sheet.range = sheet.boundingRange();
  const std::string text = S::jsonChunks({sheet});
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto nl = text.find('\n', start);
    const std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    EXPECT_LE(line.size(), 6000U);
    // Searching backwards from position 0 can match just at the start, so this is a prefix test:
    // every line repeats the sheet name and headers and can be read without the others.
    EXPECT_EQ(line.rfind(R"({"sheet":"Lang","headers":["Tekst"],"rows":[)", 0), 0U);
    ++lines;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  EXPECT_GT(lines, 1U);
}

TEST(SpreadsheetTest, SerialDates) {
  // The flags are the 1904 date system, the date part and the time part. Serial 60 is 29 February
  // 1900, a day the real calendar lacks but Excel counts, so 61 must be 1 March. The fraction is
  // the part of the day: 0.5625 * 24 = 13.5 hours, or 13:30.
  EXPECT_EQ(S::serialDateText(45366, false, true, false), "2024-03-15");
  EXPECT_EQ(S::serialDateText(60, false, true, false), "1900-02-29");
  EXPECT_EQ(S::serialDateText(61, false, true, false), "1900-03-01");
  EXPECT_EQ(S::serialDateText(1, false, true, false), "1900-01-01");
  EXPECT_EQ(S::serialDateText(0, true, true, false), "1904-01-01");
  EXPECT_EQ(S::serialDateText(45384.5625, false, true, true), "2024-04-02 13:30:00");
  EXPECT_EQ(S::serialDateText(0.75, false, false, true), "18:00:00");
}

// A workbook whose date cells carry a date format (built-in 14, or a format
// of its own with a time) and, when asked, the 1904 date system.
std::vector<std::uint8_t> datedWorkbook(bool date1904) {
  const std::string workbook = std::string(R"(<workbook xmlns:r="urn:r">)") +
                               (date1904 ? R"(<workbookPr date1904="1"/>)" : "") +
                               R"(<sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
  const std::string rels = R"(<Relationships><Relationship Id="rId1" Target="worksheets/s.xml"/></Relationships>)";
  // A cell's s attribute is a zero-based index into cellXfs, not a format number: s="1" leads to
  // format 14 and s="2" to format 164, defined above it.
  const std::string styles =
      R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy hh:mm"/></numFmts>)"
      R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs></styleSheet>)";
  const std::string sheet =
      R"(<worksheet><sheetData><row r="1"><c r="A1" s="1"><v>45366</v></c><c r="B1" s="2"><v>45384.5625</v></c>)"
      R"(</row></sheetData></worksheet>)";
  return testing::makeZip({{"xl/workbook.xml", workbook},
                           {"xl/_rels/workbook.xml.rels", rels},
                           {"xl/styles.xml", styles},
                           {"xl/worksheets/s.xml", sheet}});
}

// The legacy fixture with its date system switched to 1904.
std::vector<std::uint8_t> legacyFixtureIn1904() {
  const std::string bytes = testing::readData("uitgaven.xls");
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  // The explicit length is needed because the literal contains zero bytes and would otherwise end
  // after the first character. The record is a two-byte type, a two-byte length and a two-byte
  // value, little-endian, so the value's low byte is at offset 4.
  const std::string dateMode("\x22\x00\x02\x00\x00\x00", 6);
  const auto at = bytes.find(dateMode);
  EXPECT_NE(at, std::string::npos) << "no date mode record";
  if (at != std::string::npos) out[at + 4] = 1;
  return out;
}

TEST(SpreadsheetTest, DateFormattedCellsKeepTheirSerialNumbers) {
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    std::int64_t row;
    std::int64_t column;
    double serial;
    const char* json;
  };
  const std::string xlsx = testing::readData("uitgaven.xlsx");
  const std::string xls = testing::readData("uitgaven.xls");
  // The expected JSON includes the character after the number, so that 45384 could not pass for
  // 45384.5625. In the workbook made here the single row has no header above it, which is why its
  // keys are col_1 and col_2.
  const Case cases[] = {
      {"xlsx date", {xlsx.begin(), xlsx.end()}, 1, 0, 45366, R"("Datum":45366,)"},
      {"xlsx date and time", {xlsx.begin(), xlsx.end()}, 3, 0, 45384.5625, R"("Datum":45384.5625,)"},
      {"xls date", {xls.begin(), xls.end()}, 1, 0, 45366, R"("Datum":45366,)"},
      {"xls date and time", {xls.begin(), xls.end()}, 3, 0, 45384.5625, R"("Datum":45384.5625,)"},
      {"xls in 1904", legacyFixtureIn1904(), 2, 0, 45383, R"("Datum":45383,)"},
      {"xlsx built-in format", datedWorkbook(false), 0, 0, 45366, R"("col_1":45366,)"},
      {"xlsx own format", datedWorkbook(false), 0, 1, 45384.5625, R"("col_2":45384.5625})"},
      {"xlsx in 1904", datedWorkbook(true), 0, 0, 45366, R"("col_1":45366,)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto sheets = S::readWorkbook(c.bytes);
    ASSERT_FALSE(sheets.empty());
    const auto* cell = sheets[0].cell(c.row, c.column);
    ASSERT_NE(cell, nullptr);
    // An exact comparison works because .5625 is 9/16, which a double holds without rounding.
    EXPECT_EQ(*cell, S::Cell{c.serial});
    EXPECT_NE(S::jsonChunks(sheets).find(c.json), std::string::npos) << S::jsonChunks(sheets);
  }
}

TEST(SpreadsheetTest, UnknownBytesAndMissingWorkbookPart) {
  try {
    S::readWorkbook(testing::view("random bytes here"));
    FAIL();
  } catch (const LocalDocumentError& e) {
    EXPECT_EQ(e.message(), "Deze Excel-werkmap kan niet worden geopend: onbekend bestandsformaat.");
  }
  try {
    // This is a readable ZIP, so the reader gets past the format check and has to name the part
    // that is absent.
    S::readWorkbook(testing::makeZip({{"x.xml", "<a/>"}}));
    FAIL();
  } catch (const LocalDocumentError& e) {
    EXPECT_EQ(e.message(), "Deze Excel-werkmap kan niet worden geopend: xl/workbook.xml ontbreekt.");
  }
}

TEST(SpreadsheetTest, DeclaredA1WithoutCellThereGivesTheCellsRange) {
  const std::string workbook = R"(<workbook xmlns:r="urn:r"><sheets><sheet r:id="rId1"/><sheet name="Leeg"/></sheets></workbook>)";
  const std::string rels = R"(<Relationships><Relationship Id="rId1" Target="worksheets/s.xml"/></Relationships>)";
  // Cells without a reference follow the one before: after B2 come C2, D2 and E2. D9 overrules the
  // position of its row element. D2 and E2 yield no cell, so the range runs from B2 to D9, and the
  // declared A1 is ignored because no cell is there.
  const std::string sheet =
      R"(<worksheet><dimension ref="A1"/><sheetData><row r="2"><c r="B2" t="b"><v>TRUE</v></c><c><v> 4</v></c>)"
      R"(<c t="s"><v>5</v></c><c><v>1,5</v></c></row><row><c r="D9" t="e"><v>#REF!</v></c></row></sheetData></worksheet>)";
  const auto sheets = S::readWorkbook(testing::makeZip(
      {{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/s.xml", sheet}}));
  ASSERT_EQ(sheets.size(), 2U);
  EXPECT_EQ(sheets[0].name, "Blad1");
  EXPECT_EQ(sheets[0].range, (S::CellRange{1, 1, 8, 3}));
  EXPECT_EQ(*sheets[0].cell(1, 1), S::Cell{true});
  EXPECT_EQ(*sheets[0].cell(1, 2), S::Cell{4.0});
  EXPECT_EQ(sheets[0].cell(1, 3), nullptr);  // shared string 5 does not exist
  EXPECT_EQ(sheets[0].cell(1, 4), nullptr);  // decimal comma
  EXPECT_EQ(*sheets[0].cell(8, 3), S::Cell{S::ErrorCode{23}});
  EXPECT_TRUE(sheets[1].cells.empty());
}

// Takes complete row elements and puts them in a one-sheet workbook unescaped. The file name
// supplies the .xlsx extension that bare bytes lack.
LocalDocumentResult extractWorksheet(const std::string& sheetData) {
  const std::string workbook = R"(<workbook xmlns:r="urn:r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
  const std::string rels = R"(<Relationships><Relationship Id="rId1" Target="worksheets/s.xml"/></Relationships>)";
  const auto bytes = testing::makeZip({{"xl/workbook.xml", workbook},
                                       {"xl/_rels/workbook.xml.rels", rels},
                                       {"xl/worksheets/s.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"}});
  LocalDocumentExtractionOptions o;
  o.fileName = "rijen.xlsx";
  o.ocr = LocalOCRMode::off;
  return LocalDocumentExtractor::extractData(bytes, o);
}

const std::string kHeader = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Naam</t></is></c></row>)";

TEST(SpreadsheetTest, AValueInTheLastRowOfASheetIsKept) {
  // Row 1048576 has index 1,048,575, the highest one a sheet accepts. The empty rows in between
  // give no output.
  const auto r = extractWorksheet(kHeader + R"(<row r="1048576"><c r="A1048576"><v>7</v></c></row>)");
  EXPECT_EQ(r.text, R"({"sheet":"S","headers":["Naam"],"rows":[{"Naam":7}]})");
  EXPECT_FALSE(r.incomplete);
}

// Counts matches that do not overlap; the search moves on by the length of what, which must
// therefore not be empty.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(SpreadsheetTest, RowsLeftOutByTheRowLimitMakeTheResultIncomplete) {
  struct Case {
    const char* label;
    std::string sheetData;
    std::size_t rowsRead;
  };
  // One row element per row; and one row element whose cells each name a
  // row of their own.
  std::string elements = kHeader;
  std::string cells = kHeader + "<row r=\"2\">";
  // This makes 200,001 values. As row elements, the header and 199,999 values fill the limit of
  // 200,000; as cells in one element, 200,000 values are kept and one is left out.
  for (int row = 2; row <= 200'002; ++row) {
    elements += "<row><c><v>1</v></c></row>";
    cells += "<c r=\"A" + std::to_string(row) + "\"><v>1</v></c>";
  }
  cells += "</row>";
  const Case cases[] = {{"row elements", elements, 199'999}, {"rows of cells", cells, 200'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto r = extractWorksheet(c.sheetData);
    EXPECT_TRUE(r.incomplete);
    EXPECT_EQ(occurrences(r.text, R"({"Naam":1})"), c.rowsRead);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_EQ(r.warnings.back().rfind("Niet alle pagina's zijn gelezen", 0), 0U);
  }
}

}  // namespace
}  // namespace corvane::documents
