#pragma once

#include <cstddef>

namespace corvane::files::detail {

// One UTF-8 sequence as the file tools judge it: no overlong forms, no
// surrogates, nothing above U+10FFFF.
struct UTF8Sequence {
  // Of a well-formed sequence its length; of an ill-formed one the maximal
  // subpart (at least one byte), which decodes to one replacement character.
  std::size_t length;
  bool wellFormed;
};

// The sequence whose lead byte `s[i]` is not ASCII, within the `n` bytes at `s`.
inline UTF8Sequence utf8SequenceAt(const unsigned char* s, std::size_t n, std::size_t i) noexcept {
  const unsigned char b = s[i];
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  }
  if (len == 0) return {1, false};
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= n) return {k, false};
    const unsigned char c = s[i + k];
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return {k, false};
  }
  return {len, true};
}

}  // namespace corvane::files::detail
