#pragma once

// Hexadecimal digits as the core's text formats write and read them.

namespace corvane::core::hex {

inline constexpr char kLowerDigits[] = "0123456789abcdef";

inline bool isDigit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The digit's value, or -1 for a character that is no hex digit.
inline int digitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace corvane::core::hex
