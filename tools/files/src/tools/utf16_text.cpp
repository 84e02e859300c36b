/*
 * Converts between UTF-8 and UTF-16 and cuts UTF-8 text to a number of UTF-16 units. toUTF16 and
 * utf16Prefix both step through the text with decodeUTF8At, so they agree on what counts as a bad
 * byte.
 */
#include "tools/utf16_text.h"

namespace corvane::files::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// `i` must be less than text.size(). A bad sequence uses up one byte, so the cut-off pair E2 82
// gives two replacements.
std::pair<char32_t, std::size_t> decodeUTF8At(std::string_view text, std::size_t i) {
  auto b = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if (b < 0x80) return {b, 1};
  if ((b & 0xE0) == 0xC0) {
    length = 2;
    c = b & 0x1F;
    minimum = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3;
    c = b & 0x0F;
    minimum = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4;
    c = b & 0x07;
    minimum = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  if (i + length > text.size()) return {kReplacement, 1};
  for (std::size_t k = 1; k < length; ++k) {
    auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return {kReplacement, 1};
    c = (c << 6) | (next & 0x3F);
  }
  // Refuses overlong forms (C0 80 would decode to 0, below the minimum 0x80), values past U+10FFFF
  // and encoded surrogates.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {kReplacement, 1};
  return {c, length};
}

std::u16string toUTF16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto [c, length] = decodeUTF8At(text, i);
    i += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      // U+1F600 leaves 0xF600 after the subtraction, which gives D83D and DE00.
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string fromUTF16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUTF8(out, c);
  }
  return out;
}

std::string utf16Prefix(std::string_view text, std::size_t units) {
  std::string out;
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size() && used < units;) {
    auto [c, length] = decodeUTF8At(text, i);
    // "a" followed by U+1F600 takes three units; with a limit of 2 the result is "a" and U+FFFD.
    std::size_t width = c >= 0x10000 ? 2 : 1;
    if (used + width > units) {
      // Only the first half of the pair fits.
      appendUTF8(out, kReplacement);
      break;
    }
    if (c == kReplacement)
      appendUTF8(out, c);
    else
      out.append(text.substr(i, length));
    used += width;
    i += length;
  }
  return out;
}

}  // namespace corvane::files::detail
