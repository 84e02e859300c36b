#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text helpers that count and cut UTF-8 in user-perceived characters
// (extended grapheme clusters) and trim Unicode white space.
namespace corvane::agent::detail {

std::size_t characterCount(std::string_view text);
// The byte length of the first `n` characters (the whole text when shorter).
std::size_t prefixBytes(std::string_view text, std::size_t n);
inline std::string_view firstCharacters(std::string_view text, std::size_t n) {
  return text.substr(0, prefixBytes(text, n));
}
inline std::string_view dropCharacters(std::string_view text, std::size_t n) {
  return text.substr(prefixBytes(text, n));
}

// Trims white space and line breaks at both ends.
std::string_view trimWhitespaceAndNewlines(std::string_view text);
// Trims white space other than line breaks (spaces, tabs, Unicode spaces).
std::string_view trimWhitespace(std::string_view text);

// Whether `text`, after leading white space, starts with `word` (ASCII,
// compared without case) followed by a word boundary.
bool startsWithWord(std::string_view text, std::string_view word);

}  // namespace corvane::agent::detail
