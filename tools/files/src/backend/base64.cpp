/*
 * Converts between bytes and Base64 text without shared state: encoding cuts each three bytes into
 * four 6-bit indexes, decoding gathers six bits a symbol and emits a byte once eight are there.
 */
#include "backend/base64.h"

#include <array>

namespace corvane::files::detail {

namespace {
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string base64Encode(core::ByteView bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs under two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // A single leftover byte 0x4D gives indexes 19 and 16, so "TQ==".
  if (i + 1 == bytes.size()) {
    unsigned v = unsigned{bytes[i]} << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<core::Bytes> base64Decode(std::string_view text) {
  core::Bytes out;
  out.reserve(text.size() / 4 * 3);
  unsigned accumulator = 0;
  int bits = 0;
  std::size_t symbols = 0;
  bool padded = false;
  for (char c : text) {
    if (c == '=') {
      padded = true;
      continue;
    }
    int v = valueOf(c);
    if (v < 0) continue;
    if (padded) return std::nullopt;
    ++symbols;
    // Never cleared: bytes already emitted shift off the top of the unsigned value, and the 0xFF
    // mask hides what remains of them.
    accumulator = (accumulator << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((accumulator >> bits) & 0xFF));
    }
  }
  // Five symbols make 30 bits, three bytes and six bits too few for another; remainders of two or
  // three drop their spare bits unchecked.
  if (symbols % 4 == 1) return std::nullopt;
  return out;
}

}  // namespace corvane::files::detail
