/*
 * Exercises the formula evaluator from single expressions up to whole workbooks. Short cases go
 * through expectCases, which computes one formula beside some fixture cells; the others hand
 * complete sheets to evaluateWorkbook and look results up by "Sheet!Cell". A formula that fails
 * has no entry in the results, so absence is what the failure tests check. The later tests cover
 * scale and order: long chains, cycles, deep nesting, the work limit, sparse sheets and sheets
 * that share a name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/office/formulas/formula_evaluator.h"
#include "formula_test_support.h"
#include "../spreadsheet/spreadsheet_test_support.h"

namespace corvane::office {
namespace {

using namespace testing;

struct FormulaCase {
  std::string formula;
  std::vector<FixtureCell> cells;
  std::optional<CellValue> expected;  // nullopt: no result
};

// A missing result ends the helper at that case, because ASSERT_TRUE returns and the dereference
// below needs a value; the cases after it are then not run. A wrong value is reported and the loop
// goes on.
void expectCases(const std::vector<FormulaCase>& cases) {
  for (const auto& c : cases) {
    const auto result = resultOf(c.formula, c.cells);
    if (!c.expected) {
      EXPECT_FALSE(result.has_value()) << c.formula << " gave a result";
    } else {
      ASSERT_TRUE(result.has_value()) << c.formula << " gave no result";
      EXPECT_EQ(*result, *c.expected) << c.formula;
    }
  }
}

using testing::b;
using testing::n;
using testing::s;

// Powers group from the left, so 2^3^2 is 8^2 = 64, and a leading minus binds tighter than the
// power, so -2^2 is 4. Percent binds tighter still: 2^3% is 2^0.03. An infinite value is no final
// result, but may occur on the way: 1E308*10>0 is simply true inside IF.
TEST(FormulaEvaluator, ArithmeticFollowsPrecedenceAndAssociativity) {
  expectCases({
      {"=1+2*3", {}, n(7)},
      {"=(1+2)*3", {}, n(9)},
      {"=2^3^2", {}, n(64)},
      {"=-2^2", {}, n(4)},
      {"=2^-1", {}, n(0.5)},
      {"=10-4-3", {}, n(3)},
      {"=50%", {}, n(0.5)},
      {"=-50%", {}, n(-0.5)},
      {"=2^3%", {}, n(std::pow(2.0, 0.03))},
      {"=50%%", {}, std::nullopt},
      {"=1/0", {}, std::nullopt},
      {"=1E308*10", {}, std::nullopt},
      {"=IF(1E308*10>0;1;2)", {}, n(1)},
      {"=TRUE+1", {}, n(2)},
      {"=1E400", {}, n(0)},
      {"", {}, std::nullopt},
      {"=", {}, std::nullopt},
  });
}

// Joining with the empty cell A9 turns a value into its text without adding to it. In comparisons
// an empty cell equals both 0 and the empty text, while a text that is not a number, compared with
// a number, gives no result instead of false.
TEST(FormulaEvaluator, TextsConcatenateAndCompareWithoutCase) {
  expectCases({
      {"=A1&2024", {text("A1", "Jaar ")}, s("Jaar 2024")},
      {"=1/4&A9", {}, s("0.25")},
      {"=TRUE&A9", {}, s("true")},
      {"=A2*2", {text("A2", "3")}, n(6)},
      {"=A2*2", {text("A2", "1,5")}, n(3)},
      {"=A2*2", {text("A2", "abc")}, std::nullopt},
      {"=A1=B1", {text("A1", "abc"), text("B1", "ABC")}, b(true)},
      {"=A1<B1", {text("A1", "a"), text("B1", "b")}, b(true)},
      {"=A1=0", {}, b(true)},
      {"=A1=A9", {text("A9", "")}, b(true)},
      {"=A1=1", {text("A1", "abc")}, std::nullopt},
      {"=TRUE>FALSE", {}, b(true)},
      {"=\"caf\xC3\xA9\"=\"CAFE\xCC\x81\"", {}, b(true)},
  });
}

// Sheet names match without regard to case, and a range may name its corners in either order, so
// B1:A2 covers A1:B2. A range reaching past column XFD fails, whereas the single reference XFE5
// reads as an empty cell. A bare range is no value for a cell, so A8 has no result.
TEST(FormulaEvaluator, ReferencesAndRanges) {
  const WorkbookSheets workbook = {
      {"Blad1", sheet({formula("A1", "=Blad2!B1"), formula("A2", "='blad2'!B1"), formula("A3", "=Onbekend!A1"),
                       formula("A4", "=A9"), formula("A5", "=A9+1"), formula("A6", "=SUM(B1:A2)"),
                       formula("A7", "=SUM(A1:XFE2)"), formula("A8", "=A1:B2"), formula("B8", "=XFE5"),
                       num("B1", 3), num("B2", 4), formula("C1", "=SUM('Mijn Blad'!A1:A2)")})},
      {"Blad2", sheet({num("B1", 7)})},
      {"Mijn Blad", sheet({num("A1", 1), num("A2", 2)})},
  };
  const auto results = FormulaEvaluator::evaluateWorkbook(workbook);
  EXPECT_EQ(results.at("Blad1!A1"), n(7));
  EXPECT_EQ(results.at("Blad1!A2"), n(7));
  EXPECT_FALSE(results.count("Blad1!A3"));
  // A reference to an empty cell yields null, not 0; it becomes 0 once it is calculated with, as
  // in A5.
  EXPECT_EQ(results.at("Blad1!A4"), CellValue::null());
  EXPECT_EQ(results.at("Blad1!A5"), n(1));
  EXPECT_EQ(results.at("Blad1!A6"), n(7 + 7 + 3 + 4));  // A1, A2 (both 7) and B1, B2
  EXPECT_FALSE(results.count("Blad1!A7"));
  EXPECT_FALSE(results.count("Blad1!A8"));
  EXPECT_EQ(results.at("Blad1!B8"), CellValue::null());
  EXPECT_EQ(results.at("Blad1!C1"), n(3));
}

// C1 is not part of the cycle but reads a member of it, so it fails as well; D1 shows that
// unrelated formulas keep their value.
TEST(FormulaEvaluator, CyclesFailEveryMemberAndTheirDependents) {
  const auto results = FormulaEvaluator::evaluateWorkbook(
      {{"Blad1", sheet({formula("A1", "=B1"), formula("B1", "=A1"), formula("C1", "=A1+1"), formula("D1", "=5")})}});
  EXPECT_FALSE(results.count("Blad1!A1"));
  EXPECT_FALSE(results.count("Blad1!B1"));
  EXPECT_FALSE(results.count("Blad1!C1"));
  EXPECT_EQ(results.at("Blad1!D1"), n(5));
}

// The first case is the control: function names are accepted in lower case. An empty argument, a
// missing bracket and a list outside a call each leave the formula without a result.
TEST(FormulaEvaluator, MalformedCallsAreUnsupported) {
  expectCases({
      {"=sum(1;2)", {}, n(3)},
      {"=SUM(1,,2)", {}, std::nullopt},
      {"=SUM(1;2", {}, std::nullopt},
      {"=(1;2)", {}, std::nullopt},
      {"=1+", {}, std::nullopt},
      {"=)", {}, std::nullopt},
      {"=*1", {}, std::nullopt},
  });
}

TEST(FormulaEvaluator, AWorkbookWithoutFormulasHasNoResults) {
  EXPECT_TRUE(FormulaEvaluator::evaluateWorkbook({{"Blad1", sheet({num("A1", 1), text("A2", "x")})}}).empty());
}

// A column of running totals far longer than the recursion the evaluator
// allows itself: every cell still gets its value, without a deep stack,
// whichever end of the column is reached first.
TEST(FormulaEvaluator, LongReferenceChainsAreComputedWithoutDeepRecursion) {
  constexpr int kRows = 50'000;
  for (const bool downwards : {false, true}) {
    SheetCellMap cells;
    cells["A1"] = SheetCell{CellValue::number(1), std::nullopt};
    for (int row = 2; row <= kRows; ++row) {
      // Upwards: A<row> = A<row-1> + 1. Downwards: A<row> = A<row+1> + 1, with
      // the last row a number.
      const int other = downwards ? row + 1 : row - 1;
      cells["A" + std::to_string(row)] = SheetCell{CellValue::null(), "=A" + std::to_string(other) + "+1"};
    }
    if (downwards) cells["A" + std::to_string(kRows + 1)] = SheetCell{CellValue::number(0), std::nullopt};
    const auto results = FormulaEvaluator::evaluateWorkbook({{"Blad1", cells}});
    // Results hold formula cells only. A1 is a number, and so is the extra last row of the
    // downward chain, which leaves rows 2 to 50,000.
    ASSERT_EQ(results.size(), static_cast<std::size_t>(kRows - 1)) << downwards;
    // Upwards, A2 is 1 + 1 = 2 and the count reaches 50,000 in the last row. Downwards, the last
    // row is 0 + 1 = 1 and A2 ends at 49,999.
    EXPECT_EQ(results.at("Blad1!A2"), n(downwards ? kRows - 1 : 2)) << downwards;
    EXPECT_EQ(results.at("Blad1!A" + std::to_string(kRows)), n(downwards ? 1 : kRows)) << downwards;
  }
}

TEST(FormulaEvaluator, LongCyclesStillFailAndEnd) {
  constexpr int kRows = 5'000;
  SheetCellMap cells;
  for (int row = 1; row <= kRows; ++row) {
    // The last row points back to A1, closing one cycle through all 5,000 cells.
    const int next = row == kRows ? 1 : row + 1;
    cells["A" + std::to_string(row)] = SheetCell{CellValue::null(), "=A" + std::to_string(next) + "+1"};
  }
  cells["B1"] = SheetCell{CellValue::null(), "=2"};
  const auto results = FormulaEvaluator::evaluateWorkbook({{"Blad1", cells}});
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(results.at("Blad1!B1"), n(2));
}

// Both brackets and repeated minus signs nest, so each needs the depth limit to keep the parser
// from exhausting the stack. The 100 levels at the end must still compute, so the limit may not be
// set below that.
TEST(FormulaEvaluator, DeeplyNestedFormulasAreUnsupportedNotACrash) {
  const std::string deep = "=" + std::string(100'000, '(') + "1" + std::string(100'000, ')');
  EXPECT_FALSE(resultOf(deep).has_value());
  EXPECT_FALSE(resultOf("=" + std::string(100'000, '-') + "1").has_value());
  EXPECT_EQ(resultOf("=" + std::string(100, '(') + "1" + std::string(100, ')')), n(1));
}

TEST(FormulaEvaluator, HugeRangesStopAtTheWorkLimitAndSaySo) {
  const WorkbookSheets workbook = {
      {"Blad1", sheet({num("A1", 1), formula("B1", "=SUM(A1:XFD1048576)"), formula("C1", "=SUM(A1:A10)")})}};
  EvaluationLimits limits;
  // The range in B1 spans 16,384 * 1,048,576 cells, over 17 billion, so it cannot fit in a million
  // visits; C1 needs ten.
  limits.maxCellVisits = 1'000'000;
  const auto outcome = FormulaEvaluator::evaluateWorkbook(workbook, limits);
  EXPECT_TRUE(outcome.workLimitReached);
  EXPECT_FALSE(outcome.results.count("Blad1!B1"));
  EXPECT_EQ(outcome.results.at("Blad1!C1"), n(1)) << "one huge range does not stop the others";
  // The same limits with a small workbook: the flag reports what happened in this evaluation, not
  // that a limit was set.
  const auto small = FormulaEvaluator::evaluateWorkbook(
      {{"Blad1", sheet({num("A1", 1), formula("C1", "=SUM(A1:A10)")})}}, limits);
  EXPECT_FALSE(small.workLimitReached);
  EXPECT_EQ(small.results.at("Blad1!C1"), n(1));
}

// Cells are keyed by their text; a reference finds the cell whose key is the
// reference as written (upper case, no "$"), whatever else the map holds:
// "A01" is its own cell, not A1, and a lower-case key is never referred to but
// still computed.
TEST(FormulaEvaluator, ReferencesFindTheCellOfTheirOwnSpelling) {
  const WorkbookSheets workbook = {{"Blad1", sheet({num("A1", 1), num("A01", 5), formula("B01", "=A1*10"),
                                                    formula("B7", "=$a$01+B01"), formula("c3", "=2+2"),
                                                    formula("D1", "=C3+A2"), formula("D2", "=SUM(A1:B1)")})}};
  const auto results = FormulaEvaluator::evaluateWorkbook(workbook);
  EXPECT_EQ(results.at("Blad1!B01"), n(10));
  // $a$01 becomes A01, which holds 5, and B01 is 1 * 10, together 15.
  EXPECT_EQ(results.at("Blad1!B7"), n(15));
  EXPECT_EQ(results.at("Blad1!c3"), n(4));
  EXPECT_EQ(results.at("Blad1!D1"), n(0)) << "C3 and A2 are empty cells";
  EXPECT_EQ(results.at("Blad1!D2"), n(1)) << "a range reads A1 and B1, not A01 or B01";
  EXPECT_EQ(results.size(), 5u);
}

// A sheet whose cells lie far apart is indexed differently from a dense one;
// references, ranges and long chains behave the same in both.
TEST(FormulaEvaluator, SparseSheetsComputeLikeDenseOnes) {
  constexpr int kRows = 3'000;
  for (const bool sparse : {false, true}) {
    SheetCellMap cells;
    cells["A1"] = SheetCell{CellValue::number(1), std::nullopt};
    // A chain running downwards, longer than the evaluator recurses.
    for (int row = 2; row <= kRows; ++row)
      cells["A" + std::to_string(row)] = SheetCell{CellValue::null(), "=A" + std::to_string(row + 1) + "+1"};
    cells["A" + std::to_string(kRows + 1)] = SheetCell{CellValue::number(0), std::nullopt};
    // The corner cell of the largest sheet stretches the used area to its maximum with barely any
    // cells in it; B1 keeps the area narrow.
    const std::string far = sparse ? "XFD1048576" : "B1";
    cells[far] = SheetCell{CellValue::null(), "=A2+SUM(A1:A3)+C5"};
    cells["C5"] = SheetCell{CellValue::number(7), std::nullopt};
    const auto results = FormulaEvaluator::evaluateWorkbook({{"Blad1", cells}});
    // The chain gives 2,999 results for rows 2 to 3,000, and the far cell adds one.
    ASSERT_EQ(results.size(), static_cast<std::size_t>(kRows)) << sparse;
    EXPECT_EQ(results.at("Blad1!A2"), n(kRows - 1)) << sparse;
    // A2 is 2,999, the sum over A1:A3 is 1 + 2,999 + 2,998, and C5 adds 7: 9,004 in all.
    EXPECT_EQ(results.at("Blad1!" + far), n((kRows - 1) + 1 + (kRows - 1) + (kRows - 2) + 7)) << sparse;
  }
}

// The later sheet replaces the earlier one whole and is not merged with it, so A2 disappears.
// Blad2 comes before the replacement in the list but still reads the final A1: 3 * 10 = 30.
TEST(FormulaEvaluator, ALaterSheetOfTheSameNameReplacesAnEarlierOne) {
  const WorkbookSheets workbook = {{"Blad1", sheet({formula("A1", "=1"), formula("A2", "=2")})},
                                   {"Blad2", sheet({formula("A1", "=blad1!A1*10")})},
                                   {"Blad1", sheet({formula("A1", "=3")})}};
  const auto results = FormulaEvaluator::evaluateWorkbook(workbook);
  EXPECT_EQ(results.at("Blad1!A1"), n(3));
  EXPECT_FALSE(results.count("Blad1!A2"));
  EXPECT_EQ(results.at("Blad2!A1"), n(30));
  EXPECT_EQ(results.size(), 2u);
}

// Formulas are computed row by row, then column by column, then by their
// text; the work limit goes to the ones computed first.
TEST(FormulaEvaluator, TheWorkLimitGoesToFormulasInReadingOrder) {
  EvaluationLimits limits;
  // B01 reads three cells and leaves room for one. C1 needs three and fails, yet A9, computed
  // last, reads one cell and still gets its value.
  limits.maxCellVisits = 4;
  const auto outcome = FormulaEvaluator::evaluateWorkbook(
      {{"Blad1", sheet({num("A1", 1), num("A2", 2), num("A3", 3), formula("C1", "=SUM(A1:A3)"),
                        formula("B01", "=SUM(A1:A3)"), formula("A9", "=SUM(A1:A1)")})}},
      limits);
  EXPECT_TRUE(outcome.workLimitReached);
  EXPECT_EQ(outcome.results.at("Blad1!B01"), n(6)) << "row 1, column 2: before C1";
  EXPECT_FALSE(outcome.results.count("Blad1!C1"));
  EXPECT_EQ(outcome.results.at("Blad1!A9"), n(1));
}

}  // namespace
}  // namespace corvane::office
