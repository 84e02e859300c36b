#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/user_home.h"

namespace corvane::core {

// The home-relative paths that hold secrets, shell histories, browser and
// mail profiles or the application's own data: keys, keyrings, tokens and
// credentials files. Nothing the assistant runs or reads may reach them,
// even when the approved work folder is the whole home folder: the command
// sandbox hides them and the file tools refuse them. Relative to the home
// folder, with no leading "/".
const std::vector<std::string>& secretHomePaths();

// The refusal of a path that is or lies inside one of them, a whole Dutch
// sentence as the other path refusals; it reaches the model unchanged.
inline constexpr std::string_view kSecretHomePathRefusal =
    "Dit pad hoort bij de geheimen van de gebruiker (sleutels, wachtwoorden, tokens of een browserprofiel) en "
    "wordt niet gelezen of gewijzigd.";

// The secret-holding home paths strictly inside the real folder `folder`,
// each as written under the home folder's real path and, where it exists,
// as its own real path (a link to it elsewhere is a secret too). Empty
// unless `folder` holds part of the home folder: a folder approved inside
// one of them was chosen as such.
std::vector<std::string> secretPathsInside(const std::string& folder);

// True when the absolute, "." and ".." free `path` is one of `secrets` or
// lies below one across a "/" boundary.
bool isSecretPath(const std::vector<std::string>& secrets, std::string_view path) noexcept;

}  // namespace corvane::core
