/*
 * Gives cell values their equality and hash, writes numbers and column letters as text, and reads
 * cell references and numerals back. Failure is reported in three ways: parseNumeral returns
 * nothing, parseCellReference throws ToolsOfficeError, and numberValue throws a FormulaFailure
 * with "#VALUE!". numberValue builds on parseNumeral, and parseCellReference on columnNumber.
 * Equality and hash must be changed together, since equal values have to hash alike.
 */
#include "corvane/office/formulas/cell_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

#include "corvane/core/decimal_digits.h"
#include "corvane/core/unicode.h"
#include "corvane/office/tools_office_error.h"
#include "formulas/formula_text.h"
#include "ascii_text.h"

namespace corvane::office {

// Kinds are never converted here: the number 1, the string "1" and true are three different
// values. Strings compare by canonical equivalence, so a precomposed letter equals the same letter
// written with a combining mark.
bool operator==(const CellValue& a, const CellValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case CellValue::Kind::number: return a.numberPayload() == b.numberPayload();
    case CellValue::Kind::string: return core::canonicallyEquivalent(a.stringPayload(), b.stringPayload());
    case CellValue::Kind::boolean: return a.boolPayload() == b.boolPayload();
    case CellValue::Kind::null: return true;
  }
  return false;
}

std::size_t CellValue::hash() const noexcept {
  std::size_t seed = static_cast<std::size_t>(kind()) * 0x9E3779B97F4A7C15ULL;
  std::size_t payload = 0;
  switch (kind()) {
    case Kind::number: {
      const double n = numberPayload();
      // 0.0 and -0.0 compare equal, so both are hashed as 0.0.
      payload = std::hash<double>{}(n == 0.0 ? 0.0 : n);
      break;
    }
    // A plain byte hash would break the match with ==, which treats canonically equivalent strings
    // as equal.
    case Kind::string: payload = core::canonicalHash(stringPayload()); break;
    case Kind::boolean: payload = boolPayload() ? 1 : 2; break;
    case Kind::null: break;
  }
  return seed ^ (payload + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

std::string spreadsheetNumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Whole numbers below 1e21 are written in full, without a point or exponent. That is at most 21
  // digits and a sign, so the buffer of 32 is large enough.
  if (std::round(value) == value && std::fabs(value) < 1e21) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // Shortest round-trip digits, then laid out positionally or with an
  // exponent by magnitude.
  const core::DecimalDigits digits = core::shortestDecimalDigits(value);
  const double magnitude = std::fabs(value);
  // 0.0001 is still written positionally, while 0.00001 gets an exponent.
  return magnitude >= 1e-4 && magnitude < 1e21 ? core::positionalText(digits) : core::exponentText(digits);
}

// Letters count from 1 and have no zero digit, so 1 is subtracted before each division. For 28: 27
// % 26 = 1 gives "B", 27 / 26 = 1 goes round again and gives "A" in front, so "AB". Columns below
// 1 give an empty text.
std::string columnLetters(std::int64_t column) {
  if (column < 1) return "";
  std::string out;
  std::int64_t n = column;
  while (true) {
    const std::int64_t r = (n - 1) % 26;
    out.insert(out.begin(), static_cast<char>('A' + r));
    const std::int64_t step = n - 1;
    n = (n - 1) / 26;
    // A step below 26 means the quotient just stored is 0 and no letter is left.
    if (step < 26) break;
  }
  return out;
}

// The reverse of columnLetters: "AB" is 1 · 26 + 2 = 28. The caller must pass ASCII letters only,
// and few of them, because neither the characters nor the size of the total is checked here.
std::int64_t columnNumber(std::string_view letters) {
  std::int64_t total = 0;
  for (char c : letters) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    total = total * 26 + (static_cast<unsigned char>(upper) - 64);
  }
  return total;
}

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

using ascii::isHexDigit;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Digits, an optional fraction (or a point and a fraction), an optional
// exponent.
bool isDecimalNumeral(std::string_view s) {
  std::size_t i = 0;
  std::size_t intDigits = 0;
  while (i < s.size() && isAsciiDigit(s[i])) ++i, ++intDigits;
  std::size_t fracDigits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isAsciiDigit(s[i])) ++i, ++fracDigits;
    // A point comes with its fraction: "1." is not a numeral.
    if (fracDigits == 0) return false;
  }
  // Reached without a point too, so this is what refuses an empty text or one that starts with a
  // letter; ".5" passes on its fraction alone.
  if (intDigits == 0 && fracDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isAsciiDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// After "0x": hex digits with an optional fraction, an optional binary
// exponent.
bool isHexNumeral(std::string_view s) {
  std::size_t i = 0;
  std::size_t intDigits = 0;
  while (i < s.size() && isHexDigit(s[i])) ++i, ++intDigits;
  std::size_t fracDigits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isHexDigit(s[i])) ++i, ++fracDigits;
  }
  // Unlike the decimal form, a point without a fraction is accepted after hex digits; only a point
  // with no digit on either side fails.
  if (intDigits == 0 && fracDigits == 0) return false;
  if (i < s.size() && (s[i] == 'p' || s[i] == 'P')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isAsciiDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

// Gives column and row, both counted from 1: "$B$12" becomes {2, 12}. The dollar signs are
// accepted but not reported.
std::pair<std::int64_t, std::int64_t> parseCellReference(std::string_view text) {
  const auto invalid = [&] { return ToolsOfficeError("Ongeldige celverwijzing: " + std::string(text)); };
  std::string_view s = formula_text::trimSpacesAndTabs(text);
  // ^\$?([A-Za-z]{1,3})\$?(\d+)$ — \d taken as ASCII digits: a Unicode digit
  // would fail the integer reading of the row anyway.
  std::size_t i = 0;
  if (i < s.size() && s[i] == '$') ++i;
  const std::size_t lettersStart = i;
  while (i < s.size() && isAsciiLetter(s[i])) ++i;
  const std::size_t letterCount = i - lettersStart;
  // The whole run of letters is counted, so "ABCD1" is refused rather than cut to three letters.
  if (letterCount < 1 || letterCount > 3) throw invalid();
  const std::string_view letters = s.substr(lettersStart, letterCount);
  if (i < s.size() && s[i] == '$') ++i;
  const std::size_t digitsStart = i;
  while (i < s.size() && isAsciiDigit(s[i])) ++i;
  if (i == digitsStart || i != s.size()) throw invalid();
  const std::string_view digits = s.substr(digitsStart);
  std::int64_t row = 0;
  for (char c : digits) {
    row = row * 10 + (c - '0');
    // Tested after every digit, so a very long row number is refused before it can overflow.
    if (row > kMaxRow) throw invalid();
  }
  const std::int64_t column = columnNumber(letters);
  // Three letters reach up to 18278 ("ZZZ"), so the column needs a limit of its own. Row 0 passes
  // the loop above and is stopped here.
  if (row < 1 || column > kMaxColumn) throw invalid();
  return {column, row};
}

std::optional<double> parseNumeral(std::string_view text) {
  std::string_view s = text;
  bool negative = false;
  // std::from_chars takes no leading plus, so the sign is removed here and applied at the end. A
  // second sign fails the numeral checks.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  double value = 0;
  if (equalsIgnoringCase(s, "inf") || equalsIgnoringCase(s, "infinity")) {
    value = HUGE_VAL;
  } else if (equalsIgnoringCase(s, "nan")) {
    value = std::nan("");
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // std::from_chars expects hex digits without the "0x" prefix. "0x1F" gives 31 and "0x1p4"
    // gives 16.
    const std::string_view hex = s.substr(2);
    if (!isHexNumeral(hex)) return std::nullopt;
    const auto result = std::from_chars(hex.data(), hex.data() + hex.size(), value, std::chars_format::hex);
    if (result.ec != std::errc() || result.ptr != hex.data() + hex.size()) return std::nullopt;
  } else {
    // The shape is checked first because std::from_chars would also accept "1.", which is no
    // numeral here.
    if (!isDecimalNumeral(s)) return std::nullopt;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // Out of range covers both overflow and digits that underflow to zero.
    if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;
  }
  return negative ? -value : value;
}

// Null and the empty string count as 0, and true as 1. Other text must read as a numeral as a
// whole, or the formula fails with "#VALUE!".
double numberValue(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::number: return value.numberPayload();
    case CellValue::Kind::boolean: return value.boolPayload() ? 1.0 : 0.0;
    case CellValue::Kind::null: return 0.0;
    case CellValue::Kind::string: break;
  }
  const std::string& text = value.stringPayload();
  if (text.empty()) return 0.0;
  std::string adjusted = text;
  // Only the first comma becomes a point: "3,14" reads as 3.14, but "1.234,5" turns into "1.234.5"
  // and fails, so thousands separators are not supported.
  if (const auto comma = adjusted.find(','); comma != std::string::npos) adjusted[comma] = '.';
  if (const auto number = parseNumeral(formula_text::trimSpacesAndTabs(adjusted))) return *number;
  throw FormulaFailure("#VALUE!");
}

}  // namespace corvane::office
