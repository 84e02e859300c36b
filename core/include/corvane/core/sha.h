#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/core/bytes.h"

namespace corvane::core {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha512Digest = std::array<std::uint8_t, 64>;

// SHA-256 and SHA-512 (FIPS 180-4) of raw bytes or of a text's UTF-8 bytes.
// They throw corvane::Error only when the crypto library itself fails.
Sha256Digest sha256(ByteView data);
Sha256Digest sha256(std::string_view text);
Sha512Digest sha512(ByteView data);
Sha512Digest sha512(std::string_view text);

// SHA-1, only where a format outside our choosing names it: name-based
// UUIDs (RFC 4122 version 5) and keys another application derived with it.
// Never for anything that must resist a forger.
Sha1Digest sha1(ByteView data);

// Derives `length` bytes from a password with PBKDF2-HMAC-SHA1, for keys
// another application made that way. Throws corvane::Error when the crypto
// library fails or the iteration count is zero.
Bytes pbkdf2HmacSha1(ByteView password, ByteView salt, std::uint32_t iterations, std::size_t length);

// The digests as lower-case hexadecimal text without separators: 64
// characters for SHA-256, 128 for SHA-512.
std::string sha256Hex(std::string_view text);
std::string sha256Hex(ByteView data);
std::string sha512Hex(std::string_view text);
std::string sha512Hex(ByteView data);

// Lower-case hexadecimal text of any bytes, two digits per byte.
std::string hexString(ByteView data);

}  // namespace corvane::core
