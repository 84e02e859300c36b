#pragma once

#include <string>
#include <string_view>

namespace corvane::files::detail {

// The regular-expression body (no anchors) of a glob pattern, as the file
// tools convert it.
std::string globRegexBody(std::string_view glob);

}  // namespace corvane::files::detail
