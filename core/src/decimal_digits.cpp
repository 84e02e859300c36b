/*
 * Splits a double into sign, shortest round-trip digits and decimal exponent, from which the two
 * text functions build plain or exponent notation without rounding again.
 */
#include "corvane/core/decimal_digits.h"

#include <charconv>
#include <string_view>

namespace corvane::core {

// -1234.5 is first written as "-1.2345e+03", which gives negative, digits "12345" and exponent 3.
DecimalDigits shortestDecimalDigits(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  DecimalDigits out;
  out.negative = !text.empty() && text.front() == '-';
  const auto ePos = text.find('e');
  for (char c : text.substr(out.negative ? 1 : 0, ePos - (out.negative ? 1 : 0)))
    if (c != '.') out.digits += c;
  const char* exponentStart = text.data() + ePos + 1;
  // from_chars accepts a minus sign but no plus.
  if (*exponentStart == '+') ++exponentStart;
  std::from_chars(exponentStart, text.data() + text.size(), out.exponent);
  return out;
}

std::string positionalText(const DecimalDigits& number) {
  std::string out = number.negative ? "-" : "";
  if (number.exponent >= 0) {
    // Digits before the point: "12345" with exponent 3 gives 1234.5, and "5" with exponent 2 is
    // padded to 500.
    const auto whole = static_cast<std::size_t>(number.exponent) + 1;
    if (number.digits.size() <= whole) {
      out += number.digits + std::string(whole - number.digits.size(), '0');
    } else {
      out += number.digits.substr(0, whole) + "." + number.digits.substr(whole);
    }
  } else {
    // Exponent -3 puts two zeros after the point, so "5" becomes 0.005.
    out += "0." + std::string(static_cast<std::size_t>(-number.exponent - 1), '0') + number.digits;
  }
  return out;
}

std::string exponentText(const DecimalDigits& number) {
  std::string out = number.negative ? "-" : "";
  out += number.digits.substr(0, 1);
  if (number.digits.size() > 1) out += "." + number.digits.substr(1);
  out += number.exponent < 0 ? "e-" : "e+";
  out += std::to_string(number.exponent < 0 ? -number.exponent : number.exponent);
  return out;
}

}  // namespace corvane::core
