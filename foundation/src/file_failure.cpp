#include "corvane/foundation/file_failure.h"

#include "corvane/backend/backend_error.h"
#include "corvane/backend/functions.h"
#include "corvane/core/http_client.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/l10n.h"

namespace corvane::foundation {

namespace {
constexpr std::string_view kNoConnection = "COMMON.NO_CONNECTION";
constexpr std::string_view kGeneric = "CHAT.GENERIC_ERROR";
constexpr std::string_view kNotServed = "ERRORS.NOT_SERVED";
}  // namespace

std::optional<std::string_view> errorMessageKey(const std::exception& error) noexcept {
  if (dynamic_cast<const core::HttpError*>(&error) != nullptr) return kNoConnection;
  if (const auto* backendError = dynamic_cast<const backend::BackendError*>(&error)) {
    const auto code = backendError->code();
    if (code == backend::BackendErrorCode::unavailable || code == backend::BackendErrorCode::deadlineExceeded) {
      return kNoConnection;
    }
    return kGeneric;
  }
  if (const auto* callableError = dynamic_cast<const backend::FunctionsError*>(&error)) {
    const auto code = callableError->code();
    if (code == backend::FunctionsErrorCode::unavailable || code == backend::FunctionsErrorCode::deadlineExceeded) {
      return kNoConnection;
    }
    // Nothing serves this callable here (the embedded backend has no handler
    // for it): trying again will not help, so say so.
    // The embedded backend's answer for what needs the organisation's
    // cloud backend says so.
    if (isCloudOnlyError(error)) return kNeedsCloudBackendKey;
    if (code == backend::FunctionsErrorCode::unimplemented) return kNotServed;
    return kGeneric;
  }
  if (const auto* fileFailure = dynamic_cast<const FileFailure*>(&error)) {
    return fileFailureMessageKey(fileFailure->code());
  }
  if (dynamic_cast<const CloudFileError*>(&error) != nullptr) return CloudFileError::kMessageKey;
  if (dynamic_cast<const corvane::Error*>(&error) != nullptr) return std::nullopt;
  return kGeneric;
}

std::string nativeErrorMessage(const std::exception& error) {
  try {
    if (const auto key = errorMessageKey(error)) return L10n::localized(*key);
    std::string own = error.what();
    if (!own.empty()) return own;
    return L10n::localized(kGeneric);
  } catch (...) {
    return std::string(kGeneric);
  }
}

std::string nativeErrorMessage(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return nativeErrorMessage(caught);
  } catch (...) {
  }
  try {
    return L10n::localized(kGeneric);
  } catch (...) {
    return std::string(kGeneric);
  }
}

std::string nativeFailureLine(const std::string& head, const std::exception& error) {
  const std::string reason = nativeErrorMessage(error);
  if (head.empty()) return reason;
  if (reason.empty() || reason == head) return head;
  return head + " " + reason;
}

}  // namespace corvane::foundation
