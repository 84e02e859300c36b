/*
 * Splits UTF-8 text into the characters a reader sees, and runs ICU patterns and blank trimming
 * over such text. Non-ASCII input is converted to ICU's UTF-16, worked on there and handed back as
 * UTF-8. A Graphemes is filled once in its constructor, and its other methods then take cluster
 * indexes, not byte offsets. A Pattern is compiled once and reports a failed match as nothing,
 * false or the text unchanged.
 */
#include "markdown_text.h"

#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace corvane::office::markdown {

Graphemes::Graphemes(std::string_view text) {
  bool ascii = true;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') {
      // CR LF is one cluster, so a single CR sends the whole text to ICU, just as a non-ASCII byte
      // does.
      ascii = false;
      break;
    }
  if (ascii) {
    // Every ASCII character but CR LF is its own cluster; most text takes
    // this road.
    chars.reserve(text.size());
    first.reserve(text.size());
    for (const char c : text) {
      chars.emplace_back(1, c);
      first.push_back(static_cast<unsigned char>(c));
    }
    return;
  }
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) throw std::runtime_error("ICU character iterator unavailable");
  it->setText(u);
  int32_t start = it->first();
  // Each pass takes the span between two neighbouring boundaries and adds one entry to both
  // vectors, which keeps their indexes in step. An "e" followed by a combining accent is one entry
  // whose first code point is "e".
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    std::string piece;
    u.tempSubStringBetween(start, end).toUTF8String(piece);
    chars.push_back(std::move(piece));
    first.push_back(u.char32At(start));
  }
}

// Compares one ASCII character with one whole cluster, so an accented letter does not match its
// bare letter.
bool Graphemes::startsWith(std::size_t i, std::string_view ascii) const {
  if (i + ascii.size() > chars.size()) return false;
  for (std::size_t k = 0; k < ascii.size(); ++k)
    if (!is(i + k, ascii[k])) return false;
  return true;
}

std::optional<std::size_t> Graphemes::find(std::string_view ascii, std::size_t from) const {
  // Adding on the left avoids the unsigned wrap a subtraction would give when the needle is longer
  // than the text.
  for (std::size_t i = from; i + ascii.size() <= chars.size(); ++i)
    if (startsWith(i, ascii)) return i;
  return std::nullopt;
}

std::string Graphemes::join(std::size_t from, std::size_t to) const {
  std::string out;
  for (std::size_t i = from; i < to && i < chars.size(); ++i) out += chars[i];
  return out;
}

Pattern::Pattern(std::string_view pattern, uint32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError error;
  pattern_.reset(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))), flags,
      error, status));
  // The patterns are constants of this module: a failure is a programming
  // error.
  if (U_FAILURE(status)) throw std::logic_error("bad built-in pattern: " + std::string(pattern));
}

// Entry 0 is the whole match. For "(a)|(b)" on "b" the result is "b", nothing, "b".
std::optional<std::vector<std::optional<std::string>>> Pattern::captures(std::string_view text) const {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(u, status));
  if (U_FAILURE(status) || !m->find(status) || U_FAILURE(status)) return std::nullopt;
  std::vector<std::optional<std::string>> groups;
  for (int32_t g = 0; g <= m->groupCount(); ++g) {
    // A start of -1 marks a group that took no part, which keeps it apart from a group that
    // matched empty text.
    if (m->start(g, status) < 0) {
      groups.emplace_back();
      continue;
    }
    std::string s;
    m->group(g, status).toUTF8String(s);
    groups.emplace_back(std::move(s));
  }
  return groups;
}

bool Pattern::found(std::string_view text) const {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(u, status));
  return U_SUCCESS(status) && m->find(status) && U_SUCCESS(status);
}

// The replacement follows ICU's syntax, so "$1" inserts a group and a backslash escapes.
std::string Pattern::replacedAll(std::string_view text, std::string_view replacement) const {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(u, status));
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString result = m->replaceAll(
      icu::UnicodeString::fromUTF8(icu::StringPiece(replacement.data(), static_cast<int32_t>(replacement.size()))), status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  result.toUTF8String(out);
  return out;
}

bool isBlankChar(UChar32 c) { return c == ' ' || c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

bool isBlank(std::string_view text) { return trimBlanks(text).empty(); }

// Moves both ends by whole code points, so a surrogate pair is not cut in half.
std::string trimBlanks(std::string_view text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t begin = 0;
  int32_t end = u.length();
  while (begin < end && isBlankChar(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
  while (end > begin && isBlankChar(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
  // With nothing to trim the caller's own bytes go back, without a round trip through UTF-16.
  if (begin == 0 && end == u.length()) return std::string(text);
  std::string out;
  u.tempSubStringBetween(begin, end).toUTF8String(out);
  return out;
}

}  // namespace corvane::office::markdown
