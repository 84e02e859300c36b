/*
 * Checks the built-in functions by running tables of formulas against small fixture sheets and
 * comparing each result, or its absence, with the expected value. expectOn does this for the
 * formula tables; the criterion rules behind COUNTIF and SUMIF are also tested directly through
 * matchesCriterion. Many cases fix what happens with missing or surplus arguments, empty cells and
 * texts, where the functions differ from one another.
 */
#include <gtest/gtest.h>

#include "corvane/office/formulas/formula_evaluator.h"
#include "formula_test_support.h"
#include "../spreadsheet/spreadsheet_test_support.h"

namespace corvane::office {
namespace {

using namespace testing;

struct FunctionCase {
  std::string formula;
  std::optional<CellValue> expected;  // nullopt: no result
};

// Runs every case against one fixture sheet.
void expectOn(const std::vector<FixtureCell>& cells, const std::vector<FunctionCase>& cases) {
  for (const auto& c : cases) {
    const auto result = resultOf(c.formula, cells);
    if (!c.expected) {
      EXPECT_FALSE(result.has_value()) << c.formula;
    } else {
      // Stops the helper here when there is no result, since the next line dereferences it; the
      // remaining cases are then skipped.
      ASSERT_TRUE(result.has_value()) << c.formula << " gave no result";
      EXPECT_EQ(*result, *c.expected) << c.formula;
    }
  }
}

using testing::b;
using testing::n;

// Within a range, texts and empty cells are passed over, so SUM(A1:A3) is 1. A single reference
// counts as a scalar: the text in A2 makes SUM fail, and the empty A3 averages as 0. An even count
// takes the middle of the two central values: 1, 2, 3, 10 gives 2.5.
TEST(FormulaFunctions, AggregatesReadRangesAndScalarsDifferently) {
  expectOn({num("A1", 1), text("A2", "x")},
           {{"=SUM(A1:A3)", n(1)},
            {"=SUM(A2)", std::nullopt},
            {"=AVERAGE(A3)", n(0)},
            {"=AVERAGE(A2:A3)", std::nullopt},
            {"=COUNT(A1:A3)", n(1)},
            {"=COUNTA(A1:A3)", n(2)},
            {"=SUM()", n(0)},
            {"=SUM(TRUE;2)", n(3)},
            {"=COUNT(1;TRUE;A3)", n(1)},
            {"=COUNTA(1;TRUE;A3)", n(2)},
            {"=MIN()", n(0)},
            {"=MAX()", n(0)},
            {"=MIN(4;-2;7)", n(-2)},
            {"=MAX(4;-2;7)", n(7)},
            {"=MEDIAN(3;1;2;10)", n(2.5)},
            {"=MEDIAN(5;1;3)", n(3)},
            {"=MEDIAN()", std::nullopt}});
}

TEST(FormulaFunctions, CountifAndSumifUseTheCriterionRules) {
  const std::vector<FixtureCell> cells = {num("A1", 1), num("A2", 2), num("A3", 3), text("A4", "5"),
                                          text("B1", ">=2"), text("B2", "<>5"), num("C1", 10), num("C2", 20)};
  // The text "5" in A4 is not the number 5: it fails ">=2" and "=5" but passes "<>5", which gives
  // 4. SUMIF pairs cells by position: A2 and A3 match, C2 adds 20, and A3's partner C3 lies
  // outside the sum range.
  expectOn(cells, {{"=COUNTIF(A1:A4;B1)", n(2)},
                   {"=COUNTIF(A1:A4;B2)", n(4)},
                   {"=COUNTIF(A1:A4;5)", n(0)},
                   {"=SUMIF(A1:A3;\">1\";C1:C2)", n(20)},
                   {"=SUMIF(A1:A3;\">1\")", n(5)},
                   {"=COUNTIF(A1:A4)", n(0)}});
}

TEST(FormulaFunctions, CriteriaMatchAsTheTableSays) {
  struct Case {
    CellValue value;
    CellValue criterion;
    bool matches;
  };
  // An ordering such as >5 needs a real number, so the text "6" does not match. Empty cells and
  // empty texts are alike here, 0 is not one of them, and * is an ordinary character, not a
  // wildcard.
  const std::vector<Case> cases = {
      {CellValue::number(6), CellValue::string(">5"), true},
      {CellValue::number(5), CellValue::string(">5"), false},
      {CellValue::string("6"), CellValue::string(">5"), false},
      {CellValue::number(5), CellValue::number(5), true},
      {CellValue::string("5"), CellValue::number(5), false},
      {CellValue::string("ABC"), CellValue::string("abc"), true},
      {CellValue::string("abc"), CellValue::string("=ABC"), true},
      {CellValue::null(), CellValue::string(""), true},
      {CellValue::string(""), CellValue::null(), true},
      {CellValue::number(0), CellValue::string(""), false},
      {CellValue::null(), CellValue::string("<>"), false},
      {CellValue::string("x"), CellValue::string("<>"), true},
      {CellValue::boolean(true), CellValue::boolean(true), true},
      {CellValue::string("TRUE"), CellValue::boolean(true), true},
      {CellValue::string("a*"), CellValue::string("a*"), true},
      {CellValue::string("ab"), CellValue::string("a*"), false},
      {CellValue::string("x"), CellValue::string("<>3"), true},
      {CellValue::number(2), CellValue::string("<= 2 "), true},
  };
  // The message shows a number as its text and other kinds as 0, so look at the table when a text
  // case fails.
  for (const auto& c : cases)
    EXPECT_EQ(matchesCriterion(c.value, c.criterion), c.matches)
        << spreadsheetNumberText(c.value.isNumber() ? c.value.numberPayload() : 0) << " vs criterion";
}

TEST(FormulaFunctions, LogicAndBranches) {
  // IF computes both branches: with B9 empty the condition holds, but 1/B9 still makes the whole
  // formula fail. OR stops at the first true argument, so OR(1;A2) never trips over the text that
  // fails OR(0;A2).
  expectOn({text("A1", "0"), text("A2", "x"), text("A3", ""), num("B1", 1)},
           {{"=IF(0;1)", b(false)},
            {"=IF(1)", b(true)},
            {"=IF(A2;1;2)", std::nullopt},
            {"=IF(A1:A2;1;2)", std::nullopt},
            {"=IF(1;A1:A2)", CellValue::null()},
            {"=IF(1;2;3;4)", n(2)},
            {"=IF(B9=0;0;1/B9)", std::nullopt},
            {"=AND()", b(true)},
            {"=OR()", b(false)},
            {"=AND(1;A1)", b(false)},
            {"=OR(0;A2)", std::nullopt},
            {"=OR(1;A2)", b(true)},
            {"=NOT(A3)", b(true)},
            {"=NOT()", b(true)},
            {"=AND(B1:B2)", b(false)}});
}

TEST(FormulaFunctions, RoundingAndMath) {
  // Halves round away from zero, ROUNDUP goes away from zero and ROUNDDOWN towards it; without a
  // digit count they round to whole numbers. The double for 2.675 lies just below it and the one
  // for 1.1 just above, yet they must give 2.68 and 1.1, so rounding has to follow the decimal
  // text rather than the exact binary value.
  expectOn({}, {{"=ROUND(2.5)", n(3)},
                {"=ROUND(-2.5)", n(-3)},
                {"=ROUNDDOWN(2.99)", n(2)},
                {"=ROUNDUP(2.01)", n(3)},
                {"=ROUND(2.675;2)", n(2.68)},
                {"=ROUNDUP(1.1;1)", n(1.1)},
                {"=ROUNDUP(-1.21;1)", n(-1.3)},
                {"=ROUNDDOWN(-1.29;1)", n(-1.2)},
                {"=ROUND(1234;-2)", n(1200)},
                {"=ABS(-3)", n(3)},
                {"=ABS(1;2)", n(1)},
                {"=SQRT(-1)", std::nullopt},
                {"=SQRT(16)", n(4)}});
}

TEST(FormulaFunctions, TextsAndUnknownNames) {
  // Booleans join in lower case. The _xlfn. prefix is not stripped, so that call is unknown even
  // though CONCAT itself works.
  expectOn({text("A1", "a")}, {{"=CONCATENATE(A1;1;TRUE)", CellValue::string("a1true")},
                               {"=CONCAT(0.5;A9)", CellValue::string("0.5")},
                               {"=FOO(1)", std::nullopt},
                               {"=_xlfn.CONCAT(1;2)", std::nullopt}});
}

}  // namespace
}  // namespace corvane::office
