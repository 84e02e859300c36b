#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "corvane/core/unicode.h"

// Lengths the file tools measure are UTF-16 code units; these convert
// between the UTF-8 the code keeps and UTF-16 where text is cut.
namespace corvane::files::detail {

// Invalid UTF-8 bytes become U+FFFD each.
std::u16string toUTF16(std::string_view text);
// A lone surrogate (half of a pair cut in two) becomes U+FFFD.
std::string fromUTF16(std::u16string_view text);
// The first `units` code units of UTF-8 text, as UTF-8.
std::string utf16Prefix(std::string_view text, std::size_t units);

// The UTF-8 bytes of `scalar`, appended to `out`.
using core::appendUTF8;
// The scalar at byte `i` of `text` and its length in bytes (U+FFFD and 1 for
// a bad byte).
std::pair<char32_t, std::size_t> decodeUTF8At(std::string_view text, std::size_t i);

}  // namespace corvane::files::detail
