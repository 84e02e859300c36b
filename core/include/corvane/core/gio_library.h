#pragma once

// GIO's headers are C and use old-style casts in their macros.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <gio/gio.h>
#pragma GCC diagnostic pop

#include <string>

namespace corvane::core {

// The GIO and GObject functions this codebase calls (the Secret Service's
// D-Bus probes, MIME types from the shared MIME database), bound from GIO
// loaded on first use: GIO with GObject, libmount, libblkid, libselinux,
// libgmodule and libffi would cost every start milliseconds to bind. GLib
// itself is linked (Qt needs it anyway); only GIO's headers are a build
// dependency. Each pointer is GIO's own function, called as it would be.
struct GioLibrary {
  decltype(&::g_object_unref) objectUnref = nullptr;
  decltype(&::g_io_error_quark) ioErrorQuark = nullptr;
  decltype(&::g_dbus_error_quark) dbusErrorQuark = nullptr;
  decltype(&::g_dbus_address_escape_value) dbusAddressEscapeValue = nullptr;
  decltype(&::g_dbus_connection_new_for_address_sync) dbusConnectionNewForAddressSync = nullptr;
  decltype(&::g_dbus_connection_set_exit_on_close) dbusConnectionSetExitOnClose = nullptr;
  decltype(&::g_dbus_connection_call_sync) dbusConnectionCallSync = nullptr;
  decltype(&::g_bus_watch_name_on_connection) busWatchNameOnConnection = nullptr;
  decltype(&::g_bus_unwatch_name) busUnwatchName = nullptr;
  decltype(&::g_dbus_proxy_get_object_path) dbusProxyGetObjectPath = nullptr;
  decltype(&::g_content_type_guess) contentTypeGuess = nullptr;
  decltype(&::g_content_type_get_mime_type) contentTypeGetMimeType = nullptr;
};

// The versioned name GIO is loaded by (its 2.x interface).
inline constexpr const char* kGioSoname = "libgio-2.0.so.0";

// The process's GIO, loaded on the first call from any thread, once. Throws
// LibraryUnavailable (naming the library and why) on this and every later
// call when it cannot be loaded.
const GioLibrary& gioLibrary();

// Loads the library of that name, what gioLibrary() does with kGioSoname;
// throws LibraryUnavailable naming it and the reason.
GioLibrary loadGioLibrary(const std::string& soname);

}  // namespace corvane::core
