#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "corvane/core/bytes.h"

namespace corvane::core {

// The three things done with secret bytes that need no crypto library, so
// that making an id, a nonce or a key, or dropping a key, never loads one.

// Fills `out` from the kernel's random source (getrandom(2): the system's
// cryptographically secure generator, waiting only until it is first
// seeded at boot). False when the kernel refuses; `out` is then unusable.
[[nodiscard]] bool fillSecureRandom(std::span<std::uint8_t> out) noexcept;

// Overwrites the bytes with zeros in a way the compiler may not drop as a
// dead store (explicit_bzero).
void wipeSecret(void* data, std::size_t size) noexcept;

// Whether two byte strings of the same length are equal, taking the same
// time whatever their contents (for signatures, hashes and keys, where an
// early exit would tell an attacker how many leading bytes they guessed).
// Different lengths are unequal at once: the lengths are not secret.
bool equalInConstantTime(ByteView a, ByteView b) noexcept;

}  // namespace corvane::core
