#pragma once

// Helpers the recording store's files share.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "corvane/recording/recording_error.h"

namespace corvane::recording::detail {

// A little-endian 32-bit number from its four bytes.
inline std::uint32_t le32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// An import's copy while it is made; renamed to "source.<extension>" once
// whole.
inline std::string importCopyName(std::string_view extension) { return "source." + std::string(extension) + ".part"; }

[[noreturn]] inline void ioError(const std::string& what, int error) {
  throwStoreError(RecordingStoreErrorCode::io, what + ": " + std::strerror(error), error);
}

}  // namespace corvane::recording::detail
