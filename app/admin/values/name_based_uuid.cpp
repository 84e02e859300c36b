#include "admin/values/name_based_uuid.h"

#include <array>
#include <cstdint>
#include <vector>

#include "corvane/core/uuid.h"

namespace corvane::app::admin {
namespace {

// SHA-1 (FIPS 180-4) only for name-based UUIDs, which fix it; nothing here
// relies on it for security.
std::array<std::uint8_t, 20> sha1(const std::vector<std::uint8_t>& input) {
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::vector<std::uint8_t> data = input;
  const std::uint64_t bits = static_cast<std::uint64_t>(input.size()) * 8;
  data.push_back(0x80);
  while (data.size() % 64 != 56) data.push_back(0);
  for (int i = 7; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(bits >> (i * 8)));
  const auto rotl = [](std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
  for (std::size_t chunk = 0; chunk < data.size(); chunk += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (std::uint32_t{data[chunk + 4 * i]} << 24) | (std::uint32_t{data[chunk + 4 * i + 1]} << 16) |
             (std::uint32_t{data[chunk + 4 * i + 2]} << 8) | std::uint32_t{data[chunk + 4 * i + 3]};
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f = 0, k = 0;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::array<std::uint8_t, 20> out{};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) out[static_cast<std::size_t>(4 * i + j)] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> nameBasedUUID(std::string_view namespaceText, std::string_view name) {
  if (!core::isUuidText(namespaceText)) return std::nullopt;
  std::vector<std::uint8_t> input;
  for (std::size_t i = 0; i < namespaceText.size(); ++i) {
    if (namespaceText[i] == '-') continue;
    input.push_back(static_cast<std::uint8_t>(hexDigit(namespaceText[i]) * 16 + hexDigit(namespaceText[i + 1])));
    ++i;
  }
  input.insert(input.end(), name.begin(), name.end());
  auto digest = sha1(input);
  digest[6] = static_cast<std::uint8_t>((digest[6] & 0x0f) | 0x50);
  digest[8] = static_cast<std::uint8_t>((digest[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0f];
  }
  return out;
}

std::string adminNameBasedID(std::string_view name) { return *nameBasedUUID(kAdminRecordNamespace, name); }

}  // namespace corvane::app::admin
