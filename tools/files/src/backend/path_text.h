#pragma once

#include <string>
#include <string_view>

namespace corvane::files::detail {

// The platform's rule for dropping the last component: /a/b gives /a, /a
// gives /, a single relative name gives "".
inline std::string parentOf(const std::string& path) {
  auto end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  if (end == 0) return {};
  auto slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return {};
  while (slash > 0 && path[slash - 1] == '/') --slash;
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

inline std::string lastComponent(const std::string& path) {
  auto end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  if (end == 0) return {};
  auto slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return path.substr(0, end);
  return path.substr(slash + 1, end - slash - 1);
}

}  // namespace corvane::files::detail
