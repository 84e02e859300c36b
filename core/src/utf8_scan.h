#pragma once

// Byte-level helpers shared by the JSON reader/writer and the Unicode
// helpers. Private to the core library.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::core::detail {

// Length of the well-formed UTF-8 sequence starting at `p` (1 to 4), or 0
// when the bytes there are not UTF-8: overlong forms, surrogates, code points
// above U+10FFFF and truncated sequences are all refused.
inline std::size_t utf8SequenceLength(const unsigned char* p, std::size_t available) noexcept {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  if (c < 0xC2) return 0;
  if (c < 0xE0) return (available >= 2 && (p[1] & 0xC0) == 0x80) ? 2 : 0;
  if (c < 0xF0) {
    if (available < 3) return 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // U+D800..U+DFFF are not characters
    if (p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80) return 0;
    return 3;
  }
  if (c < 0xF5) {
    if (available < 4) return 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    if (p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return 0;
    return 4;
  }
  return 0;
}

// High bit set in each byte of the (little-endian) word that findStringSpecial
// stops at. Each test below can only misfire in bytes above a true hit of
// its own (the borrow runs upwards), so the lowest set bit is always exact.
inline std::uint64_t stringSpecialMask(std::uint64_t word) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto zeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  const std::uint64_t control = (word - kOnes * 0x20) & ~word & kHigh;
  return (word & kHigh) | control | zeroByte(word ^ (kOnes * '"')) | zeroByte(word ^ (kOnes * '\\'));
}

static_assert(std::endian::native == std::endian::little, "stringSpecialMask reads bytes little-endian");

// First byte in [p, end) that a JSON string cannot carry as is: the quote,
// the backslash, a control character, or any non-ASCII byte (which needs a
// UTF-8 check). Returns `end` when there is none. Long runs of plain text are
// the common case in message payloads, so the scan goes 16 bytes at a time.
inline const char* findStringSpecial(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compare: 0x00..0x1F and 0x80..0xFF are both "less than" 0x20.
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                     _mm_cmplt_epi8(v, space));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  // Keys and short values end here, so the tail is tested a word at a time
  // too rather than byte by byte.
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t mask = stringSpecialMask(word);
    if (mask != 0) return p + (std::countr_zero(mask) >> 3);
    p += 8;
  }
  if (p == end) return end;
  // Pad the last few bytes with a plain letter so only real bytes can hit.
  std::uint64_t word = 0x4141414141414141ULL;
  std::memcpy(&word, p, static_cast<std::size_t>(end - p));
  const std::uint64_t mask = stringSpecialMask(word);
  if (mask != 0) return p + (std::countr_zero(mask) >> 3);
  return end;
}

// First non-ASCII byte in [p, end), or `end`.
inline const char* findNonASCII(const char* p, const char* end) noexcept {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL) break;
    p += 8;
  }
  for (; p < end; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return p;
  }
  return end;
}

}  // namespace corvane::core::detail
