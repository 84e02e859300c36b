#include "retrieval/utf16_text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <memory>

namespace corvane::documents::utf16 {

std::u16string fromUTF8(std::string_view text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

std::string toUTF8(std::u16string_view text) {
  std::string out;
  icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
  return out;
}

std::size_t length(std::string_view s) noexcept {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t need = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = need != 0 && i + need <= s.size();
    for (std::size_t k = 1; ok && k < need; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (!ok) {
      ++units;
      ++i;
      continue;
    }
    units += need == 4 ? 2 : 1;
    i += need;
  }
  return units;
}

namespace {

// A character break iterator over `text`; one per call (they are cheap next
// to the texts they walk and hold per-text state).
std::unique_ptr<icu::BreakIterator> characters(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return nullptr;
  it->setText(text);
  return it;
}

}  // namespace

std::u16string_view prefixWithin(std::u16string_view text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return text;
  const icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  auto it = characters(u);
  if (!it) return text.substr(0, maxUnits);
  // The last boundary at or before maxUnits.
  const int32_t at = it->preceding(static_cast<int32_t>(maxUnits) + 1);
  return text.substr(0, at == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(at));
}

std::string prefixWithin(std::string_view utf8, std::size_t maxUnits) {
  if (length(utf8) <= maxUnits) return std::string(utf8);
  const std::u16string u = fromUTF8(utf8);
  return toUTF8(prefixWithin(std::u16string_view(u), maxUnits));
}

std::u16string_view suffixWithin(std::u16string_view text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return text;
  const icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  auto it = characters(u);
  const auto earliest = static_cast<int32_t>(text.size() - maxUnits);
  if (!it) return text.substr(static_cast<std::size_t>(earliest));
  const int32_t at = it->following(earliest - 1);
  if (at == icu::BreakIterator::DONE) return {};
  return text.substr(static_cast<std::size_t>(at));
}

bool isWhite(char32_t c) noexcept { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::u16string_view trim(std::u16string_view t) noexcept {
  std::size_t start = 0;
  while (start < t.size()) {
    char32_t c = t[start];
    std::size_t n = 1;
    if (U16_IS_LEAD(t[start]) && start + 1 < t.size() && U16_IS_TRAIL(t[start + 1])) {
      c = U16_GET_SUPPLEMENTARY(t[start], t[start + 1]);
      n = 2;
    }
    if (!isWhite(c)) break;
    start += n;
  }
  std::size_t end = t.size();
  while (end > start) {
    char32_t c = t[end - 1];
    std::size_t n = 1;
    if (U16_IS_TRAIL(t[end - 1]) && end - 1 > start && U16_IS_LEAD(t[end - 2])) {
      c = U16_GET_SUPPLEMENTARY(t[end - 2], t[end - 1]);
      n = 2;
    }
    if (!isWhite(c)) break;
    end -= n;
  }
  return t.substr(start, end - start);
}

std::string trimmed(std::string_view utf8) {
  const std::u16string u = fromUTF8(utf8);
  return toUTF8(trim(u));
}

}  // namespace corvane::documents::utf16

namespace corvane::documents::utf16 {

std::size_t characterCount(std::string_view utf8) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  auto it = characters(u);
  if (!it) return static_cast<std::size_t>(u.countChar32());
  std::size_t n = 0;
  for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) ++n;
  return n;
}

std::string prefixCharacters(std::string_view utf8, std::size_t count) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  auto it = characters(u);
  int32_t end = u.length();
  if (it) {
    int32_t at = 0;
    for (std::size_t n = 0; n < count; ++n) {
      at = it->next();
      if (at == icu::BreakIterator::DONE) {
        at = u.length();
        break;
      }
    }
    end = count == 0 ? 0 : at;
  }
  std::string out;
  u.tempSubString(0, end).toUTF8String(out);
  return out;
}

}  // namespace corvane::documents::utf16
