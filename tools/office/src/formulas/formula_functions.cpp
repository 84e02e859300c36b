// The function library of the formula evaluator.
#include <algorithm>
#include <cmath>
#include <string>

#include "corvane/office/formulas/formula_evaluator.h"
#include "formulas/formula_text.h"

namespace corvane::office {
namespace {

// 0 when absent; a range is "#VALUE!"; a scalar as numberValue reads it.
double numberArgument(std::size_t index, const std::vector<Evaluated>& arguments) {
  // An index past the end gives 0 instead of failing, so a call that leaves out an optional number
  // still works: ROUND(2.7) runs with 0 digits.
  if (index >= arguments.size()) return 0.0;
  const Evaluated& argument = arguments[index];
  if (argument.isRange()) throw FormulaFailure("#VALUE!");
  return numberValue(argument.scalar);
}

// Ranges give their number cells only; scalars are read as numbers.
std::vector<double> numericArguments(const std::vector<Evaluated>& arguments) {
  std::vector<double> out;
  for (const auto& argument : arguments) {
    if (argument.isRange()) {
      // Text and booleans inside a range are skipped without being converted, so an argument list
      // can give an empty result even when its ranges have cells. Callers that divide or take a
      // first element have to test for that.
      for (const auto& cell : argument.range)
        if (cell.isNumber()) out.push_back(cell.numberPayload());
    } else {
      out.push_back(numberValue(argument.scalar));
    }
  }
  return out;
}

// Every cell of every argument, empty ones included.
std::vector<CellValue> flattenedArguments(const std::vector<Evaluated>& arguments) {
  std::vector<CellValue> out;
  for (const auto& argument : arguments) {
    if (argument.isRange()) {
      out.insert(out.end(), argument.range.begin(), argument.range.end());
    } else {
      out.push_back(argument.scalar);
    }
  }
  return out;
}

// The values a COUNTIF/SUMIF argument stands for.
std::vector<CellValue> argumentValues(const std::vector<Evaluated>& arguments, std::size_t index) {
  // An absent argument becomes an empty list, so COUNTIF and SUMIF without arguments give 0.
  if (index >= arguments.size()) return {};
  if (arguments[index].isRange()) return arguments[index].range;
  return {arguments[index].scalar};
}

// A criterion that is missing or a range becomes null. Its text is "", which matchesCriterion
// reads as "equals the empty text", so the cells that then match are the ones whose text is empty.
CellValue criterionArgument(const std::vector<Evaluated>& arguments) {
  if (arguments.size() < 2 || arguments[1].isRange()) return CellValue::null();
  return arguments[1].scalar;
}

bool truth(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::number: return value.numberPayload() != 0.0;
    case CellValue::Kind::boolean: return value.boolPayload();
    case CellValue::Kind::null: return false;
    // Empty text is settled as false before numberValue is asked to read it as a number.
    case CellValue::Kind::string: return !value.stringPayload().empty() && numberValue(value) != 0.0;
  }
  return false;
}

// The index must exist, since nothing here checks it; IF compares the argument count first. A
// range in a branch gives null, not its first cell.
CellValue branch(const std::vector<Evaluated>& arguments, std::size_t index) {
  return arguments[index].isRange() ? CellValue::null() : arguments[index].scalar;
}

}  // namespace

// Splits the criterion into an operator and an operand, then compares as numbers if the operand is
// a numeral and as text without case otherwise. ">=10" becomes ">=" and 10, so the number 12
// matches. "apple" has no operator, keeps the default "=" and matches "Apple".
bool matchesCriterion(const CellValue& value, const CellValue& criterion) {
  const std::string text = formula_text::of(criterion);
  std::string op = "=";
  std::string operand = text;
  // The two-character operators must come first. If "<" were tried before "<=", "<=5" would split
  // into "<" and "=5", which is no numeral, and the test would turn into a text comparison.
  for (const char* candidate : {"<=", ">=", "<>", "<", ">", "="}) {
    const std::string_view c(candidate);
    if (text.compare(0, c.size(), c) == 0) {
      op = candidate;
      operand = text.substr(c.size());
      break;
    }
  }
  if (!operand.empty()) {
    // Trimming serves the numeral test only: "> 5" compares with 5, while a text operand keeps its
    // spaces in the comparison below.
    if (const auto target = parseNumeral(formula_text::trimSpacesAndTabs(operand))) {
      // Only numbers satisfy a numeric criterion (other than "<>").
      return formula_text::holds(op, value.isNumber() ? value.numberPayload() : std::nan(""), *target);
    }
  }
  // An empty operand also ends here: "<>" alone matches cells whose text is not empty, and "="
  // alone those whose text is.
  return formula_text::holds(op, formula_text::compareWithoutCase(formula_text::of(value), operand));
}

// Works on the magnitude and puts the sign back at the end, so halves round away from zero and
// "up" and "down" mean away from and towards zero. Negative digits round left of the decimal
// point: 1250 with -2 gives factor 0.01, m = 12.5, r = 13 and the result 1300.
double roundToDigits(RoundingMode mode, double value, double digits) {
  const double factor = std::pow(10.0, digits);
  const double m = std::fabs(value) * factor;
  double r = 0;
  // The 1e-9 nudges absorb binary error from the scaling. 1.005 * 100 comes out just below 100.5
  // and would round to 100 without the nudge, but gives 101 with it. 1.1 * 100 lands just above
  // 110, and ceil would make it 111 without the subtraction.
  switch (mode) {
    case RoundingMode::round: r = std::round(m + 1e-9); break;
    case RoundingMode::up: r = std::ceil(m - 1e-9); break;
    case RoundingMode::down: r = std::floor(m + 1e-9); break;
  }
  const double sign = value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0);
  return sign * r / factor;
}

// Names are compared exactly, so they must arrive in upper case, as the tokenizer delivers them.
// Arguments are already evaluated: IF, AND and OR only choose among finished values. Spreadsheet
// errors leave as FormulaFailure, a name not handled here as Unsupported.
CellValue FormulaEvaluator::callFunction(std::string_view name, const std::vector<Evaluated>& arguments) {
  const auto number = [](double v) { return CellValue::number(v); };
  if (name == "SUM") {
    double total = 0;
    for (double v : numericArguments(arguments)) total += v;
    return number(total);
  }
  if (name == "AVERAGE") {
    const auto values = numericArguments(arguments);
    if (values.empty()) throw FormulaFailure("#DIV/0!");
    double total = 0;
    for (double v : values) total += v;
    return number(total / static_cast<double>(values.size()));
  }
  if (name == "MIN" || name == "MAX") {
    const auto values = numericArguments(arguments);
    // With no numbers at all MIN and MAX give 0, unlike AVERAGE and MEDIAN, which fail.
    if (values.empty()) return number(0);
    double best = values.front();
    for (double v : values) best = name == "MIN" ? (v < best ? v : best) : (v > best ? v : best);
    return number(best);
  }
  if (name == "MEDIAN") {
    auto values = numericArguments(arguments);
    if (values.empty()) throw FormulaFailure("#NUM!");
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count takes the mean of the two middle values: 1, 3, 5, 9 has n = 4 and gives (3 +
    // 5) / 2 = 4. The empty case has to be gone by now, because n / 2 - 1 would wrap around for n
    // = 0.
    return number(n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
  }
  if (name == "COUNT") {
    double count = 0;
    // Scalars are tested as they are and not converted, so a text argument "5" adds nothing here
    // although SUM would pass it to numberValue.
    for (const auto& v : flattenedArguments(arguments)) count += v.isNumber() ? 1 : 0;
    return number(count);
  }
  if (name == "COUNTA") {
    double count = 0;
    for (const auto& v : flattenedArguments(arguments))
      count += (v.isNumber() || v.isBool() || (v.isString() && !v.stringPayload().empty())) ? 1 : 0;
    return number(count);
  }
  if (name == "COUNTIF") {
    const CellValue criterion = criterionArgument(arguments);
    double count = 0;
    for (const auto& v : argumentValues(arguments, 0)) count += matchesCriterion(v, criterion) ? 1 : 0;
    return number(count);
  }
  if (name == "SUMIF") {
    const CellValue criterion = criterionArgument(arguments);
    const auto values = argumentValues(arguments, 0);
    // Without a third argument the tested values are also the ones added up.
    const auto sums = arguments.size() >= 3 ? argumentValues(arguments, 2) : values;
    double total = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!matchesCriterion(values[i], criterion)) continue;
      // Cells pair up by position, and a match beyond the end of the sum range adds nothing.
      // Testing 1, 5, 8 against ">4" with the sums 10, 20 matches the positions 1 and 2 and gives
      // 20.
      if (i < sums.size() && sums[i].isNumber()) total += sums[i].numberPayload();
    }
    return number(total);
  }
  if (name == "ROUND" || name == "ROUNDUP" || name == "ROUNDDOWN") {
    const RoundingMode mode = name == "ROUND" ? RoundingMode::round : name == "ROUNDUP" ? RoundingMode::up : RoundingMode::down;
    const double value = numberArgument(0, arguments);
    const double digits = numberArgument(1, arguments);
    return number(roundToDigits(mode, value, digits));
  }
  if (name == "ABS") return number(std::fabs(numberArgument(0, arguments)));
  if (name == "SQRT") {
    const double value = numberArgument(0, arguments);
    // NaN needs its own test because NaN < 0 is false.
    if (std::isnan(value) || value < 0) throw FormulaFailure("#NUM!");
    return number(std::sqrt(value));
  }
  if (name == "IF") {
    const double condition = numberArgument(0, arguments);
    // A missing branch gives the condition's own outcome, TRUE here and FALSE below. The size
    // checks also protect the unchecked index in branch.
    if (condition != 0.0) return arguments.size() < 2 ? CellValue::boolean(true) : branch(arguments, 1);
    return arguments.size() < 3 ? CellValue::boolean(false) : branch(arguments, 2);
  }
  if (name == "AND") {
    // Stops at the first false value, so later ones are not read. An empty cell counts as false,
    // and no values at all give TRUE.
    for (const auto& v : flattenedArguments(arguments))
      if (!truth(v)) return CellValue::boolean(false);
    return CellValue::boolean(true);
  }
  if (name == "OR") {
    for (const auto& v : flattenedArguments(arguments))
      if (truth(v)) return CellValue::boolean(true);
    return CellValue::boolean(false);
  }
  if (name == "NOT") return CellValue::boolean(numberArgument(0, arguments) == 0.0);
  if (name == "CONCAT" || name == "CONCATENATE") {
    std::string out;
    for (const auto& v : flattenedArguments(arguments)) out += formula_text::of(v);
    return CellValue::string(std::move(out));
  }
  throw Unsupported();
}

}  // namespace corvane::office
