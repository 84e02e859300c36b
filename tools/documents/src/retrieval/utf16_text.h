#pragma once

// UTF-16 views of UTF-8 text for the retrieval code, whose lengths, cuts and
// budgets are all counted in UTF-16 code units.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::documents::utf16 {

// Invalid UTF-8 becomes U+FFFD.
std::u16string fromUTF8(std::string_view text);
std::string toUTF8(std::u16string_view text);
std::size_t length(std::string_view utf8) noexcept;
// Whole user-perceived characters from the start while their length stays
// within `maxUnits`.
std::string prefixWithin(std::string_view utf8, std::size_t maxUnits);
std::u16string_view prefixWithin(std::u16string_view text, std::size_t maxUnits);
// The longest ending made of whole user-perceived characters within `maxUnits`.
std::u16string_view suffixWithin(std::u16string_view text, std::size_t maxUnits);

bool isWhite(char32_t c) noexcept;  // the White_Space property
std::u16string_view trim(std::u16string_view text) noexcept;
std::string trimmed(std::string_view utf8);

}  // namespace corvane::documents::utf16

namespace corvane::documents::utf16 {
// User-perceived characters of UTF-8 text.
std::size_t characterCount(std::string_view utf8);
// The first `count` user-perceived characters.
std::string prefixCharacters(std::string_view utf8, std::size_t count);
}  // namespace corvane::documents::utf16
