// The evaluator beside LibreOffice: a corpus of formulas over one sheet of
// inputs is written with createWorkbook, recalculated by a headless
// LibreOffice (calculateAll) and compared cell by cell with our results.
// Where our rules differ from LibreOffice's on purpose, the corpus records
// LibreOffice's answer and why ours differs; any other difference, and any
// recorded difference that no longer holds, fails the test. Skipped when
// LibreOffice or its Python bridge is not installed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/office/formulas/formula_evaluator.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "../spreadsheet/spreadsheet_test_support.h"

namespace corvane::office {
namespace {

// One corpus entry. `libreOffice` is empty when both programs agree;
// otherwise it is LibreOffice's answer in the script's "kind<TAB>value"
// form and `why` says where our rule comes from.
struct CorpusFormula {
  const char* formula;
  const char* libreOffice = "";
  const char* why = "";
};

// Inputs in columns A to C of the first sheet; formulas go in column E.
std::vector<std::vector<InputCell>> inputRows() {
  const auto n = [](double v) { return InputCell::ofValue(CellValue::number(v)); };
  const auto s = [](std::string v) { return InputCell::ofValue(CellValue::string(std::move(v))); };
  const auto b = [](bool v) { return InputCell::ofValue(CellValue::boolean(v)); };
  const auto none = InputCell::ofValue(CellValue::null());
  return {
      {n(1), s(">=2"), n(10)},         // 1
      {s("x"), s("<>5"), n(20)},       // 2
      {none, s(">1"), none},           // 3
      {n(1), n(5), n(1)},              // 4
      {n(2), s("abc"), none},          // 5
      {n(3), s("ABC"), n(7.5)},        // 6
      {s("5"), s("a"), n(-4)},         // 7
      {b(true), s("b"), n(0)},         // 8
      {s("3"), s("Jaar "), n(2.675)},  // 9
      {s("0"), n(-2.5), n(1234)},      // 10
      {s("1,5"), s("7A"), n(1e-7)},    // 11
      {s(" 4 "), s("7B"), n(123456789)},  // 12
  };
}

const std::vector<CorpusFormula>& corpus() {
  static const std::vector<CorpusFormula> formulas = {
      // Arithmetic and precedence.
      {"1+2*3"}, {"(1+2)*3"}, {"2^3^2"}, {"-2^2"}, {"2^-1"}, {"10-4-3"}, {"50%"}, {"2^3%"}, {"-50%"},
      {"1/0"}, {"1E308*10"}, {"7/2"}, {"C6*4-C7"}, {"C9*100"}, {"0.1+0.2"}, {"C12/7"}, {"C11*3"},
      {"IF(1E308*10>0,1,2)", "error\t503",
       "only the final value must be finite; LibreOffice stops at the overflow inside the condition"},
      // Texts and concatenation.
      {"B9&2024"}, {"1/4&C3"}, {"\"n=\"&C6"}, {"C12&\"\""}, {"1/3&\"\"", "string\t0.333333333333333",
       "a number becomes the shortest text that reads back as the same double, not 15 digits"}, {"A1&\" items\""},
      {"TRUE&C3", "string\t1", "booleans are joined as \"true\" and \"false\""},
      // Texts as numbers.
      {"TRUE+1"}, {"A9*2"}, {"A7+1"},
      {"A11*2", "error\t502", "a text reads as a number with its first comma as the decimal point"},
      {"A12+1"},
      {"A2*2"},
      // Comparisons.
      {"B5=B6"}, {"B7<B8"}, {"C3=0"}, {"C3=\"\""}, {"TRUE>FALSE"}, {"A1=A4"}, {"A1<>A5"}, {"C10>=1234"},
      {"B5=1", "number\t0.0", "comparing a text that is no number with a number fails the formula"},
      // References.
      {"Z99", "number\t0.0", "a reference to an empty cell has no value rather than 0"}, {"Z99+1"}, {"Blad2!B1"}, {"'blad2'!B1"}, {"Blad2!B1*2"}, {"Onbekend!A1"},
      {"SUM(A5:A4)"}, {"SUM(A4:A5)"}, {"SUM(C1:A2)"},
      // Functions.
      {"sum(1,2)"}, {"SUM(1,,2)", "number\t3.0", "an empty argument is outside the formula subset"},
      {"SUM(1,2", "number\t3.0", "a formula without its closing parenthesis is outside the formula subset"}, {"SUM(A1:A3)"},
      {"SUM(A2)", "number\t0.0", "a text given as a single argument must read as a number"},
      {"AVERAGE(C3)", "error\t532", "a single empty cell counts as the number 0"},
      {"AVERAGE(A2:A3)"}, {"COUNT(A1:A3)"}, {"COUNTA(A1:A3)"}, {"SUM(TRUE,2)"},
      {"COUNT(1,TRUE,C3)", "number\t2.0", "COUNT counts numbers only; a boolean given directly is none"}, {"COUNTA(1,TRUE,C3)"}, {"MIN(C1:C12)"}, {"MAX(C1:C12)"}, {"MIN(A4:A6)"},
      {"MEDIAN(3,1,2,10)"}, {"MEDIAN(5,1,3)"}, {"MEDIAN(C1:C12)"}, {"AVERAGE(C1:C12)"},
      {"COUNTIF(A4:A7,B1)"}, {"COUNTIF(A4:A7,B2)", "number\t3.0", "the text 5 is not the number 5, so it differs from the criterion"}, {"COUNTIF(A4:A7,5)"}, {"COUNTIF(A4:A7,\">1\")"},
      {"COUNTIF(B5:B8,\"abc\")"}, {"COUNTIF(B5:B8,\"=ABC\")"}, {"COUNTIF(C1:C12,\"<0\")"},
      {"SUMIF(A4:A6,B3,C4:C6)"}, {"SUMIF(A4:A6,B3)"}, {"SUMIF(C1:C12,\">5\")"},
      {"IF(0,1)"}, {"IF(A2,1,2)"}, {"IF(C6>5,\"hoog\",\"laag\")"}, {"IF(C3,1,2)"},
      {"AND(1,A10)", "number\t1.0", "AND reads a text as a number (the text 0 is false) instead of skipping it"}, {"OR(1,A2)"}, {"OR(0,0)"}, {"AND(C6>1,C9<3)"}, {"NOT(C8)"}, {"NOT(1)"},
      {"ROUND(2.5,0)"}, {"ROUND(-2.5,0)"}, {"ROUNDDOWN(2.99,0)"}, {"ROUNDUP(2.01,0)"}, {"ROUND(C9,2)"},
      {"ROUND(C10,-2)"}, {"ROUNDUP(-1.21,1)"}, {"ROUNDDOWN(-1.29,1)"}, {"ROUNDUP(1.1,1)"}, {"ABS(C10)"},
      {"SQRT(-1)"}, {"SQRT(16)"}, {"SQRT(C6)"}, {"FOO(1)"},
      {"CONCATENATE(A2,1,C6)"}, {"CONCATENATE(B9,2024)"},
      {"CONCATENATE(A2,1,TRUE)", "string\tx11", "booleans are joined as \"true\" and \"false\""},
      // Chains of formulas.
      {"E1+E2"}, {"SUM(E1:E6)*2"},
  };
  return formulas;
}

std::string cellName(std::size_t index) { return "E" + std::to_string(index + 1); }

// Our answer in the script's form: "kind<TAB>value", numbers as Python's
// repr would print them, "error" when the formula has no result.
std::string ours(const std::map<std::string, CellValue>& results, const std::string& cell) {
  const auto it = results.find(cell);
  if (it == results.end()) return "error";
  const CellValue& v = it->second;
  switch (v.kind()) {
    case CellValue::Kind::number: return "number\t" + spreadsheetNumberText(v.numberPayload());
    case CellValue::Kind::string: return "string\t" + v.stringPayload();
    case CellValue::Kind::boolean: return std::string("number\t") + (v.boolPayload() ? "1" : "0");
    case CellValue::Kind::null: return "empty";
  }
  return "error";
}

// LibreOffice's answer brought to the same form: its numbers through our
// number text, every error as "error".
std::string normalised(const std::string& line) {
  const auto tab = line.find('\t');
  const std::string kind = line.substr(0, tab);
  const std::string value = tab == std::string::npos ? "" : line.substr(tab + 1);
  if (kind == "error") return "error";
  if (kind == "number") return "number\t" + spreadsheetNumberText(std::strtod(value.c_str(), nullptr));
  return line;
}

bool libreOfficeAvailable() {
  return std::system("command -v soffice >/dev/null 2>&1 && /usr/bin/python3 -c 'import uno' >/dev/null 2>&1") == 0;
}

TEST(FormulaEvaluatorBesideLibreOffice, CorpusAgreesExceptWhereOurRulesDifferOnPurpose) {
  if (!libreOfficeAvailable()) GTEST_SKIP() << "LibreOffice with its Python bridge is not installed";
  auto rows = inputRows();
  const auto& formulas = corpus();
  rows.resize(std::max(rows.size(), formulas.size()));
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    rows[i].resize(4, InputCell::ofValue(CellValue::null()));
    rows[i].push_back(InputCell::ofFormula(formulas[i].formula));
  }
  const std::vector<InputSheet> sheets = {{"Blad1", rows}, {"Blad2", {{InputCell::ofValue(CellValue::null()), InputCell::ofValue(CellValue::number(42))}}}};
  // Our results from the same cells the workbook holds.
  WorkbookSheets input;
  for (const auto& sheet : sheets) {
    SheetCellMap cells;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r)
      for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
        const auto& cell = sheet.rows[r][c];
        if (!cell.formula && cell.value.kind() == CellValue::Kind::null) continue;
        cells[columnLetters(static_cast<int>(c) + 1) + std::to_string(r + 1)] = SheetCell{cell.value, cell.formula};
      }
    input.emplace_back(sheet.name, std::move(cells));
  }
  std::map<std::string, CellValue> results;
  for (auto& [key, value] : FormulaEvaluator::evaluateWorkbook(input)) results.emplace(key, value);

  testing::TempFile file(".xlsx");
  file.write(createWorkbook(sheets, "1565C0").bytes);
  std::map<std::string, std::string> theirs;
  std::istringstream listing(testing::commandOutput("/usr/bin/python3 " + testing::dataPath("libreoffice_values.py") +
                                                    " '" + file.path().string() + "'"));
  for (std::string line; std::getline(listing, line);) {
    const auto tab = line.find('\t');
    // Only the formula column: LibreOffice also lists boolean inputs, which it keeps as =TRUE().
    if (tab != std::string::npos && line.front() == 'E') theirs[line.substr(0, tab)] = line.substr(tab + 1);
  }
  ASSERT_EQ(theirs.size(), formulas.size()) << "LibreOffice did not report every formula cell";

  for (std::size_t i = 0; i < formulas.size(); ++i) {
    const auto& entry = formulas[i];
    const std::string cell = cellName(i);
    const std::string mine = ours(results, "Blad1!" + cell);
    const std::string lo = normalised(theirs[cell]);
    if (*entry.libreOffice == '\0') {
      EXPECT_EQ(mine, lo) << "=" << entry.formula;
    } else {
      EXPECT_EQ(lo, normalised(entry.libreOffice)) << "=" << entry.formula << ": LibreOffice's answer changed";
      EXPECT_NE(mine, lo) << "=" << entry.formula << " now agrees with LibreOffice; drop the recorded difference";
    }
  }
}

}  // namespace
}  // namespace corvane::office
