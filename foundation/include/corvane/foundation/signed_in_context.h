#pragma once

#include <string>

namespace corvane::foundation {

// The tenant a user signed in to. Only its key is read here; "default" is the
// central tenant.
struct LoginTenant {
  std::string tenant;
  friend bool operator==(const LoginTenant&, const LoginTenant&) = default;
};

// The signed-in user as the foundation sees it: the account id and the tenant.
// The sign-in subsystem owns the full context; the record store and the file
// stores need only these two values, which both end up in storage paths and
// record values.
struct SignedInContext {
  std::string uid;
  LoginTenant tenant;
  friend bool operator==(const SignedInContext&, const SignedInContext&) = default;
};

}  // namespace corvane::foundation
