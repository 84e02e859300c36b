/*
 * Turns bytes into base64 text and back, in the standard or the URL-safe alphabet, with or without
 * "=" padding. The encoder takes three bytes at a time as a 24-bit number and writes it as four
 * 6-bit characters; the decoder reverses this through a 256-entry table built at compile time for
 * each alphabet. Decoding is strict: a foreign character, wrong padding or leftover bits that are
 * not zero give nullopt, never a partial result.
 */
#include "corvane/core/base64.h"

#include <array>
#include <cstdint>

namespace corvane::core {
namespace {

constexpr std::string_view kStandardChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafeChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Characters stand for 0 to 63, so 0xFF can't collide with a real value.
constexpr std::uint8_t kInvalid = 0xFF;

using DecodeTable = std::array<std::uint8_t, 256>;

constexpr DecodeTable makeDecodeTable(std::string_view chars) {
  DecodeTable table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Without the cast, a char above 0x7F could be negative where char is signed and index outside
    // the table.
    table[static_cast<unsigned char>(chars[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr DecodeTable kStandardTable = makeDecodeTable(kStandardChars);
constexpr DecodeTable kUrlSafeTable = makeDecodeTable(kUrlSafeChars);

}  // namespace

std::string base64Encode(ByteView data, Base64Alphabet alphabet, Base64Padding padding) {
  const std::string_view chars =
      alphabet == Base64Alphabet::standard ? kStandardChars : kUrlSafeChars;
  std::string out;
  // The padded length, rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  // Unpadded text may need up to two fewer.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) |
                            std::uint32_t{data[i + 2]};
    out.push_back(chars[(n >> 18) & 0x3F]);
    out.push_back(chars[(n >> 12) & 0x3F]);
    out.push_back(chars[(n >> 6) & 0x3F]);
    out.push_back(chars[n & 0x3F]);
  }
  const std::size_t rest = data.size() - i;
  if (rest == 0) return out;
  // The missing bytes count as zero bits, which the decoder insists on. One byte 0x41 gives n =
  // 0x410000, so the two characters are both 16: "QQ", then "==" when padded.
  std::uint32_t n = std::uint32_t{data[i]} << 16;
  if (rest == 2) n |= std::uint32_t{data[i + 1]} << 8;
  out.push_back(chars[(n >> 18) & 0x3F]);
  out.push_back(chars[(n >> 12) & 0x3F]);
  if (rest == 2) out.push_back(chars[(n >> 6) & 0x3F]);
  if (padding == Base64Padding::padded) out.append(rest == 1 ? "==" : "=");
  return out;
}

std::string base64Encode(std::string_view data, Base64Alphabet alphabet, Base64Padding padding) {
  return base64Encode(byteView(data), alphabet, padding);
}

std::optional<Bytes> base64Decode(std::string_view text, Base64Alphabet alphabet,
                                  Base64Padding padding) {
  const DecodeTable& table =
      alphabet == Base64Alphabet::standard ? kStandardTable : kUrlSafeTable;

  // Split off the padding first so that the body can be checked on its own:
  // "=" anywhere else is simply a character outside the alphabet.
  std::string_view body = text;
  if (padding == Base64Padding::padded) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    while (pad < 2 && !body.empty() && body.back() == '=') {
      body.remove_suffix(1);
      ++pad;
    }
    // With padding the body's length fixes how many "=" belong after it.
    if (pad != (4 - body.size() % 4) % 4) return std::nullopt;
  }
  const std::size_t tail = body.size() % 4;
  // One leftover character holds 6 bits, too few for a byte.
  if (tail == 1) return std::nullopt;

  Bytes out;
  out.reserve(body.size() / 4 * 3 + 2);
  std::uint32_t acc = 0;
  std::size_t held = 0;
  for (const char c : body) {
    const std::uint8_t v = table[static_cast<unsigned char>(c)];
    if (v == kInvalid) return std::nullopt;
    // At most four characters gather here before the reset, so acc never exceeds 24 bits; the
    // casts below keep the low 8 bits of each shift.
    acc = (acc << 6) | v;
    if (++held == 4) {
      out.push_back(static_cast<std::uint8_t>(acc >> 16));
      out.push_back(static_cast<std::uint8_t>(acc >> 8));
      out.push_back(static_cast<std::uint8_t>(acc));
      acc = 0;
      held = 0;
    }
  }
  if (held == 2) {
    // Two characters carry 12 bits for one byte, so the low 4 must be zero. "QQ" gives 0x410 and
    // decodes to 0x41; "QR" gives 0x411 and is refused, so no two texts decode to the same bytes.
    if ((acc & 0x0F) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(acc >> 4));
  } else if (held == 3) {
    // Three characters carry 18 bits for two bytes, leaving 2 that must be zero: "QUI" gives
    // 0x10508, which decodes to 0x41 0x42.
    if ((acc & 0x03) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(acc >> 10));
    out.push_back(static_cast<std::uint8_t>(acc >> 2));
  }
  return out;
}

}  // namespace corvane::core
