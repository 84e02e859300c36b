#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/core/bytes.h"

namespace corvane::core {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha512Digest = std::array<std::uint8_t, 64>;

// SHA-256 and SHA-512 (FIPS 180-4) of raw bytes or of a text's UTF-8 bytes.
// They throw corvane::Error only when the crypto library itself fails.
Sha256Digest sha256(ByteView data);
Sha256Digest sha256(std::string_view text);
Sha512Digest sha512(ByteView data);
Sha512Digest sha512(std::string_view text);

// The digests as lower-case hexadecimal text without separators: 64
// characters for SHA-256, 128 for SHA-512.
std::string sha256Hex(std::string_view text);
std::string sha256Hex(ByteView data);
std::string sha512Hex(std::string_view text);
std::string sha512Hex(ByteView data);

// Lower-case hexadecimal text of any bytes, two digits per byte.
std::string hexString(ByteView data);

}  // namespace corvane::core
