#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "corvane/office/formulas/cell_value.h"

namespace corvane::office {

// One token of a formula.
struct FormulaToken {
  enum class Kind : std::uint8_t { number, string, ref, function, op, paren, separator, boolean };
  Kind kind = Kind::number;
  // number: the numeral as written; string: the literal's content with
  // doubled quotes reduced; ref: optional "Sheet!" prefix and a reference or
  // range as written; function: the name upper-cased; op: the operator;
  // paren: "(" or ")"; separator: always ","; boolean: "TRUE" or "FALSE".
  std::string text;

  friend bool operator==(const FormulaToken&, const FormulaToken&) = default;
};

// One stored cell: its value, and its formula when it has one (present but
// empty counts as a formula). For a formula cell the value is ignored.
struct SheetCell {
  CellValue value;
  std::optional<std::string> formula;
};

// Cells by their reference text: upper-case column letters and the row, no
// "$" ("B7").
using SheetCellMap = std::unordered_map<std::string, SheetCell>;
using WorkbookSheets = std::vector<std::pair<std::string, SheetCellMap>>;
// Computed values of formula cells by "Sheet!B7".
using FormulaResults = std::unordered_map<std::string, CellValue>;

// Bounds that keep one evaluation finite however large the ranges a
// workbook names (a whole sheet is 1.7e10 cells).
struct EvaluationLimits {
  // Cells looked up for ranges, over the whole workbook.
  std::uint64_t maxCellVisits = 20'000'000;
};

// Computes the formula cells of a workbook: numbers, texts and booleans,
// references to cells and ranges (also on other sheets), arithmetic,
// concatenation and comparison operators, and the function library. A
// formula outside that subset, a reference cycle, or an error in the
// computation gives its cell no result; so does every formula that depends
// on such a cell. One evaluation per call; nothing is kept.
class FormulaEvaluator {
 public:
  struct Outcome {
    FormulaResults results;
    // A range was larger than what was left of the work bound: the formulas
    // that needed it (and their dependents) have no result, and the caller
    // should say so rather than present the rest as complete.
    bool workLimitReached = false;
  };

  static FormulaResults evaluateWorkbook(const WorkbookSheets& sheets);
  static Outcome evaluateWorkbook(const WorkbookSheets& sheets, const EvaluationLimits& limits);

  // Cuts a formula (with or without its leading "=") into tokens; throws
  // Unsupported for text no token matches.
  static std::vector<FormulaToken> tokenize(std::string_view formula);

  // The value of a function of the library for evaluated arguments; throws
  // FormulaFailure or Unsupported (an unknown name).
  static CellValue callFunction(std::string_view name, const std::vector<Evaluated>& arguments);

 private:
  class Run;
};

// The criterion test of COUNTIF and SUMIF (">5", "<>", "abc", 5, TRUE ...).
bool matchesCriterion(const CellValue& value, const CellValue& criterion);
// ROUND ("round"), ROUNDUP ("up") and ROUNDDOWN ("down") with the 1e-9 nudge
// that makes ROUND(2.675;2) 2.68.
enum class RoundingMode { round, up, down };
double roundToDigits(RoundingMode mode, double value, double digits);

}  // namespace corvane::office
