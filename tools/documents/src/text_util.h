#pragma once

// Small UTF-8 helpers shared by the readers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::documents::text {

// Decodes one scalar at `pos` and advances; invalid bytes give U+FFFD and
// advance by one (a maximal invalid prefix is one replacement).
char32_t nextScalar(std::string_view text, std::size_t& pos) noexcept;
void appendUTF8(std::string& out, char32_t scalar);
// Invalid sequences replaced by U+FFFD.
std::string lossyUTF8(std::string_view bytes);
// One character per byte.
std::string latin1ToUTF8(std::string_view bytes);
std::size_t scalarCount(std::string_view text) noexcept;

// Blanks: Zs and tab. White space: blanks, U+000A..U+000D, U+0085, U+2028, U+2029.
bool isBlank(char32_t c) noexcept;
bool isWhite(char32_t c) noexcept;

std::string_view trimWhite(std::string_view text) noexcept;
std::string_view trimBlanks(std::string_view text) noexcept;
// Every run of white space replaced by one blank (U+0020).
std::string collapseWhite(std::string_view text);

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string toLowerASCII(std::string_view text);
bool startsWith(std::string_view text, std::string_view prefix) noexcept;
bool endsWith(std::string_view text, std::string_view suffix) noexcept;

// An optionally signed run of ASCII digits, at most `maxDigits` of them;
// nothing for any other text.
std::optional<long> decimal(std::string_view text, std::size_t maxDigits);

// At most `count` scalars from the start.
std::string prefixScalars(std::string_view text, std::size_t count);

}  // namespace corvane::documents::text
