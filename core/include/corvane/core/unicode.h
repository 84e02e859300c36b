#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::core {

// True when the two UTF-8 texts are canonically equivalent (the same text in
// composed and decomposed form). Byte-equal texts are equivalent without any
// normalisation work.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

// A hash consistent with canonicallyEquivalent (hashes the NFC form; ASCII
// text is hashed as is).
std::size_t canonicalHash(std::string_view text) noexcept;

// NFC form of UTF-8 text; invalid UTF-8 is returned unchanged.
std::string toNFC(std::string_view text);

// True when `text` is well-formed UTF-8.
bool isValidUTF8(std::string_view text) noexcept;

// Appends the UTF-8 encoding of one Unicode scalar value (callers pass no
// surrogates and nothing above U+10FFFF).
void appendUTF8(std::string& out, char32_t scalar);

// Lengths as the user sees them: extended grapheme clusters, so an emoji
// made of several code points, or a letter with a combining accent, counts
// once. Invalid UTF-8 counts one character per U+FFFD it becomes.
std::size_t graphemeCount(std::string_view text);

// The first `count` user-perceived characters of `text` (the whole text when
// it is shorter). Valid UTF-8 is cut only between characters.
std::string firstGraphemes(std::string_view text, std::size_t count);

}  // namespace corvane::core
