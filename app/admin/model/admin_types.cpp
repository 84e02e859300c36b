/*
 * Gives refusal codes their text keys and builds the two failures with which the administration
 * turns an operation down.
 */
#include "admin/model/admin_types.h"

namespace corvane::app::admin {

std::string_view accountLoadFailureMessageKey(AccountLoadFailureCode code) noexcept {
  switch (code) {
    case AccountLoadFailureCode::tenantMissing: return "ACCOUNT.TENANT_MISSING";
    case AccountLoadFailureCode::accountMissing: return "ACCOUNT.ACCOUNT_MISSING";
    case AccountLoadFailureCode::profileMissing: return "ACCOUNT.PROFILE_MISSING";
  }
  return "ACCOUNT.ACCOUNT_MISSING";
}

AccountLoadFailure AccountLoadFailure::accountMissing() {
  return AccountLoadFailure(AccountLoadFailureCode::accountMissing,
                            "the administration is not open to the signed-in user");
}

// The reason travels as the exception's text; callableErrorMessage shows the text of
// "FILE.UNAVAILABLE" instead of it.
foundation::FileFailure unavailable(const std::string& why) {
  return foundation::FileFailure(foundation::FileFailureCode::unavailable, why);
}

}  // namespace corvane::app::admin
