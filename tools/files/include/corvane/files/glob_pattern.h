#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corvane/files/path_matcher.h"

namespace corvane::files::FileTools {

// The conversion of a glob pattern from the model into the body of a
// regular expression (no anchors). A pure function of the pattern: callers
// first apply validateSearchPattern, then anchor the body as "^" + body +
// "$" and compile it case-sensitively on a matcher that never backtracks
// (PathMatcher), so "**/**/..." stays linear in the length of the path.
//
// `*` matches within one path segment, a `**` segment any run of folders,
// `?` one character other than "/", `[...]` (with `!` or `^` negation, never
// matching "/") a set, `{a,b}` alternatives and `\` escapes the next
// character. Anything the conversion cannot read as a construct is a literal.

// The pattern as Unicode scalars; the result is UTF-8.
std::string globRegex(std::u32string_view pattern);
// The same for a UTF-8 pattern (invalid bytes become U+FFFD).
std::string globRegex(std::string_view pattern);

// "\" + the scalar when it is one of `\^$.|?*+()[]{}/-`, else the scalar,
// as UTF-8.
std::string regexEscaped(char32_t scalar);

// The alternatives between a pair of braces, split at the commas of depth
// 0; escapes and nested braces are kept for the recursive conversion.
std::vector<std::u32string> braceAlternatives(std::u32string_view inner);

// "^" + globRegex(pattern) + "$" compiled. Throws agent::ToolFailure when
// the result does not compile.
PathMatcher globMatcher(std::string_view pattern);

}  // namespace corvane::files::FileTools
