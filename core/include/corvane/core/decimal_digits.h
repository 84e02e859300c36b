#pragma once

#include <string>

namespace corvane::core {

// The shortest decimal digits that read back as the same double, and the
// decimal exponent of the first: |x| = d1.d2…dk × 10^exponent. The writers
// that lay numbers out by their own rules (JSON-like, spreadsheet cells)
// start from these. For finite, non-zero values.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};
DecimalDigits shortestDecimalDigits(double value);

// `digits` laid out positionally: the decimal point where `exponent` puts it
// (zeros added as needed), "-" first for negatives.
std::string positionalText(const DecimalDigits& number);
// d1[.d2…dk]e±N with N without leading zeros, "-" first for negatives.
std::string exponentText(const DecimalDigits& number);

}  // namespace corvane::core
