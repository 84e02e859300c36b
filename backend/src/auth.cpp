#include "corvane/backend/auth.h"

namespace corvane::backend {

User Auth::reload(std::stop_token) {
  throw BackendError(BackendErrorCode::failedPrecondition, "this sign-in cannot reload the user");
}

void Auth::updatePassword(const std::string&, std::stop_token) {
  throw BackendError(BackendErrorCode::failedPrecondition, "this sign-in cannot change passwords");
}

User Auth::unlink(const std::string&, std::stop_token) {
  throw BackendError(BackendErrorCode::failedPrecondition, "this sign-in cannot unlink providers");
}

}  // namespace corvane::backend
