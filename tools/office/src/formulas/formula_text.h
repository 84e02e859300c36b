#pragma once

#include <string>
#include <string_view>

#include "corvane/office/formulas/cell_value.h"

// Text rules the evaluator and its functions share.
namespace corvane::office::formula_text {

// Unicode lower case (root locale), as comparisons and criteria use it.
std::string lowercased(std::string_view text);
// A value where a text is needed: numbers by spreadsheetNumberText, texts
// themselves, booleans "true"/"false", null "".
std::string of(const CellValue& value);
std::string_view trimSpacesAndTabs(std::string_view text);
// Compares two texts without case: canonically equivalent texts are equal,
// otherwise the code-point order of their NFC forms; -1, 0 or 1.
int compareWithoutCase(std::string_view a, std::string_view b);
// Whether the comparison operator ("=", "<>", "<", ">", "<=", ">=") holds
// for an order of -1, 0 or 1.
bool holds(std::string_view op, int order);
// The same operators on two numbers (NaN satisfies only "<>").
bool holds(std::string_view op, double a, double b);

}  // namespace corvane::office::formula_text
