#pragma once

// Small helpers the command tools share: resolving a path on disk and
// lower-casing ASCII text (schemes, hosts, header names, extensions).

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

namespace corvane::commands::detail {

// The canonical absolute path, or nothing when it does not exist or cannot be
// resolved; `error` (when given) receives errno on failure.
inline std::optional<std::string> realPath(const std::string& path, int* error = nullptr) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  return std::string(buffer);
}

inline std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace corvane::commands::detail
