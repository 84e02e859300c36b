#include "corvane/core/secure_bytes.h"

#include <string.h>
#include <sys/random.h>

#include <cerrno>

namespace corvane::core {

bool fillSecureRandom(std::span<std::uint8_t> out) noexcept {
  std::size_t done = 0;
  while (done < out.size()) {
    // Requests over 256 bytes may return fewer bytes; a signal may cut one short.
    const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

void wipeSecret(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) ::explicit_bzero(data, size);
}

bool equalInConstantTime(ByteView a, ByteView b) noexcept {
  if (a.size() != b.size()) return false;
  // Every byte is read through a volatile accumulator, so the loop cannot
  // be cut short once a difference is known.
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
  return difference == 0;
}

}  // namespace corvane::core
