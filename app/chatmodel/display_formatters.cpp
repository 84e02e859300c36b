/*
 * Turns block numbers, identifiers and workflow step types into what a chat view shows. The
 * functions share no state and depend only on their arguments. The identifier is split byte by
 * byte first and trimmed and capitalised as Unicode afterwards.
 */
#include "chatmodel/display_formatters.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <utility>

namespace corvane::chatmodel {

std::string numberRangesText(const std::vector<std::int64_t>& numbers) {
  std::string out;
  if (numbers.empty()) return out;
  // Writes one closed run; a run of one number gets no dash.
  auto write = [&out](std::int64_t start, std::int64_t end) {
    if (!out.empty()) out += ", ";
    out += std::to_string(start);
    if (start != end) {
      out += "\u2013";
      out += std::to_string(end);
    }
  };
  std::int64_t start = numbers.front();
  std::int64_t previous = start;
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    const std::int64_t n = numbers[i];
    // Compared without forming previous + 1, which overflows at the top.
    if (previous < n && n - previous == 1) {
      previous = n;
      continue;
    }
    // Anything but the direct successor closes the run, a duplicate or smaller number included: 4,
    // 4 gives "4, 4".
    write(start, previous);
    start = previous = n;
  }
  // The loop writes a run only when the next one starts, so the last is still open here.
  write(start, previous);
  return out;
}

namespace {

bool isSeparator(char c) { return c == '_' || c == '-'; }
bool isLowerAscii(char c) { return c >= 'a' && c <= 'z'; }
bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }

// Space separators and tabs, not line breaks.
bool isTrimmed(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

}  // namespace

std::string humanizedIdentifier(std::string_view identifier) {
  std::string spaced;
  spaced.reserve(identifier.size() + 4);
  for (std::size_t i = 0; i < identifier.size();) {
    // A whole run of separators becomes one space, so "a__b" gives "a b".
    if (isSeparator(identifier[i])) {
      while (i < identifier.size() && isSeparator(identifier[i])) ++i;
      spaced += ' ';
      continue;
    }
    spaced += identifier[i];
    // Splits only between an ASCII lower-case and an upper-case letter: "userID" becomes "user
    // ID", while "HTMLPage" stays whole. Bytes of other UTF-8 characters match neither range and
    // are copied unbroken.
    if (i + 1 < identifier.size() && isLowerAscii(identifier[i]) && isUpperAscii(identifier[i + 1])) spaced += ' ';
    ++i;
  }

  icu::UnicodeString text = icu::UnicodeString::fromUTF8(spaced);
  int32_t begin = 0;
  int32_t end = text.length();
  while (begin < end && isTrimmed(text.char32At(begin))) begin = text.moveIndex32(begin, 1);
  while (end > begin) {
    const int32_t before = text.moveIndex32(end, -1);
    if (!isTrimmed(text.char32At(before))) break;
    end = before;
  }
  // Reached by an empty identifier or one made of separators alone, which has no first character
  // to capitalise.
  if (begin == end) return {};
  // Steps by code point, so a first character stored as a surrogate pair is not cut in half.
  const int32_t firstEnd = text.moveIndex32(begin, 1);
  icu::UnicodeString first = text.tempSubStringBetween(begin, firstEnd);
  first.toUpper();  // full upper-casing: "ß" becomes "SS"
  first.append(text.tempSubStringBetween(firstEnd, end));
  std::string out;
  first.toUTF8String(out);
  return out;
}

std::string workflowStepSymbol(std::string_view stepType) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> symbols{{
      {"start", "play.circle"},
      {"end", "flag.checkered"},
      {"approval", "hand.raised"},
      {"router", "arrow.triangle.branch"},
      {"condition", "arrow.triangle.branch"},
      {"tool", "wrench.and.screwdriver"},
      {"input", "person"},
      {"human", "person"},
  }};
  // The match is case-sensitive: "Start" finds no entry and gets the fallback.
  for (const auto& [type, symbol] : symbols) {
    if (type == stepType) return std::string(symbol);
  }
  return "sparkles";
}

}  // namespace corvane::chatmodel
