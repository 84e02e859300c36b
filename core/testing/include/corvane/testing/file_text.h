#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::testing {

// The whole file as bytes; "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file with `text`, creating its folders first.
void writeFile(const std::filesystem::path& path, std::string_view text);

}  // namespace corvane::testing
