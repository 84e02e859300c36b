#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/unicode.h"

namespace corvane::app::admin {

// The Unicode text rules the administration's values share (ICU underneath).
std::string trimmedBlanks(std::string_view text);      // spaces and tabs
std::string trimmedWhitespace(std::string_view text);  // white space and line breaks
std::string lowerCased(std::string_view text);
std::string upperCased(std::string_view text);
// Upper case of the ASCII letters only, as text keys and codes are built.
std::string asciiUpperCased(std::string_view text);
// Containment under case folding: "JAN" is in "jansen".
bool containsIgnoringCase(std::string_view text, std::string_view part);
// User-perceived characters (extended grapheme clusters), and the first
// `count` of them: the rule every area shares.
using core::firstGraphemes;
using core::graphemeCount;
// The text case-folded, as UTF-8: containsIgnoringCase(t, p) is
// foldedCase(t).find(foldedCase(p)) != npos, for keys folded once.
std::string foldedCase(std::string_view text);
std::size_t utf16Length(std::string_view text);
// The pieces of a dotted path, empty pieces dropped.
std::vector<std::string> dottedPieces(std::string_view path);
// A decimal integer: an optional sign and digits only, within 64 bits.
bool parseDecimalInteger(std::string_view text, long long& out);

}  // namespace corvane::app::admin
