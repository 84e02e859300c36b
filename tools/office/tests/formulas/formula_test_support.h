#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "corvane/office/formulas/formula_evaluator.h"

namespace corvane::office::testing {

// One cell of a fixture: a value, or a formula when `formula` is set.
struct FixtureCell {
  std::string reference;
  CellValue value;
  std::optional<std::string> formula;
};

inline FixtureCell num(std::string ref, double v) { return {std::move(ref), CellValue::number(v), std::nullopt}; }
inline FixtureCell text(std::string ref, std::string v) { return {std::move(ref), CellValue::string(std::move(v)), std::nullopt}; }
inline FixtureCell boolean(std::string ref, bool v) { return {std::move(ref), CellValue::boolean(v), std::nullopt}; }
inline FixtureCell formula(std::string ref, std::string f) { return {std::move(ref), CellValue::null(), std::move(f)}; }

inline SheetCellMap sheet(const std::vector<FixtureCell>& cells) {
  SheetCellMap map;
  for (const auto& c : cells) map[c.reference] = SheetCell{c.value, c.formula};
  return map;
}

// The result of the formula `f` in cell Z1 of sheet "Blad1" holding `cells`;
// nullopt when it has none.
inline std::optional<CellValue> resultOf(const std::string& f, std::vector<FixtureCell> cells = {}) {
  cells.push_back(formula("Z1", f));
  const auto results = FormulaEvaluator::evaluateWorkbook({{"Blad1", sheet(cells)}});
  const auto it = results.find("Blad1!Z1");
  if (it == results.end()) return std::nullopt;
  return it->second;
}

}  // namespace corvane::office::testing
