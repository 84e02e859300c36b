/*
 * Maps store error codes to message keys and gives the store's code a shared function for throwing
 * them.
 */
#include "corvane/recording/recording_error.h"

namespace corvane::recording {

std::string_view RecordingStoreError::messageKey() const noexcept {
  switch (code()) {
    case RecordingStoreErrorCode::secureStorageUnavailable:
      return "DESKTOP_PREMIUM.STORAGE_UNAVAILABLE";
    case RecordingStoreErrorCode::tooLarge:
      return "DESKTOP_LOCAL_RECORDING.MAX_LENGTH_REACHED";
    case RecordingStoreErrorCode::diskFull:
      return "DESKTOP_LOCAL_RECORDING.CRITICAL_DISK";
    // Codes without a case of their own, such as io, corrupt and exists, share the general write
    // failure.
    default:
      return "DESKTOP_LOCAL_RECORDING.WRITE_FAILED";
  }
}

void throwStoreError(RecordingStoreErrorCode code, const std::string& message, int systemError) {
  throw RecordingStoreError(code, message, systemError);
}

}  // namespace corvane::recording
