/*
 * Pins down how single cell values and cell addresses convert to and from text, with tables of
 * inputs and expected outputs. Numbers become text, columns become letters and back, references
 * become column and row pairs, and cell values become numbers or fail with a code. The last test
 * fixes when two cell values are equal and that equal ones share a hash.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {
namespace {

TEST(SpreadsheetNumberText, WritesEachMagnitudeInItsForm) {
  // Large values are written out in full below 1e21 and take an exponent from there on; 0.0001 is
  // still written out, while 0.00001 becomes 1e-5. Digits are as many as it takes to read the same
  // double back, hence the 17 digits for 0.1 + 0.2.
  const std::vector<std::pair<double, const char*>> cases = {
      {0.0, "0"},
      {-0.0, "-0"},
      {42, "42"},
      {3, "3"},
      {2.50, "2.5"},
      {-7.25, "-7.25"},
      {1e20, "100000000000000000000"},
      {1152921504606846976.0, "1152921504606846976"},
      {1e21, "1e+21"},
      {1.2345e25, "1.2345e+25"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1e-5"},
      {1.5e-7, "1.5e-7"},
      {1e-100, "1e-100"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {-2.5, "-2.5"},
      {123456.789, "123456.789"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(spreadsheetNumberText(value), text) << text;
}

// There is no zero digit, so Z (26) is followed by AA (27), and ZZ (26*26 + 26 = 702) by AAA.
TEST(ColumnLetters, AreBijectiveBase26) {
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}, {0, ""}, {-3, ""}};
  for (const auto& [column, letters] : cases) {
    EXPECT_EQ(columnLetters(column), letters) << column;
    // Columns below 1 have no letters, and the empty text reads back as 0, so the round trip holds
    // from 1 upwards.
    if (column >= 1) {
      EXPECT_EQ(columnNumber(letters), column) << letters;
    }
  }
  EXPECT_EQ(columnNumber(""), 0);
  EXPECT_EQ(columnNumber("ab"), 28);
  EXPECT_EQ(columnNumber("a"), 1);
  // Runs past XFD (16384): the conversions themselves do not stop at the sheet's last column,
  // parseCellReference does.
  for (std::int64_t n = 1; n < 20000; n += 7) EXPECT_EQ(columnNumber(columnLetters(n)), n);
}

TEST(ParseCellReference, ReadsValidReferencesAndNamesTheBadOnes) {
  using Ref = std::pair<std::int64_t, std::int64_t>;
  EXPECT_EQ(parseCellReference("b12"), (Ref{2, 12}));
  EXPECT_EQ(parseCellReference("$XFD$1048576"), (Ref{16384, 1048576}));
  EXPECT_EQ(parseCellReference(" C3\t"), (Ref{3, 3}));
  EXPECT_EQ(parseCellReference("C$3"), (Ref{3, 3}));
  EXPECT_EQ(parseCellReference("A007"), (Ref{1, 7}));
  // XFE1 and A1048577 lie one past the last column and row, and rows start at 1, so A0 fails too.
  // The last entry has more digits than a 64-bit row can hold.
  for (const char* bad : {"XFE1", "A0", "A1048577", "A1:B2", "AAAA1", "1A", "ZZZZ9", "", "$", "A", "A99999999999999999999"}) {
    try {
      parseCellReference(bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const ToolsOfficeError& e) {
      EXPECT_EQ(e.message(), std::string("Ongeldige celverwijzing: ") + bad);
    }
  }
}

TEST(NumberValue, ReadsCellsAsNumbersOrFailsWithValue) {
  // A comma is a decimal sign, so "1,234" is 1.234 and not a thousand. Hexadecimal is read as
  // well: 0x1.8p1 is 1.5 * 2 = 3.
  const std::vector<std::pair<CellValue, double>> good = {
      {CellValue::number(2.5), 2.5},   {CellValue::boolean(true), 1},     {CellValue::boolean(false), 0},
      {CellValue::null(), 0},          {CellValue::string(""), 0},        {CellValue::string("1,5"), 1.5},
      {CellValue::string(" 42\t"), 42}, {CellValue::string("1,234"), 1.234}, {CellValue::string("-3e2"), -300},
      {CellValue::string(".5"), 0.5},  {CellValue::string("+7"), 7},      {CellValue::string("0x10"), 16},
      {CellValue::string("0x1.8p1"), 3}, {CellValue::string("INF"), HUGE_VAL}, {CellValue::string("1e-310"), 1e-310},
  };
  for (const auto& [value, expected] : good) EXPECT_EQ(numberValue(value), expected);
  // NaN is unequal to itself, so it cannot stand in the table above.
  EXPECT_TRUE(std::isnan(numberValue(CellValue::string("nan"))));
  // Blanks alone fail although the empty text reads as 0. 1e400 and 1e-400 do not fit a double and
  // fail, while the subnormal 1e-310 is read.
  for (const char* bad : {"1.234,5", "   ", "abc", "1e400", "1e-400", "1.", "e5", "0x", "12abc", "1 2", "--1", "nanx"}) {
    try {
      numberValue(CellValue::string(bad));
      ADD_FAILURE() << bad << " was read as a number";
    } catch (const FormulaFailure& e) {
      EXPECT_EQ(e.code(), "#VALUE!") << bad;
    }
  }
}

TEST(CellValueEquality, FollowsKindsAndCanonicalText) {
  EXPECT_EQ(CellValue::number(0.0), CellValue::number(-0.0));
  // The two zeros differ in their bits but compare equal, so hashing the raw bits would break
  // lookups in hashed containers.
  EXPECT_EQ(CellValue::number(0.0).hash(), CellValue::number(-0.0).hash());
  EXPECT_NE(CellValue::number(std::nan("")), CellValue::number(std::nan("")));
  EXPECT_NE(CellValue::number(1), CellValue::string("1"));
  EXPECT_NE(CellValue::number(1), CellValue::boolean(true));
  // The same word with a precomposed é and with e plus a combining accent: different bytes, one
  // canonical text.
  EXPECT_EQ(CellValue::string("caf\xC3\xA9"), CellValue::string("cafe\xCC\x81"));
  EXPECT_EQ(CellValue::string("caf\xC3\xA9").hash(), CellValue::string("cafe\xCC\x81").hash());
  EXPECT_EQ(CellValue::null(), CellValue());
  EXPECT_NE(CellValue::null(), CellValue::string(""));
}

}  // namespace
}  // namespace corvane::office
