#pragma once

#include <string>
#include <string_view>

namespace corvane::workspace {

// The text without Unicode white space at either end.
std::string trimmedText(std::string_view text);

}  // namespace corvane::workspace
