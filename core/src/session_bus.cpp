#include "corvane/core/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace corvane::core {

std::optional<SessionBusPlace> sessionBusPlace() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return SessionBusPlace{std::string(address), {}};
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    struct stat st {};
    if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return SessionBusPlace{std::nullopt, std::move(socket)};
  }
  return std::nullopt;
}

}  // namespace corvane::core
