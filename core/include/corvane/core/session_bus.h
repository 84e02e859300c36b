#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::core {

// Where this process's session bus is, as its environment tells it: the
// address DBUS_SESSION_BUS_ADDRESS names, or else the socket "bus" in the
// user's runtime folder (XDG_RUNTIME_DIR). Told without starting a bus and
// without loading any bus library: GLib would spawn dbus-launch where
// nothing is set, and a start without a desktop session (over SSH, in a
// container, from a service) would load the bus libraries and start their
// threads only to find that no bus is there.
struct SessionBusPlace {
  std::optional<std::string> address;  // as the environment names it
  std::filesystem::path socket;        // when no address is named
};

// Nothing when the environment names no bus and the runtime folder holds no
// bus socket: no client of this process can reach a session bus then.
std::optional<SessionBusPlace> sessionBusPlace();

}  // namespace corvane::core
