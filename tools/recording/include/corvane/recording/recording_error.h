#pragma once

#include <string>
#include <string_view>

#include "corvane/core/error.h"

namespace corvane::recording {

enum class RecordingStoreErrorCode {
  io,
  secureStorageUnavailable,
  exists,
  invalid,
  notRecording,
  stillRecording,
  busy,
  empty,
  tooLarge,
  diskFull,
  corrupt,
  notDone,
};

// The error of the local recordings: their folders, manifests and audio
// files. `io` carries the system's error number.
class RecordingStoreError : public TypedError<RecordingStoreErrorCode> {
 public:
  RecordingStoreError(RecordingStoreErrorCode code, const std::string& message, int systemError = 0)
      : TypedError(code, message), systemError_(systemError) {}

  int systemError() const noexcept { return systemError_; }
  // The catalogue key of the user's message.
  std::string_view messageKey() const noexcept;

  friend bool operator==(const RecordingStoreError& a, const RecordingStoreError& b) noexcept {
    return a.code() == b.code() && (a.code() != RecordingStoreErrorCode::io || a.systemError_ == b.systemError_);
  }

 private:
  int systemError_ = 0;
};

[[noreturn]] void throwStoreError(RecordingStoreErrorCode code, const std::string& message, int systemError = 0);

}  // namespace corvane::recording
