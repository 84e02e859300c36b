#pragma once

// Between UTF-8 texts and ICU's UTF-16 strings, for code that works with
// ICU itself. Header-only: the including target brings ICU (core keeps its
// own use of ICU private).

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::core {

// Invalid UTF-8 becomes U+FFFD.
inline icu::UnicodeString icuString(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

// Unpaired surrogates become U+FFFD.
inline std::string utf8String(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace corvane::core
