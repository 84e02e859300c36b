#pragma once

#include <string_view>

// Texts of the tool environment that go back to the model (English, telling
// it what to do instead).
namespace corvane::agent::texts {

inline constexpr std::string_view kInvalidPath = "Invalid path.";
inline constexpr std::string_view kHomeDirectoryPath =
    "Use virtual paths inside the workspace, such as /notes.txt, not home-directory paths.";
inline constexpr std::string_view kParentDirectoryPath =
    "Paths with '..' are not allowed. Use a path inside the workspace.";
inline constexpr std::string_view kUnknownProjectFolder = "Unknown project folder. Available: ";
inline constexpr std::string_view kOutsideApprovedFolder =
    "This path leads outside the approved folder and is refused.";
inline constexpr std::string_view kSecretHomePath =
    "This path holds the user's keys, passwords, tokens or browser profile and is refused.";

}  // namespace corvane::agent::texts
