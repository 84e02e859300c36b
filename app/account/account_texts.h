#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::account {

// The account screen's own Dutch and English texts, for the keys the
// application's catalogues do not hold (yet): the lookup falls back to
// these before it shows a bare key. Dutch for any other language.
std::optional<std::string_view> accountText(std::string_view key, std::string_view language) noexcept;
// The table is ordered for the lookup.
bool accountTextsSorted() noexcept;

}  // namespace corvane::account
