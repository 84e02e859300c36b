#pragma once

// Helpers the importers of the older desktop app's data share.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "corvane/legacy/electron_import.h"

namespace corvane::legacy::detail {

inline std::int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] inline void corrupt(const std::string& detail = {}) {
  throw ElectronImportError(ElectronImportErrorCode::corrupt, detail);
}

// An open file descriptor, closed when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace corvane::legacy::detail
