/*
 * Interprets text the way people type it into sheets and CSV files: numbers in Dutch or English
 * notation, number formats that stand for dates, and the separator of a CSV line. For a number,
 * cellNumber strips white space and apostrophes, lets the matchers decide which notation applies,
 * rewrites the text with a decimal point and then converts it. The functions keep no state, and
 * input that fits no rule gives an empty result or a default instead of an exception.
 */
#include "corvane/office/spreadsheet/cell_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace corvane::office {
namespace {

// The byte length of the white-space character at `at`, 0 when none.
std::size_t whiteSpaceAt(std::string_view s, std::size_t at) {
  // The caller must pass a position inside the text; it is read without a check.
  const auto b = static_cast<unsigned char>(s[at]);
  if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return 1;
  // In UTF-8 these two pairs are U+0085 and the no-break space U+00A0.
  if (b == 0xC2 && at + 1 < s.size()) {
    const auto c = static_cast<unsigned char>(s[at + 1]);
    return c == 0x85 || c == 0xA0 ? 2 : 0;
  }
  // The remaining characters take three bytes, so a sequence cut off by the end of the text
  // doesn't count as white space.
  if (at + 2 >= s.size()) return 0;
  const auto c = static_cast<unsigned char>(s[at + 1]);
  const auto d = static_cast<unsigned char>(s[at + 2]);
  if (b == 0xE1 && c == 0x9A && d == 0x80) return 3;  // U+1680
  if (b == 0xE2 && c == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) return 3;
  if (b == 0xE2 && c == 0x81 && d == 0x9F) return 3;  // U+205F
  if (b == 0xE3 && c == 0x80 && d == 0x80) return 3;  // U+3000
  return 0;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// Matchers of the four notations, over ASCII digits (other digits could
// match a Unicode \d but never parse, so the outcome is the same).
struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  bool end() const { return i == s.size(); }
  // Moves on only after a match, so an optional character can be tried and the result ignored.
  bool take(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // Stops after max digits without objecting to more: on "1234" digits(3) returns 3 and leaves the
  // 4 for the next check to reject.
  std::size_t digits(std::size_t max = std::string_view::npos) {
    std::size_t n = 0;
    while (i < s.size() && digit(s[i]) && n < max) ++i, ++n;
    return n;
  }
};

// Also matches "1.234", which is why cellNumber asks singleGroup as well.
bool plainDecimal(std::string_view s) {  // ^-?\d+([.,]\d+)?$
  Cursor c{s};
  c.take('-');
  if (c.digits() == 0) return false;
  if (c.take('.') || c.take(',')) {
    if (c.digits() == 0) return false;
  }
  return c.end();
}

// Tells a thousands point from a decimal one: "1.234" matches, while "0.123" and "1.23" don't and
// stay decimals.
bool singleGroup(std::string_view s) {  // ^-?[1-9]\d{0,2}\.\d{3}$
  Cursor c{s};
  c.take('-');
  if (c.end() || s[c.i] < '1' || s[c.i] > '9') return false;
  ++c.i;
  c.digits(2);
  if (!c.take('.')) return false;
  return c.digits(3) == 3 && c.end();
}

// Needs at least one complete group: "1.234.567,5" passes, "1.23.456" doesn't.
bool dutchGrouping(std::string_view s) {  // ^-?[1-9]\d{0,2}(\.\d{3})+(,\d+)?$
  Cursor c{s};
  c.take('-');
  if (c.end() || s[c.i] < '1' || s[c.i] > '9') return false;
  ++c.i;
  c.digits(2);
  int groups = 0;
  while (c.take('.')) {
    if (c.digits(3) != 3) return false;
    ++groups;
  }
  if (groups == 0) return false;
  if (c.take(',') && c.digits() == 0) return false;
  return c.end();
}

// The decimal point is required. "1,234.5" passes, but "1,234" is left to plainDecimal, which
// reads it as 1.234.
bool englishGrouping(std::string_view s) {  // ^-?\d{1,3}(,\d{3})+\.\d+$
  Cursor c{s};
  c.take('-');
  const std::size_t lead = c.digits(3);
  if (lead == 0) return false;
  int groups = 0;
  while (c.take(',')) {
    if (c.digits(3) != 3) return false;
    ++groups;
  }
  if (groups == 0 || !c.take('.') || c.digits() == 0) return false;
  return c.end();
}

}  // namespace

// The result is a view into the argument's storage, so it must not outlive that text.
std::string_view trimmedText(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t n = whiteSpaceAt(text, start);
    if (n == 0) break;
    start += n;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t found = 0;
    // Going backwards, the length of the last character is unknown, so 1, 2 and 3 bytes are tried
    // until a white-space character fills exactly that distance. A trailing no-break space is
    // found at 2.
    for (std::size_t back = 1; back <= 3 && back <= end - start; ++back)
      if (whiteSpaceAt(text, end - back) == back) {
        found = back;
        break;
      }
    if (found == 0) break;
    end -= found;
  }
  return text.substr(start, end - start);
}

// Infinite and NaN payloads give no number, and neither do values that are not number or string.
// From text, "1.234" gives 1234, "12,5%" gives 0.125 and "12 kg" gives nothing.
std::optional<double> cellNumber(const CellValue& value) {
  if (value.isNumber()) {
    const double n = value.numberPayload();
    return std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
  }
  if (!value.isString()) return std::nullopt;
  const std::string_view trimmed = trimmedText(value.stringPayload());
  std::string text;
  // White space inside the text goes too, so "1 234,5" and "1'234,5" both become 1234,5.
  for (std::size_t i = 0; i < trimmed.size();) {
    if (const std::size_t n = whiteSpaceAt(trimmed, i)) {
      i += n;
      continue;
    }
    if (trimmed[i] != '\'') text.push_back(trimmed[i]);
    ++i;
  }
  bool percent = false;
  if (!text.empty() && text.back() == '%') {
    text.pop_back();
    percent = true;
  }
  std::string numeral;
  // Order matters: without the singleGroup test "1.234" would be taken as a decimal here and never
  // reach dutchGrouping.
  if (plainDecimal(text) && !singleGroup(text)) {
    numeral = text;
    for (char& c : numeral)
      if (c == ',') c = '.';
  } else if (dutchGrouping(text)) {
    for (const char c : text)
      if (c != '.') numeral.push_back(c == ',' ? '.' : c);
  } else if (englishGrouping(text)) {
    for (const char c : text)
      if (c != ',') numeral.push_back(c);
  } else {
    return std::nullopt;
  }
  double out = 0;
  // from_chars ignores the locale, hence the rewritten decimal point. A value out of range sets ec
  // and gives no number.
  const auto [end, ec] = std::from_chars(numeral.data(), numeral.data() + numeral.size(), out);
  if (ec != std::errc() || end != numeral.data() + numeral.size()) return std::nullopt;
  return percent ? out / 100 : out;
}

// Built-in ids are decided by number alone; other ids need an entry in customFormats and count as
// no date without one. A bare d, m or y in the code is enough, so "hh:mm" counts through its m.
bool isDateNumberFormat(std::int64_t id, const std::map<std::int64_t, std::string>& customFormats) {
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58)) return true;
  const auto it = customFormats.find(id);
  if (it == customFormats.end()) return false;
  const std::string& code = it->second;
  // Literal text is skipped, so its letters don't count: 0 "dagen" and [Red]0 are both no date. A
  // quote or bracket that is never closed is treated as an ordinary character.
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    } else if (c == '\\' && i + 1 < code.size()) {
      ++i;
      // Skip the whole escaped character, also when it takes several bytes.
      while (i + 1 < code.size() && (static_cast<unsigned char>(code[i + 1]) & 0xC0) == 0x80) ++i;
      continue;
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == 'd' || lower == 'm' || lower == 'y') return true;
  }
  return false;
}

// Separators inside quotes are not counted; a doubled quote toggles twice and so changes nothing.
// The line a;b;"x,y,z" has two semicolons and no commas, which gives the semicolon.
char csvDelimiter(std::string_view firstLine) {
  bool quoted = false;
  int comma = 0, semicolon = 0, tab = 0, bar = 0;
  for (const char c : firstLine) {
    if (c == '"') quoted = !quoted;
    else if (!quoted) {
      comma += c == ',';
      semicolon += c == ';';
      tab += c == '\t';
      bar += c == '|';
    }
  }
  const int best = std::max({comma, semicolon, tab, bar});
  // Ties go to the comma, then semicolon, tab and bar. A line without any separator also gives the
  // comma.
  if (best == 0 || comma == best) return ',';
  if (semicolon == best) return ';';
  if (tab == best) return '\t';
  return '|';
}

}  // namespace corvane::office
