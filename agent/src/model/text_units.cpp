#include "text_units.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

namespace corvane::agent::detail {
namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const noexcept { ubrk_close(it); }
};
struct UTextCloser {
  void operator()(UText* t) const noexcept { utext_close(t); }
};

// Decodes the code point at byte `i` and moves `i` past it. A byte that does
// not start a well-formed sequence reads as U+FFFD on its own, so malformed
// text never stops a scan.
UChar32 codePointAt(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  UChar32 c = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return c;
}

// The code point that ends just before byte `end` (not before `begin`), and
// where it starts.
UChar32 codePointBefore(std::string_view text, std::size_t begin, std::size_t& end) {
  std::size_t start = end - 1;
  while (start > begin && end - start < 4 &&
         (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t next = start;
  const UChar32 c = codePointAt(text, next);
  if (next != end) {
    // Not one well-formed sequence: step back over a single byte.
    end -= 1;
    return 0xFFFD;
  }
  end = start;
  return c;
}

bool isLineBreak(UChar32 c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

// ICU's \w: letters, marks, decimal digits, connector punctuation, ZWJ/ZWNJ.
bool isWordCharacter(UChar32 c) {
  if (c == 0x200C || c == 0x200D) return true;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0) return true;
  const auto mask = U_GET_GC_MASK(c);
  return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

template <class Keep>
std::string_view trim(std::string_view text, Keep isSpace) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!isSpace(codePointAt(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end;
    if (!isSpace(codePointBefore(text, begin, start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

namespace {

// In ASCII text every character is one user-perceived character, except CR
// LF, which is one. Most model output and tool results are ASCII, and the
// break iterator costs far more than this scan.
bool isAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// One character break iterator per thread, opened once: opening one loads
// and clones the break rules, which is most of the cost of a short text.
UBreakIterator* characterBreaks(UText* text) {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> it(ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  if (!iterator) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setUText(iterator.get(), text, &status);
  return U_FAILURE(status) ? nullptr : iterator.get();
}

}  // namespace

std::size_t prefixBytes(std::string_view text, std::size_t n) {
  if (n == 0) return 0;
  if (text.empty()) return 0;
  if (isAscii(text)) {
    std::size_t position = 0;
    for (std::size_t i = 0; i < n && position < text.size(); ++i) {
      position += (text[position] == '\r' && position + 1 < text.size() && text[position + 1] == '\n') ? 2 : 1;
    }
    return position;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, UTextCloser> ut(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
  if (U_FAILURE(status)) return text.size();
  UBreakIterator* it = characterBreaks(ut.get());
  if (it == nullptr) return text.size();
  int32_t position = ubrk_first(it);
  for (std::size_t i = 0; i < n; ++i) {
    position = ubrk_next(it);
    if (position == UBRK_DONE) return text.size();
  }
  return static_cast<std::size_t>(position);
}

std::size_t characterCount(std::string_view text) {
  if (text.empty()) return 0;
  if (isAscii(text)) {
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '\r' && text[i + 1] == '\n') ++pairs;
    return text.size() - pairs;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, UTextCloser> ut(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
  if (U_FAILURE(status)) return text.size();
  UBreakIterator* it = characterBreaks(ut.get());
  if (it == nullptr) return text.size();
  std::size_t count = 0;
  ubrk_first(it);
  while (ubrk_next(it) != UBRK_DONE) ++count;
  return count;
}

std::string_view trimWhitespaceAndNewlines(std::string_view text) {
  return trim(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string_view trimWhitespace(std::string_view text) {
  return trim(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0 && !isLineBreak(c); });
}

bool startsWithWord(std::string_view text, std::string_view word) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (u_isUWhiteSpace(codePointAt(text, next)) == 0) break;
    i = next;
  }
  if (text.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    char a = text[i + k];
    char b = word[k];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  i += word.size();
  if (i == text.size()) return true;
  return !isWordCharacter(codePointAt(text, i));
}

}  // namespace corvane::agent::detail
