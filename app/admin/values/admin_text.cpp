/*
 * Trims, recases, measures and splits UTF-8 text and parses integers. The Unicode functions share
 * one path: the input is decoded to an ICU UTF-16 string, changed or measured there, and encoded
 * back when text is returned. The upper-casing of ASCII, the dotted split and the integer parser
 * work on the bytes directly. No state is kept between calls, so order does not matter.
 */
#include "admin/values/admin_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cctype>
#include <charconv>

namespace corvane::app::admin {
namespace {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool isLineBreak(UChar32 c) { return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0x0B || c == 0x0C; }

std::string trimmed(std::string_view text, bool lineBreaks) {
  const icu::UnicodeString value = unicode(text);
  const auto drop = [&](UChar32 c) {
    // With lineBreaks false, a line break stops the trim, although it also counts as white space:
    // blanks beyond it stay.
    if (isLineBreak(c)) return lineBreaks;
    return c == '\t' || u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0;
  };
  int32_t start = 0;
  int32_t end = value.length();
  while (start < end && drop(value.char32At(start))) start = value.moveIndex32(start, 1);
  while (end > start) {
    // Stepping back by code point keeps a surrogate pair whole; end - 1 could land in its second
    // half.
    const int32_t before = value.moveIndex32(end, -1);
    if (!drop(value.char32At(before))) break;
    end = before;
  }
  return utf8(value.tempSubStringBetween(start, end));
}

}  // namespace

std::string trimmedBlanks(std::string_view text) { return trimmed(text, false); }
std::string trimmedWhitespace(std::string_view text) { return trimmed(text, true); }

std::string lowerCased(std::string_view text) {
  icu::UnicodeString value = unicode(text);
  value.toLower(icu::Locale::getRoot());
  return utf8(value);
}

std::string upperCased(std::string_view text) {
  icu::UnicodeString value = unicode(text);
  value.toUpper(icu::Locale::getRoot());
  return utf8(value);
}

std::string asciiUpperCased(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, which a plain char can hold for bytes above 0x7F,
  // hence the cast.
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  icu::UnicodeString haystack = unicode(text);
  icu::UnicodeString needle = unicode(part);
  haystack.foldCase();
  needle.foldCase();
  return haystack.indexOf(needle) >= 0;
}

std::string foldedCase(std::string_view text) {
  icu::UnicodeString value = unicode(text);
  value.foldCase();
  std::string out;
  value.toUTF8String(out);
  return out;
}

// Counts UTF-16 code units, so a character outside the basic plane, such as most emoji, counts as
// two.
std::size_t utf16Length(std::string_view text) { return static_cast<std::size_t>(unicode(text).length()); }

std::vector<std::string> dottedPieces(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The end of the path acts as a final dot. "a..b" gives "a" at 0, nothing at 2 and "b" at 3;
  // start then becomes 5 and ends the loop.
  while (start <= path.size()) {
    const std::size_t dot = std::min(path.find('.', start), path.size());
    if (dot > start) out.emplace_back(path.substr(start, dot - start));
    start = dot + 1;
  }
  return out;
}

bool parseDecimalInteger(std::string_view text, long long& out) {
  if (text.empty()) return false;
  std::size_t at = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    at = 1;
  }
  if (at == text.size()) return false;
  for (std::size_t i = at; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  // Parsed with its sign so the 64-bit minimum fits.
  std::string digits = negative ? "-" : "";
  // from_chars accepts a minus but no plus, so the plus is left out here.
  digits.append(text.substr(at));
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A value beyond 64 bits fails here, and out keeps its old value on every failure.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  out = value;
  return true;
}

}  // namespace corvane::app::admin
