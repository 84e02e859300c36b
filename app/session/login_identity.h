#pragma once

#include <string>
#include <vector>

namespace corvane::app::session {

// The identity found at sign-in; travels inside the signed-in context.
struct LoginIdentity {
  std::string email;
  bool requiresAccountCheck = false;  // the user holds no role
  std::string displayName;
  std::vector<std::string> roles;  // in the edition's role order
  bool accountLoaded = false;      // the school session holds an account record
};

}  // namespace corvane::app::session
