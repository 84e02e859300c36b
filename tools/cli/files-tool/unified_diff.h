#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::files_tool {

// The journal's hunks of the change from `before` to `after` as unified
// diff text (three lines of context) under "---"/"+++" headers naming the
// two paths; "" when they are equal, none when the diff ran out of the
// journal's time budget.
std::optional<std::string> unifiedDiff(const std::string& oldPath, const std::string& newPath,
                                       std::string_view before, std::string_view after);

}  // namespace corvane::files_tool
