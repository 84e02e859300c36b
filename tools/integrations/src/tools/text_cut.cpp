/*
 * Measures, shortens and trims UTF-8 text. The two cutting functions take their limit in UTF-16
 * units and return text that fits unchanged; longer text goes through ICU and is cut at a grapheme
 * boundary, so the result may be shorter than the limit but does not split a visible character.
 * Trimming works directly on the bytes and needs no ICU.
 */
#include "corvane/integrations/tools/text_cut.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "corvane/core/icu_strings.h"

namespace corvane::integrations {
namespace {

// Grapheme boundaries of the text as UTF-16 offsets, in ascending order.
std::vector<int32_t> characterBoundaries(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::vector<int32_t> out;
  if (U_FAILURE(status) || !it) {
    // Without break data, code point boundaries are the safe fallback.
    for (int32_t i = 0; i <= text.length(); i = text.moveIndex32(i, 1)) {
      // The end of the text is itself a boundary and must be in the list. The break is needed
      // because moveIndex32 stays at the end once it gets there, so the loop condition would hold
      // forever.
      out.push_back(i);
      if (i == text.length()) break;
    }
    return out;
  }
  it->setText(text);
  for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(b);
  return out;
}

}  // namespace

// Counts lead bytes without decoding: a byte from 0xF0 up starts a four-byte sequence, which is a
// surrogate pair in UTF-16. For "é😀" the bytes C3 and F0 count 1 and 2, giving 3.
std::size_t utf16Length(std::string_view text) noexcept {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Keeps the last boundary that still fits. "ab😀" with a limit of 3 has boundaries 0, 1, 2 and 4; 4
// is too far, so the result is "ab". If the first character alone exceeds the limit, the result is
// empty.
std::string truncatedPrefix(std::string_view text, std::size_t maxUTF16) {
  if (utf16Length(text) <= maxUTF16) return std::string(text);
  const auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t cut = 0;
  for (int32_t b : characterBoundaries(u)) {
    if (static_cast<std::size_t>(b) > maxUTF16) break;
    cut = b;
  }
  return core::utf8String(u.tempSubString(0, cut));
}

// The mirror of truncatedPrefix, walking the boundaries from the end. "😀ab" with a limit of 3 is 4
// units long; a cut at 2 keeps 2 units, a cut at 0 would keep 4, so "ab" remains.
std::string truncatedSuffix(std::string_view text, std::size_t maxUTF16) {
  if (utf16Length(text) <= maxUTF16) return std::string(text);
  const auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  const auto length = static_cast<std::size_t>(u.length());
  int32_t cut = u.length();
  const auto bounds = characterBoundaries(u);
  for (auto it = bounds.rbegin(); it != bounds.rend(); ++it) {
    if (length - static_cast<std::size_t>(*it) > maxUTF16) break;
    cut = *it;
  }
  return core::utf8String(u.tempSubString(cut));
}

std::string trimmedText(std::string_view text) {
  const auto isSpace = [&](std::size_t at, std::size_t& width) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      width = 1;
      return true;
    }
    // U+FEFF, U+00A0, U+2028/2029 and the other common Unicode spaces.
    static constexpr std::string_view kWide[] = {"\xEF\xBB\xBF", "\xC2\xA0", "\xC2\x85", "\xE2\x80\xA8",
                                                 "\xE2\x80\xA9", "\xE3\x80\x80", "\xE2\x80\xAF"};
    for (std::string_view w : kWide) {
      // Near the end substr returns fewer bytes than asked for, which then compares unequal, so
      // this does not read past the text.
      if (text.substr(at, w.size()) == w) {
        width = w.size();
        return true;
      }
    }
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        static_cast<unsigned char>(text[at + 2]) <= 0x8A) {
      width = 3;  // U+2000..U+200A
      return true;
    }
    return false;
  };
  std::size_t begin = 0, width = 0;
  while (begin < text.size() && isSpace(begin, width)) begin += width;
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back from the last byte over continuation bytes to the lead byte, since isSpace
    // recognises a space from its first byte.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The space must reach exactly to the end. For "a" followed by C2 A0, start becomes 1 and
    // width 2, so 1 + 2 equals the end of 3 and the text shrinks to "a".
    if (!isSpace(start, width) || start + width != end) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace corvane::integrations
