/*
 * Makes UUID texts in lower case: random ones, ones derived from a namespace and a name, and
 * counted ones in a fixed pattern. The first two fill 16 bytes, stamp the version and variant bits
 * over them and share one formatter. The same namespace and name give the same result each time.
 */
#include "corvane/core/uuid.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "corvane/core/error.h"
#include "corvane/core/secure_bytes.h"
#include "corvane/core/sha.h"
#include "hex_digits.h"

namespace corvane::core {
namespace {

std::string format(const std::array<unsigned char, 16>& b) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 fall at text positions 8, 13, 18 and 23, where isUuidText
    // expects them.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex::kLowerDigits[b[i] >> 4]);
    out.push_back(hex::kLowerDigits[b[i] & 0x0f]);
  }
  return out;
}

class RandomUuidSource final : public UuidSource {
 public:
  std::string next() override { return randomUuid(); }
};

}  // namespace

std::string randomUuid() {
  std::array<unsigned char, 16> bytes{};
  if (!fillSecureRandom(bytes)) {
    throw Error("the system's random source failed");
  }
  // Only the high four bits are replaced: 0xA7 becomes 0x47, which prints as the leading 4 of the
  // third group.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return format(bytes);
}

std::optional<std::string> nameBasedUuid(std::string_view namespaceUuid, std::string_view name) {
  if (!isUuidText(namespaceUuid)) return std::nullopt;
  Bytes input;
  input.reserve(16 + name.size());
  for (std::size_t i = 0; i < namespaceUuid.size(); ++i) {
    if (namespaceUuid[i] == '-') continue;
    // The check above allows dashes only between pairs of digits, so i + 1 is in range and holds a
    // digit.
    input.push_back(static_cast<std::uint8_t>(hex::digitValue(namespaceUuid[i]) << 4 |
                                              hex::digitValue(namespaceUuid[i + 1])));
    ++i;
  }
  input.insert(input.end(), name.begin(), name.end());
  const Sha1Digest digest = sha1(input);
  std::array<unsigned char, 16> bytes{};
  // SHA-1 yields 20 bytes; the last four are dropped.
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x50);  // version 5
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return format(bytes);
}

bool isUuidText(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !hex::isDigit(text[i])) return false;
  }
  return true;
}

UuidSource& UuidSource::random() {
  static RandomUuidSource source;
  return source;
}

std::string SequenceUuidSource::next() {
  const std::uint64_t n = ++counter_;
  char buffer[40];
  // The mask keeps 48 bits, so the last group stays at 12 digits: a count of 26 ends in
  // 00000000001a.
  std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012llx",
                static_cast<unsigned long long>(n & 0xffffffffffffULL));
  return buffer;
}

}  // namespace corvane::core
