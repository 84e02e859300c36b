#pragma once

#include <optional>
#include <string>

namespace corvane::foundation {

// The tenant the user works in, as the routing of grouped functions sees it.
// Process-wide; only the sign-in and session layer writes it (the tenant of
// a sign-in in progress, then the signed-in context's tenant, absent after
// sign-out).
class FunctionGroupTenant {
 public:
  static std::optional<std::string> current();
  static void setCurrent(std::optional<std::string> tenant);
};

}  // namespace corvane::foundation
