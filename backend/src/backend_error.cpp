#include "corvane/backend/backend_error.h"

namespace corvane::backend {

std::string_view backendErrorCodeName(BackendErrorCode code) noexcept {
  switch (code) {
    case BackendErrorCode::invalidPath: return "invalid-path";
    case BackendErrorCode::invalidArgument: return "invalid-argument";
    case BackendErrorCode::notFound: return "not-found";
    case BackendErrorCode::alreadyExists: return "already-exists";
    case BackendErrorCode::failedPrecondition: return "failed-precondition";
    case BackendErrorCode::aborted: return "aborted";
    case BackendErrorCode::permissionDenied: return "permission-denied";
    case BackendErrorCode::unauthenticated: return "unauthenticated";
    case BackendErrorCode::unavailable: return "unavailable";
    case BackendErrorCode::deadlineExceeded: return "deadline-exceeded";
    case BackendErrorCode::cancelled: return "cancelled";
    case BackendErrorCode::resourceExhausted: return "resource-exhausted";
    case BackendErrorCode::corrupt: return "corrupt";
    case BackendErrorCode::internal: return "internal";
  }
  return "internal";
}

}  // namespace corvane::backend
