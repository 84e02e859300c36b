#pragma once

#include <string>
#include <string_view>

#include "corvane/core/error.h"

namespace corvane::backend {

// Why a backend operation failed. The cases follow the platform's status
// codes so the local and the remote implementation report the same case for
// the same fault.
enum class BackendErrorCode {
  invalidPath,         // a document/collection path, id, database name or object path is malformed
  invalidArgument,     // a value, query or write the backend refuses
  notFound,            // the document, object, user or function does not exist
  alreadyExists,       // create of a document or user that exists
  failedPrecondition,  // the operation's precondition does not hold
  aborted,             // a transaction lost a conflict (retryable)
  permissionDenied,    // the caller may not do this
  unauthenticated,     // no or wrong credentials
  unavailable,         // the service cannot be reached (retryable)
  deadlineExceeded,    // our own or the server's time-out passed
  cancelled,           // the caller's stop token was triggered
  resourceExhausted,   // quota or size limits
  corrupt,             // stored data cannot be read; it is left untouched
  internal,            // anything else; a bug or an unexpected answer
};

// The lower-case name of a case ("invalid-path", "not-found", ...).
std::string_view backendErrorCodeName(BackendErrorCode code) noexcept;

// Thrown by every operation of the backend interfaces.
class BackendError : public TypedError<BackendErrorCode> {
 public:
  using TypedError::TypedError;
};

}  // namespace corvane::backend
