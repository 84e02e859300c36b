#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::files::detail {

// User-perceived characters (extended grapheme clusters) of UTF-8 text.
std::size_t graphemeCount(std::string_view text);

}  // namespace corvane::files::detail
